// What a rider felt in a tick, for the pad's rumble and the sound of the
// race: a landing with how long it flew and how fast it came down, a crash
// starting, a touch of another rider.
#pragma once

struct Rider;

// What is remembered of a rider from tick to tick.
struct RideWatch {
    int airborne_ticks = 0;
    float fall_speed = 0; // ft/s downward just before touching down
    int crash_timer = 0;
    int rider_contact_tick = -1; // the last touch
};

struct RideEvents {
    int landed_after = 0; // ticks in the air before touching down this tick (0: no landing)
    float fall_speed = 0; // ft/s downward at that landing
    bool crashed = false; // a crash began
    bool touched = false; // another rider was touched, after a quarter second apart
};

// Compares the rider with what was seen the tick before.
RideEvents ride_watch_tick(RideWatch *watch, const Rider &rider);
