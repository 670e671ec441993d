// Roost particles: emission from the wheels, flight, landing and erosion.
#include "race/roost.h"
#include "platform/tick_math.h"

#include "physics/rider.h"
#include "race/race.h"
#include "track/objects.h"
#include "track/surface.h"
#include "track/terrain.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>

namespace
{

// Takes the top 24 bits of a draw and divides by 2^24: the result is at least 0 and below 1, and a
// float holds it exactly. The draws share one generator, so adding or reordering a call changes
// the numbers that follow.
float uniform(RoostState &s)
{
    return (float)(s.random() >> 8) * (1.0f / 16777216.0f);
}

// `out` must not be `a` or `b`: it is written while they are still being read.
void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The particle's velocity: a direction plus a random spread, scaled by a
// random share of the emitter's velocity scale.
void spread_velocity(RoostState &s, const RoostEmitter &e, const float direction[3], float out[3])
{
    // One scale serves all three axes, so a slow particle has a proportionally smaller spread too.
    // The spread is up to half of `randomize` either way on each axis.
    float scale = uniform(s) * e.vscale;
    for (int c = 0; c < 3; ++c)
        out[c] = (direction[c] + (uniform(s) - 0.5f) * e.randomize) * scale;
}

Track *sim_track_of(Sim *sim)
{
    return sim->track;
}

// Takes the part of the wheel's velocity that runs into the surface away, leaving the slide along
// it. For a unit normal, `side` is as long as `along` and at right angles to it.
void emit_splash(Sim *sim, const WheelContact &w, const RoostEmitter &e, int k, float dig)
{
    RoostState &s = sim->roost;
    const float *n = w.normal, *v = w.velocity;
    float along[3], side[3];
    float vn = dot(v, n);
    for (int c = 0; c < 3; ++c)
        along[c] = v[c] - vn * n[c];
    cross(n, along, side);
    // The sine and cosine of 45 degrees, so `dir` keeps the length of `along`.
    const float h = 0.70710678f;
    // The side depends on the tick as well as on i, so a wheel giving one particle a tick still
    // sprays left and right in turn.
    for (int i = 0; i < k; ++i) {
        // The spray leaves 45 degrees to either side of the way the wheel goes.
        float sign = ((i + sim->race.tick) & 1) ? 1.0f : -1.0f;
        float dir[3], pos[3], vel[3];
        for (int c = 0; c < 3; ++c) {
            // Each start is moved on by a share of the tick's travel: with k = 4 by 0, 1/4, 1/2
            // and 3/4 of it. Without that the particles of a tick would leave in clumps.
            dir[c] = along[c] * h + side[c] * h * sign;
            pos[c] = w.point[c] + dir[c] * ((float)i / (float)k) * TICK_SECONDS_F;
        }
        spread_velocity(s, e, dir, vel);
        roost_spawn(sim, pos, vel, dig, &e);
    }
}

void emit_roost(Sim *sim, const WheelContact &w, const RoostEmitter &e, int k, float dig, float cap)
{
    RoostState &s = sim->roost;
    // The speed of the contact velocity; below the emitter's threshold the wheel throws nothing.
    float slip = std::sqrt(dot(w.velocity, w.velocity));
    if (slip < e.slip_threshold)
        return;
    const dReal *centre = dBodyGetPosition(w.body), *R = dBodyGetRotation(w.body);
    const dReal *wv = dBodyGetLinearVel(w.body), *av = dBodyGetAngularVel(w.body);
    // The axle in the world (the wheel's x axis) and the spin about it.
    float axle[3] = {(float)R[0], (float)R[4], (float)R[8]};
    // The body's angular velocity projected on the axle. Its sign gives the way the wheel turns
    // and is used again for the fan.
    float omega = (float)(av[0] * axle[0] + av[1] * axle[1] + av[2] * axle[2]);
    float travel[3] = {(float)wv[0], (float)wv[1], (float)wv[2]};
    // Spinning against the way of travel: the contact point slides
    // backwards; the harder the spin, the narrower the fan.
    float angle = 0.049087387f;
    // When the contact does not slide against the travel, the fan stays at the narrow angle above,
    // about 2.8 degrees.
    if (dot(w.velocity, travel) < 0) {
        float range = e.fast_speed * e.fast_speed - e.slow_speed * e.slow_speed;
        // Interpolates on squared spin: with slow 10 and fast 30, a spin of 20 gives (400 - 100) /
        // 800 = 0.375. Equal speeds would divide by zero, so they count as fully fast.
        float t = range != 0 ? std::clamp((omega * omega - e.slow_speed * e.slow_speed) / range, 0.0f, 1.0f) : 1.0f;
        angle = std::min(cap, e.slow_angle + t * (e.fast_angle - e.slow_angle));
    }
    float rel[3] = {w.point[0] - (float)centre[0], w.point[1] - (float)centre[1], w.point[2] - (float)centre[2]};
    float turn_sign = omega >= 0 ? 1.0f : -1.0f;
    for (int i = 0; i < k; ++i) {
        // The contact point turned up the wheel by a random angle, the way
        // the wheel turns (Rodrigues' rotation about the axle).
        float a = uniform(s) * angle * turn_sign, ca = std::cos(a), sa = std::sin(a);
        float kxr[3];
        cross(axle, rel, kxr);
        float kd = dot(axle, rel);
        float pos[3], dir[3], vel[3];
        for (int c = 0; c < 3; ++c)
            pos[c] = (float)centre[c] + rel[c] * ca + kxr[c] * sa + axle[c] * kd * (1 - ca);
        dVector3 pv;
        // The wheel's velocity at the turned point holds both its spin and its travel, so the
        // throw follows the tread there.
        dBodyGetPointVel(w.body, pos[0], pos[1], pos[2], pv);
        for (int c = 0; c < 3; ++c) {
            dir[c] = (float)pv[c];
            pos[c] += dir[c] * ((float)i / (float)k) * TICK_SECONDS_F;
        }
        spread_velocity(s, e, dir, vel);
        roost_spawn(sim, pos, vel, dig, &e);
    }
}

// Runs the emitters of the surface under one wheel. A wheel clear of the ground or without a body
// emits nothing; `limit` bounds each emitter by itself, not their sum.
void emit_wheel(Sim *sim, const WheelContact &w, int limit, float cap)
{
    Track *track = sim_track_of(sim);
    if (!track || w.depth <= 0 || !w.body)
        return;
    Terrain &t = track->terrain;
    if (t.surfaces.empty())
        return;
    // The tile's type indexes the surfaces, so a value outside the list must stop here.
    int type = terrain_tile_at(t, w.point[0], w.point[2]);
    if (type < 0 || type >= (int)t.surfaces.size())
        return;
    RoostState &s = sim->roost;
    for (const RoostEmitter &e : t.surfaces[type].roost) {
        // Kind 0 ends the list: emitters after it are not looked at.
        if (e.kind == 0)
            break;
        float whole = std::floor(e.count);
        // The fraction becomes a chance: a count of 2.25 gives 2 particles, and 3 in a quarter of
        // the draws.
        int k = (int)whole + (uniform(s) < e.count - whole ? 1 : 0);
        k = std::min(k, limit);
        if (k <= 0)
            continue;
        // Sinking deeper than 0.1 digs no more.
        float dig = e.dig * std::min(w.depth, 0.1f);
        if (e.kind == 2)
            emit_splash(sim, w, e, k, dig);
        else
            emit_roost(sim, w, e, k, dig, cap);
    }
}

// Particle i owns billboard i. A track with too few billboards gives null for any index, so
// callers either have the whole range or draw nothing.
Billboard *particle_billboard(Sim *sim, int index)
{
    Track *track = sim_track_of(sim);
    if (!track || (int)track->objects.billboards.size() < ROOST_PARTICLES)
        return nullptr;
    return &track->objects.billboards[index];
}

} // namespace

// The fixed seed makes the draws repeat from one reset to the next. The free list is linked in
// index order, 0 to 1999, then -1.
void roost_reset(Sim *sim)
{
    RoostState &s = sim->roost;
    s.random.seed(5489u);
    s.live_count = 0;
    s.free = 0;
    for (int i = 0; i < ROOST_PARTICLES; ++i) {
        s.particles[i].next = i + 1 < ROOST_PARTICLES ? i + 1 : -1;
        s.particles[i].emitter = nullptr;
        if (Billboard *b = particle_billboard(sim, i))
            b->texture = 0;
    }
}

// Takes the head of the free list and marks it in flight by setting its emitter, which must stay
// valid until the particle lands.
bool roost_spawn(Sim *sim, const float position[3], const float velocity[3], float dig, const RoostEmitter *emitter)
{
    RoostState &s = sim->roost;
    if (s.free < 0)
        return false;
    int i = s.free;
    RoostParticle &p = s.particles[i];
    s.free = p.next;
    std::copy(position, position + 3, p.position);
    std::copy(velocity, velocity + 3, p.velocity);
    p.emitter = emitter;
    // Packed into a byte: 0.1 becomes 102, and 0.25 or more becomes 255. Digging here and piling
    // up in roost_update both use this rounded value, so they match while the erosion setting
    // stays the same.
    p.dig = (uint8_t)std::lround(std::clamp(dig, 0.0f, 0.25f) * 1020);
    float erosion = sim->settings.erosion;
    Track *track = sim_track_of(sim);
    if (erosion > 0 && track)
        terrain_deposit(&track->terrain, position[0], position[2], -(float)p.dig * erosion / 1020);
    if (Billboard *b = particle_billboard(sim, i)) {
        b->x = position[0], b->y = position[1], b->z = position[2];
        b->offset = 0;
        b->texture = emitter->texture;
        b->size = emitter->size;
        b->aspect = 1;
        std::copy(emitter->colour, emitter->colour + 4, b->colour);
    }
    s.billboard_size[i] = emitter->size;
    ++s.live_count;
    return true;
}

void roost_emit_rider(Sim *sim, const Rider &rider)
{
    RoostState &s = sim->roost;
    int f = std::clamp(sim->settings.roost_frequency, 0, 1000);
    // The frequency is a percentage: 250 gives 2, or 3 in about half the ticks. The result is the
    // limit for each emitter, so 0 turns roost off.
    int n = f / 100 + ((int)(s.random() % 100) < f % 100 ? 1 : 0);
    if (n == 0)
        return;
    // The two wheels differ in how far round the tyre the dirt may be carried: an eighth of pi in
    // front, a full turn behind.
    emit_wheel(sim, rider.front_contact, n, pi / 8);
    emit_wheel(sim, rider.rear_contact, n, 2 * pi);
}

// Flies the particles and returns the landed ones to the free list. A free particle has no emitter
// and is skipped.
void roost_update(Sim *sim)
{
    RoostState &s = sim->roost;
    Track *track = sim_track_of(sim);
    if (!track || s.live_count == 0)
        return;
    Terrain &t = track->terrain;
    float erosion = sim->settings.erosion;
    // One lookup covers the loop, since the billboards are there for all particles or for none.
    Billboard *boards = particle_billboard(sim, 0);
    // In index order rather than along the live list: the particles and
    // their billboards are then read front to back.
    for (int i = 0; i < ROOST_PARTICLES; ++i) {
        RoostParticle &p = s.particles[i];
        if (!p.emitter)
            continue;
        const RoostEmitter &e = *p.emitter;
        for (int c = 0; c < 3; ++c) {
            // The position moves by the old velocity before drag and gravity change it; swapping
            // the steps would alter the flight.
            p.position[c] += p.velocity[c] * TICK_SECONDS_F;
            p.velocity[c] -= p.velocity[c] * e.drag * TICK_SECONDS_F;
        }
        p.velocity[1] -= 32 * TICK_SECONDS_F;
        s.billboard_size[i] += e.grow * TICK_SECONDS_F;
        Billboard *b = boards ? &boards[i] : nullptr;
        if (b) {
            b->x = p.position[0], b->y = p.position[1], b->z = p.position[2];
            b->size = s.billboard_size[i];
            // The fade is read as a signed byte, so a stored 0xFC takes 4 off a tick: 255 becomes
            // 251, and the clamp stops it at 0 instead of wrapping round.
            for (int c = 0; c < 4; ++c)
                b->colour[c] = (uint8_t)std::clamp((int)b->colour[c] + (int)(int8_t)e.fade[c], 0, 255);
        }
        // Must be falling to land, so a particle thrown up from a wheel sunk in the ground is not
        // caught at once.
        bool landed =
            p.velocity[1] < 0 && !t.heights.empty() && p.position[1] < terrain_height(t, p.position[0], p.position[2]);
        if (!landed)
            continue;
        if (b)
            b->texture = 0;
        if (erosion > 0)
            terrain_deposit(&t, p.position[0], p.position[2], (float)p.dig * erosion / 1020);
        // Clearing the emitter frees the particle, and its slot becomes the next one roost_spawn
        // hands out.
        p.emitter = nullptr;
        p.next = s.free;
        s.free = i;
        --s.live_count;
    }
}

void terrain_deposit(Terrain *t, float x, float z, float amount)
{
    if (t->heights.empty() || amount == 0 || t->spacing <= 0)
        return;
    int P = t->points_per_side;
    float gx = x / t->spacing, gz = z / t->spacing;
    // The first of four points on each axis: a grid position of 5.3 gives 4, so points 4 to 7 are
    // weighed.
    int i0 = (int)std::floor(gx) - 1, j0 = (int)std::floor(gz) - 1;
    float weights[4][4], total = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            float dx = (float)(i0 + a) - gx, dz = (float)(j0 + b) - gz;
            // Distance is halved so that the falloff reaches two grid steps: weight 1 at the
            // centre, 0.5 one step away, 0 from two steps on.
            float s = std::sqrt(dx * dx + dz * dz) / 2;
            float w = s < 1 ? 1 - 3 * s * s + 2 * s * s * s : 0;
            int i = i0 + a, j = j0 + b;
            // Points off the grid drop out before the total is taken, so near an edge the points
            // left share the whole amount.
            if (i < 0 || j < 0 || i >= P || j >= P)
                w = 0;
            weights[a][b] = w;
            total += w;
        }
    // Nothing within reach is on the grid; going on would divide by zero.
    if (total <= 0)
        return;
    t->modified = true;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            if (weights[a][b] == 0)
                continue;
            float &h = t->heights[(size_t)(j0 + b) * P + (i0 + a)];
            h += amount * weights[a][b] / total;
            // The bounds are only widened here, so they still enclose the heights after a peak is
            // dug away.
            t->min_height = std::min(t->min_height, h);
            t->max_height = std::max(t->max_height, h);
        }
}
