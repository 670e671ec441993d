// Track, demo and skin lists built from the game files.
#include "test_folders.h"

#include "files/file_index.h"
#include "track/track_list.h"
#include "ui/lists.h"

#include <gtest/gtest.h>

namespace
{

using Lists = GameFolderTest;

TEST_F(Lists, TracksAreSortedByDescriptionIgnoringCase)
{
    write_file(data / "zzzz.saf", archive_bytes({{"hill/terrain.hf", "x"},
                                                 {"hill/desc", "beta Hill\r\nsecond line"},
                                                 {"sand/terrain.hf.gz", "x"},
                                                 {"sand/desc", "Alpha Sands"},
                                                 {"nodesc/terrain.hf", "x"},
                                                 {"empty/terrain.hf", "x"},
                                                 {"empty/desc", ""},
                                                 {"both/terrain.hf", "x"},
                                                 {"both/terrain.hf.gz", "x"},
                                                 {"notatrack/terrain.hfx", "x"}}));
    TrackList list = build_track_list(false);
    EXPECT_EQ(list.names, (std::vector<std::string>{"", "Alpha Sands", "beta Hill", "both", "nodesc"}));
    EXPECT_EQ(list.folders, (std::vector<std::string>{"empty", "sand", "hill", "both", "nodesc"}));
    EXPECT_TRUE(track_list_select(&list, "hill"));
    EXPECT_EQ(list.selected, 2);
    EXPECT_FALSE(track_list_select(&list, "rabbithill"));
    EXPECT_EQ(list.selected, 2);
}

// A track written into the home folder while the game runs is listed when
// the list is looked over again, and the chosen track stays chosen though
// it moved down the list.
TEST_F(Lists, ARefreshedListShowsANewHomeTrackAndKeepsTheChoice)
{
    write_file(data / "zzzz.saf", archive_bytes({{"hill/terrain.hf", "x"}, {"hill/desc", "Hill"}}));
    TrackList list = build_track_list(false);
    ASSERT_TRUE(track_list_select(&list, "hill"));
    write_file(home() + "/dunes/terrain.hf", "x");
    write_file(home() + "/dunes/desc", "Dunes 7");
    track_list_refresh(&list);
    EXPECT_EQ(list.folders, (std::vector<std::string>{"dunes", "hill"}));
    EXPECT_EQ(list.names, (std::vector<std::string>{"Dunes 7", "Hill"}));
    EXPECT_EQ(list.selected, 1);
}

// The home folder's tracks beside the game's: a half-made track in a
// dot-folder (the generator's scratch) is no track, and a name that a home
// track shares with a game track, or with another home track, is told
// apart by the folder while the game's own keeps its name.
TEST_F(Lists, HiddenFoldersAreNoTracksAndSharedNamesAreMadeUnique)
{
    write_file(data / "zzzz.saf", archive_bytes({{"rabbithill/terrain.hf", "x"}, {"rabbithill/desc", "Rabbit Hill"}}));
    write_file(home() + "/rabbit-hill/terrain.hf", "x");
    write_file(home() + "/rabbit-hill/desc", "Rabbit Hill");
    write_file(home() + "/a/terrain.hf", "x");
    write_file(home() + "/a/desc", "Dunes");
    write_file(home() + "/b/terrain.hf", "x");
    write_file(home() + "/b/desc", "Dunes");
    write_file(home() + "/.trackgen-x1y2z3/Rutvale/half/terrain.hf", "x");
    write_file(home() + "/.hidden/terrain.hf", "x");
    TrackList list = build_track_list(false);
    EXPECT_EQ(list.names,
              (std::vector<std::string>{"Dunes (a)", "Dunes (b)", "Rabbit Hill", "Rabbit Hill (rabbit-hill)"}));
    EXPECT_EQ(list.folders, (std::vector<std::string>{"a", "b", "rabbithill", "rabbit-hill"}));
    EXPECT_TRUE(game_track("rabbithill"));
    EXPECT_FALSE(game_track("rabbit-hill"));
    EXPECT_FALSE(game_track("rabbit"));
    // A game track edited and saved into the home folder is still the game's.
    write_file(home() + "/rabbithill/terrain.hf", "edited");
    file_index_reset();
    EXPECT_TRUE(game_track("rabbithill"));
}

TEST_F(Lists, DemosUnderTheDemoFolderWithDisplayNames)
{
    write_file(home_root.path + "/Rutvale/demos/My Run.rvdemo", "d");
    write_file(data / "demos/sub/old.race.rvdemo", "d");
    write_file(data / "demos/notes.txt", "n");
    write_file(data / "other/x.rvdemo", "d");
    DemoList list = demo_list_build(false);
    EXPECT_EQ(list.files, (std::vector<std::string>{"demos/My Run.rvdemo", "demos/sub/old.race.rvdemo"}));
    EXPECT_EQ(list.names, (std::vector<std::string>{"My Run", "old.race"}));
    std::vector<std::string> page = demo_list_page(list, 0);
    ASSERT_EQ(page.size(), 20u);
    EXPECT_EQ(page[1], "old.race");
    EXPECT_EQ(page[2], "");
    EXPECT_EQ(demo_list_page(list, 1), std::vector<std::string>(20));
}

TEST_F(Lists, SkinsStartWithDefaultAndSkipMaps)
{
    write_file(data / "zzzz.saf", archive_bytes({{"riders/rider_head-red.png", "p"},
                                                 {"riders/rider_head-red_norm.png", "p"},
                                                 {"riders/rider_head-red_spec.png", "p"},
                                                 {"rider_head-blue.png", "p"},
                                                 {"rider_head-.jpg", "p"},
                                                 {"xrider_head-no.png", "p"}}));
    SkinList list = skin_list_build("rider_head-");
    EXPECT_EQ(list.names, (std::vector<std::string>{"default", "blue", "red"}));
    EXPECT_EQ(list.files, (std::vector<std::string>{"", "@rider_head-blue.png", "@riders/rider_head-red.png"}));
}

} // namespace
