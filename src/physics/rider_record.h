// What a rider did and was, exactly, for riding it again: the controls
// given to it each tick, and checkpoints of its whole moving state.
//
// A control record (CONTROL_BYTES, little-endian): when the controls were
// given in the tick (bit 0 before the world step, as a player's keys are;
// bit 1 after it, as a controller's; 0: none given), then throttle,
// clutch, front brake, rear brake, steering, sit/dab, back up and lean as
// 4-byte floats, the gear lever (-1, 0, 1) as one signed byte and the
// flags asked for (-1: kept) as a signed 2-byte number.
//
// A checkpoint (CHECKPOINT_BYTES) holds every body's position, orientation,
// velocities and the forces waiting for the next step, the rider mount's
// layout, the controls held, the engine, gear and clutch, the bike setup,
// the aids' and crash detection's memory, the wheel contacts and the
// joints' last forces, the race tick it was taken at and the physics
// world's random state: everything the next tick reads.
#pragma once

#include "physics/aids.h"

#include <cstdint>
#include <string>

struct Rider;
struct PhysicsWorld;

enum { CONTROL_BYTES = 36, CHECKPOINT_BYTES = 5359 };
enum { CONTROLS_BEFORE_STEP = 1, CONTROLS_AFTER_STEP = 2 };

struct ControlRecord {
    uint8_t bytes[CONTROL_BYTES];
};

struct RiderCheckpoint {
    uint8_t bytes[CHECKPOINT_BYTES];
};

// The controls given to a rider in one tick: when (CONTROLS_* bits) and
// what.
struct GivenControls {
    int when = 0;
    RiderInput input;
};

ControlRecord control_encode(const GivenControls &given);
// False when the record is not one this game writes (a value out of its
// range or not a number).
bool control_decode(const ControlRecord &record, GivenControls *given);

// A rider's whole moving state at a race tick, with the world's random
// state.
RiderCheckpoint checkpoint_take(const Rider &rider, const PhysicsWorld &world, int race_tick);

// Puts a rider (of the same bike) and the world's random state back to a
// checkpoint, with tick-valued memory moved to `race_tick`. False, with
// nothing changed, when the checkpoint holds a value no rider can have.
bool checkpoint_restore(Rider *rider, PhysicsWorld *world, const RiderCheckpoint &checkpoint, int race_tick);

// The race tick a checkpoint was taken at (0 when unreadable).
int checkpoint_tick(const RiderCheckpoint &checkpoint);

// The ticks since the rider last touched another rider (-1: never, or an
// unreadable checkpoint).
int checkpoint_contact_age(const RiderCheckpoint &checkpoint);

// Whether the rider is down (crashed, or off the bike).
bool checkpoint_crashed(const RiderCheckpoint &checkpoint);

// How far apart two checkpoints of a rider are.
struct CheckpointDifference {
    double position = 0;         // the largest of any body, ft
    double velocity = 0;         // linear, ft/s
    double orientation = 0;      // the largest quaternion component
    double angular_velocity = 0; // rad/s
    double engine = 0;           // rpm
    bool state = false;          // gear, crash or mount differ
    // The largest of them measured against a tolerance, and its name.
    double worst = 0;
    std::string what;
};

// Tolerances of a verification: the largest difference an honest ride
// shows (see the verifier) for each measure.
struct RideTolerance {
    double position = 0.02, velocity = 0.2, orientation = 0.005, angular_velocity = 1, engine = 100;
};

CheckpointDifference checkpoint_difference(const RiderCheckpoint &a, const RiderCheckpoint &b,
                                           const RideTolerance &tolerance);
