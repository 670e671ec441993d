// rutvale-sim --analyse: a demo's lap against a reference lap as a picture
// (PNG) and as samples (CSV).
#pragma once

#include <string>

struct AnalyseOptions {
    std::string demo, plot, csv;
    std::string against_demo;               // the reference lap's demo; empty: the same demo
    int slot = 0, lap = 0;                  // lap 0: the slot's fastest
    int against_slot = -1, against_lap = 0; // -1: the slot's own fastest lap (slot 0's of another demo)
    int width = 1600, height = 1000;
};

// Reads "SLOT:LAP" (LAP 0 or "best": the fastest); false when it is not.
bool parse_lap_reference(const char *text, int *slot, int *lap);

// Prints the two laps (time, length, top speed, the difference at the
// line) and writes the files asked for. The exit status: 0, 2 for bad
// input (a demo that cannot be played, no such slot or lap), 1 when a file
// cannot be written.
int run_analyse(const AnalyseOptions &options);
