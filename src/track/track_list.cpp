// Finding the tracks among the game files.
#include "track/track_list.h"

#include "files/file_index.h"
#include "files/game_file.h"
#include "files/paths.h"
#include "platform/log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

// Finds tracks by looking for terrain files among the game file names, and gives each folder a
// display name from its "desc" file. build_track_list makes shared names unique and sorts the
// result, with game_track deciding who may keep a plain name. Folders and names are parallel
// vectors, so they are always filled together. A selection is an index into them, which a rebuild
// can shift; track_list_refresh therefore carries it over by folder name.
const char default_track_folder[] = "rabbithill";

namespace
{

bool ends_with(const std::string &text, const char *suffix)
{
    size_t n = strlen(suffix);
    // The size test comes first because text.size() - n would wrap around for a text shorter than
    // the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Byte order after ASCII lower-casing; a prefix sorts first.
bool name_less(const std::string &a, const std::string &b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127.
        int ca = tolower((unsigned char)a[i]), cb = tolower((unsigned char)b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

bool is_terrain(const std::string &name)
{
    // The slash demands the whole file name and a folder before it: "quarry/terrain.hf" counts,
    // "quarry/old-terrain.hf" does not.
    return ends_with(name, "/terrain.hf") || ends_with(name, "/terrain.hf.gz");
}

// "a/.b/c" and ".a/b" lie below a dot-folder.
bool below_dot_folder(const std::string &name)
{
    return name[0] == '.' || name.find("/.") != std::string::npos;
}

} // namespace

bool game_track(const std::string &folder)
{
    const char *home = home_game_dir();
    // Without a home folder the root stays empty, and any matching terrain counts as the game's.
    std::string home_root = home ? home : "";
    for (const FileIndexEntry &e : file_index()) {
        // Comparing with the slash included keeps "quarry" from matching "quarry2/terrain.hf"; the
        // search for another slash rules out "quarry/old/terrain.hf".
        if (!is_terrain(e.name) || e.name.compare(0, folder.size() + 1, folder + "/") != 0 ||
            e.name.find('/', folder.size() + 1) != std::string::npos)
            continue;
        if (home_root.empty() || e.path.compare(0, home_root.size(), home_root) != 0)
            return true;
    }
    return false;
}

std::string track_file(const std::string &folder, const std::string &name)
{
    return "@" + folder + "/" + name;
}

std::string track_description(const std::string &folder)
{
    GameFile *f = gf_open(track_file(folder, "desc").c_str(), "rb");
    if (!f)
        return folder;
    std::string name;
    int c;
    // Ends at a zero byte or the end of the file as well as at a line end. The folder name stands
    // in only when "desc" cannot be opened; an empty first line gives an empty name.
    while ((c = gf_getc(f)) > 0 && c != '\r' && c != '\n')
        name += (char)c;
    gf_close(f);
    return name;
}

TrackList build_track_list(bool verbose)
{
    std::vector<std::string> folders;
    for (const char *const *n = gf_list_names(); *n; ++n) {
        std::string name = *n;
        if (is_terrain(name) && !below_dot_folder(name)) {
            // is_terrain guarantees a slash, so rfind finds one: "a/b/terrain.hf.gz" gives "a/b".
            std::string folder = name.substr(0, name.rfind('/'));
            // A folder holding both forms is one track.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    }
    // A track a race server sent lives in the home's "downloads" folder and
    // says so in its name.
    std::vector<std::string> names;
    for (const std::string &folder : folders)
        names.push_back(track_description(folder) + (folder.compare(0, 10, "downloads/") == 0 ? " (downloaded)" : ""));

    // Shared display names: the game's own track first keeps the name.
    std::vector<std::string> plain = names;
    // Marks the tracks that kept a shared name. Comparisons use `plain`, since `names` changes
    // during the loop.
    std::vector<bool> named(folders.size(), false);
    for (size_t i = 0; i < folders.size(); ++i) {
        // The count includes the track itself, so 1 means the name is unique.
        size_t sharing = (size_t)std::count(plain.begin(), plain.end(), plain[i]);
        if (sharing < 2)
            continue;
        // If two game tracks and a home track are all called "Hill", the first game track keeps
        // the name and the other two get their folders added. If none is the game's, all of them
        // do.
        bool keeps = game_track(folders[i]);
        for (size_t j = 0; j < folders.size() && keeps; ++j)
            if (j != i && plain[j] == plain[i] && named[j])
                keeps = false;
        if (keeps)
            named[i] = true;
        else
            names[i] = plain[i] + " (" + folders[i] + ")";
    }

    std::vector<size_t> order(folders.size());
    // Indices are sorted rather than the names, so that each folder stays with its name.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return name_less(names[a], names[b]); });
    TrackList list;
    for (size_t i : order) {
        list.folders.push_back(folders[i]);
        list.names.push_back(names[i]);
        if (verbose)
            zeph_log("%s -> %s\n", folders[i].c_str(), names[i].c_str());
    }
    return list;
}

void track_list_refresh(TrackList *list)
{
    // Remembered before the list is replaced, as a folder name because its index may change.
    std::string selected;
    if (list->selected >= 0 && list->selected < (int)list->folders.size())
        selected = list->folders[(size_t)list->selected];
    file_index_reset();
    TrackList fresh = build_track_list(false);
    if (fresh.folders.empty())
        return; // keep what was there rather than offer no track at all
    *list = fresh;
    // When the folder has gone, this changes nothing and the fresh list's selection of 0 stands.
    track_list_select(list, selected);
}

bool track_list_select(TrackList *list, const std::string &folder)
{
    for (size_t i = 0; i < list->folders.size(); ++i) {
        if (list->folders[i] == folder) {
            list->selected = (int)i;
            return true;
        }
    }
    return false;
}
