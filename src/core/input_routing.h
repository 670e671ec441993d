// Where input goes: each event to the control map, the menus, the editor
// or the game's own keys; the pointer to the menus and the editor; and the
// frame's steps, each fed the events before its moment.
#pragma once

#include "core/loop_state.h"
#include "platform/event_queue.h"

#include <functional>

struct Config;
struct Sim;

// Routes one input event to the control map, the menus, the editor and the
// global keys. Returns true when the event was used.
bool route_event(LoopState *state, const Config &config, const InputEvent &event);

// The pointer: hovering selects rows, moving with the button held drags a
// slider; the editor follows it too.
void follow_pointer(LoopState *state);

// Runs the simulation steps a frame calls for: until the simulated time
// reaches the target, each step takes the events up to its real moment
// (`read` gives the next event not later than a time, platform clock
// seconds), rebuilds the controls and calls `step`. Returns the steps run.
int run_frame_steps(LoopState *state, const Config &config, double now,
                    const std::function<bool(double moment, InputEvent *event)> &read,
                    const std::function<void()> &step);

// Moves the watched slot one place toward the front (-1) or the back (+1)
// of the race order.
void watch_next_in_order(Sim *sim, int direction);
