// Encoding, applying and blending rider snapshots; the ring of received
// snapshots; dead reckoning.
#include "race/snapshot.h"

#include "physics/crash.h"
#include "physics/rider.h"
#include "platform/tick_math.h"
#include "track/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Field offsets.
enum {
    // Each offset is the one before plus that field's size, and AT_RPM's two bytes end the array
    // at SNAPSHOT_BYTES. A field added or widened moves those after it and needs that count
    // raised.
    AT_X = 0,
    AT_Y = 3,
    AT_Z = 6,
    AT_QUAT = 9,
    AT_STEER = 17,
    AT_SWINGARM = 18,
    AT_FORK = 19,
    AT_TORSO = 20,
    AT_TORSO_QUAT = 26,
    AT_FRONT_WHEEL = 34,
    AT_REAR_WHEEL = 35,
    AT_STATE = 36,
    AT_RPM = 37,
};

const double max24 = 16777215, max16 = 65535, max8 = 255;

// The integer of a fraction of a field's range, floored (a hair of a step
// up, so that a decoded value encodes back to itself).
uint32_t quantise(double value, double lo, double hi, double top)
{
    double f = (value - lo) / (hi - lo);
    // Written as a negation so that a NaN gives 0 too, as a value at or below lo does; converting
    // a NaN to an integer is undefined.
    if (!(f > 0))
        return 0;
    // Flooring means a middle value need not survive exactly: a steering angle of 0 in one byte is
    // 127.5, stored as 127, and decodes to about -0.003 radians.
    return (uint32_t)std::min(top, std::floor(std::min(f, 1.0) * top + 1e-3));
}

// Shifting, unlike copying memory, gives the same bytes on any machine: 0x010203 in three bytes is
// stored as 03, 02, 01.
void put(uint8_t *b, int at, int size, uint32_t n)
{
    for (int k = 0; k < size; ++k)
        b[at + k] = (uint8_t)(n >> (8 * k));
}

uint32_t get(const uint8_t *b, int at, int size)
{
    uint32_t n = 0;
    for (int k = 0; k < size; ++k)
        n |= (uint32_t)b[at + k] << (8 * k);
    return n;
}

// Any size but 3 or 2 counts as one byte, so a field of another width needs its own case here.
double top_of(int size)
{
    return size == 3 ? max24 : size == 2 ? max16 : max8;
}

// Values outside lo..hi are stored as the nearer end. If lo equals hi, as with a travel of zero,
// whatever integer results decodes to lo again.
void put_field(uint8_t *b, int at, int size, double value, double lo, double hi)
{
    put(b, at, size, quantise(value, lo, hi, top_of(size)));
}

// A field's fraction of its range, 0..1.
double frac(const uint8_t *b, int at, int size)
{
    return get(b, at, size) / top_of(size);
}

// The range and size must be those the field was written with. One step is the range over
// top_of(size): the torso's 32 units in two bytes move in steps of about 0.0005.
double field(const uint8_t *b, int at, int size, double lo, double hi)
{
    return lo + frac(b, at, size) * (hi - lo);
}

void put_quaternion(uint8_t *b, int at, const double q[4])
{
    for (int k = 0; k < 4; ++k)
        put_field(b, at + 2 * k, 2, q[k], -1, 1);
}

// A unit quaternion from four fields (the identity for all zeros).
void get_quaternion(const uint8_t *b, int at, double q[4])
{
    // The four components were rounded separately, so together they are only nearly of length one;
    // dividing by the length gives dQtoR and the blend a proper rotation again.
    double length = 0;
    for (int k = 0; k < 4; ++k) {
        q[k] = field(b, at + 2 * k, 2, -1, 1);
        length += q[k] * q[k];
    }
    length = std::sqrt(length);
    if (length < 1e-6) {
        q[0] = 1, q[1] = q[2] = q[3] = 0;
        return;
    }
    for (int k = 0; k < 4; ++k)
        q[k] /= length;
}

// This side scales x, y and z alike, so a snapshot gives the same place only on a terrain with the
// same extent and min_height. The fallback of 1 keeps the ranges from being empty.
double terrain_side(const Terrain &t)
{
    return t.extent > 0 ? t.extent : 1;
}

// A point of the bike's catalogue layout moved with the chassis: the
// chassis at world position `at` with rotation R, the layout's chassis at
// `origin`.
void to_world(const dReal *at, const dMatrix3 R, const float *origin, const dVector3 local, dVector3 out)
{
    dVector3 d = {local[0] - origin[0], local[1] - origin[1], local[2] - origin[2], 0}, w;
    dMultiply0_331(w, R, d);
    for (int i = 0; i < 3; ++i)
        out[i] = at[i] + w[i];
}

// p turned about an axis through a centre by a rotation.
void turn_about(const dMatrix3 turn, const float *centre, const float *p, dVector3 out)
{
    dVector3 d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2], 0}, t;
    dMultiply0_331(t, turn, d);
    for (int i = 0; i < 3; ++i)
        out[i] = centre[i] + t[i];
}

// `local` is the body's centre in the layout and `turn` its rotation relative to the chassis. The
// turn is the right-hand factor, so it acts in the chassis' own axes; swapped, it would act in the
// world's.
void place_body(dBodyID body, const dReal *at, const dMatrix3 chassis, const float *origin, const dVector3 local,
                const dMatrix3 turn)
{
    dVector3 p;
    to_world(at, chassis, origin, local, p);
    dMatrix3 R;
    dMultiply0_333(R, chassis, turn);
    dBodySetPosition(body, p[0], p[1], p[2]);
    dBodySetRotation(body, R);
}

// The angular velocity that turns orientation a into b in a time.
void spin_between(const dReal *a, const dReal *b, double seconds, dVector3 out)
{
    // b * conj(a)
    double w = b[0] * a[0] + b[1] * a[1] + b[2] * a[2] + b[3] * a[3];
    double x = -b[0] * a[1] + b[1] * a[0] - b[2] * a[3] + b[3] * a[2];
    double y = -b[0] * a[2] + b[1] * a[3] + b[2] * a[0] - b[3] * a[1];
    double z = -b[0] * a[3] - b[1] * a[2] + b[2] * a[1] + b[3] * a[0];
    // A negative w stands for more than half a turn. Negating all four keeps the orientation but
    // takes the shorter way round, so the velocity does not come out backwards and too large.
    if (w < 0)
        w = -w, x = -x, y = -y, z = -z;
    double s = std::sqrt(x * x + y * y + z * z);
    double angle = 2 * std::atan2(s, w);
    // Scales the vector part, whose length is s, to the angle per second: a quarter turn in half a
    // second has s and w of 0.707, an angle of 1.571 and a rate of 3.14. A body that did not turn
    // would divide 0 by 0, hence the threshold; the time must be above 0.
    double k = s > 1e-12 ? angle / s / seconds : 0;
    out[0] = x * k, out[1] = y * k, out[2] = z * k;
}

} // namespace

RiderSnapshot snapshot_encode(const Rider &r, const Terrain &t)
{
    RiderSnapshot s = {};
    uint8_t *b = s.bytes;
    double w = terrain_side(t), y0 = t.min_height;
    const dReal *p = dBodyGetPosition(r.bodies[FRAME]);
    // A chassis beyond the terrain's edge is stored on the edge, since quantise holds the fraction
    // to 0..1.
    put_field(b, AT_X, 3, p[0], 0, w);
    put_field(b, AT_Y, 3, p[1], y0, y0 + w);
    put_field(b, AT_Z, 3, p[2], 0, w);
    const dReal *q = dBodyGetQuaternion(r.bodies[FRAME]);
    double chassis[4] = {q[0], q[1], q[2], q[3]};
    put_quaternion(b, AT_QUAT, chassis);
    const BikeSpec &spec = r.spec;
    put_field(b, AT_STEER, 1, dJointGetHingeAngle(r.joints[STEERING_HEAD]), -M_PI / 4, M_PI / 4);
    put_field(b, AT_SWINGARM, 1, dJointGetHingeAngle(r.joints[SWINGARM_PIVOT]), -spec.swingarm_travel, 0);
    put_field(b, AT_FORK, 1, dJointGetSliderPosition(r.joints[FORK_SLIDE]), -spec.fork_travel, 0);
    const dReal *torso = dBodyGetPosition(r.bodies[RIDER_TORSO]);
    // The offset is along the world's axes, not the chassis', and a torso farther away than 16 on
    // an axis is stored at 16.
    for (int i = 0; i < 3; ++i)
        put_field(b, AT_TORSO + 2 * i, 2, torso[i] - p[i], -16, 16);
    const dReal *tq = dBodyGetQuaternion(r.bodies[RIDER_TORSO]);
    double torso_q[4] = {tq[0], tq[1], tq[2], tq[3]};
    put_quaternion(b, AT_TORSO_QUAT, torso_q);
    put_field(b, AT_FRONT_WHEEL, 1, dJointGetHingeAngle(r.joints[FRONT_AXLE]), -M_PI, M_PI);
    put_field(b, AT_REAR_WHEEL, 1, dJointGetHingeAngle(r.joints[REAR_AXLE]), -M_PI, M_PI);
    uint8_t state;
    // Maps a timer of 1..128 to 0..15, with longer ones held at 15. A timer of 64 gives 945 / 127
    // = 7, which snapshot_apply turns back into 7 * 127 / 15 + 1 = 60.
    if (r.crash_timer >= 1) {
        state = (uint8_t)(7 | std::min(15, (r.crash_timer * 15 - 15) / 127) << 4);
    } else {
        int throttle = std::min(15, std::max(0, (int)(r.throttle * 15)));
        // Gear stops at 6 because 7 in these bits means crashed. Gear 3 with a dab and half
        // throttle is 3 | 8 | 7 << 4 = 123.
        state = (uint8_t)(std::min(6, std::max(0, r.gear)) | (r.dab_amount > 0 ? 8 : 0) | throttle << 4);
    }
    b[AT_STATE] = state;
    // Radians per second to turns per minute, the factor being 60 / (2 pi); snapshot_apply uses
    // the inverse. Two bytes over this range give steps of about half an rpm.
    put_field(b, AT_RPM, 2, r.engine_speed * 9.549296585513721, 0, 32768);
    return s;
}

// Steering, suspension, wheels, throttle, dab and rpm are not compared, so snapshots that differ
// only in those come out as equal.
SnapshotDifference snapshot_difference(const RiderSnapshot &a, const RiderSnapshot &b, const Terrain &t)
{
    SnapshotDifference d;
    double w = terrain_side(t), y0 = t.min_height;
    const uint8_t *x = a.bytes, *y = b.bytes;
    double chassis[3] = {field(x, AT_X, 3, 0, w) - field(y, AT_X, 3, 0, w),
                         field(x, AT_Y, 3, y0, y0 + w) - field(y, AT_Y, 3, y0, y0 + w),
                         field(x, AT_Z, 3, 0, w) - field(y, AT_Z, 3, 0, w)};
    // The torso is stored relative to the chassis, so the chassis difference is added to get the
    // difference in the world. The result is the largest along a single axis, not a straight-line
    // distance.
    for (int i = 0; i < 3; ++i) {
        double torso = field(x, AT_TORSO + 2 * i, 2, -16, 16) - field(y, AT_TORSO + 2 * i, 2, -16, 16);
        d.position = std::max({d.position, std::fabs(chassis[i]), std::fabs(chassis[i] + torso)});
    }
    for (int at : {AT_QUAT, AT_TORSO_QUAT}) {
        double qa[4], qb[4];
        get_quaternion(x, at, qa);
        get_quaternion(y, at, qb);
        // q and -q are one orientation.
        double same = 0, opposite = 0;
        for (int k = 0; k < 4; ++k) {
            same = std::max(same, std::fabs(qa[k] - qb[k]));
            opposite = std::max(opposite, std::fabs(qa[k] + qb[k]));
        }
        d.orientation = std::max(d.orientation, std::min(same, opposite));
    }
    // Gear, or 7 while crashed.
    d.state = (x[AT_STATE] & 7) != (y[AT_STATE] & 7);
    return d;
}

void snapshot_ground_point(const RiderSnapshot &snapshot, double side, float *x, float *z)
{
    // The same fallback as terrain_side, as the caller passes only the number. The side must be
    // the one used for encoding: x = 500 stored on a side of 1000 reads as 250 on a side of 500.
    side = side > 0 ? side : 1;
    *x = (float)field(snapshot.bytes, AT_X, 3, 0, side);
    *z = (float)field(snapshot.bytes, AT_Z, 3, 0, side);
}

void snapshot_apply(Rider *r, const Terrain &t, const RiderSnapshot &snapshot, int ticks)
{
    const uint8_t *b = snapshot.bytes;
    const BikeSpec &spec = r->spec;
    // The old poses are copied because ODE hands out pointers into the body itself, which the
    // calls below overwrite. With ticks at 0 these stay unset, and the velocity step that reads
    // them is skipped under the same test.
    dVector3 old_position[RIDER_BODIES];
    dQuaternion old_rotation[RIDER_BODIES];
    for (int k = 0; k < RIDER_BODIES && ticks > 0; ++k) {
        const dReal *p = dBodyGetPosition(r->bodies[k]), *q = dBodyGetQuaternion(r->bodies[k]);
        std::copy(p, p + 3, old_position[k]);
        std::copy(q, q + 4, old_rotation[k]);
    }

    // The chassis.
    double w = terrain_side(t), y0 = t.min_height;
    dReal at[3] = {field(b, AT_X, 3, 0, w), field(b, AT_Y, 3, y0, y0 + w), field(b, AT_Z, 3, 0, w)};
    double q[4];
    get_quaternion(b, AT_QUAT, q);
    dQuaternion chassis_q = {q[0], q[1], q[2], q[3]};
    dMatrix3 chassis;
    dQtoR(chassis_q, chassis);
    dBodySetPosition(r->bodies[FRAME], at[0], at[1], at[2]);
    dBodySetQuaternion(r->bodies[FRAME], chassis_q);

    // The parts from the layout and the joints: the fork turned about the
    // steering axis and its lower half slid up it, the swingarm turned about
    // its pivot, the wheels turned about their axles.
    const float *origin = spec.frame_position;
    // These ranges must match those in snapshot_encode, and the travels come from the spec, so
    // both ends need the same bike.
    double steer = field(b, AT_STEER, 1, -M_PI / 4, M_PI / 4);
    double swing = field(b, AT_SWINGARM, 1, -spec.swingarm_travel, 0);
    double fork = field(b, AT_FORK, 1, -spec.fork_travel, 0);
    double front_spin = field(b, AT_FRONT_WHEEL, 1, -M_PI, M_PI), rear_spin = field(b, AT_REAR_WHEEL, 1, -M_PI, M_PI);
    // Points from the fork's bottom up to the steering head; it must have length one for the
    // fork's slide below to be a true distance.
    dVector3 axis = {spec.steering_head[0] - spec.fork_bottom[0], spec.steering_head[1] - spec.fork_bottom[1],
                     spec.steering_head[2] - spec.fork_bottom[2], 0};
    dNormalize3(axis);
    dMatrix3 steering, swinging, front_turn, rear_turn;
    dRFromAxisAndAngle(steering, axis[0], axis[1], axis[2], steer);
    dRFromAxisAndAngle(swinging, 1, 0, 0, swing);
    // The head lies on the steering axis, so steering turns the upper fork without moving it.
    dVector3 head = {spec.steering_head[0], spec.steering_head[1], spec.steering_head[2], 0};
    place_body(r->bodies[FORK_UPPER], at, chassis, origin, head, steering);
    dVector3 lower;
    turn_about(steering, spec.steering_head, spec.fork_bottom, lower);
    // The fork position is zero or negative, so -0.5 moves the lower half 0.5 up the axis toward
    // the head.
    for (int i = 0; i < 3; ++i)
        lower[i] -= axis[i] * fork; // the slider's position is upper minus lower
    place_body(r->bodies[FORK_LOWER], at, chassis, origin, lower, steering);
    dVector3 axle;
    // The bottom lies on the steering axis too, so lower minus fork_bottom is just the slide. The
    // axle is first turned with the steering, then shifted by that slide.
    turn_about(steering, spec.fork_bottom, spec.front.axle, axle);
    for (int i = 0; i < 3; ++i)
        axle[i] += lower[i] - spec.fork_bottom[i];
    // An axle's angle is the fork's (or swingarm's) relative to the wheel.
    dMatrix3 spin;
    dRFromAxisAndAngle(spin, 1, 0, 0, -front_spin);
    dMultiply0_333(front_turn, steering, spin);
    place_body(r->bodies[FRONT_WHEEL], at, chassis, origin, axle, front_turn);
    dVector3 arm, rear_axle;
    turn_about(swinging, spec.swingarm_pivot, spec.swingarm_position, arm);
    place_body(r->bodies[SWINGARM], at, chassis, origin, arm, swinging);
    turn_about(swinging, spec.swingarm_pivot, spec.rear.axle, rear_axle);
    // Both turns are about the x axis, so their angles simply add; the front wheel needs a matrix
    // product because the steering axis is another one.
    dRFromAxisAndAngle(rear_turn, 1, 0, 0, swing - rear_spin);
    place_body(r->bodies[REAR_WHEEL], at, chassis, origin, rear_axle, rear_turn);
    get_quaternion(b, AT_TORSO_QUAT, q);
    dQuaternion torso_q = {q[0], q[1], q[2], q[3]};
    dBodySetPosition(r->bodies[RIDER_TORSO], at[0] + field(b, AT_TORSO, 2, -16, 16),
                     at[1] + field(b, AT_TORSO + 2, 2, -16, 16), at[2] + field(b, AT_TORSO + 4, 2, -16, 16));
    dBodySetQuaternion(r->bodies[RIDER_TORSO], torso_q);

    // Gear, throttle, dab and crash.
    int state = b[AT_STATE], high = state >> 4;
    if ((state & 7) == 7) {
        // Ejecting only when the timer is 0 makes it happen once per crash, not again for each
        // crashed snapshot that follows.
        if (r->crash_timer == 0)
            rider_eject(r);
        r->throttle = 0;
        // The added 1 keeps the timer above 0 even when the stored time is 0, so the next snapshot
        // still finds the rider crashed.
        r->crash_timer = high * 127 / 15 + 1;
    } else {
        if (r->crash_timer > 0) {
            rider_remount(r);
            r->crash_timer = 0;
        }
        // Holds the index to 5 and then steps down past gears the bike has no ratio for: a stored
        // 5 on a bike with four becomes 4. Gear 0 needs no ratio.
        int gear = std::min(state & 7, 5);
        while (gear > 0 && spec.gear_ratios[gear] <= 0)
            --gear;
        r->gear = gear;
        r->throttle = high / 15.0f;
    }
    // The dab grows by one tick's share per call, whatever `ticks` is, reaching 1 after an eighth
    // of a second of calls made every tick. Nothing here lowers it.
    if ((state & 8) || (state & 7) == 7)
        r->dab_amount = std::min(1.0f, r->dab_amount + 8.0f * TICK_SECONDS_F);
    r->engine_speed = (float)(frac(b, AT_RPM, 2) * 32768 * 0.10471975511965977);

    for (int k = 0; k < RIDER_BODIES; ++k) {
        const dReal *p = dBodyGetPosition(r->bodies[k]);
        // Must come after all the bodies are placed. The velocity is the average over the gap, and
        // with ticks at 0 the old velocities stay.
        if (ticks > 0) {
            double seconds = ticks * TICK_SECONDS;
            dBodySetLinearVel(r->bodies[k], (p[0] - old_position[k][0]) / seconds,
                              (p[1] - old_position[k][1]) / seconds, (p[2] - old_position[k][2]) / seconds);
            dVector3 spin_now;
            spin_between(old_rotation[k], dBodyGetQuaternion(r->bodies[k]), seconds, spin_now);
            dBodySetAngularVel(r->bodies[k], spin_now[0], spin_now[1], spin_now[2]);
        }
        // dead_reckon starts from these positions, so they are stored whatever `ticks` is.
        for (int i = 0; i < 3; ++i)
            r->saved_positions[k][i] = (float)p[i];
    }
}

RiderSnapshot snapshot_lerp(const RiderSnapshot &a, const RiderSnapshot &b, float t)
{
    t = std::min(1.0f, std::max(0.0f, t));
    RiderSnapshot out = a;
    const uint8_t *x = a.bytes, *y = b.bytes;
    uint8_t *o = out.bytes;
    // Blends fractions of the range, not values, so neither the terrain nor the bike is needed;
    // both snapshots must share the same ranges.
    auto blend = [&](int at, int size) {
        double f = frac(x, at, size) * (1 - t) + frac(y, at, size) * t;
        put_field(o, at, size, f, 0, 1);
    };
    for (int at : {AT_X, AT_Y, AT_Z})
        blend(at, 3);
    for (int at : {AT_STEER, AT_SWINGARM, AT_FORK})
        blend(at, 1);
    for (int i = 0; i < 3; ++i)
        blend(AT_TORSO + 2 * i, 2);
    blend(AT_RPM, 2);
    for (int at : {AT_QUAT, AT_TORSO_QUAT}) {
        double p[4], q[4], dot = 0, length = 0;
        get_quaternion(x, at, p);
        get_quaternion(y, at, q);
        for (int k = 0; k < 4; ++k)
            dot += p[k] * q[k];
        // A negative dot product means the two have opposite signs for nearby orientations;
        // flipping q makes the blend take the short way. The sum is shorter than one, so it is
        // normalised afterwards.
        for (int k = 0; k < 4; ++k) {
            p[k] = p[k] * (1 - t) + (dot < 0 ? -q[k] : q[k]) * t;
            length += p[k] * p[k];
        }
        length = std::sqrt(length);
        for (int k = 0; k < 4; ++k)
            p[k] = length > 1e-9 ? p[k] / length : k == 0;
        put_quaternion(o, at, p);
    }
    // A wheel turns forward by up to 7/8 of a turn, or back by 1/8.
    for (int at : {AT_FRONT_WHEEL, AT_REAR_WHEEL}) {
        // From 0.9 to 0.1 the wheel went forward through the wrap: u becomes -0.1, and a quarter
        // of the way f is -0.05, stored as 0.95. From 0.05 to 0.98 it rolled back, so v becomes
        // -0.02.
        double u = frac(x, at, 1), v = frac(y, at, 1);
        if (v < u - 0.125)
            u -= 1;
        if (v > u + 0.875)
            v -= 1;
        double f = u * (1 - t) + v * t;
        if (f < 0)
            f += 1;
        put_field(o, at, 1, std::min(1.0, std::max(0.0, f)), 0, 1);
    }
    int low = (int)((x[AT_STATE] & 15) * (1 - t) + (y[AT_STATE] & 15) * t);
    o[AT_STATE] = (uint8_t)((x[AT_STATE] & 0xf0) | (low & 15));
    return out;
}

// Must run before a ring is first used, since the stamps have no initial values. The entries can
// stay as they are, because a stamp of -1 marks them empty.
void ring_clear(SnapshotRing *ring)
{
    std::fill(ring->stamps, ring->stamps + SNAPSHOT_RING, -1);
    ring->newest = 0;
    ring->newest_tick = -1;
}

void ring_store(SnapshotRing *ring, int tick, const RiderSnapshot &snapshot)
{
    ring->newest_tick = tick;
    // A repeat of the newest tick keeps the snapshot stored first. Only the newest stamp is
    // checked, so ticks should arrive in rising order, which the walk in ring_sample relies on.
    if (ring->stamps[ring->newest] == tick)
        return;
    // Once the ring is full this lands on the oldest entry and overwrites it.
    ring->newest = (ring->newest + 1) % SNAPSHOT_RING;
    ring->stamps[ring->newest] = tick;
    ring->entries[ring->newest] = snapshot;
}

RiderSnapshot ring_sample(const SnapshotRing &ring, int tick, const Rider *rider, const Terrain &terrain)
{
    // Walks back from the newest entry to the first one stamped before the tick; the entry after
    // it, c, is then the next newer. The count stops the walk after one full round.
    int b = ring.newest, walked = 0;
    while (walked < SNAPSHOT_RING && ring.stamps[b] >= tick) {
        b = (b + SNAPSHOT_RING - 1) % SNAPSHOT_RING;
        ++walked;
    }
    int c = (b + 1) % SNAPSHOT_RING;
    // Both neighbours must be filled: a tick at or before the oldest stamp of a partly filled ring
    // has none before it, and the rider's present state is used.
    if (walked == SNAPSHOT_RING || ring.stamps[b] == -1 || ring.stamps[c] == -1)
        return rider ? snapshot_encode(*rider, terrain) : RiderSnapshot{};
    int sb = ring.stamps[b], sc = ring.stamps[c];
    if (sb < 0 || sc <= tick)
        return ring.entries[c];
    if (sc <= sb || tick <= sb)
        return ring.entries[b];
    // With stamps 10 and 14, tick 12 is blended halfway, while tick 14 returned the stored entry
    // above, as c's stamp equals it.
    return snapshot_lerp(ring.entries[b], ring.entries[c], (float)(tick - sb) / (float)(sc - sb));
}

void dead_reckon(Rider *r, const Terrain &t, int ticks)
{
    const dReal *v = dBodyGetLinearVel(r->bodies[FRAME]);
    // The shift is measured from the saved positions, not from where the bodies are now, so
    // `ticks` counts from the last snapshot applied and repeated calls do not add up.
    double d[3] = {v[0] * ticks * TICK_SECONDS, v[1] * ticks * TICK_SECONDS, v[2] * ticks * TICK_SECONDS};
    const dReal *R = dBodyGetRotation(r->bodies[FRAME]);
    float radius = r->spec.front.ring_radius + r->spec.front.tube_radius;
    // The point one front wheel radius below the chassis along its own up axis, the second column
    // of ODE's rotation matrix, whose rows are four long.
    double low[3];
    for (int i = 0; i < 3; ++i)
        low[i] = r->saved_positions[FRAME][i] + d[i] - R[4 * i + 1] * radius;
    if (!t.heights.empty()) {
        double ground = terrain_height(t, (float)low[0], (float)low[2]);
        // Raises by just the shortfall: ground at 5 and a low point at 4.5 add 0.5.
        if (ground > low[1])
            d[1] += ground - low[1];
    }
    // One shift for all the bodies keeps the pose as it was; rotations and velocities are left
    // alone.
    for (int k = 0; k < RIDER_BODIES; ++k)
        dBodySetPosition(r->bodies[k], r->saved_positions[k][0] + d[0], r->saved_positions[k][1] + d[1],
                         r->saved_positions[k][2] + d[2]);
}
