// Teaching a track's robot lines the way players make them: the test pilot
// rides laps at each skill level's pace (its sections become the first
// lines), then four robots race on them for a while, reporting which lines
// worked. The lines are saved into the home folder's copy of the track's
// folder as "lines_novice", "lines_amateur" and "lines_expert".
#pragma once

#include <string>

// The file names of the three skill levels' lines, novice first.
extern const char *const skill_files[3];

// Teaches every skill level of a track; false when it cannot be raced.
bool teach_track(const std::string &folder);

// Whether the test pilot rides two laps of a track at the slowest and the
// fastest pace teaching uses, from the middle of the gate, without a crash: a track it cannot ride cleanly
// teaches lines with holes in them.
bool pilot_rides_cleanly(const std::string &folder);

// Whether every skill level's lines cover every section of the track's lap
// (the home folder's copy): a robot that finds no line stops there.
bool lines_cover_track(const std::string &folder);
