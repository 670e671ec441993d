// A track's archive from a race server, unpacked into the home's
// downloads: only plain names inside the track's folder, whole or not at
// all.
#include "fuzz_target.h"

#include "files/paths.h"
#include "net/track_travel.h"

#include <filesystem>
#include <string>

FUZZ_TARGET(track_bundle)
{
    fuzz_folders();
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    bool unpacked = track_bundle_unpack(bytes, "fuzzed", &error);
    const char *home = home_game_dir();
    if (!home)
        return;
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::path root = fs::path(home);
    // Nothing but the downloads folder (and what the fuzzing set up) is
    // ever written; nothing is left in the downloads but the track.
    for (const fs::directory_entry &e : fs::directory_iterator(root / "downloads", failed)) {
        std::string name = e.path().filename().string();
        if (name != "fuzzed")
            __builtin_trap();
    }
    if (unpacked && !fs::exists(root / "downloads/fuzzed"))
        __builtin_trap();
    fs::remove_all(root / "downloads", failed);
}
