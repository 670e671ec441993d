// Landings, crashes and touches seen from tick to tick.
#include "physics/ride_events.h"

#include "physics/rider.h"

#include <algorithm>

RideEvents ride_watch_tick(RideWatch *watch, const Rider &r)
{
    RideEvents e;
    bool touching = r.front_contact.depth > 0 || r.rear_contact.depth > 0;
    float vy = (float)dBodyGetLinearVel(r.bodies[FRAME])[1];
    if (!touching) {
        ++watch->airborne_ticks;
        watch->fall_speed = std::max(0.0f, -vy);
    } else {
        if (watch->airborne_ticks > 0) {
            e.landed_after = watch->airborne_ticks;
            e.fall_speed = watch->fall_speed;
        }
        watch->airborne_ticks = 0;
    }
    e.crashed = r.crash_timer > 0 && watch->crash_timer <= 0;
    watch->crash_timer = r.crash_timer;
    // A touch is new when the riders had not touched for a quarter second:
    // bikes leaning on each other on the gate touch every step.
    if (r.last_rider_contact_tick != watch->rider_contact_tick && r.last_rider_contact_tick >= 0) {
        e.touched = watch->rider_contact_tick < 0 || r.last_rider_contact_tick - watch->rider_contact_tick >= 32;
        watch->rider_contact_tick = r.last_rider_contact_tick;
    }
    return e;
}
