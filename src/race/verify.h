// Riding a recorded lap again: from each of a demo's checkpoints of a
// rider, its recorded controls ride the next second on the same physics,
// the rider alone on the track among the others moved from their recorded
// snapshots; the state it reaches must be the next checkpoint, and each
// tick's snapshot the recorded one (what a ghost shows is what was
// ridden). A changed bike, controls or positions do not ride the same.
#pragma once

#include "physics/rider_record.h"

#include <string>
#include <vector>

struct VerifyOptions {
    int rider = -1; // the demo's rider by index; -1: the first whose controls it holds
    int lap = 0;    // 0: every second of the demo; else the seconds of that lap
    RideTolerance tolerance;
    // A ride that must begin where a race begins: at rest on its place at
    // the starting gate (race_place_on_grid's of this slot, -1 the rider's
    // own, and start position), before the gate drops.
    bool from_gate = false;
    int gate_slot = -1, gate_position = -1;
};

enum VerifyResult { VERIFY_OK = 0, VERIFY_REFUSED = 1, VERIFY_ERROR = 2 };

// One second ridden again.
struct VerifiedSecond {
    int second = 0;                // from 1, the demo's first second
    int first_tick = 0, ticks = 0; // race ticks it covers
    CheckpointDifference end;      // against the next checkpoint (none at the demo's end)
    bool has_end = false;
    double snapshot_position = 0; // the largest chassis or torso difference of its ticks, ft
    double snapshot_orientation = 0;
    bool snapshot_state = false; // a tick's gear or crash differed
    bool contact = false;        // the rider touched another rider in it
    bool down = false;           // the rider was down at its end
    std::string refused;         // why it does not verify; empty: it does
};

struct VerifyReport {
    VerifyResult result = VERIFY_ERROR;
    std::string message; // "verified", "refused: second S: WHAT" or the error
    int rider = -1;
    int lap_begin = -1, lap_end = -1; // the lap's race ticks, with a lap asked for
    // Every lap the ride finished, as its race ticks from line to line.
    struct Lap {
        int begin = 0, end = 0;
    };
    std::vector<Lap> laps;
    std::vector<VerifiedSecond> seconds;
};

// Verifies a demo's rider (every second, or a lap's).
VerifyReport verify_demo(const std::string &demo, const VerifyOptions &options);
