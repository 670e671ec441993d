#include "track_seed.h"

#include "noise.h"
#include "tracks.h"

#include <algorithm>
#include <cmath>

namespace
{

// The land and course of each style, before the seed varies them: the
// style's own size of hills, drawn from their range.
TrackDesign style_base(TrackStyle style, Random *random)
{
    TrackDesign d = style_defaults(style);
    switch (style) {
    case STYLE_HILL:
        d.hill_height = random->range(38, 58);
        d.hill_scale = random->range(420, 560);
        break;
    case STYLE_QUARRY:
        d.hill_height = random->range(10, 16);
        d.hill_scale = random->range(260, 340);
        break;
    case STYLE_SAND:
        d.hill_height = random->range(20, 28);
        d.hill_scale = random->range(190, 230);
        break;
    case STYLE_STADIUM:
        break;
    }
    return d;
}

// Control points round the middle of the map, clockwise as seen on the
// map: a straight along the top for the gate, then points at varying
// distances from the middle, so the course winds in and out without
// crossing itself.
std::vector<float> winding_loop(Random *random)
{
    const float top = 0.22f, half = 0.16f, near = 0.14f, far = 0.34f;
    std::vector<float> points = {0.5f - half, top, 0.5f, top, 0.5f + half, top};
    int n = 8 + (int)(random->uniform() * 6);
    const float first = -(float)M_PI / 2 + 0.75f, last = 3 * (float)M_PI / 2 - 0.75f;
    float r = far;
    for (int k = 0; k < n; ++k) {
        float step = (last - first) / (n - 1);
        float angle = first + step * k + random->range(-0.2f, 0.2f) * step;
        r = std::clamp(r + random->range(-0.13f, 0.13f), near, far);
        points.push_back(0.5f + r * std::cos(angle));
        points.push_back(0.5f + r * std::sin(angle));
    }
    return points;
}

// A stadium's course: the start along the top, lanes back and forth across
// the floor joined by hairpins, and a lane up the left side back to the
// gate, each lane's line and the turns' places varied.
std::vector<float> serpentine(Random *random)
{
    float z2 = random->range(0.40f, 0.44f), z3 = random->range(0.55f, 0.60f), zb = random->range(0.74f, 0.78f);
    float right = random->range(0.78f, 0.83f), left = random->range(0.25f, 0.30f);
    auto wobble = [&] { return random->range(-0.02f, 0.02f); };
    float chicane = random->uniform() < 0.5f ? random->range(-0.04f, 0.04f) : 0;
    return {0.28f,         0.27f,
            0.50f,         0.27f,
            0.72f,         0.27f,
            right,         (0.27f + z2) / 2,
            right - 0.04f, z2 - 0.02f,
            0.60f,         z2 + wobble(),
            0.40f,         z2 + wobble(),
            left - 0.02f,  (z2 + z3) / 2 - 0.04f,
            left,          (z2 + z3) / 2 + 0.04f,
            0.45f,         z3 + wobble(),
            0.62f,         z3 + wobble(),
            right - 0.04f, z3 + 0.02f,
            right,         (z3 + zb) / 2 + 0.02f,
            right - 0.08f, zb,
            0.55f,         zb + chicane,
            0.36f,         zb,
            0.20f,         zb - 0.02f,
            0.16f,         0.62f + wobble(),
            0.17f,         0.40f + wobble(),
            0.18f,         0.30f};
}

// Whether a course can be raced: inside its land (a stadium's floor), clear
// of itself, no turn tighter than a berm can hold, a lap of a sensible
// length.
bool raceable(const Course &c)
{
    const TrackDesign &d = *c.design;
    bool stadium = d.style == STYLE_STADIUM;
    if (c.length < (stadium ? 1200 : 1800) || c.length > (stadium ? 3000 : 5200))
        return false;
    float lo = 0.15f * c.extent, hi = 0.85f * c.extent;
    float min_radius = stadium ? 24 : 32;
    int n = (int)c.points.size();
    for (int k = 0; k < n; ++k) {
        const PathPoint &p = c.points[k];
        if (p.x < lo || p.x > hi || p.z < lo || p.z > hi)
            return false;
        if (std::fabs(p.curvature) > 1 / min_radius)
            return false;
        if (stadium) {
            float margin = course_half_width(c, (float)k) + 12;
            if (p.x - margin < d.floor[0] * c.extent || p.x + margin > d.floor[2] * c.extent ||
                p.z - margin < d.floor[1] * c.extent || p.z + margin > d.floor[3] * c.extent)
                return false;
        }
    }
    // Every two places far apart along the lap stay apart on the map.
    for (int i = 0; i < n; i += 3) {
        float wi = course_half_width(c, (float)i);
        for (int j = i + 3; j < n; j += 3) {
            int along = std::min(j - i, n - (j - i));
            if (along < 260)
                continue;
            float dx = c.points[i].x - c.points[j].x, dz = c.points[i].z - c.points[j].z;
            float clear = wi + course_half_width(c, (float)j) + 30;
            if (dx * dx + dz * dz < clear * clear)
                return false;
        }
    }
    return true;
}

// Whether the course runs nearly straight (no bend tighter than 250 ft
// across) over a stretch of the lap.
bool straight_enough(const Course &c, float from, float to)
{
    for (float s = from; s < to; s += 2)
        if (std::fabs(course_at(c, s).curvature) > 0.004f)
            return false;
    return true;
}

// The style's features in the order they are tried.
std::vector<FeatureKind> style_features(TrackStyle style)
{
    switch (style) {
    case STYLE_HILL:
        return {TABLETOP, WHOOPS, DOUBLE_JUMP, OFF_CAMBER, STEP_UP, MUD, TABLETOP, DOUBLE_JUMP};
    case STYLE_QUARRY:
        return {WHOOPS, TABLETOP, MUD, DOUBLE_JUMP, WHOOPS};
    case STYLE_SAND:
        return {LONG_WHOOPS, TABLETOP, WHOOPS, LONG_WHOOPS, DOUBLE_JUMP, MUD};
    case STYLE_STADIUM:
        return {RHYTHM_DOUBLES, TABLETOP, RHYTHM_TRIPLES, WHOOPS, DOUBLE_JUMP};
    }
    return {};
}

// Places features along the lap: jumps and whoops on straights with room
// to ride in and out, an off-camber in a turn, mud anywhere; none before
// the field has spread out after the gate.
void add_features(TrackDesign *d, Random *random)
{
    Course c = build_course(*d);
    float at = 320 + random->range(0, 80);
    for (FeatureKind kind : style_features(d->style)) {
        float length = feature_length(kind);
        for (; at + length < c.length - 200; at += 10) {
            bool fits = kind == MUD || (kind == OFF_CAMBER ? !straight_enough(c, at, at + length)
                                                           : straight_enough(c, at - 50, at + length + 70));
            if (fits)
                break;
        }
        if (at + length >= c.length - 200)
            break;
        d->features.push_back({kind, at});
        at += length + 80 + random->range(0, 120);
    }
}

} // namespace

TrackDesign style_defaults(TrackStyle style)
{
    TrackDesign d;
    d.style = style;
    d.level = 8;
    d.start_width = 150;
    switch (style) {
    case STYLE_HILL:
        d.spacing = 3;
        d.width = 30;
        d.berm_height = 5;
        break;
    case STYLE_QUARRY:
        d.spacing = 2.5f;
        d.width = 26;
        d.berm_height = 4;
        break;
    case STYLE_SAND:
        d.spacing = 3;
        d.width = 30;
        d.berm_height = 5;
        d.follow = 0.7f;
        d.smoothing = 45;
        break;
    case STYLE_STADIUM: {
        d.spacing = 1.5f;
        d.width = 26;
        d.hill_height = 0;
        d.hill_scale = 100;
        d.berm_height = 6;
        d.follow = 0;
        const float floor[4] = {0.10f, 0.14f, 0.90f, 0.86f};
        std::copy(floor, floor + 4, d.floor);
        break;
    }
    }
    return d;
}

bool style_from_name(const std::string &name, TrackStyle *style)
{
    static const char *const names[] = {"hill", "quarry", "sand", "stadium"};
    for (int k = 0; k < 4; ++k)
        if (name == names[k]) {
            *style = (TrackStyle)k;
            return true;
        }
    return false;
}

TrackDesign seeded_design(uint32_t seed, TrackStyle style, int attempt, const std::string &name,
                          const std::string &folder)
{
    // Each style (and attempt) draws its own course from a seed.
    Random random(seed ^ (uint32_t)style * 0x9e3779b9u ^ (uint32_t)attempt * 0x85ebca6bu);
    TrackDesign d = style_base(style, &random);
    d.name = name;
    d.folder = folder;
    d.seed = seed;
    // Winding loops until one can be raced; a plain loop round the middle
    // when none can.
    bool found = false;
    for (int attempt = 0; attempt < 400 && !found; ++attempt) {
        d.control = style == STYLE_STADIUM ? serpentine(&random) : winding_loop(&random);
        Course c = build_course(d);
        found = raceable(c);
    }
    if (!found) {
        float rz = style == STYLE_STADIUM ? 0.25f : 0.28f;
        d.control = {0.34f, 0.5f - rz, 0.5f,      0.5f - rz, 0.66f,     0.5f - rz, 0.5f + rz,
                     0.5f,  0.66f,     0.5f + rz, 0.34f,     0.5f + rz, 0.5f - rz, 0.5f};
    }
    add_features(&d, &random);
    return d;
}
