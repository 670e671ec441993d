// The main loop: draw a frame, then run as many 1/128 s steps as real time
// calls for (at most 16 a frame), each fed the input events that happened
// before its moment.
#pragma once

#include "core/input_routing.h"
#include "core/loop_state.h"

// The game time a frame covers for a real elapsed time: exactly 1/f with a
// locked frame rate f, 100 steps in warp mode, else the elapsed time capped
// at 0.125 s; a negative result means "early: sleep this long, then ask
// again".
double frame_step(double elapsed, float lock_fps, bool warp);

// Warp mode's next line-up: every start slot's value moves one slot back.
void rotate_lineup(int *lineup, int slots);

// Runs the main loop on a window until it is closed; warp mode races the
// line-up again and again, rotated one slot each time. Connected to a race
// server, every step first runs the network client and game time keeps in
// step with the server's clock.
void main_loop_run(const LoopParts &parts);
