// The mark rutvale-trackgen leaves in every track it makes ("trackgen.txt"
// in the track's folder): what it was made from, so that the generator
// knows its own tracks and a race server can tell its clients how to make
// the same track instead of downloading it.
//
//   Made by rutvale-trackgen 1 from seed 42, style quarry, design 0, named "Quarry 42".
//
// The number after the program's name is the generator's version: the same
// version, seed, style, design and name give the same track.
#pragma once

#include <cstdint>
#include <string>

enum { TRACKGEN_VERSION = 1 };

extern const char trackgen_mark_file[]; // "trackgen.txt"

struct TrackgenMark {
    int version = 0; // 0: a mark of before versions (the design is unknown)
    uint32_t seed = 0;
    std::string style; // "hill", "quarry", "sand" or "stadium"
    int design = 0;
    std::string name;
};

// The mark's text (one line).
std::string trackgen_mark_text(const TrackgenMark &mark);

// Whether a text starts as a mark; with `mark`, what it says (version 0
// for an older mark that tells no design).
bool trackgen_mark_parse(const std::string &text, TrackgenMark *mark);

// The folder rutvale-trackgen makes for a display name: lower-case letters
// and digits, a dash for each run of anything else, at most 40 characters;
// empty when nothing is left.
std::string trackgen_folder_of(const std::string &name);

// The mark of a track folder of the game files; false when it has none.
bool trackgen_mark_read(const std::string &folder, TrackgenMark *mark);
