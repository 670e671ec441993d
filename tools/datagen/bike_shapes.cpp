/*
 * Builds each bike part by appending lofts, slabs and blocks to one mesh, then shifting that mesh
 * into the frame of the body that carries it. The public functions choose by detail: the near
 * level assembles full parts, while the other two go to a cheaper outline made of fewer pieces and
 * sides. The helpers write positions in whole-bike coordinates, so parts of different bodies line
 * up with one another, and placed() must come last, exactly once per model. The family's shape
 * steers outlines, sections and optional parts, and the same numbers recur across the levels so
 * that the silhouette holds when the detail changes.
 */
#include "bike_shapes.h"

#include <cmath>

// The regions as the picture is drawn (rows from the top) turned into
// texture coordinates, whose v counts from the picture's bottom row.
const float BIKE_PLASTIC[4] = {0, 0.5f, 0.5f, 1};
// The nine regions tile the whole square without gaps, so enlarging one takes space from its
// neighbour, and the painted picture has to change with it.
const float BIKE_GRAPHIC[4] = {0.5f, 0.5f, 1, 1};
const float BIKE_BLACK[4] = {0, 0.25f, 0.25f, 0.5f};
const float BIKE_METAL[4] = {0.25f, 0.25f, 0.5f, 0.5f};
const float BIKE_ENGINE[4] = {0.5f, 0.25f, 0.75f, 0.5f};
const float BIKE_PLATE[4] = {0.75f, 0.25f, 1, 0.5f};
// An example of the flipped v: 0 to 0.25 is the lowest quarter of the picture, which in a picture
// 256 rows high is rows 192 to 255 from the top.
const float BIKE_SEAT[4] = {0, 0, 0.5f, 0.25f};
const float BIKE_FRAME_PAINT[4] = {0.5f, 0, 0.75f, 0.25f};
const float BIKE_RADIATOR[4] = {0.75f, 0, 1, 0.25f};

namespace
{

using Path = std::vector<std::vector<float>>;

// Body positions on the bike, as the catalogue places them.
const float FRAME[3] = {0, 1.98f, 3.6f};
// These origins are subtracted from the finished meshes, so changing one without moving its body
// shifts the drawn part away from where the physics has it.
const float FORK_UPPER[3] = {0, 2.9f, 2.16f};
const float FORK_LOWER[3] = {0, 1.77f, 1.59f};
const float SWINGARM[3] = {0, 1.34f, 4.99f};
// The pivot and the rear axle are not mesh origins here; they fix the two ends of the swingarm's
// arms at every level of detail.
const float PIVOT[3] = {0, 1.58f, 4.17f};
const float REAR_AXLE[3] = {0, 1.04f, 6.0f};
// The full texture instead of an atlas region, for the side plates, which don't share the bike's
// picture.
const float WHOLE[4] = {0, 0, 1, 1};

// Gives the near count unchanged, and otherwise a third of it in whole numbers but at least 4, so
// that a tube keeps some volume: 16 becomes 5, while 12 and 8 both become 4.
int sides_for(Detail d, int near)
{
    return d == DETAIL_NEAR ? near : std::max(4, near / 3);
}

// A round tube along a path.
void tube(Mesh *m, const Path &path, std::vector<float> radius, int sides, const float *uv, bool caps = true)
{
    // Equal half-width and half-height with exponent 2 make the superellipse a circle; body()
    // passes larger exponents for squarer sections.
    m->add_loft(rings_along(path, radius, radius, 2, X_AXIS), sides, uv[0], uv[1], uv[2], uv[3], false, caps);
}

// A body along a path with superellipse sections.
void body(Mesh *m, const Path &path, std::vector<float> hw, std::vector<float> hh, float e, int sides, const float *uv,
          bool caps = true)
{
    m->add_loft(rings_along(path, hw, hh, e, X_AXIS), sides, uv[0], uv[1], uv[2], uv[3], false, caps);
}

// A flat piece in the bike's side plane at x, its outline given as (z, y).
void side_slab(Mesh *m, const Path &outline, float x, float thickness, const float *uv)
{
    // The first axis points along -z on the right (x > 0) and along +z otherwise, so that forward
    // × up points away from the bike on either side. A slab at x = 0 takes the second case.
    const float origin[3] = {x, 0, 0};
    const float forward[3] = {0, 0, x > 0 ? -1.0f : 1.0f}, up[3] = {0, 1, 0};
    Path local = outline;
    // Negating z on the right cancels the reversed axis, so both sides land at the same place: z =
    // 2.2 is stored as -2.2 along -z and comes out at 2.2 again.
    for (auto &q : local)
        q[0] = x > 0 ? -q[0] : q[0];
    m->add_slab(local, origin, forward, up, thickness, uv[0], uv[1], uv[2], uv[3]);
}

// Moves the meshes so that the body's origin becomes (0, 0, 0). With FRAME, the silencer's front
// at (0.42, 2.02, 4.6) ends up at (0.42, 0.04, 1.0). It works on its own copy, so the caller's
// mesh stays in bike coordinates.
std::vector<Mesh> placed(std::vector<Mesh> meshes, const float origin[3])
{
    for (Mesh &m : meshes)
        m.translate(-origin[0], -origin[1], -origin[2]);
    return meshes;
}

void frame_tubes(Mesh *m, const BikeShape &s, Detail d)
{
    const float *paint = s.painted_frame ? BIKE_FRAME_PAINT : BIKE_METAL;
    int n = sides_for(d, 8);
    for (float side : {-1.0f, 1.0f}) {
        float w = s.twin_spar ? 0.34f : 0.2f;
        Path spar = {{side * 0.1f, 2.82f, 2.32f},
                     {side * w, 2.6f, 3.1f},
                     {side * (w + 0.02f), 2.2f, 3.95f},
                     {side * (w + 0.02f), 1.7f, 4.22f},
                     {side * 0.26f, 1.15f, 4.1f}};
        if (s.twin_spar)
            body(m, spar, {0.07f}, {0.14f, 0.16f, 0.15f, 0.12f, 0.1f}, 3, n, paint);
        else
            tube(m, spar, {0.08f}, n, paint);
        // The cradle ends at the very point where the spar does, (±0.26, 1.15, 4.1), which closes
        // the loop below the engine. Move both end points together.
        tube(m,
             {{side * 0.05f, 2.45f, 2.4f},
              {side * 0.12f, 1.55f, 2.55f},
              {side * 0.22f, 1.0f, 2.9f},
              {side * 0.22f, 0.9f, 3.6f},
              {side * 0.26f, 1.15f, 4.1f}},
             {0.065f}, n, paint);
        if (d != DETAIL_NEAR)
            continue;
        // The subframe rail and its stay start from w as well, so they stay attached to the spar
        // whichever width was chosen.
        tube(m, {{side * (w + 0.01f), 2.45f, 3.85f}, {side * 0.27f, 2.66f, 4.8f}, {side * 0.25f, 2.72f, 5.6f}},
             {0.045f}, sides_for(d, 6), BIKE_METAL);
        tube(m, {{side * (w + 0.02f), 1.9f, 4.2f}, {side * 0.26f, 2.62f, 5.35f}}, {0.04f}, sides_for(d, 6), BIKE_METAL);
    }
    // The steering head.
    tube(m, {{0, 2.98f, 2.22f}, {0, 2.5f, 1.98f}}, {0.11f}, n, paint);
}

// Puts the crankcase on the centre line, adds a round cover on each side of it, and stands the
// cylinder on top, with the stroke type deciding the cylinder's form.
void engine(Mesh *m, const BikeShape &s, Detail d)
{
    const Path cases = {{2.65f, 1.05f}, {3.85f, 1.0f},  {4.12f, 1.3f}, {4.05f, 1.75f},
                        {3.55f, 1.9f},  {2.85f, 1.85f}, {2.55f, 1.5f}};
    side_slab(m, cases, 0, 0.5f, BIKE_ENGINE);
    int n = sides_for(d, 12);
    // Clutch cover on the right, ignition cover on the left.
    m->add_loft(rings_along({{0.2f, 1.42f, 3.45f}, {0.3f, 1.42f, 3.45f}, {0.34f, 1.42f, 3.45f}}, {0.34f, 0.32f, 0.22f},
                            {0.34f, 0.32f, 0.22f}, 2, Z_AXIS),
                n, BIKE_ENGINE[0], BIKE_ENGINE[1], BIKE_ENGINE[2], BIKE_ENGINE[3]);
    m->add_loft(rings_along({{-0.2f, 1.4f, 2.95f}, {-0.3f, 1.4f, 2.95f}, {-0.33f, 1.4f, 2.95f}}, {0.26f, 0.24f, 0.16f},
                            {0.26f, 0.24f, 0.16f}, 2, Z_AXIS),
                n, BIKE_ENGINE[0], BIKE_ENGINE[1], BIKE_ENGINE[2], BIKE_ENGINE[3]);
    // The cylinder, leaning forward: finned on a two-stroke.
    Path barrel;
    std::vector<float> size;
    // Nine steps give ten rings for a finned barrel. Two steps are enough for a smooth one, whose
    // sections change evenly from bottom to top.
    int fins = s.two_stroke && d == DETAIL_NEAR ? 9 : 2;
    for (int k = 0; k <= fins; ++k) {
        float t = (float)k / (float)fins;
        barrel.push_back({0, 1.8f + 0.62f * t, 3.1f - 0.22f * t});
        float base = s.two_stroke ? 0.22f : 0.25f + 0.05f * t;
        // Odd rings stand out by 0.06, so a two-stroke's half-size alternates between 0.22 and
        // 0.28. The test on fins keeps the middle ring (k = 1) of a smooth barrel from bulging.
        size.push_back(fins > 2 && k % 2 ? base + 0.06f : base);
    }
    body(m, barrel, size, size, 4, sides_for(d, 12), BIKE_ENGINE);
    // The barrel ends at y = 2.42, so the cover starts slightly lower, at 2.4, and leaves no gap.
    if (!s.two_stroke && d == DETAIL_NEAR) // the four-stroke's cam cover
        body(m, {{0, 2.4f, 2.9f}, {0, 2.52f, 2.86f}}, {0.26f, 0.2f}, {0.3f, 0.22f}, 3, sides_for(d, 10), BIKE_BLACK);
    if (d != DETAIL_NEAR)
        return;
    // Carburettor or throttle body, with its intake boot.
    tube(m, {{0, 2.15f, 3.3f}, {0, 2.25f, 3.65f}}, {0.1f, 0.12f}, sides_for(d, 10), BIKE_METAL);
}

// Draws the pipe from the cylinder's front down and back along the right side, then the silencer
// that both stroke types share.
void exhaust(Mesh *m, const BikeShape &s, Detail d)
{
    int n = sides_for(d, 10);
    if (s.two_stroke) {
        // The radii swell from 0.08 to 0.22 and shrink again to 0.09, which gives the expansion
        // chamber its belly; the four-stroke header only widens slightly along its length.
        Path chamber = {{0.04f, 1.95f, 2.72f}, {0.14f, 1.55f, 2.42f}, {0.28f, 1.1f, 2.6f},
                        {0.38f, 0.98f, 3.3f},  {0.42f, 1.35f, 4.05f}, {0.4f, 1.95f, 4.55f}};
        tube(m, chamber, {0.08f, 0.12f, 0.19f, 0.22f, 0.17f, 0.09f}, n, BIKE_METAL);
    } else {
        Path header = {{0.05f, 2.2f, 2.72f}, {0.25f, 1.85f, 2.55f}, {0.4f, 1.45f, 2.85f},
                       {0.44f, 1.55f, 3.6f}, {0.43f, 1.85f, 4.2f},  {0.42f, 2.0f, 4.62f}};
        tube(m, header, {0.07f, 0.075f, 0.08f, 0.085f, 0.09f, 0.1f}, n, BIKE_METAL);
    }
    // The silencer: a body with end caps.
    float r = s.silencer_radius;
    // Both pipes finish close to this first point, (0.42, 2.02, 4.6), so moving the silencer means
    // moving the ends of both.
    Path can = {
        {0.42f, 2.02f, 4.6f}, {0.44f, 2.06f, 4.8f}, {0.46f, 2.2f, 5.8f}, {0.46f, 2.23f, 6.05f}, {0.46f, 2.24f, 6.15f}};
    // The half-width is three quarters of the half-height: a radius of 0.3 gives a section 0.45
    // wide and 0.6 high. The smaller rings at both ends form the tapered caps.
    body(m, can, {r * 0.5f, r * 0.75f, r * 0.75f, r * 0.7f, r * 0.45f}, {r * 0.6f, r, r, r * 0.9f, r * 0.55f},
         s.silencer_round, sides_for(d, 14), BIKE_METAL);
}

// Adds the parts that give a family its look, then, for the near level, the controls at the
// rider's feet.
void bodywork(Mesh *m, const BikeShape &s, Detail d)
{
    int n = sides_for(d, 16);
    float e = s.tank_roundness;
    // Tank, under the shrouds and the seat's nose.
    body(m, {{0, 2.7f, 2.45f}, {0, 2.86f, 2.85f}, {0, 2.86f, 3.35f}, {0, 2.74f, 3.8f}}, {0.26f, 0.4f, 0.38f, 0.28f},
         {0.14f, 0.22f, 0.2f, 0.12f}, e, n, BIKE_PLASTIC);
    // Seat: long and flat, rising to the rear.
    body(m,
         {{0, 2.82f, 3.2f}, {0, 2.95f, 3.65f}, {0, 2.98f, 4.4f}, {0, 3.0f, 5.2f}, {0, 2.98f, 5.65f}, {0, 2.92f, 5.8f}},
         {0.12f, 0.24f, 0.27f, 0.26f, 0.2f, 0.1f}, {0.06f, 0.1f, 0.11f, 0.11f, 0.09f, 0.05f}, e + 0.5f, n, BIKE_SEAT);
    // Rear fender, kicked up at its tip.
    float k = s.fender_kick;
    // The kick counts double at the tip, so the fender curves upwards: with k = 1 the last two
    // points rise by 0.3 and 0.6, to y = 3.3 and 3.7. The outline model uses the same formula,
    // which keeps the tip in place between levels.
    body(m, {{0, 2.88f, 5.3f}, {0, 2.93f, 6.0f}, {0, 3.0f + 0.3f * k, 6.8f}, {0, 3.1f + 0.6f * k, 7.3f}},
         {0.27f, 0.3f, 0.24f, 0.12f}, {0.03f}, 3, n, BIKE_PLASTIC);
    // Radiator shrouds: the family's own outline over a radiator each side.
    const Path shrouds[3] = {
        {{2.2f, 2.92f}, {3.35f, 2.88f}, {3.2f, 2.45f}, {2.95f, 1.95f}, {2.45f, 1.75f}, {2.15f, 2.3f}},
        {{2.25f, 2.95f}, {3.0f, 2.95f}, {3.45f, 2.6f}, {2.95f, 2.05f}, {2.35f, 1.65f}, {2.1f, 2.4f}},
        {{2.3f, 2.9f}, {3.25f, 2.92f}, {3.05f, 2.3f}, {2.7f, 1.85f}, {2.25f, 1.9f}, {2.15f, 2.55f}},
    };
    for (float side : {-1.0f, 1.0f}) {
        // The remainder wraps larger numbers round (4 picks outline 1). The number must not be
        // negative, because % keeps the sign and would index before the array.
        side_slab(m, shrouds[s.shroud % 3], side * 0.5f, 0.05f, BIKE_GRAPHIC);
        // The block's axes are tilted by about 16 degrees, its top leaning back. They have to stay
        // of unit length and at right angles, as 0.96 and 0.28 are, or the radiator would be
        // stretched or skewed.
        const float c[3] = {side * 0.38f, 2.25f, 2.72f}, ax[3] = {1, 0, 0}, ay[3] = {0, 0.96f, 0.28f},
                    az[3] = {0, -0.28f, 0.96f};
        m->add_block(c, ax, ay, az, 0.07f, 0.42f, 0.24f, BIKE_RADIATOR[0], BIKE_RADIATOR[1], BIKE_RADIATOR[2],
                     BIKE_RADIATOR[3]);
        // Side panel under the seat (the number plate sits on it).
        const Path panels[3] = {
            {{4.5f, 2.88f}, {6.1f, 2.93f}, {5.95f, 2.35f}, {5.25f, 2.1f}, {4.6f, 2.25f}},
            {{4.4f, 2.85f}, {6.2f, 2.95f}, {5.7f, 2.2f}, {4.8f, 2.05f}},
            {{4.6f, 2.88f}, {6.05f, 2.9f}, {6.0f, 2.35f}, {5.5f, 2.05f}, {4.7f, 2.1f}},
        };
        // At 0.34 from the centre the panel lies inside the number plate, which is drawn at 0.41.
        // Moving it out past that would hide the number.
        side_slab(m, panels[s.panel % 3], side * 0.34f, 0.04f, BIKE_PLASTIC);
    }
    if (d != DETAIL_NEAR)
        return;
    // Footpegs with their brackets, the rear brake pedal and the gear lever.
    for (float side : {-1.0f, 1.0f}) {
        // The pegs lie along x and reach past the brackets, which fill the space between them and
        // the frame.
        const float peg[3] = {side * 0.62f, 1.43f, 4.13f}, ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
        m->add_block(peg, ax, ay, az, 0.2f, 0.04f, 0.09f, BIKE_METAL[0], BIKE_METAL[1], BIKE_METAL[2], BIKE_METAL[3]);
        const float bracket[3] = {side * 0.36f, 1.45f, 4.13f};
        m->add_block(bracket, ax, ay, az, 0.08f, 0.1f, 0.08f, BIKE_BLACK[0], BIKE_BLACK[1], BIKE_BLACK[2],
                     BIKE_BLACK[3]);
    }
    // The levers are not mirrored: +x is the bike's right, so the brake is on that side and the
    // gear lever on the other.
    tube(m, {{0.4f, 1.45f, 4.0f}, {0.42f, 1.35f, 3.5f}, {0.45f, 1.42f, 3.3f}}, {0.035f}, 5, BIKE_METAL);   // brake
    tube(m, {{-0.38f, 1.6f, 3.75f}, {-0.44f, 1.5f, 3.4f}, {-0.5f, 1.52f, 3.3f}}, {0.035f}, 5, BIKE_METAL); // gears
    if (s.two_stroke) // kick starter
        tube(m, {{0.4f, 1.6f, 3.8f}, {0.45f, 2.05f, 4.2f}}, {0.035f}, 5, BIKE_METAL);
}

// Seen from a chase camera's distance on, a bike's outline and colours
// matter, not its parts: one body line from tank to fender tip, the
// family's shrouds and side panels, the engine, the exhaust and one spar,
// with no hidden ends; the middle distance rounds them with more sides,
// adds the twin spars, the radiators and the silencer's own shape.
std::vector<Mesh> frame_outline(const BikeShape &s, Detail d)
{
    Mesh m;
    m.shininess = 30;
    float k = s.fender_kick;
    // Six sides for the middle distance and four for the far one, used for the body line, the
    // exhaust and the silencer.
    int n = d == DETAIL_MID ? 6 : 4;
    // One loft stands for tank, seat and rear fender together. Its first and last points match the
    // near tank's front and the near fender's tip, so the bike's length does not jump when the
    // level changes.
    body(&m,
         {{0, 2.72f, 2.45f},
          {0, 2.86f, 2.9f},
          {0, 2.92f, 3.6f},
          {0, 2.98f, 4.4f},
          {0, 2.98f, 5.4f},
          {0, 3.0f + 0.3f * k, 6.5f},
          {0, 3.1f + 0.6f * k, 7.3f}},
         {0.26f, 0.4f, 0.32f, 0.28f, 0.28f, 0.24f, 0.12f}, {0.14f, 0.22f, 0.16f, 0.11f, 0.1f, 0.04f, 0.03f},
         d == DETAIL_MID ? s.tank_roundness : 2, n, BIKE_PLASTIC, false);
    // The near outlines with a point or two left out; the order must stay the same, since shroud
    // picks the same entry in both tables.
    const Path shrouds[3] = {
        {{2.2f, 2.92f}, {3.35f, 2.88f}, {2.95f, 1.95f}, {2.45f, 1.75f}, {2.15f, 2.3f}},
        {{2.25f, 2.95f}, {3.0f, 2.95f}, {3.45f, 2.6f}, {2.35f, 1.65f}},
        {{2.3f, 2.9f}, {3.25f, 2.92f}, {2.7f, 1.85f}, {2.15f, 2.55f}},
    };
    // One panel shape serves all families here, so the panel number has no effect on the outline
    // model.
    const Path panel = {{4.5f, 2.88f}, {6.1f, 2.93f}, {5.6f, 2.15f}, {4.7f, 2.2f}};
    for (float side : {-1.0f, 1.0f}) {
        side_slab(&m, shrouds[s.shroud % 3], side * 0.45f, 0, BIKE_GRAPHIC);
        if (d == DETAIL_MID) // far off the number plate stands for the panel
            side_slab(&m, panel, side * 0.33f, 0, BIKE_PLASTIC);
        // The rest of the loop is for the middle distance alone; the far level gets a single spar
        // on the centre line after the loop instead.
        if (d != DETAIL_MID)
            continue;
        tube(&m, {{side * 0.1f, 2.82f, 2.32f}, {side * 0.34f, 2.5f, 3.3f}, {side * 0.36f, 1.7f, 4.22f}}, {0.08f}, 4,
             s.painted_frame ? BIKE_FRAME_PAINT : BIKE_METAL, false);
        const float c[3] = {side * 0.3f, 2.25f, 2.72f}, ax[3] = {1, 0, 0}, ay[3] = {0, 0.96f, 0.28f},
                    az[3] = {0, -0.28f, 0.96f};
        m.add_block(c, ax, ay, az, 0.07f, 0.42f, 0.24f, BIKE_RADIATOR[0], BIKE_RADIATOR[1], BIKE_RADIATOR[2],
                    BIKE_RADIATOR[3]);
    }
    side_slab(&m, {{2.65f, 1.05f}, {3.95f, 1.0f}, {4.1f, 1.7f}, {3.1f, 2.4f}, {2.55f, 1.5f}}, 0, 0.55f, BIKE_ENGINE);
    float r = s.silencer_radius;
    // The same pipe serves two-strokes and four-strokes, with a mild belly of 0.14 in the middle.
    tube(&m, {{0.3f, 1.3f, 2.7f}, {0.38f, 1.1f, 3.4f}, {0.42f, 1.95f, 4.5f}}, {0.1f, 0.14f, 0.1f}, n, BIKE_METAL,
         false);
    // The silencer keeps its caps, unlike the pipe, because its rear end is in plain view of a
    // camera behind the bike.
    body(&m, {{0.44f, 2.02f, 4.6f}, {0.46f, 2.22f, 6.1f}}, {r * 0.75f}, {r}, d == DETAIL_MID ? s.silencer_round : 2, n,
         BIKE_METAL);
    if (d != DETAIL_MID)
        tube(&m, {{0, 2.85f, 2.3f}, {0, 2.5f, 3.3f}, {0, 1.6f, 4.2f}}, {0.1f}, 4,
             s.painted_frame ? BIKE_FRAME_PAINT : BIKE_METAL, false);
    return placed({m}, FRAME);
}

// Reduces the front end to two fork tubes, a bent bar and the fender, without clamps, grips or
// levers.
std::vector<Mesh> fork_upper_outline(const BikeShape &s, Detail d)
{
    Mesh m;
    m.shininess = 60;
    int n = d == DETAIL_MID ? 6 : 4;
    for (float x : {-0.4167f, 0.4167f})
        tube(&m, {{x, 3.05f, 2.23f}, {x, 1.95f, 1.68f}}, {0.11f}, n, BIKE_METAL, false);
    // Three points are enough for the bar's V; its ends are those of the near handlebar.
    tube(&m, {{-1.25f, 4.05f, 2.95f}, {0, 3.5f, 2.45f}, {1.25f, 4.05f, 2.95f}}, {0.07f}, 4, BIKE_BLACK, false);
    // Forward is -z, so a positive kick draws the fender's tip back a little: a kick of 1 moves it
    // from -0.15 to -0.10. The near fender ends at the same point.
    body(&m, {{0, 2.55f, 2.3f}, {0, 2.68f, 1.2f}, {0, 2.3f, -0.15f + 0.05f * s.fender_kick}}, {0.2f, 0.26f, 0.15f},
         {0.04f}, 2, n, BIKE_PLASTIC, false);
    return placed({m}, FORK_UPPER);
}

} // namespace

// The four builders append to a single mesh, so the whole frame is drawn with one shininess, and
// their order decides only the order of the triangles.
std::vector<Mesh> bike_frame_model(const BikeShape &shape, Detail detail)
{
    if (detail != DETAIL_NEAR)
        return frame_outline(shape, detail);
    Mesh m;
    m.shininess = 30;
    frame_tubes(&m, shape, detail);
    engine(&m, shape, detail);
    exhaust(&m, shape, detail);
    bodywork(&m, shape, detail);
    return placed({m}, FRAME);
}

// Builds what turns with the handlebar above the sliders. The fender is made as a mesh of its own
// and then merged, so the model is still one mesh.
std::vector<Mesh> bike_fork_upper_model(const BikeShape &shape, Detail detail)
{
    if (detail != DETAIL_NEAR)
        return fork_upper_outline(shape, detail);
    Mesh m;
    m.shininess = 60;
    int n = sides_for(detail, 10);
    // Fork tubes from the top clamp down to the sliders.
    for (float x : {-0.4167f, 0.4167f})
        tube(&m, {{x, 3.05f, 2.23f}, {x, 1.95f, 1.68f}}, {0.1f}, n, BIKE_METAL);
    // Triple clamps around the tubes and the stem.
    const Path clamp = {{-0.55f, 0.0f}, {-0.3f, 0.12f}, {0.3f, 0.12f}, {0.55f, 0.0f}, {0.3f, -0.16f}, {-0.3f, -0.16f}};
    // The tubes drop 1.1 while running 0.55 forward, and this axis is perpendicular to that
    // direction, so the clamps sit square across them. Changing the fork's rake means changing
    // this vector too.
    const float x_axis[3] = {1, 0, 0}, back[3] = {0, -0.45f, 0.89f};
    for (float y : {2.97f, 2.56f}) {
        // The clamp centres follow the tubes' slope, about 0.03 behind their centre line: 0.41
        // lower is 0.2 further forward. A new height needs a new z.
        const float at[3] = {0, y, y > 2.8f ? 2.22f : 2.02f};
        m.add_slab(clamp, at, x_axis, back, 0.12f, BIKE_METAL[0], BIKE_METAL[1], BIKE_METAL[2], BIKE_METAL[3]);
    }
    // Handlebar on its risers, the crossbar pad, grips and levers.
    Path bar = {{-1.25f, 4.05f, 2.95f}, {-0.85f, 4.03f, 2.88f}, {-0.5f, 3.78f, 2.6f},
                {-0.28f, 3.42f, 2.42f}, {0, 3.4f, 2.4f},        {0.28f, 3.42f, 2.42f},
                {0.5f, 3.78f, 2.6f},    {0.85f, 4.03f, 2.88f},  {1.25f, 4.05f, 2.95f}};
    // The bar is symmetric about x = 0; the risers below meet it at (±0.28, 3.42, 2.42), and the
    // grips enclose its outer ends.
    tube(&m, bar, {0.06f}, sides_for(detail, 8), BIKE_METAL);
    for (float side : {-1.0f, 1.0f}) {
        tube(&m, {{side * 0.25f, 3.0f, 2.28f}, {side * 0.28f, 3.42f, 2.42f}}, {0.07f}, sides_for(detail, 8),
             BIKE_BLACK);
        tube(&m, {{side * 0.88f, 4.03f, 2.89f}, {side * 1.28f, 4.05f, 2.96f}}, {0.085f}, sides_for(detail, 8),
             BIKE_BLACK);
        if (detail != DETAIL_NEAR)
            continue;
        // Lever from its perch, ahead of and below the grip.
        tube(&m, {{side * 0.82f, 4.0f, 2.8f}, {side * 1.0f, 3.97f, 2.68f}, {side * 1.25f, 3.93f, 2.72f}}, {0.03f}, 5,
             BIKE_METAL);
        const float perch[3] = {side * 0.8f, 4.0f, 2.84f}, ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
        m.add_block(perch, ax, ay, az, 0.06f, 0.06f, 0.08f, BIKE_BLACK[0], BIKE_BLACK[1], BIKE_BLACK[2], BIKE_BLACK[3]);
    }
    // The pad spans the bar just below its bends at (±0.5, 3.78, 2.6).
    tube(&m, {{-0.42f, 3.76f, 2.58f}, {0.42f, 3.76f, 2.58f}}, {0.09f}, sides_for(detail, 8), BIKE_GRAPHIC);
    // Front fender, high on the bottom clamp, in the family's plastic.
    Mesh fender;
    fender.shininess = 30;
    body(&fender,
         {{0, 2.52f, 2.3f},
          {0, 2.64f, 1.8f},
          {0, 2.68f, 1.2f},
          {0, 2.62f, 0.6f},
          {0, 2.46f, 0.15f},
          {0, 2.3f, -0.15f + 0.05f * shape.fender_kick}},
         {0.2f, 0.25f, 0.26f, 0.25f, 0.21f, 0.15f}, {0.03f}, 3, sides_for(detail, 12), BIKE_PLASTIC);
    m.triangles.reserve(m.triangles.size() + fender.triangles.size());
    // Taken before the fender's vertices are appended, since its indices count from 0. With 100
    // vertices already in m, the fender's index 5 has to become 105.
    int base = (int)m.vertices.size();
    m.vertices.insert(m.vertices.end(), fender.vertices.begin(), fender.vertices.end());
    for (int t : fender.triangles)
        m.triangles.push_back(base + t);
    return placed({m}, FORK_UPPER);
}

// Makes the two sliders, which start at y = 1.98, slightly above the upper tubes' lower ends at
// 1.95, so the two bodies overlap. The guards exist at the near level only.
std::vector<Mesh> bike_fork_lower_model(Detail detail)
{
    Mesh m;
    m.shininess = 70;
    for (float x : {-0.4167f, 0.4167f}) {
        if (detail != DETAIL_NEAR) {
            tube(&m, {{x, 1.98f, 1.7f}, {x, 1.05f, 1.11f}}, {0.13f}, detail == DETAIL_MID ? 6 : 4, BIKE_BLACK, false);
            continue;
        }
        tube(&m, {{x, 1.98f, 1.7f}, {x, 1.2f, 1.2f}, {x, 1.05f, 1.11f}}, {0.13f, 0.125f, 0.09f}, sides_for(detail, 10),
             BIKE_BLACK);
        // The fork guard in front of the slider.
        const Path guard = {{-0.12f, 0.55f}, {0.12f, 0.55f}, {0.14f, -0.25f}, {0.06f, -0.45f}, {-0.1f, -0.35f}};
        // The guard is shifted 0.04 outwards from its slider. Its long axis follows the slider's
        // slope and the other is perpendicular to it, pointing ahead.
        const float at[3] = {x + (x > 0 ? 0.04f : -0.04f), 1.55f, 1.35f}, across[3] = {0, 0.53f, -0.85f},
                    along[3] = {0, 0.85f, 0.53f};
        // The outline is written as (across, along), but the slab gets the long axis first, so
        // each pair is swapped: {-0.12, 0.55} becomes {0.55, -0.12}, which is 0.55 up the slider
        // and 0.12 behind its line.
        Path g = guard;
        for (auto &q : g)
            std::swap(q[0], q[1]);
        m.add_slab(g, at, along, across, 0.05f, BIKE_PLASTIC[0], BIKE_PLASTIC[1], BIKE_PLASTIC[2], BIKE_PLASTIC[3]);
    }
    return placed({m}, FORK_LOWER);
}

// Draws the two arms, the shock with its spring, the linkage and the chain guide. All of them move
// with the swingarm's body, the shock included.
std::vector<Mesh> bike_swingarm_model(Detail detail)
{
    Mesh m;
    m.shininess = 40;
    int n = sides_for(detail, 8);
    if (detail != DETAIL_NEAR) {
        // The arms stand closer together at the pivot (±0.336) than at the wheel (±0.42), and run
        // 0.2 past the axle.
        for (float x : {-0.42f, 0.42f})
            body(&m, {{x * 0.8f, PIVOT[1], PIVOT[2]}, {x, REAR_AXLE[1], REAR_AXLE[2] + 0.2f}}, {0.06f}, {0.14f}, 2, 4,
                 BIKE_METAL, false);
        if (detail == DETAIL_MID) // the shock's spring
            tube(&m, {{0, 2.4f, 4.1f}, {0, 1.6f, 4.44f}}, {0.16f}, 6, BIKE_FRAME_PAINT, false);
        return placed({m}, SWINGARM);
    }
    for (float x : {-0.42f, 0.42f})
        body(&m, {{x * 0.8f, PIVOT[1], PIVOT[2]}, {x, 1.4f, 4.8f}, {x, REAR_AXLE[1], REAR_AXLE[2] + 0.2f}},
             {0.07f, 0.06f, 0.05f}, {0.16f, 0.14f, 0.1f}, 4, n, BIKE_METAL);
    // The rear shock: its body and spring, then the linkage below.
    const float top[3] = {0, 2.55f, 4.05f}, bottom[3] = {0, 1.2f, 4.6f};
    tube(&m, {{top[0], top[1], top[2]}, {bottom[0], bottom[1], bottom[2]}}, {0.09f, 0.07f}, n, BIKE_ENGINE);
    if (detail == DETAIL_NEAR) {
        Path coil;
        float dir[3] = {bottom[0] - top[0], bottom[1] - top[1], bottom[2] - top[2]};
        // Winds seven turns over 60 steps, about 8.6 points a turn; fewer steps would make the
        // coil visibly angular. t runs from 0.15 to 0.75, so the shock's body shows at both ends.
        for (int k = 0; k <= 60; ++k) {
            float t = 0.15f + 0.6f * (float)k / 60, a = (float)k / 60 * 2 * (float)M_PI * 7;
            // The circle is spanned by the x axis and (0, 0.37, 0.93), which is perpendicular to
            // the line from top to bottom. If either end moves, these two factors must be worked
            // out again, or the coil leans against its shock.
            coil.push_back({top[0] + dir[0] * t + 0.15f * std::cos(a),
                            top[1] + dir[1] * t + 0.15f * std::sin(a) * 0.37f,
                            top[2] + dir[2] * t + 0.15f * std::sin(a) * 0.93f});
        }
        tube(&m, coil, {0.03f}, 4, BIKE_FRAME_PAINT);
    } else {
        tube(&m, {{0, 2.4f, 4.1f}, {0, 1.6f, 4.44f}}, {0.16f}, n, BIKE_FRAME_PAINT);
    }
    tube(&m, {{0, 1.2f, 4.6f}, {0, 1.25f, 4.3f}}, {0.08f}, 5, BIKE_BLACK);
    // Chain guide under the left arm.
    const float guide[3] = {-0.42f, 1.12f, 5.5f}, ax[3] = {1, 0, 0}, ay[3] = {0, 0.97f, 0.25f},
                az[3] = {0, -0.25f, 0.97f};
    m.add_block(guide, ax, ay, az, 0.05f, 0.1f, 0.3f, BIKE_BLACK[0], BIKE_BLACK[1], BIKE_BLACK[2], BIKE_BLACK[3]);
    return placed({m}, SWINGARM);
}

// Kept apart from the frame model so that the number can have its own texture, yet shifted by the
// same FRAME origin, so the plates stay on the panels.
std::vector<Mesh> bike_side_plates_model(const BikeShape &shape, Detail detail)
{
    Mesh m;
    const Path plates[3] = {
        {{4.9f, 2.86f}, {5.95f, 2.9f}, {5.85f, 2.42f}, {5.0f, 2.38f}},
        {{4.85f, 2.84f}, {6.0f, 2.92f}, {5.7f, 2.4f}, {4.95f, 2.32f}},
        {{4.95f, 2.86f}, {5.95f, 2.88f}, {5.95f, 2.45f}, {5.0f, 2.36f}},
    };
    // The same panel number picks plate and panel, so each plate fits inside its family's panel.
    // Only the near level gives it a thickness.
    for (float side : {-1.0f, 1.0f})
        side_slab(&m, plates[shape.panel % 3], side * 0.41f, detail == DETAIL_NEAR ? 0.02f : 0, WHOLE);
    return placed({m}, FRAME);
}

// Placed in the upper fork's frame, so the plate turns with the steering.
std::vector<Mesh> bike_front_plate_model(Detail detail)
{
    Mesh m;
    const Path shield = {{-0.42f, 0.38f}, {0, 0.45f}, {0.42f, 0.38f}, {0.38f, -0.28f}, {0, -0.42f}, {-0.38f, -0.28f}};
    // The first axis is the bike's left, which is to the right for someone facing the bike, so the
    // number isn't mirrored. left × up points ahead and slightly upwards, which leans the plate
    // back.
    const float at[3] = {0, 3.45f, 1.88f}, left[3] = {-1, 0, 0}, up[3] = {0, 0.92f, 0.39f};
    // The number faces ahead; the rider sees the plain back of the plate.
    m.add_slab(shield, at, left, up, detail == DETAIL_NEAR ? 0.04f : 0, 0, 0, 1, 1, true);
    return placed({m}, FORK_UPPER);
}
