// rutvale-sim --analyse: a demo's lap against a reference lap as a picture
// (PNG) and as samples (CSV).
#pragma once

#include <string>

// Riders are named as the demo recorded them, in gate order from 0 ("2"),
// or by their number ("#22").
struct AnalyseOptions {
    std::string demo, plot, csv;
    std::string against_demo;  // the reference lap's demo; empty: the same demo
    std::string rider = "0";   // the rider whose lap is looked at
    int lap = 0;               // 0: the rider's fastest
    std::string against_rider; // empty: the same rider (rider 0 of another demo)
    int against_lap = 0;
    int width = 1600, height = 1000;
};

// Reads "RIDER:LAP" (LAP 0 or "best": the fastest); false when it is not.
bool parse_lap_reference(const char *text, std::string *rider, int *lap);

// Prints the two laps (time, length, top speed, the difference at the
// line) and writes the files asked for. The exit status: 0, 2 for bad
// input (a demo that cannot be played, no such slot or lap), 1 when a file
// cannot be written.
int run_analyse(const AnalyseOptions &options);
