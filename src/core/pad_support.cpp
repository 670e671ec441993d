// Binding sets, device settings and rumble.
#include "core/pad_support.h"

#include "physics/rider.h"
#include "platform/input.h"
#include "ui/bindings.h"
#include "ui/config.h"

#include <algorithm>
#include <cmath>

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
        shake.low = std::max(shake.low, low * scale);
        shake.high = std::max(shake.high, high * scale);
        shake.milliseconds = std::max(shake.milliseconds, ms);
    };
    RideEvents e = ride_watch_tick(watch, r);
    // A landing after a quarter second in the air, felt by how fast it came
    // down: a hop is a tap, a 30 ft/s drop a thump.
    if (e.landed_after >= 32 && e.fall_speed > 8) {
        float impact = std::clamp(e.fall_speed / 40, 0.2f, 1.0f);
        add(impact, impact * 0.5f, 120 + (int)(impact * 180));
    }
    if (e.crashed)
        add(1, 1, 600);
    if (e.touched)
        add(0.4f, 0.8f, 200);
    return shake;
}
