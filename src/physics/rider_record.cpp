// Control records and checkpoints of riders.
#include "physics/rider_record.h"

#include "physics/rider.h"
#include "physics/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Packs a rider's controls and moving state into fixed-size byte records, unpacks them, and
// measures how far two states lie apart. A Cursor moves over the bytes, and a checkpoint's fields
// all pass through walk, which either writes them or reads and checks them. Taking a checkpoint
// first gathers what lives in the physics bodies, joints and contacts into an Extra. Restoring
// decodes into scratch copies and touches the live rider and world only once the record has
// passed, then goes in a fixed order: masses, mount, rider fields, body states, contacts, motors,
// joint settings, random seed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are little-endian, as the machine's numbers");

namespace
{

// Walks the bytes of a record, writing values to it or reading them back.
struct Cursor {
    uint8_t *at;
    const uint8_t *end;
    bool reading;
    // Once false it stays false, so a caller can run a whole list of fields and look at it once at
    // the end.
    bool sane = true;

    template <class T> void raw(T *value)
    {
        // A value that would run past the end is neither read nor written: the cursor stays where
        // it is and the target keeps what it held.
        if (at + sizeof(T) > end) {
            sane = false;
            return;
        }
        if (reading)
            memcpy(value, at, sizeof(T));
        else
            memcpy(at, value, sizeof(T));
        at += sizeof(T);
    }
    // A number read back must be finite and of a size a ride can have.
    template <class T> void number(T *value, double limit = 1e7)
    {
        raw(value);
        // The test is written as "not within the limit" because a NaN fails every comparison; the
        // plain "greater than" would let it through. Limits apply to reading only, so writing
        // stores whatever value it is given.
        if (reading && !(std::fabs((double)*value) <= limit))
            sane = false;
    }
    template <class T, size_t N> void numbers(T (&values)[N], double limit = 1e7)
    {
        for (T &v : values)
            number(&v, limit);
    }
    void integer(int *value, int lo, int hi)
    {
        raw(value);
        if (reading && (*value < lo || *value > hi))
            sane = false;
    }
};

// One body's moving state.
struct BodyState {
    double position[3], quaternion[4], linear[3], angular[3], force[3], torque[3];
};

// The rider's float fields a checkpoint holds, in record order.
std::vector<float *> float_fields(Rider &r)
{
    // The order here is the record's layout: 46 floats of 4 bytes, 184 bytes in all. Adding,
    // dropping or moving one changes what older records mean, and a change in number must be
    // matched in CHECKPOINT_BYTES. The pointers reach into r, so they last only as long as it
    // does.
    return {&r.throttle,
            &r.clutch,
            &r.front_brake,
            &r.rear_brake,
            &r.steer,
            &r.sit_dab,
            &r.dab_amount,
            &r.back_up,
            &r.lean,
            &r.drive_angle,
            &r.engine_speed,
            &r.engine_inertia,
            &r.final_drive_ratio,
            &r.fork_compression_damping,
            &r.fork_rebound_damping,
            &r.fork_spring_rate,
            &r.fork_preload,
            &r.fork_air_gap,
            &r.shock_compression_damping,
            &r.shock_rebound_damping,
            &r.shock_spring_rate,
            &r.shock_preload,
            &r.rider_vertical_spring,
            &r.rider_vertical_damping,
            &r.rider_forward_spring,
            &r.rider_forward_damping,
            &r.roll_damping,
            &r.leveling,
            &r.roll_limit_factor,
            &r.roll_limit_angle,
            &r.steering_damping,
            &r.steering_strength,
            &r.max_steering_force,
            &r.direct_steering,
            &r.slow_damping_speed,
            &r.slow_damping_factor,
            &r.land_damping_falloff,
            &r.land_damping_factor,
            &r.auto_clutch_speed,
            &r.front_brake_torque,
            &r.rear_brake_torque,
            &r.max_dab_speed,
            &r.land_damping_multiplier,
            &r.course_aim[0],
            &r.course_aim[1],
            &r.course_aim[2]};
}

void feedback_numbers(Cursor *c, dJointFeedback *f)
{
    // ODE's vectors have four elements, the fourth being padding, and N is taken from the array,
    // so the padding is recorded and checked along with the other three.
    c->numbers(f->f1, 1e9);
    c->numbers(f->t1, 1e9);
    c->numbers(f->f2, 1e9);
    c->numbers(f->t2, 1e9);
}

// The joints' motor and suspension settings made for the next step: the
// fork and shock forces, the brakes and the mount's give.
enum { JOINT_PARAMETERS = 10 };

void joint_parameters(const Rider &r, double out[JOINT_PARAMETERS])
{
    dJointID fork = r.joints[FORK_SLIDE], pivot = r.joints[SWINGARM_PIVOT], front = r.joints[FRONT_AXLE],
             rear = r.joints[REAR_AXLE], mount = r.joints[RIDER_MOUNT];
    // The position in this list is the index set_joint_parameters reads back, so the two must
    // change together. rider_step stores a fork or shock force as a motor: a fork force of -300
    // becomes velocity -1000 with a greatest force of 300, and both numbers are needed to bring it
    // back.
    double values[JOINT_PARAMETERS] = {dJointGetSliderParam(fork, dParamVel),
                                       dJointGetSliderParam(fork, dParamFMax),
                                       dJointGetHingeParam(pivot, dParamVel),
                                       dJointGetHingeParam(pivot, dParamFMax),
                                       dJointGetHingeParam(front, dParamVel),
                                       dJointGetHingeParam(front, dParamFMax),
                                       dJointGetHingeParam(rear, dParamVel),
                                       dJointGetHingeParam(rear, dParamFMax),
                                       dJointGetHinge2Param(mount, dParamSuspensionERP),
                                       dJointGetHinge2Param(mount, dParamSuspensionCFM)};
    std::copy(values, values + JOINT_PARAMETERS, out);
}

void set_joint_parameters(Rider *r, const double v[JOINT_PARAMETERS])
{
    dJointID fork = r->joints[FORK_SLIDE], pivot = r->joints[SWINGARM_PIVOT], front = r->joints[FRONT_AXLE],
             rear = r->joints[REAR_AXLE], mount = r->joints[RIDER_MOUNT];
    dJointSetSliderParam(fork, dParamVel, v[0]);
    dJointSetSliderParam(fork, dParamFMax, v[1]);
    dJointSetHingeParam(pivot, dParamVel, v[2]);
    dJointSetHingeParam(pivot, dParamFMax, v[3]);
    dJointSetHingeParam(front, dParamVel, v[4]);
    dJointSetHingeParam(front, dParamFMax, v[5]);
    dJointSetHingeParam(rear, dParamVel, v[6]);
    dJointSetHingeParam(rear, dParamFMax, v[7]);
    dJointSetHinge2Param(mount, dParamSuspensionERP, v[8]);
    dJointSetHinge2Param(mount, dParamSuspensionCFM, v[9]);
}

// A contact the rider's own step made for the next world step, by the
// rider's bodies it joins (-1: the world).
enum { MAX_MADE_CONTACTS = 24 };
struct StoredContact {
    int mode;
    double mu, soft_erp, soft_cfm, pos[3], normal[3], depth;
    int8_t a, b;
    int16_t spare;
};

// Bodies are stored as indices because a pointer means nothing in another run. A null body, which
// is the world, is not in the list and gives -1; the restore turns -1 back into null.
int8_t body_index(const Rider &r, dBodyID body)
{
    for (int k = 0; k < RIDER_BODIES; ++k)
        if (r.bodies[k] == body)
            return (int8_t)k;
    return -1;
}

// What a checkpoint holds beside the rider's own fields.
struct Extra {
    int race_tick = 0;
    // Held as 64 bits so that the record's layout doesn't depend on the size of unsigned long.
    uint64_t seed = 0;
    BodyState bodies[RIDER_BODIES] = {};
    int contact_age = -1; // ticks since the last contact with a rider; -1: none
    uint8_t mounted = 0;
    float mass_distribution = 0;
    double joints[JOINT_PARAMETERS] = {};
    int made_count = 0;
    StoredContact made[MAX_MADE_CONTACTS] = {};
};

// Writes (or reads and checks) the whole record through one list of
// fields, so writing and reading can never disagree on the layout.
void walk(Cursor *c, Rider &r, Extra *e)
{
    // The tick must stay the first field: checkpoint_tick reads it straight from the first four
    // bytes without walking the record.
    c->integer(&e->race_tick, 0, 1 << 30);
    c->raw(&e->seed);
    for (BodyState &b : e->bodies) {
        c->numbers(b.position, 1e6);
        c->numbers(b.quaternion, 1.0001);
        c->numbers(b.linear, 1e5);
        c->numbers(b.angular, 1e5);
        c->numbers(b.force, 1e9);
        c->numbers(b.torque, 1e9);
        if (c->reading) {
            const double *q = b.quaternion;
            // The squares of a rotation's four components add up to 1. (1, 0, 0, 0) passes, while
            // four zeros miss by 1 and are refused, so a record of nothing but zero bytes is never
            // taken for a state.
            c->sane &= std::fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1) < 1e-3;
        }
    }
    for (float *f : float_fields(r))
        c->number(f);
    c->number(&e->mass_distribution, 1);
    c->integer(&r.gear, 0, GEARS - 1);
    c->integer(&r.last_shift, -1, 1);
    c->integer(&r.stop_state, -16, 16);
    c->integer(&r.crash_timer, -(1 << 20), 1 << 20);
    c->integer(&r.bump_timer, -(1 << 20), 1 << 20);
    c->integer(&r.ticks, 0, 1 << 30);
    c->integer(&e->contact_age, -1, 1 << 30);
    for (auto &row : r.limb_points)
        c->numbers(row);
    for (auto &row : r.torso_velocity_ring)
        c->numbers(row);
    for (auto &row : r.saved_positions)
        c->numbers(row);
    for (auto &row : r.saved_velocities)
        c->numbers(row);
    c->raw(&r.flags);
    // The flag travels as a byte of its own, since copying an arbitrary byte into a bool is
    // undefined; any nonzero byte reads as true.
    uint8_t aim = r.has_course_aim;
    c->raw(&aim);
    r.has_course_aim = aim != 0;
    c->raw(&e->mounted);
    for (WheelContact *w : {&r.front_contact, &r.rear_contact}) {
        c->numbers(w->point);
        c->numbers(w->velocity);
        c->numbers(w->normal);
        c->number(&w->depth);
        feedback_numbers(c, &w->feedback);
    }
    for (dJointFeedback &f : r.joint_feedback)
        feedback_numbers(c, &f);
    for (auto &row : r.mount_poses)
        c->numbers(row, 1e6);
    // The count is bounded here because the restore hands it on together with an array of
    // MAX_FRAME_MOTORS entries.
    c->integer(&r.frame_motor_count, 0, MAX_FRAME_MOTORS);
    c->integer(&r.step_key, 0, 1 << 20);
    c->numbers(e->joints, 1e9);
    c->integer(&e->made_count, 0, MAX_MADE_CONTACTS);
    // All 24 slots are walked whatever made_count says, so the record's size is the same for any
    // number of contacts. Fields go one by one, without the struct's padding: 4 + 80 + 2 + 2 = 88
    // bytes a slot, 2112 in all.
    for (StoredContact &m : e->made) {
        c->integer(&m.mode, 0, 1 << 16);
        c->number(&m.mu, 1e9);
        c->number(&m.soft_erp, 1e3);
        c->number(&m.soft_cfm, 1e3);
        c->numbers(m.pos, 1e6);
        c->numbers(m.normal, 2);
        c->number(&m.depth, 1e3);
        c->raw(&m.a);
        c->raw(&m.b);
        c->raw(&m.spare);
        // The restore uses these as indices into the rider's bodies, so anything but -1 or a valid
        // index spoils the record.
        if (c->reading)
            c->sane &= m.a >= -1 && m.a < RIDER_BODIES && m.b >= -1 && m.b < RIDER_BODIES;
    }
    for (FrameMotor &m : r.frame_motors) {
        c->numbers(m.axis, 2);
        c->number(&m.velocity, 1e4);
        c->number(&m.max_torque, 1e9);
    }
    // The limit given to number is on the absolute value, so a negative distribution has to be
    // caught here. The cursor must also land exactly on the end: if the fields add up to less than
    // CHECKPOINT_BYTES, no checkpoint reads back.
    if (c->reading)
        c->sane &= e->mass_distribution >= 0 && e->mass_distribution <= 1 && c->at == c->end;
}

void read_bodies(const Rider &r, Extra *e)
{
    for (int k = 0; k < RIDER_BODIES; ++k) {
        BodyState &b = e->bodies[k];
        dBodyID body = r.bodies[k];
        auto copy = [](const dReal *from, double *to, int n) { std::copy(from, from + n, to); };
        copy(dBodyGetPosition(body), b.position, 3);
        copy(dBodyGetQuaternion(body), b.quaternion, 4);
        copy(dBodyGetLinearVel(body), b.linear, 3);
        copy(dBodyGetAngularVel(body), b.angular, 3);
        copy(dBodyGetForce(body), b.force, 3);
        copy(dBodyGetTorque(body), b.torque, 3);
    }
}

// Sets a body's orientation to exactly a quaternion the physics left it
// at. Setting one normalises it again, which moves a third of them by a
// hair; among the quaternions a hair away is one that normalises to it.
void set_exact_quaternion(dBodyID body, const double *quaternion)
{
    // Compared bit by bit, not within a tolerance, because a replay only stays the same if it
    // starts from the same bits. This needs dReal to be double, as the stored numbers are.
    auto exact = [&] { return memcmp(dBodyGetQuaternion(body), quaternion, 4 * sizeof(dReal)) == 0; };
    dQuaternion q = {quaternion[0], quaternion[1], quaternion[2], quaternion[3]};
    dBodySetQuaternion(body, q);
    // Tries factors from 1 ± 2^-53 up to 1 ± 2^-20, the smallest first, and stops at the first
    // that normalises to the wanted bits. 1 + 2^-53 rounds back to 1 in a double, so the first try
    // that differs is 1 - 2^-53.
    for (int e = -53; e <= -20 && !exact(); ++e)
        for (double sign : {1.0, -1.0}) {
            double f = 1 + sign * std::ldexp(1.0, e);
            for (int k = 0; k < 4; ++k)
                q[k] = quaternion[k] * f;
            dBodySetQuaternion(body, q);
            if (exact())
                return;
        }
    // When no common factor works, each component alone is moved to the next double up, then down.
    // If none of these eight tries matches either, the body keeps the last one.
    for (int k = 0; k < 4 && !exact(); ++k)
        for (double toward : {INFINITY, -INFINITY}) {
            std::copy(quaternion, quaternion + 4, q);
            q[k] = std::nextafter(quaternion[k], toward);
            dBodySetQuaternion(body, q);
            if (exact())
                return;
        }
}

void set_pose(dBodyID body, const double *position, const double *quaternion)
{
    dBodySetPosition(body, position[0], position[1], position[2]);
    set_exact_quaternion(body, quaternion);
}

int16_t flags_field(int flags)
{
    // Any negative value becomes -1, which means the flags are kept; otherwise only the low eight
    // bits are stored, so 0x1ff becomes 255.
    return (int16_t)(flags < 0 ? -1 : flags & 0xff);
}

} // namespace

ControlRecord control_encode(const GivenControls &given)
{
    ControlRecord record = {};
    GivenControls g = given;
    // The fields add up to exactly CONTROL_BYTES: 1 for the time, 8 × 4 for the floats, 1 for the
    // lever and 2 for the flags make 36. control_decode repeats this order by hand, so a change
    // here must be made there too.
    Cursor c{record.bytes, record.bytes + CONTROL_BYTES, false};
    uint8_t when = (uint8_t)g.when;
    c.raw(&when);
    for (float *v : {&g.input.throttle, &g.input.clutch, &g.input.front_brake, &g.input.rear_brake, &g.input.steer,
                     &g.input.sit_dab, &g.input.back_up, &g.input.lean})
        c.raw(v);
    // Clamped before it is narrowed, so a lever value of 300 becomes 1 instead of wrapping around
    // in the signed byte.
    int8_t shift = (int8_t)std::clamp(g.input.shift, -1, 1);
    int16_t flags = flags_field(g.input.flags);
    c.raw(&shift);
    c.raw(&flags);
    return record;
}

bool control_decode(const ControlRecord &record, GivenControls *given)
{
    GivenControls g;
    ControlRecord copy = record;
    Cursor c{copy.bytes, copy.bytes + CONTROL_BYTES, true};
    uint8_t when = 0;
    c.raw(&when);
    for (float *v : {&g.input.throttle, &g.input.clutch, &g.input.front_brake, &g.input.rear_brake, &g.input.steer,
                     &g.input.sit_dab, &g.input.back_up, &g.input.lean})
        c.number(v, 16);
    int8_t shift = 0;
    int16_t flags = 0;
    c.raw(&shift);
    c.raw(&flags);
    // The highest time is 3, both bits set. On any failure the caller's controls are left as they
    // were, since the values are gathered in a local until every check has passed.
    if (!c.sane || when > 3 || shift < -1 || shift > 1 || flags < -1 || flags > 255)
        return false;
    g.when = when;
    g.input.shift = shift;
    g.input.flags = flags;
    *given = g;
    return true;
}

RiderCheckpoint checkpoint_take(const Rider &rider, const PhysicsWorld &world, int race_tick)
{
    RiderCheckpoint record = {};
    Rider r = rider; // the walk takes fields by pointer; the rider stays as it is
    Extra e;
    e.race_tick = race_tick;
    e.seed = world.random_seed;
    read_bodies(rider, &e);
    // An age is stored instead of a tick so that the state can be put back at another race tick. A
    // contact at tick 470 seen from tick 500 is age 30; restored at tick 1000 it becomes tick 970.
    // A contact tick later than race_tick counts as none.
    e.contact_age = rider.last_rider_contact_tick < 0 || rider.last_rider_contact_tick > race_tick
                        ? -1
                        : race_tick - rider.last_rider_contact_tick;
    e.mounted = dJointGetBody(rider.joints[RIDER_MOUNT], 0) != nullptr;
    e.mass_distribution = rider.rider_mass_distribution;
    joint_parameters(rider, e.joints);
    for (const MadeContact &m : rider.made_contacts) {
        // Contacts beyond the first 24 are not recorded.
        if (e.made_count == MAX_MADE_CONTACTS)
            break;
        StoredContact &s = e.made[e.made_count++];
        const dContact &k = m.contact;
        // Only these surface fields are stored, and the restore starts from a zeroed contact. A
        // mode bit that relies on another surface field needs that field added to StoredContact
        // and to walk.
        s.mode = k.surface.mode;
        s.mu = k.surface.mu, s.soft_erp = k.surface.soft_erp, s.soft_cfm = k.surface.soft_cfm;
        std::copy(k.geom.pos, k.geom.pos + 3, s.pos);
        std::copy(k.geom.normal, k.geom.normal + 3, s.normal);
        s.depth = k.geom.depth;
        s.a = body_index(rider, m.a), s.b = body_index(rider, m.b);
    }
    Cursor c{record.bytes, record.bytes + CHECKPOINT_BYTES, false};
    walk(&c, r, &e);
    return record;
}

namespace
{

// Fills the targets as it goes, even when it ends in false, so callers must pass scratch objects
// and drop them on failure.
bool read_checkpoint(const RiderCheckpoint &record, Rider *into, Extra *e)
{
    RiderCheckpoint copy = record;
    Cursor c{copy.bytes, copy.bytes + CHECKPOINT_BYTES, true};
    walk(&c, *into, e);
    return c.sane;
}

} // namespace

bool checkpoint_restore(Rider *rider, PhysicsWorld *world, const RiderCheckpoint &checkpoint, int race_tick)
{
    // Starting from a copy keeps what the record doesn't hold, such as the body and joint handles,
    // and leaves the real rider untouched if the record is refused.
    Rider r = *rider;
    Extra e;
    if (!read_checkpoint(checkpoint, &r, &e))
        return false;
    // The masses follow the distribution; the mount is laid out again from
    // the poses it was laid out in, as it was.
    if (e.mass_distribution != rider->rider_mass_distribution)
        rider_set_mass_distribution(rider, e.mass_distribution);
    // Set in the copy as well, because the copy is assigned over the rider further down and would
    // bring the old value back.
    r.rider_mass_distribution = e.mass_distribution;
    // The mount is laid out again from the poses it was laid out in: the
    // recording does the same at every checkpoint, so both rides hold the
    // very same layout.
    if (e.mounted) {
        // These poses serve only to lay out the mount; each holds a position in its first three
        // numbers and a quaternion after them. The bodies get their checkpoint poses afterwards,
        // so this must stay ahead of that loop.
        set_pose(rider->bodies[RIDER_TORSO], r.mount_poses[0], r.mount_poses[0] + 3);
        set_pose(rider->bodies[FRAME], r.mount_poses[1], r.mount_poses[1] + 3);
        rider_remount(rider);
    } else {
        dJointAttach(rider->joints[RIDER_MOUNT], nullptr, nullptr);
    }
    r.last_rider_contact_tick = e.contact_age < 0 ? -1 : race_tick - e.contact_age;
    // The motors waiting for the next step are the checkpoint's.
    FrameMotor motors[MAX_FRAME_MOTORS];
    // The checkpoint's motors are set aside and the copy gets the rider's present ones back, so
    // after the assignment the rider still lists the motors it really has.
    // rider_remake_frame_motors then receives the saved ones separately.
    std::copy(r.frame_motors, r.frame_motors + MAX_FRAME_MOTORS, motors);
    int motor_count = r.frame_motor_count;
    r.frame_motor_count = rider->frame_motor_count;
    std::copy(rider->frame_motors, rider->frame_motors + MAX_FRAME_MOTORS, r.frame_motors);
    *rider = r;
    for (int k = 0; k < RIDER_BODIES; ++k) {
        const BodyState &b = e.bodies[k];
        dBodyID body = rider->bodies[k];
        set_pose(body, b.position, b.quaternion);
        dBodySetLinearVel(body, b.linear[0], b.linear[1], b.linear[2]);
        dBodySetAngularVel(body, b.angular[0], b.angular[1], b.angular[2]);
        dBodySetForce(body, b.force[0], b.force[1], b.force[2]);
        dBodySetTorque(body, b.torque[0], b.torque[1], b.torque[2]);
    }
    // The contacts its step made for the next step are the checkpoint's,
    // made again before its motors, as the step makes them.
    for (const MadeContact &m : rider->made_contacts)
        dJointAttach(m.joint, nullptr, nullptr);
    rider->made_contacts.clear();
    // As in rider_step, contacts made while this is set are noted in the rider's list; it is
    // cleared again below so that later ones are not.
    world->made = &rider->made_contacts;
    for (int k = 0; k < e.made_count; ++k) {
        const StoredContact &s = e.made[k];
        dContact c = {};
        c.surface.mode = s.mode;
        c.surface.mu = s.mu, c.surface.soft_erp = s.soft_erp, c.surface.soft_cfm = s.soft_cfm;
        std::copy(s.pos, s.pos + 3, c.geom.pos);
        std::copy(s.normal, s.normal + 3, c.geom.normal);
        c.geom.depth = s.depth;
        physics_contact(world, nullptr, c, s.a >= 0 ? rider->bodies[s.a] : nullptr,
                        s.b >= 0 ? rider->bodies[s.b] : nullptr);
    }
    world->made = nullptr;
    rider_remake_frame_motors(rider, motors, motor_count);
    // Comes after the remount and the remaking of motors, so that the checkpoint's values are the
    // ones that stand at the next step.
    set_joint_parameters(rider, e.joints);
    world->random_seed = (unsigned long)e.seed;
    return true;
}

int checkpoint_contact_age(const RiderCheckpoint &checkpoint)
{
    Rider r = {};
    Extra e;
    return read_checkpoint(checkpoint, &r, &e) ? e.contact_age : -1;
}

bool checkpoint_crashed(const RiderCheckpoint &checkpoint)
{
    Rider r = {};
    Extra e;
    // Only a positive crash timer counts as down; zero and negative values don't. An unreadable
    // checkpoint gives false.
    return read_checkpoint(checkpoint, &r, &e) && (r.crash_timer > 0 || !e.mounted);
}

int checkpoint_tick(const RiderCheckpoint &checkpoint)
{
    int tick = 0;
    memcpy(&tick, checkpoint.bytes, sizeof tick);
    // Nothing but the sign is examined here; the rest of the record is not checked.
    return tick >= 0 ? tick : 0;
}

CheckpointDifference checkpoint_difference(const RiderCheckpoint &a, const RiderCheckpoint &b,
                                           const RideTolerance &tolerance)
{
    CheckpointDifference d;
    Rider ra = {}, rb = {};
    Extra ea, eb;
    if (!read_checkpoint(a, &ra, &ea) || !read_checkpoint(b, &rb, &eb)) {
        d.state = true;
        d.worst = INFINITY;
        d.what = "an unreadable checkpoint";
        return d;
    }
    for (int k = 0; k < RIDER_BODIES; ++k) {
        const BodyState &x = ea.bodies[k], &y = eb.bodies[k];
        for (int i = 0; i < 3; ++i) {
            // Each axis is compared on its own, so bodies apart by (3, 4, 0) give 4, not the
            // distance 5.
            d.position = std::max(d.position, std::fabs(x.position[i] - y.position[i]));
            d.velocity = std::max(d.velocity, std::fabs(x.linear[i] - y.linear[i]));
            d.angular_velocity = std::max(d.angular_velocity, std::fabs(x.angular[i] - y.angular[i]));
        }
        for (int i = 0; i < 4; ++i)
            d.orientation = std::max(d.orientation, std::fabs(x.quaternion[i] - y.quaternion[i]));
    }
    // Dividing rad/s by pi/30 gives rpm: a difference of about 10.47 rad/s is 100 rpm, which is
    // the default tolerance.
    d.engine = std::fabs((double)ra.engine_speed - rb.engine_speed) / 0.10471975511965977;
    // Crash timers are compared only by whether they are running, so two crashes at different
    // counts agree.
    d.state = ra.gear != rb.gear || (ra.crash_timer > 0) != (rb.crash_timer > 0) || ea.mounted != eb.mounted;
    struct Measure {
        double value, limit;
        const char *name;
    } measures[] = {
        {d.position, tolerance.position, "position"},
        {d.velocity, tolerance.velocity, "velocity"},
        {d.orientation, tolerance.orientation, "orientation"},
        {d.angular_velocity, tolerance.angular_velocity, "angular velocity"},
        {d.engine, tolerance.engine, "engine speed"},
    };
    for (const Measure &m : measures)
        if (m.value / m.limit > d.worst) {
            // A ratio above 1 is outside its tolerance. With the defaults, a position off by 0.03
            // gives 0.03 / 0.02 = 1.5 and a velocity off by 0.1 gives 0.5, so the result is 1.5,
            // "position". On a tie the earlier measure keeps the name, and with no difference at
            // all the name stays empty.
            d.worst = m.value / m.limit;
            d.what = m.name;
        }
    if (d.state) {
        // A differing state has no size to weigh, so infinity puts it beyond any finite tolerance.
        // When several differ, gear is named before the mount, and the mount before the crash.
        d.worst = INFINITY;
        d.what = ra.gear != rb.gear ? "gear" : ea.mounted != eb.mounted ? "rider on the bike" : "crash";
    }
    return d;
}
