// The game's side of pads: both binding sets opened (and opened again when a
// device comes or goes), each device's dead zone, the menus driven by a
// pad, and the rumble of the player's own rider.
#pragma once

#include "physics/ride_events.h"
#include "platform/pads.h"
#include "ui/bindings.h"

#include <vector>

struct Config;
struct Rider;
struct Window;

// Follows the devices: when one was found or lost since the last call the
// bindings are opened again (so an unplugged pad's axes let go and a pad
// plugged back in is bound at once) and a new device gets its settings;
// every device takes its dead zone. `generation` starts at -1.
void pads_follow(Window *window, Config *config, int *generation);

// A shake for the pad's motors.
struct Rumble {
    float low = 0, high = 0; // 0..1
    int milliseconds = 0;    // 0: none
};

// The shake for one tick of the player's rider: a landing by its impact, a
// crash, a touch of another rider; scaled by the strength 0..100.
Rumble rumble_for_tick(RideWatch *watch, const Rider &rider, float strength);

// The pads the player's controls are bound to (their ids): only these
// shake.
std::vector<int> player_pads(const Config &config);

// The player's own rider watched for rumble every tick, shown or not, so
// that coming back to it after watching another bike never reads as a
// landing; the shake is felt only while the view is on it.
struct OwnRumble {
    RideWatch watch;
    const Rider *rider = nullptr; // the rider watched (a new race, a new watch)
};
struct RaceState;
Rumble own_rider_rumble(OwnRumble *own, const RaceState &race, float strength);
