// rutvale-trackgen: a new track from a seed, written into the home folder's
// tracks with its robot lines taught, ready to race the next time the track
// list is read.
//
//   rutvale-trackgen --seed N [--style hill|quarry|sand|stadium] [--name NAME] [--design N] [--force]
//
// The seed gives designs in turn until one is ridden cleanly by the test
// pilot and taught to the robots; the mark names the design kept. With
// --design that design is made at once, untested and untaught: the same
// track as the one that named it (how a network client makes the track a
// server races).
//
// The track is built in a scratch folder outside the home folder (where no
// track list looks) and moved into place whole, so a failed run leaves
// nothing half written. A folder of the name is replaced only with --force
// and only when this program made it (its "trackgen.txt" says so); a track
// of the game itself, or the player's demos, lines or editor work, never.
// The same seed, style and name give the same bytes on every run.
#include "../datagen/output.h"
#include "../datagen/track_seed.h"
#include "../datagen/tracks.h"
#include "../teach_lines/teach.h"

#include "files/paths.h"
#include "platform/command_line.h"
#include "track/track_list.h"
#include "track/trackgen_mark.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{

const char usage_text[] =
    "usage: rutvale-trackgen --seed N [--style hill|quarry|sand|stadium] [--name NAME] [--design N] [--force]\n";

const char *const style_names[4] = {"Hill", "Quarry", "Sand", "Stadium"};

// The mark this program leaves in every track it makes: --force replaces
// only a folder that carries it.
bool made_by_trackgen(const fs::path &folder)
{
    FILE *f = fopen((folder / trackgen_mark_file).c_str(), "rb");
    if (!f)
        return false;
    char head[512];
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    TrackgenMark mark;
    return trackgen_mark_parse(std::string(head, n), &mark);
}

bool write_mark(const fs::path &folder, const TrackgenMark &mark)
{
    FILE *f = fopen((folder / trackgen_mark_file).c_str(), "wb");
    if (!f)
        return false;
    fputs(trackgen_mark_text(mark).c_str(), f);
    return fclose(f) == 0;
}

// A scratch folder for the making: beside the home folder when its parent
// takes one (the same file system, so the finished track moves in by a
// rename), else a dot-folder inside it, which no track list reads.
bool make_scratch(const fs::path &home, fs::path *scratch)
{
    for (fs::path pattern : {home.parent_path() / ".rutvale-trackgen-XXXXXX", home / ".trackgen-XXXXXX"}) {
        std::string text = pattern.string();
        if (mkdtemp(text.data())) {
            *scratch = text;
            return true;
        }
    }
    return false;
}

bool printable(const std::string &name)
{
    return !name.empty() && name.size() <= 60 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 32 && c != 127; });
}

// Moves the built folder into its place, the old one (with --force) out of
// the way first and removed only when the new one is in.
bool move_into_place(const fs::path &built, const fs::path &target, const fs::path &scratch, std::string *error)
{
    std::error_code failed;
    fs::path old = scratch / "replaced";
    bool replacing = fs::exists(target, failed);
    if (replacing) {
        fs::rename(target, old, failed);
        if (failed) {
            *error = "cannot move " + target.string() + " aside: " + failed.message();
            return false;
        }
    }
    fs::rename(built, target, failed);
    if (failed) {
        *error = "cannot move the track to " + target.string() + ": " + failed.message();
        if (replacing)
            fs::rename(old, target, failed);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    double seed = -1, chosen_design = -1;
    TrackStyle style = STYLE_HILL;
    std::string name, style_text = "hill";
    bool force = false, help = false, version = false;
    const std::vector<CommandOption> options = {
        {"--seed", "N", "the seed the track is made from, 0 to 4294967295",
         [&](const char *v) { return parse_whole(v, 0, 4294967295.0, &seed); },
         "--seed needs a whole number from 0 to 4294967295"},
        {"--style", "STYLE", "hill, quarry, sand or stadium (default hill)",
         [&](const char *v) {
             style_text = v;
             return style_from_name(v, &style);
         },
         "--style needs one of hill, quarry, sand, stadium"},
        {"--name", "NAME", "the track's name in the game (default: the style and the seed)",
         [&](const char *v) {
             name = v;
             return printable(name) && !trackgen_folder_of(name).empty();
         },
         "--name needs 1 to 60 printable characters, some of them letters or digits"},
        {"--design", "N", "make design N of the seed (as a track's mark names it), untested and untaught",
         [&](const char *v) { return parse_whole(v, 0, 1000, &chosen_design); },
         "--design needs a whole number from 0 to 1000"},
        {"--force", nullptr, "replace a track of that name made before", [&](const char *) { return force = true; }},
        {"--help", nullptr, "show this help and stop", [&](const char *) { return help = true; }, nullptr, true},
        {"--version", nullptr, "show the version and stop", [&](const char *) { return version = true; }, nullptr,
         true},
    };
    CommandLineError fault;
    if (!parse_options(argc, argv, options, nullptr, &fault)) {
        fprintf(stderr, "rutvale-trackgen: %s\n%s", fault.message.c_str(), usage_text);
        return 2;
    }
    if (help) {
        printf("%sWrites a new track made from a seed into the home folder, with its robot lines.\n%s", usage_text,
               options_help(options).c_str());
        return 0;
    }
    if (version) {
        printf("rutvale-trackgen %s\n", RUTVALE_VERSION);
        return 0;
    }
    if (seed < 0) {
        fprintf(stderr, "rutvale-trackgen: --seed is needed\n%s", usage_text);
        return 2;
    }
    if (name.empty())
        name = std::string(style_names[style]) + " " + std::to_string((uint32_t)seed);
    std::string folder = trackgen_folder_of(name);

    if (!getenv("RV_HOME") && !data_beside_executable())
        setenv("RV_HOME", GAME_DIR, 1);
    const char *home_dir = game_dir(0);
    if (!home_dir || game_dir_count() < 2) {
        fprintf(stderr, "rutvale-trackgen: no home folder or no game data here\n");
        return 1;
    }
    fs::path home = fs::path(home_dir).parent_path(), target = home / folder; // home without its last "/"
    std::error_code failed;
    // A game track edited and saved into the home folder is still the
    // game's: its folder is the game's, wherever the bytes now are.
    if (game_track(folder)) {
        fprintf(stderr, "rutvale-trackgen: '%s' is a track of the game; choose another --name\n", folder.c_str());
        return 2;
    }
    if (fs::exists(fs::symlink_status(target, failed))) {
        if (!made_by_trackgen(target)) {
            fprintf(stderr,
                    "rutvale-trackgen: '%s' (%s) was not made by rutvale-trackgen and is left alone; choose another "
                    "--name\n",
                    folder.c_str(), target.c_str());
            return 2;
        }
        if (!force) {
            fprintf(stderr, "rutvale-trackgen: a track '%s' is there already (%s); --force replaces it\n",
                    folder.c_str(), target.c_str());
            return 2;
        }
    }

    auto started = std::chrono::steady_clock::now();
    make_parent_dirs(home.string() + "/");
    fs::path scratch;
    if (!make_scratch(home, &scratch)) {
        perror("rutvale-trackgen: cannot make a scratch folder");
        return 1;
    }
    // The track is built and taught in a home folder of its own, so that
    // teaching never touches the player's lines, demos or log.
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    setenv("ZEPH_LOGFILE", (scratch / "log.txt").c_str(), 1);
    game_files_reset();
    output_root = (scratch / "Rutvale").string();
    // Designs of the seed in turn until one is ridden cleanly by the test
    // pilot and taught to the robots without a hole in their lines; the
    // last is kept whatever it is.
    const int attempts = 6;
    TrackDesign design;
    fs::path built = scratch / "Rutvale" / folder;
    std::set<std::string> written;
    bool taught = false;
    int first = chosen_design >= 0 ? (int)chosen_design : 0;
    for (int attempt = first; attempt < first + attempts && !taught; ++attempt) {
        design = seeded_design((uint32_t)seed, style, attempt, name, folder);
        fs::remove_all(built, failed);
        write_track(design);
        TrackgenMark mark;
        mark.version = TRACKGEN_VERSION;
        mark.seed = (uint32_t)seed;
        mark.style = style_text;
        std::transform(mark.style.begin(), mark.style.end(), mark.style.begin(), ::tolower);
        mark.design = attempt;
        mark.name = name;
        write_mark(built, mark);
        written.clear();
        for (const fs::directory_entry &e : fs::directory_iterator(built, failed))
            written.insert(e.path().filename().string());
        game_files_reset();
        if (chosen_design >= 0) {
            taught = true; // the design named, as it is
            break;
        }
        bool last = attempt == first + attempts - 1;
        if (!pilot_rides_cleanly(folder) && !last)
            continue;
        taught = teach_track(folder) && (lines_cover_track(folder) || last);
    }
    // Keep the track and its lines, nothing else the teaching races left.
    for (const fs::directory_entry &e : fs::directory_iterator(built, failed)) {
        std::string file = e.path().filename().string();
        bool lines = std::find(std::begin(skill_files), std::end(skill_files), file) != std::end(skill_files);
        if (!written.count(file) && !lines)
            fs::remove_all(e.path(), failed);
    }
    std::string error;
    bool placed = taught && move_into_place(built, target, scratch, &error);
    fs::remove_all(scratch, failed);
    if (!taught) {
        fprintf(stderr, "rutvale-trackgen: the robots could not be taught to ride '%s'\n", name.c_str());
        return 1;
    }
    if (!placed) {
        fprintf(stderr, "rutvale-trackgen: %s\n", error.c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    printf("%s: '%s' (%s, seed %u, a lap of %.0f ft) in %s, made in %.1f s\n", folder.c_str(), name.c_str(),
           style_text.c_str(), (uint32_t)seed, build_course(design).length, target.c_str(), seconds);
    return 0;
}
