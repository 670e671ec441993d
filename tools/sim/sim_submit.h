// rutvale-sim --submit URL DEMO: sends a ride's demo to a rankings service
// as the player's lap (signed with the player's key, made on first use),
// then follows it through the queue to its end.
#pragma once

#include <string>

struct SubmitOptions {
    std::string service, demo;
    std::string name = "Headless", server = "offline";
    double seconds = 300; // how long to follow it
};

// Prints the service's answers and "ranked: TIME" or "refused: WHY"; 0
// ranked, 1 refused (at once or after riding it again), 2 when the demo
// cannot be read or the service reached.
int run_submit(const SubmitOptions &options);
