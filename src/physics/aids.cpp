// Rider inputs, bike setup and the stability aids.
#include "physics/aids.h"
#include "platform/tick_math.h"

#include "physics/contact.h"
#include "physics/engine.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>

namespace
{

// Adds a torque about the steering axis to the front wheel and its opposite
// to the frame.
void apply_steering_torque(Rider *r, float torque)
{
    const BikeSpec &s = r->spec;
    // The steering axis runs from the fork's bottom to the steering head in the frame's own
    // coordinates, so it is made a unit vector and turned to world directions before it scales the
    // torque.
    float a[3] = {s.steering_head[0] - s.fork_bottom[0], s.steering_head[1] - s.fork_bottom[1],
                  s.steering_head[2] - s.fork_bottom[2]};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    dVector3 w;
    dBodyVectorToWorld(r->bodies[FRAME], a[0] / len, a[1] / len, a[2] / len, w);
    dBodyAddTorque(r->bodies[FRONT_WHEEL], torque * w[0], torque * w[1], torque * w[2]);
    dBodyAddTorque(r->bodies[FRAME], -torque * w[0], -torque * w[1], -torque * w[2]);
}

// A one-step angular motor on the frame alone about a world axis.
void frame_motor(Rider *r, const dReal axis[3], float velocity, float max_torque)
{
    // The joint belongs to the contacts joint group and lasts until that group is emptied. The
    // null second body ties the frame to the static world.
    dJointID m = dJointCreateAMotor(r->world->world, r->world->contacts);
    dJointAttach(m, r->bodies[FRAME], nullptr);
    dJointSetAMotorNumAxes(m, 1);
    dJointSetAMotorAxis(m, 0, 0, axis[0], axis[1], axis[2]);
    dJointSetAMotorParam(m, dParamVel, velocity);
    dJointSetAMotorParam(m, dParamFMax, max_torque);
    // Kept with its arguments so that rider_remake_frame_motors can detach the joint later, and so
    // that an equal motor can be made again.
    if (r->frame_motor_count < MAX_FRAME_MOTORS)
        r->frame_motors[r->frame_motor_count++] = {m, {axis[0], axis[1], axis[2]}, velocity, max_torque};
}

// Pulls the frame's horizontal velocity toward a target with a force up to
// `strength`.
void horizontal_drive(Rider *r, const float target[3], float strength)
{
    const dReal *v = dBodyGetLinearVel(r->bodies[FRAME]);
    float d[3] = {(float)v[0] - target[0], (float)v[1] - target[1], (float)v[2] - target[2]};
    float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (len2 < 1.0f / 16)
        return;
    float len = std::sqrt(len2);
    // No force within 0.25 of the target velocity, then a rise to full strength at 1.5. A
    // difference of 0.875 gives (0.875 - 0.25) * 0.8 = 0.5, half the strength. The vertical
    // difference counts in the length but gets no force.
    float f = -clampf((len - 0.25f) * 0.8f, 0, 1) * strength / len;
    dBodyAddForce(r->bodies[FRAME], f * d[0], 0, f * d[2]);
}

} // namespace

void rider_remake_frame_motors(Rider *r, const FrameMotor *motors, int count)
{
    // A joint in a group can't be destroyed on its own, so detaching it from both bodies is what
    // stops it acting.
    for (int k = 0; k < r->frame_motor_count; ++k)
        dJointAttach(r->frame_motors[k].joint, nullptr, nullptr);
    r->frame_motor_count = 0;
    // The list is cleared before `motors` is read, so the caller must pass a copy and not the
    // rider's own array. The count is reset first because frame_motor appends to it.
    std::fill(r->frame_motors, r->frame_motors + MAX_FRAME_MOTORS, FrameMotor());
    for (int k = 0; k < count && k < MAX_FRAME_MOTORS; ++k)
        frame_motor(r, motors[k].axis, motors[k].velocity, motors[k].max_torque);
}

float frame_speed(const Rider *r)
{
    const dReal *v = dBodyGetLinearVel(r->bodies[FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float roll_rate(const Rider *r)
{
    const dReal *w = dBodyGetAngularVel(r->bodies[FRAME]);
    dVector3 local;
    dBodyVectorFromWorld(r->bodies[FRAME], w[0], w[1], w[2], local);
    return (float)local[2];
}

void set_throttle(Rider *r, float v)
{
    // While crash_timer runs, throttle, sit_dab, back_up and lean are stored as 0, not just
    // ignored, so they stay 0 until a setter is called after the crash. Clutch, brakes and
    // steering still follow the input.
    r->throttle = r->crash_timer > 0 ? 0 : clampf(v, 0, 1);
}
void set_clutch(Rider *r, float v)
{
    r->clutch = clampf(v, 0, 1);
}
void set_front_brake(Rider *r, float v)
{
    r->front_brake = clampf(v, 0, 1);
}
void set_rear_brake(Rider *r, float v)
{
    r->rear_brake = clampf(v, 0, 1);
}
void set_steer(Rider *r, float v)
{
    r->steer = clampf(v, -1, 1);
}
void set_sit_dab(Rider *r, float v)
{
    r->sit_dab = r->crash_timer > 0 ? 0 : clampf(v, 0, 1);
}
void set_back_up(Rider *r, float v)
{
    r->back_up = r->crash_timer > 0 ? 0 : clampf(v, 0, 1);
}
void set_lean(Rider *r, float v)
{
    r->lean = r->crash_timer > 0 ? 0 : clampf(v, -1, 1);
}

RiderInput rider_current_input(const Rider &r)
{
    RiderInput in;
    in.throttle = r.throttle;
    in.clutch = r.clutch;
    in.front_brake = r.front_brake;
    in.rear_brake = r.rear_brake;
    in.steer = r.steer;
    in.sit_dab = r.sit_dab;
    in.back_up = r.back_up;
    in.lean = r.lean;
    in.shift = 0;
    in.flags = r.flags;
    return in;
}

void rider_apply_input(Rider *r, const RiderInput &in)
{
    if (in.flags >= 0)
        r->flags = (uint8_t)in.flags;
    set_steer(r, in.steer);
    set_front_brake(r, in.front_brake);
    set_rear_brake(r, in.rear_brake);
    set_throttle(r, in.throttle);
    set_sit_dab(r, in.sit_dab);
    set_back_up(r, in.back_up);
    set_lean(r, in.lean);
    set_clutch(r, in.clutch);
    // Shifting takes a change of the lever: 0 releases it.
    shift(r, in.shift);
}

// The order must match the rows of `presets` in stability_preset, which pairs the two by index.
float BikeSetup::*const stability_settings[12] = {
    &BikeSetup::leveling,
    &BikeSetup::roll_damping,
    &BikeSetup::roll_limit_angle,
    &BikeSetup::roll_limit_factor,
    &BikeSetup::steering_damping,
    &BikeSetup::steering_strength,
    &BikeSetup::max_steering_force,
    &BikeSetup::direct_steering,
    &BikeSetup::slow_damping_speed,
    &BikeSetup::slow_damping_factor,
    &BikeSetup::land_damping_falloff,
    &BikeSetup::land_damping_factor,
};

void stability_preset(BikeSetup *setup, int stability)
{
    // Stability 0, 20, 40, 60 and 80; 100 is the defaults.
    static const double presets[12][5] = {
        {20, 20, 20, 20, 20}, {40, 50, 60, 70, 75}, {90, 45, 45, 40, 35},         {0, 5, 10, 32, 32},
        {45, 45, 45, 45, 45}, {75, 75, 75, 75, 75}, {400, 400, 400, 400, 400},    {1, 1, 1, 1, 1},
        {40, 40, 40, 40, 40}, {1, 1, 1.5, 2, 2},    {0, 0.125, 0.25, 0.25, 0.25}, {1, 1.5, 2, 2, 2},
    };
    const BikeSetup defaults;
    // Turns the value into a position among six points. Stability 50 gives x = 2.5, so i = 2 and t
    // = 0.5, and roll_damping lands halfway from 60 to 70, at 65.
    double x = stability * 5 * 0.01;
    x = x < 0 ? 0 : x > 5 ? 5 : x;
    int i = (int)std::floor(x);
    // Capped at 4 so that Stability 100 becomes t = 1 in the last interval, whose far end is read
    // from the defaults instead of the table.
    i = i < 0 ? 0 : i > 4 ? 4 : i;
    double t = x - i;
    for (int k = 0; k < 12; ++k) {
        double from = presets[k][i], to = i + 1 < 5 ? presets[k][i + 1] : defaults.*stability_settings[k];
        setup->*stability_settings[k] = (float)(from + (to - from) * t);
    }
}

BikeSetup bare_bike_setup()
{
    BikeSetup b;
    stability_preset(&b, 40);
    // A speed is never below 0, so steering_step skips its slow-speed scaling and doesn't divide
    // by this value.
    b.slow_damping_speed = 0;
    b.slow_damping_factor = 1;
    b.max_dab_mph = 30; // held to 30 ft/s
    return b;
}

void apply_aids(Rider *r, const BikeSetup &b)
{
    r->leveling = clampf(b.leveling, 0, 200);
    r->roll_damping = clampf(b.roll_damping, 0, 200);
    r->roll_limit_angle = clampf(b.roll_limit_angle * 0.017453292519943295f, 0, pi);
    r->roll_limit_factor = clampf(b.roll_limit_factor, 0, 64);
    r->steering_damping = clampf(b.steering_damping, 0, 100);
    r->steering_strength = clampf(b.steering_strength, 0, 200);
    r->max_steering_force = clampf(b.max_steering_force, 0, 1000);
    r->direct_steering = clampf(b.direct_steering, 0, 1);
    r->slow_damping_speed = clampf(b.slow_damping_speed, 0, 100);
    r->slow_damping_factor = clampf(b.slow_damping_factor, 1, 10);
    r->land_damping_falloff = clampf(b.land_damping_falloff, 0, 1);
    r->land_damping_factor = clampf(b.land_damping_factor, 1, 3);
    r->auto_clutch_speed = clampf(b.auto_clutch_rpms, 0, 5000);
    r->front_brake_torque = clampf(b.brake_torque, 0, 500);
    r->rear_brake_torque = clampf(b.rear_brake_torque, 0, 500);
    // Feet per second: the default 20 mph becomes 29.3. The floor of 16 keeps the value above the
    // 15 at which allowed_lean changes curve, so its divisor there stays positive.
    r->max_dab_speed = clampf(b.max_dab_mph * 1.46666666666666656f, 16, 30);
}

void apply_bike_setup(Rider *r, const BikeSetup &b)
{
    const BikeSpec &s = r->spec;
    apply_aids(r, b);
    // Sets or clears one bit and leaves the others, so flags not listed below survive a new setup.
    auto flag = [&](int bit, bool on) { r->flags = (uint8_t)(on ? r->flags | bit : r->flags & ~bit); };
    flag(RIDER_ARCADE, b.arcade && b.arcade_allowed);
    flag(RIDER_FRONT_ANTILOCK, b.front_antilock);
    flag(RIDER_REAR_ANTILOCK, b.rear_antilock);
    flag(RIDER_WHEELIE_CONTROL, b.stop_wheelies == 1);
    flag(RIDER_STOPPIE_CONTROL, b.stop_wheelies == 1 || b.stop_wheelies == 2);
    flag(RIDER_AUTO_SHIFT, b.auto_shift);
    flag(RIDER_AUTO_DAB, b.auto_dab);
    // The setup's sprocket values are added to the bike's own. The floor of 3 keeps the ratio
    // positive and its divisor away from zero.
    r->final_drive_ratio =
        std::max(s.rear_sprocket + b.rear_sprocket, 3.0f) / std::max(s.front_sprocket + b.front_sprocket, 3.0f);
    // A percentage around the bike's own value: 0 gives half of it, 50 exactly it and 100 one and
    // a half times it.
    auto scaled = [](float base, float v) { return base * clampf(v * 0.01f + 0.5f, 0, 2); };
    // A percentage across the bike's own range: 0 gives the first end, 50 the middle and 100 the
    // second end.
    auto ranged = [](const float range[2], float v) {
        return range[0] + clampf(v * 0.01f, 0, 1) * (range[1] - range[0]);
    };
    r->fork_compression_damping = scaled(s.fork_compression_damping, b.fork_compression);
    r->fork_rebound_damping = scaled(s.fork_rebound_damping, b.fork_rebound);
    r->fork_spring_rate = ranged(s.fork_spring_rate, b.fork_spring_rate);
    r->fork_preload = ranged(s.fork_preload, b.fork_preload);
    r->fork_air_gap = ranged(s.fork_air_gap, b.fork_oil_level);
    r->shock_compression_damping = scaled(s.shock_compression_damping, b.shock_compression);
    r->shock_rebound_damping = scaled(s.shock_rebound_damping, b.shock_rebound);
    r->shock_spring_rate = ranged(s.shock_spring_rate, b.shock_spring_rate);
    r->shock_preload = ranged(s.shock_preload, b.shock_preload);
    r->rider_vertical_spring = clampf(b.rider_yspring * 0.01f, 0, 1);
    r->rider_vertical_damping = clampf(b.rider_ydamping * 0.01f, 0, 1);
    r->rider_forward_spring = clampf(b.rider_zspring * 0.01f, 0, 1);
    r->rider_forward_damping = clampf(b.rider_zdamping * 0.01f, 0, 1);
    rider_set_mass_distribution(r, b.rider_mass_distribution);
}

float bike_lean_angle(const Rider *r, int body)
{
    const dReal *R = dBodyGetRotation(r->bodies[body]);
    // Columns of the body's rotation: u is its up axis, f its forward axis (minus z). `o` is the
    // part of u that points to the right of the horizontal heading. A body tipped 30 degrees to
    // its right has o = 0.5, and acos(0.5) - pi/2 gives -30 degrees in radians.
    double u[3] = {R[1], R[5], R[9]}, f[3] = {-R[2], -R[6], -R[10]};
    double o = (u[2] * f[0] - u[0] * f[2]) / std::sqrt(f[0] * f[0] + f[2] * f[2]);
    // Rounding can push the value just past 1, where acos would return NaN.
    o = o < -1 ? -1 : o > 1 ? 1 : o;
    return (float)(std::acos(o) - M_PI / 2);
}

float front_drift_angle(const Rider *r)
{
    const BikeSpec &s = r->spec;
    const dReal *v = dBodyGetLinearVel(r->bodies[FRONT_WHEEL]);
    dVector3 local;
    dBodyVectorFromWorld(r->bodies[FORK_UPPER], v[0], v[1], v[2], local);
    float a[3] = {s.steering_head[0] - s.fork_bottom[0], s.steering_head[1] - s.fork_bottom[1],
                  s.steering_head[2] - s.fork_bottom[2]};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // The wheel's velocity in the plane across the steering axis: x is sideways, and y is positive
    // to the rear. Sideways 5 with forward 5 gives -pi/4.
    float x = (float)local[0], y = (float)(local[1] * (-a[2] / len) + local[2] * (a[1] / len));
    // At a speed of 1 or less the direction means little, so the wheel counts as running straight.
    if (x * x + y * y <= 1)
        return 0;
    return -std::atan2(x, -y);
}

float steer_toward(const Rider *r, float target)
{
    float phi = (float)dJointGetHingeAngle(r->joints[STEERING_HEAD]);
    float rate = (float)dJointGetHingeAngleRate(r->joints[STEERING_HEAD]);
    float c = target - phi, d;
    const float band = 1.0f / 32;
    // The angle error sets a wanted steering rate of 8 times what exceeds the band, at most 1.75
    // either way, and `d` is what the present rate lacks. An error of 5/32 at rest wants (5/32 -
    // 1/32) * 8 = 1.
    if (c < -0.25f) {
        d = -1.75f - rate;
    } else {
        c = std::min(c, 0.25f);
        if (c >= band)
            d = (c - band) * 8 - rate;
        else if (c <= -band)
            d = (c + band) * 8 - rate;
        else
            d = -rate;
    }
    const float dead = 0.000416667f;
    // The dead zone is subtracted as well as tested, so the output grows from zero without a jump
    // at its edge.
    float o = std::fabs(d) > dead ? 0.5f * (d - (d > 0 ? dead : -dead)) : 0;
    return clampf(o, -2.0f / 3, 2.0f / 3);
}

float allowed_lean(const Rider *r, float s, int power)
{
    float maxdab = r->max_dab_speed;
    if (s <= 0)
        return 0;
    // More than any lean can reach, so at this speed nothing is limited.
    if (s >= maxdab)
        return 2 * pi;
    // The limit rises from 0 with speed, and sooner for a higher power. With maxdab 30 and s = 15,
    // power 4 gives 1 - 0.75^4 = 0.68 of the roll limit, while power 32 gives practically all of
    // it.
    if (s <= 15)
        return r->roll_limit_angle * (1 - std::pow(1 - s * s / (maxdab * maxdab), (float)power));
    // From 15 up to maxdab the limit grows with the square of the speed, from the roll limit
    // toward a full turn.
    return r->roll_limit_angle + clampf((s * s - 225) / (maxdab * maxdab - 225), 0, 1) * (2 * pi - r->roll_limit_angle);
}

void steering_step(Rider *r)
{
    float lean = bike_lean_angle(r, FRAME);
    if (r->flags & RIDER_ARCADE) {
        // Arcade steering sets the lean directly: full steer asks for 45 degrees, and steering
        // right asks for a negative lean.
        float target = -r->steer * pi / 4, delta = lean - target;
        const dReal *R = dBodyGetRotation(r->bodies[FRAME]);
        const dReal z_axis[3] = {R[2], R[6], R[10]};
        // The roll speed is 1.5 at roll_damping 40 or less and 1 at 80 or more. It eases to zero
        // over the last 1/16 radian, so the motor doesn't overshoot the target lean.
        float speed =
            (1.5f - 0.5f * clampf((r->roll_damping - 40) * 0.025f, 0, 1)) * std::min(std::fabs(delta), 0.0625f) * 16;
        frame_motor(r, z_axis, delta > 0 ? -speed : delta < 0 ? speed : 0, 1000);
        float beta = front_drift_angle(r);
        apply_steering_torque(r, steer_toward(r, beta - 0.5f * r->steer) * r->steering_strength);
        dVector3 v;
        // A drag at a point 20 behind the frame's origin. With that lever arm it mainly damps the
        // bike's swinging from side to side and its pitching.
        dBodyGetRelPointVel(r->bodies[FRAME], 0, 0, 20, v);
        dBodyAddForceAtRelPos(r->bodies[FRAME], -0.25 * v[0], -0.25 * v[1], -0.25 * v[2], 0, 0, 20);
        return;
    }
    if (r->crash_timer > 0)
        return;
    // `p` is the torque asked for by the steer input and `m` the bike's own correction. They are
    // kept apart until the end because the bump handling changes only m.
    float p = r->steering_strength * r->steer * r->direct_steering, m;
    float front_rate = (float)dJointGetHingeAngleRate(r->joints[FRONT_AXLE]);
    if (wheel_touches(r->front_contact) && front_rate > pi / 4) {
        float omega = roll_rate(r);
        float roll = omega * r->roll_damping * r->land_damping_multiplier;
        // The multiplier is set to land_damping_factor while the front wheel is off the ground or
        // hardly turning, and falls back to 1 over land_damping_falloff seconds. With the
        // defaults, damping starts doubled after a landing and is normal again after 0.25 seconds.
        if (r->land_damping_multiplier > 1) {
            r->land_damping_multiplier =
                r->land_damping_falloff > 0
                    ? std::max(1.0f, r->land_damping_multiplier -
                                         (r->land_damping_factor - 1) * TICK_SECONDS_F / r->land_damping_falloff)
                    : 1;
        }
        float level = lean * r->leveling;
        float speed = frame_speed(r);
        // Slow riding strengthens both corrections, from the full factor at rest down to 1 at
        // slow_damping_speed. With factor 2 and speed 40, riding at 20 gives 1.5.
        if (speed < r->slow_damping_speed) {
            float scale =
                r->slow_damping_factor + clampf(speed / r->slow_damping_speed, 0, 1) * (1 - r->slow_damping_factor);
            roll *= scale;
            level *= scale;
        }
        // Only a lean that is still growing is damped harder. At 0.1 radian past the limit, a
        // factor of 32 multiplies the damping by 4.2.
        if (omega * lean > 0 && std::fabs(lean) > r->roll_limit_angle)
            roll *= (std::fabs(lean) - r->roll_limit_angle) * r->roll_limit_factor + 1;
        m = level + roll;
        if (r->direct_steering < 1) {
            float h = allowed_lean(r, speed, 4);
            // A wanted roll rate toward the lean that the steer input asks for, with h as the lean
            // at full steer. Returning to upright may go two and a half times as fast as leaning
            // further.
            float a = 2.5f * (-r->steer * h - lean);
            bool toward_upright = a * lean < 0;
            float limit = toward_upright ? 9.817477f : 3.926991f;
            a = clampf(a, -limit, limit);
            // Roll rates within 0.125 of the wanted one give c = 0, and c reaches full strength at
            // 0.375 off. With direct_steering 0 this controller alone supplies p.
            float e = clampf(a - omega, -0.125f, 0.125f);
            float c = clampf(4 * (omega - (a - e)), -1, 1);
            p = c * r->steering_strength + (p - c * r->steering_strength) * r->direct_steering;
        }
    } else {
        r->land_damping_multiplier = r->land_damping_factor;
        // In the air or almost stopped, a spring pulls the steering back to the middle instead of
        // balancing the bike.
        m = -50 * (float)dJointGetHingeAngle(r->joints[STEERING_HEAD]);
        if (!(r->flags & RIDER_KEEP_DIRECT_STEERING))
            p = 0;
    }
    int b = r->bump_timer;
    // Above 192 the correction is reversed, by half at 224. From 192 down to 0 it has its proper
    // sign again, within a limit that widens from 0 to 200, so the full correction doesn't come
    // back at once.
    if (b > 192)
        m = -m * clampf((b - 192) / 64.0f, 0, 1);
    else if (b > 0) {
        float limit = 200 * clampf(1 - b / 192.0f, 0, 1);
        m = clampf(m, -limit, limit);
    }
    apply_steering_torque(r, clampf(1.5f * (m + p), -r->max_steering_force, r->max_steering_force));
}

void steering_damping_step(Rider *r)
{
    const dReal *w = dBodyGetAngularVel(r->bodies[FRONT_WHEEL]);
    dVector3 a;
    dBodyVectorToWorld(r->bodies[FRONT_WHEEL], 1, 0, 0, a);
    // The spin about the axle is taken out of the damped velocity, so the wheel rolls freely while
    // its turning and tilting are resisted.
    double spin = w[0] * a[0] + w[1] * a[1] + w[2] * a[2];
    double k = r->steering_damping;
    double t[3] = {k * (a[0] * spin - w[0]), k * (a[1] * spin - w[1]), k * (a[2] * spin - w[2])};
    dBodyAddTorque(r->bodies[FRONT_WHEEL], t[0], t[1], t[2]);
    dBodyAddTorque(r->bodies[FRAME], -t[0], -t[1], -t[2]);
}

void back_up_or_dab(Rider *r, int tick)
{
    float speed = frame_speed(r);
    if (r->back_up > 0 && speed < 5) {
        r->sit_dab = r->crash_timer > 0 ? 0 : 1;
        const dReal *R = dBodyGetRotation(r->bodies[FRAME]);
        // One surge every 128 ticks: the wanted backward speed swings between 0 and 4 around a
        // mean of 2, like pushing with the feet.
        float pulse = 2 * (1 + std::sin(0.049473900056532176f * (tick % 128)));
        float target[3] = {(float)R[2] * pulse, (float)R[6] * pulse, (float)R[10] * pulse};
        horizontal_drive(r, target, 2000);
        const dReal up[3] = {0, 1, 0};
        frame_motor(r, up, -r->steer * pi / 4, 2000);
        return;
    }
    if (!(r->flags & RIDER_AUTO_DAB) || speed > r->max_dab_speed)
        return;
    float lean = bike_lean_angle(r, FRAME);
    // With drive on, a speed of at least 5 and a lean within pi/16, the bike is riding normally
    // and needs no foot down.
    if (r->throttle != 0 && r->clutch != 0 && speed >= 5 && std::fabs(lean) <= pi / 16)
        return;
    // The foot comes down further as the bike slows, from 0 at max_dab_speed to 1 at rest. A
    // larger value from the input is kept.
    r->sit_dab = r->crash_timer > 0 ? 0 : std::max(r->sit_dab, clampf(1 - speed / r->max_dab_speed, 0, 1));
    if (speed < 5 && (r->throttle == 0 || r->clutch == 0) && wheel_touches(r->front_contact) &&
        wheel_touches(r->rear_contact)) {
        // This overwrites the brake inputs, so it has to run after the tick's controls are
        // applied.
        r->front_brake = r->rear_brake = 1;
        const float still[3] = {0, 0, 0};
        horizontal_drive(r, still, 1000);
    }
}

void dab_balance(Rider *r)
{
    if (r->crash_timer > 0) {
        // Rises from 0 to 1 in an eighth of a second.
        r->dab_amount = std::min(1.0f, r->dab_amount + 8 * TICK_SECONDS_F);
        return;
    }
    if (r->sit_dab == 0)
        return;
    if (!wheel_touches(r->front_contact)) {
        const dReal *p = dBodyGetPosition(r->bodies[RIDER_TORSO]);
        float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
        const Terrain &ground = r->world->track->terrain;
        // With the front wheel up, dabbing needs the torso close enough to the terrain for a foot
        // to reach it. The sphere's radius stands for that reach.
        if (ground.heights.empty() || sphere_contact(ground, centre, r->spec.torso_position[1] + 1).depth <= 0)
            return;
    }
    float speed = frame_speed(r);
    if (speed > r->max_dab_speed)
        return;
    float lean = bike_lean_angle(r, FRAME);
    bool both = wheel_touches(r->front_contact) && wheel_touches(r->rear_contact);
    // Above 15 a dab needs both wheels down and a lean of at least 3 * pi / 16, about 34 degrees.
    if (!(speed <= 15 || (both && std::fabs(lean) >= 3 * pi / 16)))
        return;
    r->dab_amount = std::min(1.0f, r->dab_amount + 8 * TICK_SECONDS_F);
    if (r->flags & RIDER_ARCADE)
        return;

    float aim[3];
    if (r->bump_timer <= 0 && speed < 5 && std::fabs(lean) > pi / 8 && std::fabs(lean) < 0.35f * pi &&
        r->has_course_aim && (r->flags & RIDER_AUTO_DAB) && r->back_up <= 0.125f) {
        std::copy(r->course_aim, r->course_aim + 3, aim);
        const dReal *R = dBodyGetRotation(r->bodies[FRAME]);
        float ux = (float)R[2], uz = (float)R[10];
        float ulen = std::sqrt(ux * ux + uz * uz);
        if (ulen > 1.0f / 32) {
            ux /= ulen;
            uz /= ulen;
            const dReal *p = dBodyGetPosition(r->bodies[FRAME]);
            float dx = aim[0] - (float)p[0], dz = aim[2] - (float)p[2];
            // With (ux, uz) pointing backward, b is negative when the aim lies ahead and n is its
            // sideways offset.
            float b = dx * ux + dz * uz, n = dx * uz - dz * ux;
            const dReal up[3] = {0, 1, 0};
            // The aim is behind or more than about 14 degrees off the heading. The bike is turned
            // with full torque, each touching wheel is lifted to ease its grip, and the balance
            // push below is skipped.
            if (b >= 0 || -b / 4 <= std::fabs(n)) {
                frame_motor(r, up, n >= 0 ? -pi / 2 : pi / 2, r->total_mass * 320);
                for (const WheelContact *c : {&r->front_contact, &r->rear_contact})
                    if (c->depth > 0)
                        dBodyAddForce(c->body, 0, r->total_mass * 32, 0);
                return;
            }
            // Nearly facing the aim, the torque shrinks with the offset: b = -20 and n = 2 give 4
            // * 2 / 20 = 0.4 of it. The balance push still follows.
            frame_motor(r, up, n >= 0 ? -pi / 2 : pi / 2, 4 * std::fabs(n) / std::fabs(b) * r->total_mass * 320);
        }
    }

    float omega = roll_rate(r);
    float e = lean >= 0 ? -pi / 8 : pi / 8;
    if (std::fabs(lean) < pi / 16)
        e *= std::fabs(lean) * 16 / pi;
    // `e` is the wanted roll rate back to upright. The foot pushes only while the bike returns
    // more slowly than that, and both values fade near upright so the push doesn't flip from side
    // to side.
    float f = (e > 0 && omega < e) ? -400 : (e < 0 && omega > e) ? 400 : 0;
    if (std::fabs(lean) < pi / 32)
        f *= std::fabs(lean) * 32 / pi;
    float allowed = allowed_lean(r, speed, 32);
    float against = e > 0 ? r->steer : -r->steer;
    float k = clampf(2 * (against - 0.5f), 0, 1);
    float j = clampf((std::fabs(lean) - 1.25f * allowed) / 0.25f, 0, 1);
    // The push needs a reason: j grows once the lean passes 1.25 times the allowed one, k once the
    // steer input goes past half toward the leaning side. With j = 0, a steer of 0.75 gives half
    // the push.
    f *= j + k * (1 - j);
    if (f != 0) {
        const dReal *R = dBodyGetRotation(r->bodies[FRAME]);
        // Within 45 degrees of upright the push is mostly sideways, with an eighth of it as lift.
        // Further over, the whole force lifts the frame straight up.
        if (R[5] >= 0.707) {
            dVector3 at;
            dBodyGetRelPointPos(r->bodies[FRAME], 0, 4, 0, at);
            dBodyAddForceAtPos(r->bodies[FRAME], 0, std::fabs(f) / 8, 0, at[0], at[1], at[2]);
            dBodyAddRelForceAtRelPos(r->bodies[FRAME], f, 0, 0, 0, 4, 0);
        } else {
            dVector3 at;
            dBodyGetRelPointPos(r->bodies[FRAME], 0, 4, 0, at);
            dBodyAddForceAtPos(r->bodies[FRAME], 0, std::fabs(f), 0, at[0], at[1], at[2]);
        }
    }
}
