// Telemetry: what every rider of a demo did at every tick (where, how fast,
// gear, engine speed, throttle, braking, lean, in the air, down), cut into
// laps with their gate splits, and two laps set side by side by how far
// along the lap each was.
//
// A demo holds snapshots, not controls: throttle, gear and engine speed
// come from them; braking is read from the bike slowing with the throttle
// shut on the ground; speed is the chassis' distance between ticks.
#pragma once

#include "physics/rider.h"
#include "platform/tick_math.h"

#include <string>
#include <vector>

struct TelemetrySample {
    int tick = 0;
    float x = 0, y = 0, z = 0;
    float distance = 0; // world units along the lap from its start
    float speed = 0;    // world units a second
    int gear = 0;
    float rpm = 0;
    float throttle = 0; // 0..1
    float lean = 0;     // degrees, positive to the right
    bool braking = false, airborne = false, crashed = false;
};

struct LapTelemetry {
    int slot = 0, lap = 0;
    int start_tick = 0, end_tick = 0;
    std::vector<TelemetrySample> samples; // start_tick .. end_tick
    std::vector<int> splits;              // ticks between the lap's gates in order; they add up to the lap
    float length = 0, top_speed = 0;
    int ticks() const { return end_tick - start_tick; }
};

struct RiderTelemetry {
    int slot = 0;
    std::string number, bike;
    std::vector<LapTelemetry> laps; // the completed laps, in order
};

struct DemoTelemetry {
    std::string track, track_name;
    std::vector<RiderTelemetry> riders;
};

// Plays a demo through the simulation and takes every rider's telemetry.
// A demo that did not begin with a standing start (a gate crossed before
// the gate dropped) is a time trial's: its laps are counted from the lap
// line. False with a message when it cannot be played.
bool telemetry_from_demo(const std::string &demo, DemoTelemetry *telemetry, std::string *error);

// A demo keeps its riders in gate order, empty gates left out: "rider 0"
// is the first recorded. A rider named by that index ("2") or by the
// number on the plate ("#22"); -1 with a message when the demo has none.
int telemetry_rider(const DemoTelemetry &telemetry, const std::string &name, std::string *error);

// A recorded rider's lap (`slot` counts the demo's riders, as above): lap
// 1.. as numbered in the race, 0 for its fastest (a lap after the first
// when it has one). Null with a message when there is no such rider or the
// lap was never finished.
const LapTelemetry *telemetry_lap(const DemoTelemetry &telemetry, int slot, int lap, std::string *error);

// Seconds from a lap's start to where it had gone a fraction 0..1 of its
// length (interpolated between ticks).
float lap_time_at(const LapTelemetry &lap, float fraction);

// The running time difference of a lap against a reference at each of the
// lap's samples, compared at the same fraction of each lap's length (so
// both end together): positive where the lap is behind.
std::vector<float> lap_time_difference(const LapTelemetry &lap, const LapTelemetry &reference);

// The samples of a lap as CSV, headed, one row per tick (with the time
// difference when given).
std::string lap_csv(const LapTelemetry &lap, const std::vector<float> &difference);

// Speeds as shown: km/h from world units (feet) a second.
inline float speed_kmh(float world_per_second)
{
    return world_per_second * 1.09728f;
}
