// rutvale-trackgen: new tracks from seeds, their bytes, their robots, and
// what it refuses.
#include "test_folders.h"

#include "race/sim_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

int trackgen(const std::string &options, std::string *out, const std::string &home)
{
    return run_program(TRACKGEN_EXE, options, out, home);
}

// Every file of a folder, by name, with its bytes.
std::vector<std::pair<std::string, std::string>> folder_files(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code failed;
    for (const auto &e : std::filesystem::directory_iterator(folder, failed))
        files.push_back({e.path().filename().string(), read_file(e.path().string())});
    std::sort(files.begin(), files.end());
    return files;
}

TEST(TrackGenerator, OneSeedMakesTheSameTrackTwiceAndTwentyRobotsRaceIt)
{
    if (!SHIPPED_LINES)
        GTEST_SKIP() << "teaching lines takes this build too long";
    TempDir first, second;
    std::string out;
    ASSERT_EQ(trackgen("--seed 31 --name 'Test Hill'", &out, first.path), 0) << out;
    printf("%s", out.c_str());
    EXPECT_NE(out.find("test-hill: 'Test Hill' (hill, seed 31"), std::string::npos) << out;
    // A track this program made before is replaced with --force.
    write_file(second / "Rutvale/test-hill/terrain.hf", "old");
    write_file(second / "Rutvale/test-hill/trackgen.txt", "Made by rutvale-trackgen from seed 30");
    ASSERT_EQ(trackgen("--seed 31 --name 'Test Hill' --force", &out, second.path), 0) << out;
    auto a = folder_files(first / "Rutvale/test-hill"), b = folder_files(second / "Rutvale/test-hill");
    ASSERT_GE(a.size(), 17u);
    EXPECT_TRUE(a == b) << "two runs of one seed wrote other bytes";
    for (const char *file :
         {"terrain.hf", "timing_gates", "lines_novice", "lines_amateur", "lines_expert", "trackgen.txt"})
        EXPECT_TRUE(path_exists(first / ("Rutvale/test-hill/" + std::string(file)))) << file;
    // Nothing of the making is left beside the track or the home folder.
    for (const std::string &folder : {first.path, first / "Rutvale"}) {
        std::vector<std::string> entries;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            entries.push_back(e.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{folder == first.path ? "Rutvale" : "test-hill"}) << folder;
    }

    // The design the mark names, made at once (as a network client makes
    // a server's track), is the same track: what the riding depends on
    // has the same bytes.
    std::string mark = read_file(first / "Rutvale/test-hill/trackgen.txt");
    size_t at = mark.find("design ");
    ASSERT_NE(at, std::string::npos) << mark;
    TempDir third;
    ASSERT_EQ(trackgen("--seed 31 --name 'Test Hill' --design " + std::to_string(atoi(mark.c_str() + at + 7)), &out,
                       third.path),
              0)
        << out;
    for (const char *file : {"terrain.hf", "terrain.png", "tilemap", "tileinfo", "timing_gates", "statues", "desc"})
        EXPECT_EQ(read_file(third / ("Rutvale/test-hill/" + std::string(file))),
                  read_file(first / ("Rutvale/test-hill/" + std::string(file))))
            << file;

    // The pilot's laps on it ride again to the last bit.
    std::string laps = first / "laps.rvdemo";
    ASSERT_EQ(
        simulator("--track test-hill --riders 0 --pilot --laps 2 --seconds 400 --record " + laps, &out, first.path), 0)
        << out;
    EXPECT_EQ(simulator("--verify " + laps, &out, first.path), 0) << out;
    EXPECT_EQ(out.rfind("verified\n", 0), 0u) << out;
    std::filesystem::remove(laps);

    ASSERT_EQ(simulator("--track test-hill --riders 20 --laps 3 --seconds 900 --threads 2", &out, first.path), 0)
        << out;
    FieldLine field;
    ASSERT_TRUE(field_line(out, &field)) << out;
    printf("test-hill: %d of %d finished, longest stop %.1f s\n", field.finished, field.riding, field.longest_stop);
    EXPECT_EQ(field.riding, 20);
    EXPECT_GE(field.finished, 18);
}

// Wrong arguments exit with 2 and say why; a track made before is kept
// unless --force is given; a track of the game (even one edited and saved
// into the home folder) and a folder the generator did not make, such as
// the player's demos, are never replaced.
TEST(TrackGenerator, RefusesBadArgumentsAndKeepsExistingTracks)
{
    TempDir home;
    write_file(home / "Rutvale/mine/terrain.hf", "mine");
    write_file(home / "Rutvale/mine/trackgen.txt", "Made by rutvale-trackgen from seed 1");
    write_file(home / "Rutvale/demos/race.rvdemo", "a demo");
    write_file(home / "Rutvale/rabbithill/terrain.hf", "edited");
    const struct {
        const char *args;
        std::string says;
    } cases[] = {
        {"", "--seed is needed"},
        {"--seed -1", "--seed needs a whole number from 0 to 4294967295"},
        {"--seed 4294967296", "--seed needs a whole number from 0 to 4294967295"},
        {"--seed 1 --style moon", "--style needs one of hill, quarry, sand, stadium"},
        {"--seed 1 --name ''", "--name needs 1 to 60 printable characters"},
        {"--seed 1 --name '!!!'", "--name needs 1 to 60 printable characters"},
        {"--seed 1 --colour red", "--colour"},
        {"--seed 1 --name Mine", "a track 'mine' is there already"},
        {"--seed 1 --name Quarry --force", "'quarry' is a track of the game"},
        {"--seed 1 --name Rabbithill --force", "'rabbithill' is a track of the game"},
        {"--seed 1 --name demos --force", "'demos' (" + (home / "Rutvale/demos") + ") was not made by"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(trackgen(c.args, &out, home.path), 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
    EXPECT_EQ(read_file(home / "Rutvale/mine/terrain.hf"), "mine");
    EXPECT_EQ(read_file(home / "Rutvale/demos/race.rvdemo"), "a demo");
    EXPECT_EQ(read_file(home / "Rutvale/rabbithill/terrain.hf"), "edited");
    EXPECT_FALSE(path_exists(home / "Rutvale/quarry"));
    std::string out;
    EXPECT_EQ(trackgen("--help", &out, home.path), 0);
    EXPECT_EQ(out.rfind("usage: rutvale-trackgen --seed N", 0), 0u) << out;
}

} // namespace
