// Telemetry from demos.
#include "race/telemetry.h"

#include "physics/contact.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/timing.h"
#include "track/terrain.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// Two hours of ticks: no demo plays longer.
const int max_replay_ticks = 2 * 3600 * TICKS_PER_SECOND;
// Slowing by more than this with the throttle shut is braking (units/s²).
const float braking_deceleration = 6;

TelemetrySample sample_of(const Rider &r, const Terrain &ground, int tick)
{
    TelemetrySample s;
    s.tick = tick;
    const dReal *p = dBodyGetPosition(r.bodies[FRAME]);
    s.x = (float)p[0], s.y = (float)p[1], s.z = (float)p[2];
    s.gear = r.gear;
    s.rpm = r.engine_speed / 0.10471975511965977f;
    s.throttle = r.throttle;
    s.crashed = r.crash_timer > 0;
    // Lean: the frame's up axis against the vertical, across the bike.
    const dReal *m = dBodyGetRotation(r.bodies[FRAME]);
    s.lean = (float)(std::asin(std::clamp((double)m[4 * 1 + 0], -1.0, 1.0)) * 180 / M_PI);
    // In the air: neither wheel within a hand's breadth of the ground.
    bool touching = false;
    for (int body : {FRONT_WHEEL, REAR_WHEEL}) {
        const dReal *w = dBodyGetPosition(r.bodies[body]);
        const WheelContact &c = body == FRONT_WHEEL ? r.front_contact : r.rear_contact;
        float centre[3] = {(float)w[0], (float)w[1], (float)w[2]};
        touching |= sphere_contact(ground, centre, c.ring_radius + c.tube_radius + 0.3f).depth > 0;
    }
    s.airborne = !touching && !s.crashed;
    return s;
}

// The lap of a slot's samples between two ticks, with its distances,
// speeds, braking and top speed.
LapTelemetry cut_lap(const std::vector<TelemetrySample> &all, int first_tick, int slot, int lap, int begin, int end)
{
    LapTelemetry l;
    l.slot = slot, l.lap = lap, l.start_tick = begin, l.end_tick = end;
    for (int t = begin; t <= end; ++t) {
        int i = t - first_tick;
        if (i < 0 || i >= (int)all.size())
            continue;
        TelemetrySample s = all[(size_t)i];
        if (!l.samples.empty()) {
            const TelemetrySample &b = l.samples.back();
            float step = std::sqrt((s.x - b.x) * (s.x - b.x) + (s.y - b.y) * (s.y - b.y) + (s.z - b.z) * (s.z - b.z));
            s.distance = b.distance + step;
        }
        l.samples.push_back(s);
    }
    for (size_t i = 0; i < l.samples.size(); ++i) {
        TelemetrySample &s = l.samples[i];
        // Speed over the ticks either side (the one-sided step at the ends).
        size_t a = i > 0 ? i - 1 : i, b = i + 1 < l.samples.size() ? i + 1 : i;
        if (b > a)
            s.speed = (l.samples[b].distance - l.samples[a].distance) * TICKS_PER_SECOND / (float)(b - a);
        l.top_speed = std::max(l.top_speed, s.speed);
    }
    for (size_t i = 0; i < l.samples.size(); ++i) {
        TelemetrySample &s = l.samples[i];
        size_t a = i >= 4 ? i - 4 : 0, b = std::min(i + 4, l.samples.size() - 1);
        float slowing = b > a ? (l.samples[a].speed - l.samples[b].speed) * TICKS_PER_SECOND / (float)(b - a) : 0;
        s.braking = s.throttle < 0.05f && !s.airborne && !s.crashed && slowing > braking_deceleration;
    }
    l.length = l.samples.empty() ? 0 : l.samples.back().distance;
    return l;
}

// Plays the demo and cuts every rider's laps. From the lap line: every
// rider's gate count starts where a time trial puts it, on the lap line,
// and the laps are counted from its first crossing of that line.
bool play_demo(const std::string &demo, bool from_lap_line, DemoTelemetry *out, bool *flying, std::string *error)
{
    *out = DemoTelemetry();
    // The analysis draws nothing: its track is loaded without textures or
    // ground drawing, so the game's renderer and caches are left as they are.
    Track track;
    track.terrain.drawn = false;
    Sim sim;
    sim_create(&sim, &track);
    sim.settings.learning = false;
    sim.demo.chosen = demo;
    int lineup[SLOTS] = {};
    bool ok = race_start(&sim, lineup, true, false, 0, 1000, 0, 1) && sim.demo.in;
    if (!ok) {
        *error = "can't play the demo '" + demo + "'";
        sim_destroy(&sim);
        unload_track(&track);
        return false;
    }
    const Terrain &ground = sim_track(sim).terrain;
    int riders = (int)sim.demo.riders.size();
    if (riders == 0) {
        *error = "the demo '" + demo + "' has no riders";
        sim_destroy(&sim);
        unload_track(&track);
        return false;
    }
    const TimingGates &g = sim_track(sim).objects.gates;
    if (from_lap_line)
        for (int k = 0; k < riders; ++k)
            set_race_position(&sim, k, std::max(g.first_lap_count - 1, 0));
    std::vector<std::vector<TelemetrySample>> samples((size_t)riders);
    // The demo's first tick is in place before the race ticks: a gate
    // crossed there is timed at it.
    int first_tick = sim.race.tick;
    auto take = [&] {
        for (int k = 0; k < riders; ++k)
            if (const Rider *r = sim.race.slots[k].rider)
                samples[(size_t)k].push_back(sample_of(*r, ground, sim.race.tick));
    };
    take();
    for (int n = 0; n < max_replay_ticks && !sim.demo.at_end; ++n) {
        sim_tick(&sim);
        take();
    }
    // The last tick read short (the demo's end) moved nobody.
    for (auto &s : samples)
        if (!s.empty())
            s.pop_back();
    // A gate crossed before the start: the race was running when the demo
    // began (a time trial's start lies in the past).
    *flying = false;
    for (int k = 0; k < riders; ++k)
        for (int t : sim.race.slots[k].gate_ticks)
            *flying |= t >= 0 && t < sim.race.start_tick;
    out->track = sim_track(sim).folder;
    out->track_name = sim_track(sim).display_name.empty() ? out->track : sim_track(sim).display_name;
    for (int k = 0; k < riders; ++k) {
        RiderTelemetry rider;
        rider.slot = k;
        rider.number = sim.demo.riders[(size_t)k].number;
        rider.bike = sim.demo.riders[(size_t)k].bike;
        const RiderSlot &slot = sim.race.slots[k];
        auto crossing = [&](int position) {
            return position >= 0 && position < (int)slot.gate_ticks.size() ? slot.gate_ticks[(size_t)position] : -1;
        };
        int done = laps_completed(g, slot.next_gate);
        // From the lap line, "lap 1" is the way to the line: not a lap.
        for (int lap = from_lap_line ? 2 : 1; lap <= done; ++lap) {
            int first = lap == 1 ? 0 : lap_end_position(g, lap - 1) + 1, last = lap_end_position(g, lap);
            int begin = lap == 1 ? sim.race.start_tick : crossing(first - 1), end = crossing(last);
            if (begin < 0 || end <= begin)
                continue;
            LapTelemetry l = cut_lap(samples[(size_t)k], first_tick, k, from_lap_line ? lap - 1 : lap, begin, end);
            // The splits: from gate to gate (a skipped gate's time goes to
            // the next one taken).
            int previous = begin;
            for (int position = first; position <= last; ++position) {
                int t = crossing(position);
                if (t < 0)
                    continue;
                l.splits.push_back(t - previous);
                previous = t;
            }
            rider.laps.push_back(std::move(l));
        }
        out->riders.push_back(std::move(rider));
    }
    sim_destroy(&sim);
    unload_track(&track);
    return true;
}

} // namespace

bool telemetry_from_demo(const std::string &demo, DemoTelemetry *out, std::string *error)
{
    bool flying = false;
    if (!play_demo(demo, false, out, &flying, error))
        return false;
    // Without a standing start, a time trial's lap: counted from the lap
    // line it starts on (or a little before).
    if (flying)
        return play_demo(demo, true, out, &flying, error);
    return true;
}

int telemetry_rider(const DemoTelemetry &t, const std::string &name, std::string *error)
{
    int count = (int)t.riders.size();
    if (!name.empty() && name[0] == '#') {
        for (int k = 0; k < count; ++k)
            if (t.riders[(size_t)k].number == name.substr(1))
                return k;
        *error = "the demo has no rider " + name;
        return -1;
    }
    char *end = nullptr;
    long index = strtol(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || index < 0 || index >= count) {
        *error = "the demo has no rider " + name + " (it recorded " + std::to_string(count) + ": 0 to " +
                 std::to_string(count - 1) + ", or #NUMBER)";
        return -1;
    }
    return (int)index;
}

const LapTelemetry *telemetry_lap(const DemoTelemetry &t, int slot, int lap, std::string *error)
{
    if (slot < 0 || slot >= (int)t.riders.size()) {
        *error =
            "the demo has no rider " + std::to_string(slot) + " (it recorded " + std::to_string(t.riders.size()) + ")";
        return nullptr;
    }
    const std::vector<LapTelemetry> &laps = t.riders[(size_t)slot].laps;
    if (lap == 0) {
        const LapTelemetry *best = nullptr;
        for (const LapTelemetry &l : laps)
            if (!best || (l.lap > 1 && (best->lap == 1 || l.ticks() < best->ticks())))
                best = &l;
        if (!best)
            *error = "rider " + std::to_string(slot) + " (#" + t.riders[(size_t)slot].number +
                     ") finished no lap in the demo";
        return best;
    }
    for (const LapTelemetry &l : laps)
        if (l.lap == lap)
            return &l;
    *error = "rider " + std::to_string(slot) + " (#" + t.riders[(size_t)slot].number + ") never finished lap " +
             std::to_string(lap) + " in the demo";
    return nullptr;
}

float lap_time_at(const LapTelemetry &lap, float fraction)
{
    if (lap.samples.empty() || lap.length <= 0)
        return 0;
    float d = std::clamp(fraction, 0.0f, 1.0f) * lap.length;
    auto after = std::lower_bound(lap.samples.begin(), lap.samples.end(), d,
                                  [](const TelemetrySample &s, float v) { return s.distance < v; });
    if (after == lap.samples.begin())
        return 0;
    if (after == lap.samples.end())
        return (float)lap.ticks() / TICKS_PER_SECOND;
    const TelemetrySample &b = *after, &a = *(after - 1);
    float t = b.distance > a.distance ? (d - a.distance) / (b.distance - a.distance) : 0;
    return ((float)(a.tick - lap.start_tick) + t * (float)(b.tick - a.tick)) / TICKS_PER_SECOND;
}

std::vector<float> lap_time_difference(const LapTelemetry &lap, const LapTelemetry &reference)
{
    std::vector<float> out;
    for (const TelemetrySample &s : lap.samples) {
        float fraction = lap.length > 0 ? s.distance / lap.length : 0;
        out.push_back((float)(s.tick - lap.start_tick) / TICKS_PER_SECOND - lap_time_at(reference, fraction));
    }
    return out;
}

std::string lap_csv(const LapTelemetry &lap, const std::vector<float> &difference)
{
    std::string csv = "tick,time_s,distance_m,speed_kmh,gear,rpm,throttle,braking,lean_deg,airborne,crashed,x_m,y_m,"
                      "z_m,difference_s\n";
    const float metres = 0.3048f;
    for (size_t i = 0; i < lap.samples.size(); ++i) {
        const TelemetrySample &s = lap.samples[i];
        char row[320];
        snprintf(row, sizeof row, "%d,%.4f,%.2f,%.2f,%d,%.0f,%.2f,%d,%.1f,%d,%d,%.2f,%.2f,%.2f,%s\n", s.tick,
                 (double)(s.tick - lap.start_tick) / TICKS_PER_SECOND, (double)(s.distance * metres),
                 (double)speed_kmh(s.speed), s.gear, (double)s.rpm, (double)s.throttle, s.braking ? 1 : 0,
                 (double)s.lean, s.airborne ? 1 : 0, s.crashed ? 1 : 0, (double)(s.x * metres), (double)(s.y * metres),
                 (double)(s.z * metres), i < difference.size() ? std::to_string(difference[i]).c_str() : "");
        csv += row;
    }
    return csv;
}
