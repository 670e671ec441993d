// Tracks that travel with the race: a race server tells a joining client
// how to get the track it races, and the client makes or downloads it when
// it has no track of that folder with the same digest.
//
// The source (a transfer, net/transfer.h) is a text:
//   "RVSRC1\n", the track's digest (40 hex digits) and "\n", then for a
//   track rutvale-trackgen made (its mark says so):
//   "generated VERSION SEED STYLE DESIGN\n" and the name on a line.
// A client whose generator has that version makes the track itself and
// checks the digest; any other track, or one that came out different, is
// downloaded whole: the track's files as a ".saf" archive (files/archive.h;
// members relative to the track folder, demos left out), at most 64 MB.
//
// A downloaded track lives in the home folder's "downloads" folder under
// its own folder name ("downloads/<folder>"), apart from the player's own
// tracks: a player whose track of the same name differs keeps it and races
// the server's copy.
#pragma once

#include "track/trackgen_mark.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char downloads_folder[]; // "downloads"

struct TrackSource {
    uint8_t digest[20] = {};
    bool generated = false;
    TrackgenMark mark; // when generated
};

std::string track_source_text(const TrackSource &source);
bool track_source_parse(const std::string &text, TrackSource *source);

// The source of a track folder of the game files (its digest and mark);
// false when it holds no track.
bool track_source_of(const std::string &folder, TrackSource *source);

// The archive of a track folder's files; false when it holds none or is
// larger than a transfer may be.
bool track_bundle_make(const std::string &folder, std::string *bytes);

// Writes an archive of a track's files as the home folder's
// "downloads/<folder>", whole: into a scratch folder first, then moved in
// over an older download. Every member name must be a plain relative name
// and the archive must hold a ground. False with a message when not.
bool track_bundle_unpack(const std::vector<uint8_t> &bytes, const std::string &folder, std::string *error);

// The folder of the game files that holds a track of that folder name and
// digest: the folder itself, else its download; empty when neither.
std::string track_folder_matching(const std::string &folder, const uint8_t digest[20]);
