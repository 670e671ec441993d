// The list of tracks: every game folder holding a "terrain.hf" (or
// "terrain.hf.gz"), with the display name from its "desc" file.
#pragma once

#include <string>
#include <vector>

struct TrackList {
    std::vector<std::string> folders; // track folder names, e.g. "rabbithill"
    std::vector<std::string> names;   // display names, same order
    int selected = 0;                 // the track choice of the menus
};

// The game-file name of a file of a track's folder: "@quarry/statues".
std::string track_file(const std::string &folder, const std::string &name);

// The track raced when nothing else was chosen.
extern const char default_track_folder[];

// A track's display name: the first line of its "desc" file, else its
// folder name.
std::string track_description(const std::string &folder);

// True when a track folder of that name comes with the game: its terrain is
// in one of the game's data folders or archives, not only in the home
// folder (a game track edited and saved there is still the game's).
bool game_track(const std::string &folder);

// Builds the list sorted by display name ignoring case (a track in the
// home's "downloads" folder, which a race server sent, is named "Name
// (downloaded)"); with `verbose` logs
// "folder -> name" per track. Folders below a dot-folder (scratch work,
// hidden copies) are not tracks. A display name that two tracks share is
// made unique by the folder: the game's own track keeps the plain name,
// the other reads "Rabbit Hill (rabbit-hill)".
TrackList build_track_list(bool verbose);

// Looks the game folders over again (a track written since the list was
// built appears, a removed one goes) keeping the selected track selected
// when it is still there.
void track_list_refresh(TrackList *list);

// Selects the track of a folder; false (selection unchanged) when absent.
bool track_list_select(TrackList *list, const std::string &folder);
