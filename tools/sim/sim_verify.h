// rutvale-sim --verify: rides a demo's rider again from its checkpoints
// and controls and says whether it rode what was recorded.
#pragma once

#include <string>

struct VerifyCommand {
    std::string demo;
    std::string rider; // empty: the first whose controls the demo holds; "N" or "#NUMBER"
    int lap = 0;       // 0: every second
    bool details = false;
    bool from_gate = false; // the ride must begin at rest on the rider's place at the gate
};

// Prints "verified" or "refused: second S: WHAT", each lap the ride
// finished ("lap N: TIME, ticks T from A to B") and the processor time;
// 0 verified, 1 refused, 2 a demo that cannot be read or has no such rider
// or lap (the reason on standard error).
int run_verify(const VerifyCommand &command);
