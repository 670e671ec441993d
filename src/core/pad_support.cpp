// Binding sets, device settings and rumble.
#include "core/pad_support.h"

#include "physics/rider.h"
#include "platform/input.h"
#include "race/race.h"
#include "ui/bindings.h"
#include "ui/config.h"

#include <algorithm>
#include <cmath>

// Keeps the control bindings and dead zones in step with the connected devices, and turns a
// rider's ride events into motor shakes. The caller holds the state between calls: the device
// generation last handled, and a RideWatch with the rider it belongs to. A RideWatch must follow
// one rider, so own_rider_rumble starts a new one when the rider changes before it hands it to
// rumble_for_tick.
void pads_follow(Window *w, Config *c, int *generation)
{
    if (!w)
        return;
    if (input_generation(w) != *generation) {
        *generation = input_generation(w);
        bindings_close(c);
        bindings_open(w, c);
        for (const PadInfo &p : input_pads(w))
            pad_setting(c, p.name);
    }
    // Done on every call, not just after a device change, so an altered dead zone takes effect at
    // the next call; 15 percent becomes 0.15.
    for (const PadSetting &p : c->pads)
        input_set_dead_zone(w, p.device.c_str(), (float)p.dead_zone.value / 100);
}

Rumble rumble_for_tick(RideWatch *watch, const Rider &r, float strength)
{
    Rumble shake;
    float scale = std::clamp(strength / 100, 0.0f, 1.0f);
    auto add = [&](float low, float high, int ms) {
        if (scale <= 0)
            return;
        // Events of one tick merge by their largest values: a landing with a crash shakes for 600
        // ms, not for the sum.
        shake.low = std::max(shake.low, low * scale);
        shake.high = std::max(shake.high, high * scale);
        shake.milliseconds = std::max(shake.milliseconds, ms);
    };
    RideEvents e = ride_watch_tick(watch, r);
    // A landing after a quarter second in the air, felt by how fast it came
    // down: a hop is a tap, a 30 ft/s drop a thump.
    if (e.landed_after >= 32 && e.fall_speed > 8) {
        // A fall speed of 30 gives impact 0.75: low 0.75, high 0.375, for 120 + 135 = 255 ms.
        float impact = std::clamp(e.fall_speed / 40, 0.2f, 1.0f);
        add(impact, impact * 0.5f, 120 + (int)(impact * 180));
    }
    if (e.crashed)
        add(1, 1, 600);
    if (e.touched)
        add(0.4f, 0.8f, 200);
    return shake;
}

std::vector<int> player_pads(const Config &config)
{
    std::vector<int> pads;
    Config &c = const_cast<Config &>(config);
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < BINDINGS; ++i) {
            const ControlBinding &b = binding_set(&c, set)[i].binding;
            int pad = b.axis_handle ? axis_pad(b.axis_handle) : control_pad(b.key_code);
            if (pad && std::find(pads.begin(), pads.end(), pad) == pads.end())
                pads.push_back(pad);
        }
    return pads;
}

Rumble own_rider_rumble(OwnRumble *own, const RaceState &race, float strength)
{
    int slot = -1;
    for (int k = 0; k < SLOTS && slot < 0; ++k)
        if (race.slots[k].rider && is_own_slot(race.slots[k]))
            slot = k;
    if (slot < 0) {
        // Forgetting the rider gives the next one a new watch, even if it has the same address.
        own->rider = nullptr;
        return Rumble();
    }
    const Rider *rider = race.slots[slot].rider;
    if (rider != own->rider) {
        own->watch = RideWatch();
        own->rider = rider;
    }
    Rumble shake = rumble_for_tick(&own->watch, *rider, strength);
    return slot == race.watched_slot ? shake : Rumble();
}
