/*
 * Builds the text files that place a track's gates, checkpoints, billboards, props, flaggers and
 * lights, and writes them to the track's folder. Most objects start from a lap distance: course_at
 * gives the point and direction there, beside steps off to one side, and format makes the line
 * that is appended. Where a spot beside one stretch could lie on another, clear_of_course rejects
 * it. The checkpoint count found while writing the timing gates is needed by the flaggers, so that
 * order is fixed. Stadiums take their towers and flares from the same floodlights that shade the
 * ground.
 */
#include "track_objects.h"

#include "noise.h"
#include "output.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

// Declared apart from its definition because the attribute is not accepted there. It lets the
// compiler check the arguments against the format.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off silently, so one call should make no more than a line or
// two.
std::string format(const char *fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Zero when the course runs towards +z, and a quarter turn when it runs towards +x.
float heading(const PathPoint &p)
{
    return std::atan2(p.tx, p.tz);
}

// The heading of a rider riding the course forward there (0 faces -z).
float riding_heading(const PathPoint &p)
{
    // Half a turn from heading, since zero faces the other way here.
    return std::atan2(-p.tx, -p.tz);
}

// A point beside the course: `side` feet to the left (negative: right).
void beside(const PathPoint &p, float side, float *x, float *z)
{
    *x = p.x + p.tz * side;
    *z = p.z - p.tx * side;
}

// Shared by the last checkpoint and the finish flagger, so the two stay at the same spot.
float finish_s(const Course &c)
{
    return c.length - 70;
}

// Writes the gate slots, the checkpoints and the lap orders, and returns the number of checkpoints
// through the pointer.
std::string timing_gates(const Course &c, const Ground &g, int *checkpoint_count)
{
    std::string out = "startinggate:\n";
    const PathPoint &gate = course_at(c, START_S);
    for (int k = 0; k < 40; ++k) {
        float x, z;
        // Subtracting 19.5 centres the 40 slots on the course, from 64.35 ft on one side to 64.35
        // ft on the other.
        beside(gate, (k - 19.5f) * 3.3f, &x, &z);
        float y = 0; // offset above the ground
        (void)g;
        out += format("[%.3f %.3f %.3f] %.5f\n", x, y, z, riding_heading(gate));
    }
    // Checkpoints from just past the gate round to the finish line.
    out += "checkpoints:\n";
    std::vector<float> at;
    float end = finish_s(c);
    // Rounding up keeps the gaps at 90 ft or less. A 1600 ft course has its finish at 1530, so the
    // 1450 ft from lap distance 80 are split into 17 gaps of about 85 ft.
    int n = (int)std::ceil((end - (START_S + 60)) / 90);
    for (int k = 0; k < n; ++k)
        at.push_back(START_S + 60 + (end - (START_S + 60)) * k / n);
    // The finish is added on its own, so it is exact and the last in the list, which makes n + 1
    // checkpoints.
    at.push_back(end);
    for (float s : at) {
        // Each checkpoint reaches 6 ft past the course's edge and faces along it. Its height is
        // the point's base, unlike the gate slots, which use an offset from the ground.
        const PathPoint &p = course_at(c, s);
        out +=
            format("%.2f [%.3f %.3f %.3f] [%.4f 0 %.4f]\n", course_half_width(c, s) + 6, p.x, p.base, p.z, p.tx, p.tz);
    }
    // Both lap lists run through every checkpoint in order, counted from 0.
    out += "firstlap:\n";
    for (size_t k = 0; k < at.size(); ++k)
        out += std::to_string(k) + " ";
    out += "\nnormallap:\n";
    for (size_t k = 0; k < at.size(); ++k)
        out += std::to_string(k) + " ";
    out += "\n";
    *checkpoint_count = (int)at.size();
    return out;
}

// True when the point is more than `margin` feet outside the course's edge. The search reach grows
// with the margin, and a negative index means there is no course near enough to matter.
bool clear_of_course(const Course &c, float x, float z, float margin)
{
    CoursePlace p = course_place(c, x, z, c.design->start_width / 2 + margin + 8);
    return p.index < 0 || std::fabs(p.lateral) > course_half_width(c, p.s) + margin;
}

// Decides which features get spectators and a flagger, so a new kind of jump has to be added here
// to have them.
bool is_jump(FeatureKind kind)
{
    return kind == TABLETOP || kind == DOUBLE_JUMP || kind == STEP_UP || kind == RHYTHM_DOUBLES ||
           kind == RHYTHM_TRIPLES;
}

// The uses below take the index modulo 3, so a banner added here is not picked until they change
// too.
const char *const banners[] = {"#ffffff#@billboards/banner-rutvale.png", "#ffd040#@billboards/banner-fuel.png",
                               "#ffffff#@billboards/banner-tyres.png"};

// A stadium's dressing: a full house on five rows of the stands, banners
// along the wall and the floodlight towers.
std::string stadium_billboards(const Course &c)
{
    std::string out;
    // Fractions of the extent, as in floodlights, so the dressing and the towers follow the same
    // floor.
    const float *f = c.design->floor;
    float x0 = f[0] * c.extent, z0 = f[1] * c.extent, x1 = f[2] * c.extent, z1 = f[3] * c.extent;
    // Walks each side of a rectangle `out` feet outside the floor, every
    // `step` feet, calling `place` with the point.
    auto round_floor = [&](float outside, float step, auto place) {
        // A negative `outside` shrinks the rectangle, which puts the pictures inside the floor.
        float ax = x0 - outside, az = z0 - outside, bx = x1 + outside, bz = z1 + outside;
        int n = 0;
        // Starting half a step in keeps pictures off the corners. The opposite side gets n + 1, so
        // facing pictures differ.
        for (float x = ax + step / 2; x < bx; x += step, ++n) {
            place(x, az, n);
            place(x, bz, n + 1);
        }
        for (float z = az + step / 2; z < bz; z += step, ++n) {
            place(ax, z, n);
            place(bx, z, n + 1);
        }
    };
    static const char *const crowds[] = {"@billboards/crowd-1.png", "@billboards/crowd-2.png"};
    // Rows of pictures side by side, each 14.6 ft wide, a row above the
    // next's heads.
    for (int row = 0; row < 5; ++row)
        round_floor(2.5f + 8 * row + 3.2f, 14, [&](float x, float z, int n) {
            // Adding the row to n shifts the pattern, so the two crowds alternate both along a row
            // and from one row to the next. At 14 ft apart the 14.6 ft pictures overlap slightly
            // and leave no gaps.
            out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, -0.2f, z, 7.3f, 2.0f, crowds[(n + row) % 2]);
        });
    // The banners stand 1.5 ft inside the floor's edge, in front of the stands.
    round_floor(-1.5f, 24, [&](float x, float z, int n) {
        out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, 0.0f, z, 4.0f, 4.0f, banners[n % 3]);
    });
    // Only the lamp's x and z are used, as the height here is an offset from the ground. Sunk by
    // half a foot, the 84 ft picture reaches 83.5 ft, just above the lamps at 80.
    for (const Floodlight &l : floodlights(c))
        out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", l.x, -0.5f, l.z, 84.0f, 0.25f, "@billboards/lighttower.png");
    return out;
}

std::string billboards(const Course &c)
{
    std::string out;
    // One seeded generator serves all the plants, so adding or reordering a draw moves every plant
    // after it.
    Random random(c.design->seed + 21);

    // Trees scattered over the hills, scrub over the dunes, never on or
    // beside the course; a stadium has none.
    const TrackDesign &d = *c.design;
    static const char *const trees[] = {"@billboards/pine.png", "@billboards/oak.png", "@billboards/bush.png",
                                        "@billboards/scrub.png"};
    // This is the number of tries, not of plants, since spots near the course are dropped.
    int plants = d.style == STYLE_STADIUM ? 0 : 420;
    for (int k = 0; k < plants; ++k) {
        float x = random.range(0.04f, 0.96f) * c.extent, z = random.range(0.04f, 0.96f) * c.extent;
        float pick = random.uniform();
        // Splits the picks evenly between pine, oak and bush.
        int kind = (int)(pick * 3);
        // On sand a pick below 0.7 gives scrub, one below 0.95 a bush and the rest an oak, so
        // about 70, 25 and 5 in a hundred.
        if (d.style == STYLE_SAND)
            kind = pick < 0.7f ? 3 : pick < 0.95f ? 2 : 1;
        // Bushes and scrub stay low, and the trees are 22 to 40 ft tall. The size is drawn before
        // the spot is tested, so a dropped plant uses as many draws as a kept one.
        float size = kind >= 2 ? random.range(4, 7) : random.range(22, 40);
        if (!clear_of_course(c, x, z, 25))
            continue;
        // Width over height: a pine 30 ft tall is 16.5 ft wide, while scrub is wider than tall.
        float aspect = kind == 0 ? 0.55f : kind == 3 ? 1.33f : 0.9f;
        out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, -0.5f, z, size, aspect, trees[kind]);
    }
    // Course tape on posts along both edges.
    for (float s = 0; s < c.length; s += 18) {
        const PathPoint &p = course_at(c, s);
        // The tape stands 3 ft outside the course's edge on both sides.
        float hw = course_half_width(c, s) + 3;
        for (float side : {-hw, hw}) {
            float x, z;
            beside(p, side, &x, &z);
            out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, 0.0f, z, 2.2f, 0.35f, "@billboards/tape.png");
        }
    }
    // Sponsor banners behind the starting gate.
    const PathPoint &gate = course_at(c, START_S - 15);
    // Seven banners 22 ft apart, from 66 ft on one side to 66 ft on the other, which spans the row
    // of gate slots. Each is 20 ft wide, leaving 2 ft between them.
    for (int k = -3; k <= 3; ++k) {
        float x, z;
        beside(gate, k * 22.0f, &x, &z);
        // Moves the row another 8 ft back along the course, so it ends up about 23 ft behind the
        // gate. Adding 3 to k keeps the banner index from going negative.
        out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x - gate.tx * 8, 0.0f, z - gate.tz * 8, 5.0f, 4.0f,
                      banners[(k + 3) % 3]);
    }
    // Spectators along the tape at the start and beside every jump, their
    // teams' vans parked behind them; the pit area's vans in a row behind
    // the gate.
    static const char *const crowds[] = {"@billboards/crowd-1.png", "@billboards/crowd-2.png"};
    static const char *const vans[] = {"@billboards/van-white.png", "@billboards/van-blue.png",
                                       "@billboards/van-red.png"};
    // Lap distances worth watching: just past the gate, then 30 ft beyond the start of each jump.
    std::vector<float> watched = {START_S + 40};
    for (const Feature &f : c.design->features)
        if (is_jump(f.kind))
            watched.push_back(f.s + 30);
    // Runs on across all the spots, so the crowds swap sides from one picture to the next.
    int n = 0;
    for (float at : watched)
        for (int k = -1; k <= 1; ++k, ++n) {
            float s = at + k * 16.0f;
            const PathPoint &p = course_at(c, s);
            float hw = course_half_width(c, s), side = n % 2 ? 1.0f : -1.0f;
            float x, z;
            // Twelve feet from this edge always clears the 8 ft asked for below, so the test only
            // drops a crowd where another stretch of the course comes close.
            beside(p, side * (hw + 12), &x, &z);
            if (clear_of_course(c, x, z, 8))
                out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, -0.2f, z, 7.3f, 2.0f, crowds[n % 2]);
            beside(p, side * (hw + 40), &x, &z);
            // Only the middle crowd of three gets a van. It stands 40 ft out and is dropped near
            // another stretch or on the stands.
            if (k == 0 && clear_of_course(c, x, z, 20) && !in_stands(c, x, z))
                out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, -0.3f, z, 8.0f, 2.0f, vans[n % 3]);
            // A sponsor's banner facing the crowd across the course.
            beside(p, -side * (hw + 7), &x, &z);
            // Also once per spot, 7 ft outside the opposite edge.
            if (k == 0 && clear_of_course(c, x, z, 4))
                out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, 0.0f, z, 4.0f, 4.0f, banners[n % 3]);
        }
    // This is lap distance -50, so course_at has to accept values before the start of the lap.
    const PathPoint &pits = course_at(c, START_S - 70);
    for (int k = -4; k <= 4; ++k) {
        float x, z;
        beside(pits, k * 24.0f, &x, &z);
        // The row is centred on the course's own line, so this test removes the middle vans and
        // leaves those on either side. At 24 ft apart the 16 ft vans have 8 ft between them.
        if (clear_of_course(c, x, z, 10) && !in_stands(c, x, z))
            out += format("[%.2f %.2f %.2f] %.2f %.2f %s\n", x, -0.3f, z, 8.0f, 2.0f, vans[(k + 4) % 3]);
    }
    if (d.style == STYLE_STADIUM)
        out += stadium_billboards(c);
    return out;
}

// Places the props that stand on the ground: bales and blocks at the turns, then the gate's
// mechanism and the start tower.
std::string statues(const Course &c)
{
    std::string out;
    // Hay bales along the outside of sharp turns; tuff blocks on the inside.
    float last_bale = -100;
    // Moves a foot at a time and skips the first 200 ft and the last 100 ft of the lap, which
    // keeps the start area free of bales.
    for (float s = 200; s < c.length - 100; s += 1) {
        const PathPoint &p = course_at(c, s);
        // A curvature of 0.012 is a radius of about 83 ft, so wider bends get nothing. The second
        // test keeps the bales at least 7 ft apart.
        if (std::fabs(p.curvature) < 0.012f || s - last_bale < 7)
            continue;
        last_bale = s;
        float hw = course_half_width(c, s);
        // Positive curvature bends to the left, so the outside is then the right, which beside
        // takes as negative.
        float outside = p.curvature > 0 ? -(hw + 4) : hw + 4;
        float x, z;
        beside(p, outside, &x, &z);
        out += format("[%.2f %.2f %.2f] %.4f @props/haybale.jm @props/haybale.png @props/haybale.shp\n", x, 0.0f, z,
                      heading(p) + 1.5708f);
        // Reached only where a bale was placed. Bales 7 ft apart change the remainder by one each
        // time, so in a steady turn every third bale has a block: of those at 200, 207, 214, 221
        // and 228, the ones at 207 and 228.
        if ((int)s % 3 == 0) {
            // Flipping the sign moves the block to the inner edge, slightly farther out than the
            // bale.
            beside(p, -outside * 1.02f, &x, &z);
            out += format("[%.2f %.2f %.2f] %.4f @props/tuffblock.jm @props/tuffblock.png @props/tuffblock.shp\n", x,
                          0.0f, z, heading(p));
        }
    }
    // The starting gate's mechanism at both ends of its row, on the line
    // of the plates' hinges.
    const PathPoint &gate = course_at(c, START_S);
    float x, z;
    // The outermost gate slots are at 64.35 ft, so 69 ft puts the mechanisms just beyond them.
    for (float side : {-69.0f, 69.0f}) {
        beside(gate, side, &x, &z);
        out += format("[%.2f %.2f %.2f] %.4f @props/gatemechanism.jm @props/gatemechanism.png "
                      "@props/gatemechanism.shp\n",
                      x + gate.tx * 3, 0.0f, z + gate.tz * 3, riding_heading(gate));
    }
    // The start tower beside the gate, looking over it.
    beside(gate, -(course_half_width(c, START_S) + 30), &x, &z);
    // The tower is on the right, 30 ft past the edge, and turned a quarter turn from the course's
    // direction. The start flagger stands on the left, out of its way.
    out += format("[%.2f %.2f %.2f] %.4f @props/starttower.jm @props/starttower.png @props/starttower.shp\n", x, 0.0f,
                  z, heading(gate) - 1.5708f);
    return out;
}

// Writes a line of placement and a line of pictures for each flagger. `checkpoints` must be the
// count from timing_gates, because the course flaggers refer to checkpoints by index.
std::string flaggers(const Course &c, int checkpoints)
{
    std::string out;
    const PathPoint &gate = course_at(c, START_S);
    float ax, az, bx, bz;
    // Two points on the left of the gate, 4 ft and 14 ft past the edge. The nearer one is then
    // moved 6 ft forward along the course.
    beside(gate, course_half_width(c, START_S) + 4, &ax, &az);
    beside(gate, course_half_width(c, START_S) + 14, &bx, &bz);
    out += format("[%.2f 0 %.2f] [%.2f 0 %.2f] 6 0.6 2.5\n", ax + gate.tx * 6, az + gate.tz * 6, bx, bz);
    out += "@flaggers/start-1.png @flaggers/start-2.png @flaggers/start-3.png "
           "@flaggers/start-4.png @flaggers/start-5.png\n";
    const PathPoint &finish = course_at(c, finish_s(c));
    float fx, fz;
    // The minus sign puts the finish flagger on the right of the course.
    beside(finish, -(course_half_width(c, finish_s(c)) + 4), &fx, &fz);
    out += format("[%.2f 0 %.2f] 6 0.6\n", fx, fz);
    out += "@flaggers/finish-1.png @flaggers/finish-2.png @flaggers/finish-3.png @flaggers/finish-4.png\n";
    // A course flagger before each jump, watching the checkpoints around it.
    for (const Feature &f : c.design->features) {
        if (!is_jump(f.kind))
            continue;
        // Ten feet ahead of the jump and 6 ft off the left edge.
        const PathPoint &p = course_at(c, f.s - 10);
        float x, z;
        beside(p, course_half_width(c, f.s - 10) + 6, &x, &z);
        // Estimates the nearest checkpoint from the share of the lap covered. A jump at 620 on a
        // 1500 ft course with 16 checkpoints gives 600 / 1500 * 16 = 6.4, so it watches 5, 6 and
        // 7.
        int k = (int)((f.s - START_S) / c.length * checkpoints);
        // Keeps k - 1 and k + 1 within the list, which takes at least three checkpoints. The -1
        // written after the indices closes them.
        k = k < 1 ? 1 : k > checkpoints - 2 ? checkpoints - 2 : k;
        out += format("[%.2f 0 %.2f] 6 0.6 %d %d %d -1\n", x, z, k - 1, k, k + 1);
        out += "@flaggers/course-idle.png @flaggers/course-warning.png\n";
    }
    return out;
}

// The stadium branch writes a complete file and returns early, so settings added for daylight
// further down do not reach it.
std::string lighting(const Course &c)
{
    std::string out;
    TrackStyle style = c.design->style;
    if (style == STYLE_STADIUM) {
        // Floodlights from high above the floor, a dark sky, a glare at
        // every lamp bank.
        out += "sun_vector [ 0.25 0.92 0.3 ]\nsun_color [ 0.95 0.96 1.0 ]\nambient [ 0.3 0.31 0.38 ]\n"
               "global_ambient [ 0.1 0.1 0.14 ]\n";
        out += "sky_n @sky-night-n.ppm\nsky_e @sky-night-e.ppm\nsky_s @sky-night-s.ppm\nsky_w @sky-night-w.ppm\n"
               "sky_u @sky-night-u.ppm\nsky_env @sky-night-env.ppm\n";
        out += "fog [ 0.1 0.1 0.14 ] 0.0011\n";
        // Each lamp has its own pair of flare elements, written ahead of its point just as the
        // daylight elements come ahead of their vector. The lamp's y is used here as a full
        // height.
        for (const Floodlight &l : floodlights(c)) {
            out += "flare_element [ 0 0 ] [ 1 0.98 0.9 ] 0.12 @flares/sun.png\n";
            out += "flare_element [ 0 0.5 ] [ 0.6 0.7 1 ] 0.03 @flares/ring.png\n";
            out += format("flare_point [ %.2f %.2f %.2f ]\n", l.x, l.y, l.z);
        }
        return out;
    }
    // The same vector that light_at and cast_shadows used, so objects are lit from the side that
    // the painted ground suggests.
    out += format("sun_vector [ %.3f %.3f %.3f ]\n", sun_direction[0], sun_direction[1], sun_direction[2]);
    if (style == STYLE_SAND) // a hot, hazy day over the dunes
        out += "sun_color [ 1.0 0.94 0.8 ]\nambient [ 0.46 0.44 0.44 ]\nglobal_ambient [ 0.2 0.19 0.18 ]\n";
    else
        out += "sun_color [ 1.0 0.96 0.88 ]\nambient [ 0.42 0.44 0.5 ]\nglobal_ambient [ 0.18 0.18 0.2 ]\n";
    out += "sky_n @sky-n.ppm\nsky_e @sky-e.ppm\nsky_s @sky-s.ppm\nsky_w @sky-w.ppm\nsky_u @sky-u.ppm\n";
    out += "sky_env @sky-env.ppm\n";
    out += style == STYLE_SAND ? "fog [ 0.84 0.82 0.76 ] 0.0013\n" : "fog [ 0.72 0.8 0.9 ] 0.0012\n";
    out += "flare_element [ 0 0 ] [ 1 0.95 0.8 ] 0.35 @flares/sun.png\n";
    out += "flare_element [ 0 0.35 ] [ 0.6 0.8 1 ] 0.06 @flares/ring.png\n";
    out += "flare_element [ 0 0.7 ] [ 1 0.7 0.4 ] 0.04 @flares/disc.png\n";
    out += "flare_element [ 0 1.2 ] [ 0.5 1 0.6 ] 0.09 @flares/ring.png\n";
    out += "flare_element [ 0 1.6 ] [ 0.7 0.6 1 ] 0.05 @flares/disc.png\n";
    // Repeats the sun's direction, so the glare sits where the light comes from.
    out += format("flare_vector [ %.3f %.3f %.3f ]\n", sun_direction[0], sun_direction[1], sun_direction[2]);
    return out;
}

} // namespace

// Writes the five object files. The course and ground should belong to the same track.
void write_objects(const Course &c, const Ground &g)
{
    std::string dir = c.design->folder + "/";
    int checkpoints = 0;
    // Building this text also fills in `checkpoints`, which is still 0 before it, so flaggers has
    // to come later.
    write_output(dir + "timing_gates", timing_gates(c, g, &checkpoints));
    write_output(dir + "billboards", billboards(c));
    write_output(dir + "statues", statues(c));
    write_output(dir + "flaggers", flaggers(c, checkpoints));
    write_output(dir + "lighting", lighting(c));
}
