// Heights, maps and surfaces of a generated track.
#include "track_ground.h"

#include "noise.h"
#include "output.h"
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Points towards the sun and is close to unit length (0.45² + 0.80² + 0.40² = 1.0025), so light_at
// divides by the normal's length alone. The shading, the cast shadows and the "lighting" file
// share it, which keeps the painted shadows in line with the sun in the sky. The extern
// declaration in the header is what gives this const external linkage.
const float sun_direction[3] = {0.45f, 0.80f, 0.40f};

namespace
{

// Decides the corners of the tile map. The course counts as 1.5 ft wider on each side than its
// half width, and a negative index from course_place means off the course.
bool on_course(const Course &c, float x, float z)
{
    CoursePlace p = course_place(c, x, z, c.design->start_width / 2 + 8);
    return p.index >= 0 && std::fabs(p.lateral) <= course_half_width(c, p.s) + 1.5f;
}

// Returns the one-line text of "terrain.hf" and hands back the height range that write_ground
// needs to scale its samples. The grid must not be empty, since both iterators are dereferenced.
std::string terrain_hf(const Ground &g, float *low, float *high)
{
    // Rounding outwards and adding a foot keeps high - low at 2 or more, even on flat land, so the
    // later division is never by zero. Heights from 3.2 to 17.5 give a range of 2 to 19. Whole
    // numbers also print without loss in the header.
    auto range = std::minmax_element(g.heights.begin(), g.heights.end());
    *low = std::floor(*range.first) - 1;
    *high = std::ceil(*range.second) + 1;
    char header[128];
    snprintf(header, sizeof header, "%d %f %f %f\n", g.level, g.spacing, *low, *high);
    return header;
}

// Sunlight on a grid point, from the slope between its neighbours on either side. Flat ground
// gives d = 0.80 and so 0.45 + 0.55 * 0.80 = 0.89, while a slope turned away from the sun keeps
// the 0.45 of ambient light.
float light_at(const Ground &g, int i, int j)
{
    // Clamping lets the border points ask for neighbours outside the grid.
    auto h = [&](int a, int b) {
        a = std::clamp(a, 0, g.points - 1);
        b = std::clamp(b, 0, g.points - 1);
        return g.heights[(size_t)b * g.points + a];
    };
    // The unscaled surface normal is (nx, 1, nz), which is why len adds 1 and the sun's height
    // enters d without a factor.
    float nx = -(h(i + 1, j) - h(i - 1, j)) / (2 * g.spacing);
    float nz = -(h(i, j + 1) - h(i, j - 1)) / (2 * g.spacing);
    float len = std::sqrt(nx * nx + 1 + nz * nz);
    float d = (nx * sun_direction[0] + sun_direction[1] + nz * sun_direction[2]) / len;
    return 0.45f + 0.55f * std::max(0.0f, d);
}

// The light of a stadium's floodlights on the ground, lit from above.
float floodlit_at(const Ground &g, const std::vector<Floodlight> &lights, int i, int j)
{
    // The lamps' heights already include the land under the towers, so they compare directly with
    // the ground height here.
    float x = i * g.spacing, z = j * g.spacing, y = g.heights[(size_t)j * g.points + i];
    float light = 0.28f;
    for (const Floodlight &f : lights) {
        float dx = f.x - x, dy = f.y - y, dz = f.z - z;
        float d2 = dx * dx + dy * dy + dz * dz;
        // dy over the distance is the cosine of the lamp's angle from the vertical. The falloff
        // stays 1 out to about 173 ft (the root of 30000) and then follows the inverse square. A
        // lamp 80 ft up and 150 ft away is 170 ft off and adds 0.5 * 80 / 170 = 0.24.
        light += 0.5f * dy / std::sqrt(d2) * std::min(1.0f, 30000 / d2);
    }
    // Several near lamps add up, so the sum is capped to keep the ground from washing out.
    return std::min(light, 1.1f);
}

// 1 where the sun is hidden by the terrain.
std::vector<uint8_t> cast_shadows(const Ground &g)
{
    // Follows a ray from each grid point towards the sun and marks the point once the terrain
    // rises above the ray.
    std::vector<uint8_t> shadow((size_t)g.points * g.points, 0);
    // Only the horizontal part is normalised, so a step moves one grid cell over the ground and
    // the climb is counted separately.
    float len = std::sqrt(sun_direction[0] * sun_direction[0] + sun_direction[2] * sun_direction[2]);
    float step_x = sun_direction[0] / len, step_z = sun_direction[2] / len;
    float rise = sun_direction[1] / len; // height gained per foot towards the sun
    for (int j = 0; j < g.points; ++j) {
        for (int i = 0; i < g.points; ++i) {
            float x = (float)i, z = (float)j, h = g.heights[(size_t)j * g.points + i];
            // At most 119 cells are searched, so terrain farther away casts no shadow. Starting at
            // k = 1 keeps a point from being tested against itself, as the first step already
            // rounds to the diagonal neighbour.
            for (int k = 1; k < 120; ++k) {
                x += step_x;
                z += step_z;
                // The ray climbs about 1.33 ft per foot travelled, so with points 4 ft apart it
                // gains 5.3 ft a step.
                h += rise * g.spacing;
                int a = (int)std::lround(x), b = (int)std::lround(z);
                // A ray that leaves the grid has met nothing, and the point stays lit.
                if (a < 0 || b < 0 || a >= g.points || b >= g.points)
                    break;
                if (g.heights[(size_t)b * g.points + a] > h) {
                    shadow[(size_t)j * g.points + i] = 1;
                    break;
                }
            }
        }
    }
    return shadow;
}

// How a style's ground looks and rides: the textures of the land, the
// course, its packed groove, its wet patches and the course-land edges, and
// each surface's grip, drag and roost.
struct GroundLook {
    // The looks are filled in by position, so the order of these members must match the
    // initialisers in ground_look.
    const char *land, *course, *groove, *wet, *edges;
    const char *land_ride, *course_ride, *groove_ride, *wet_ride, *edge_ride;
    // The first four are indexed by surface type in write_ground and must keep the order of
    // SurfaceIndex.
    Colour colours[5]; // land, course, groove, wet, stands on the shaded map
};

// Each ride text is pasted between a "texture" line and "addtile" by tileinfo_text, so it must end
// in a newline.
const char grass_ride[] = "friction 0.85 5\nfriction 0.7 60\nroll_resist 8 20 10\nroll_resist 10 30 60\n"
                          "roost texture=@particles/grass.png count=4 dig=0.3 size=0.2 grow=2 r=90 g=140 b=60 "
                          "fade_a=300\n";
const char dirt_ride[] = "friction 1.05 5\nfriction 0.9 70\nroll_resist 5 16 10\nroll_resist 6 22 70\n"
                         "roost texture=@particles/dirt.png count=12 dig=1.2 size=0.3 grow=4 r=150 g=115 b=80 "
                         "fade_a=250\nroost texture=@particles/dust.png count=3 size=0.8 grow=10 drag=2 vscale=0.4 "
                         "r=190 g=170 b=140 a=120 fade_a=90\n";
const char packed_ride[] = "friction 1.2 5\nfriction 1.05 80\nroll_resist 3 10 10\nroll_resist 4 14 80\n"
                           "roost texture=@particles/dirt.png count=6 dig=0.5 size=0.25 r=130 g=100 b=70 "
                           "fade_a=250\n";
const char mud_ride[] = "friction 0.7 5\nfriction 0.55 40\nroll_resist 14 40 10\nroll_resist 18 55 40\n"
                        "roost texture=@particles/mud.png count=14 dig=2 size=0.35 grow=1 splash=1 r=90 g=70 b=50 "
                        "fade_a=200\n";
const char edge_ride[] = "friction 0.95 5\nfriction 0.8 70\nroll_resist 6 18 10\nroost texture=@particles/dirt.png "
                         "count=8 size=0.3 r=140 g=115 b=80 fade_a=250\n";
// Deep, soft sand: the wheels sink and slide, the bike drags, and every
// throttle turn throws a tall spray.
const char sand_ride[] = "friction 0.85 5\nfriction 0.72 60\nroll_resist 11 30 10\nroll_resist 13 40 60\n"
                         "roost texture=@particles/sand.png count=18 dig=2.2 size=0.28 grow=5 r=215 g=185 b=130 "
                         "fade_a=220\nroost texture=@particles/sand-dust.png count=4 size=0.9 grow=12 drag=2 "
                         "vscale=0.5 r=225 g=205 b=165 a=110 fade_a=80\n";
const char sand_groove_ride[] = "friction 0.95 5\nfriction 0.8 70\nroll_resist 8 22 10\nroll_resist 9 28 70\n"
                                "roost texture=@particles/sand.png count=12 dig=1.5 size=0.26 grow=4 r=200 g=170 "
                                "b=120 fade_a=220\n";
const char dune_ride[] = "friction 0.75 5\nfriction 0.62 50\nroll_resist 14 38 10\nroll_resist 16 48 50\n"
                         "roost texture=@particles/sand.png count=14 dig=2.5 size=0.3 grow=5 r=225 g=200 b=150 "
                         "fade_a=220\n";
const char wet_sand_ride[] = "friction 0.95 5\nfriction 0.8 60\nroll_resist 9 26 10\nroll_resist 11 34 60\n"
                             "roost texture=@particles/mud.png count=10 dig=1.5 size=0.3 splash=1 r=150 g=125 b=90 "
                             "fade_a=200\n";
const char floor_ride[] = "friction 1.1 5\nfriction 0.95 70\nroll_resist 4 14 10\nroll_resist 5 20 70\n"
                          "roost texture=@particles/dirt.png count=8 dig=0.8 size=0.25 grow=3 r=120 g=95 b=75 "
                          "fade_a=250\n";
// Unlike the other ride texts this one is a whole tile entry with its own texture and "addtile",
// because tileinfo_text appends it as it stands.
const char stands_ride[] = "texture @tiles/concrete.png\nfriction 1.0 5\nfriction 0.9 80\nroll_resist 2 8 10\n"
                           "roll_resist 3 12 80\naddtile\n";

// The looks are function statics, so the reference stays valid after the call. A style other than
// sand or stadium gets the field look.
const GroundLook &ground_look(TrackStyle style)
{
    static const GroundLook field = {
        "grass",
        "dirt",
        "packed",
        "mud",
        "dirt-grass",
        grass_ride,
        dirt_ride,
        packed_ride,
        mud_ride,
        edge_ride,
        {{0.42f, 0.62f, 0.30f, 1}, {0.66f, 0.50f, 0.36f, 1}, {0.58f, 0.45f, 0.33f, 1}, {0.40f, 0.31f, 0.24f, 1}, {}}};
    // The edge tiles ride like the course itself here, as they do in the stadium, while the field
    // has an edge ride of its own. The fifth colour is left at zero because the sand has no stands
    // entry in its "tileinfo".
    static const GroundLook sand = {
        "dune",
        "sand",
        "sand-groove",
        "sand-wet",
        "sand-dune",
        dune_ride,
        sand_ride,
        sand_groove_ride,
        wet_sand_ride,
        sand_ride,
        {{0.86f, 0.76f, 0.56f, 1}, {0.80f, 0.66f, 0.46f, 1}, {0.74f, 0.60f, 0.42f, 1}, {0.58f, 0.47f, 0.34f, 1}, {}}};
    static const GroundLook stadium = {"floor",
                                       "dirt",
                                       "packed",
                                       "mud",
                                       "dirt-floor",
                                       floor_ride,
                                       dirt_ride,
                                       packed_ride,
                                       mud_ride,
                                       dirt_ride,
                                       {{0.46f, 0.36f, 0.28f, 1},
                                        {0.62f, 0.47f, 0.34f, 1},
                                        {0.56f, 0.43f, 0.32f, 1},
                                        {0.40f, 0.31f, 0.24f, 1},
                                        {0.62f, 0.62f, 0.64f, 1}}};
    return style == STYLE_SAND ? sand : style == STYLE_STADIUM ? stadium : field;
}

// A tile's place in this text is its surface type, so the order must follow SurfaceIndex: four
// plain surfaces at 0 to 3, fourteen edge tiles at 4 to 17, then the stands at 18. Moving an entry
// would give the tile map the wrong textures and grip.
std::string tileinfo_text(TrackStyle style)
{
    const GroundLook &look = ground_look(style);
    std::string t;
    const char *const textures[4] = {look.land, look.course, look.groove, look.wet};
    const char *const rides[4] = {look.land_ride, look.course_ride, look.groove_ride, look.wet_ride};
    for (int k = 0; k < 4; ++k)
        t += std::string("texture @tiles/") + textures[k] + ".png\n" + rides[k] + "addtile\n";
    // Masks 0 and 15 are left out, since a tile wholly on or off the course uses a plain surface.
    for (int mask = 1; mask < 15; ++mask) {
        char line[96];
        // The mask is spelled as four binary digits, highest bit first. Mask 6 names the texture
        // ending in "-0110" and lands at index 4 + 6 - 1 = 9, the type build_ground gives it.
        snprintf(line, sizeof line, "texture @tiles/%s-%d%d%d%d.png\n", look.edges, (mask >> 3) & 1, (mask >> 2) & 1,
                 (mask >> 1) & 1, mask & 1);
        t += std::string(line) + look.edge_ride + "addtile\n";
    }
    // Added last so that the indices before it are the same in every style.
    if (style == STYLE_STADIUM)
        t += stands_ride;
    return t;
}

} // namespace

// Gives eight lamps for a stadium and an empty list for the other styles. Their y is a world
// height, not an offset from the ground.
std::vector<Floodlight> floodlights(const Course &c)
{
    std::vector<Floodlight> lights;
    if (c.design->style != STYLE_STADIUM)
        return lights;
    // Towers in the stands, 12 ft behind the wall: at the corners and along
    // every side, their lamps 80 ft up.
    const float *f = c.design->floor;
    // The floor is stored as fractions of the extent, in the order x0, z0, x1, z1.
    float x0 = f[0] * c.extent - 12, z0 = f[1] * c.extent - 12, x1 = f[2] * c.extent + 12, z1 = f[3] * c.extent + 12;
    // Steps through the start, middle and end of each side. The two long rows already cover the
    // corners, so the other two sides only need their midpoints, added when k is 1.
    for (int k = 0; k < 3; ++k) {
        float x = x0 + (x1 - x0) * k / 2, z = z0 + (z1 - z0) * k / 2;
        lights.push_back({x, 80, z0});
        lights.push_back({x, 80, z1});
        if (k == 1) {
            lights.push_back({x0, 80, z});
            lights.push_back({x1, 80, z});
        }
    }
    // Until here y holds only the lamp's height above the ground at its tower.
    for (Floodlight &l : lights)
        l.y += land_height(c, l.x, l.z);
    return lights;
}

// Samples the heights first, then picks a surface for each tile from its corners and centre.
Ground build_ground(const Course &c)
{
    const TrackDesign &d = *c.design;
    Ground g;
    g.level = d.level;
    g.tiles = 1 << d.level;
    // A tile spans two height cells each way, and the extra point closes the far edge. Level 3
    // gives 8 tiles and 17 points a side.
    g.points = 2 * g.tiles + 1;
    g.spacing = d.spacing;
    g.heights.resize((size_t)g.points * g.points);
    for (int j = 0; j < g.points; ++j)
        for (int i = 0; i < g.points; ++i)
            g.heights[(size_t)j * g.points + i] = ground_height(c, i * g.spacing, j * g.spacing);

    g.tile_map.resize((size_t)g.tiles * g.tiles);
    // The side of a tile in feet.
    float L2 = 2 * g.spacing;
    for (int r = 0; r < g.tiles; ++r) {
        for (int col = 0; col < g.tiles; ++col) {
            // Corner bits: 1 (+x,+z), 2 (-x,+z), 4 (+x,-z), 8 (-x,-z); a set
            // bit shows grass.
            int mask = 0;
            // Each entry is an x step, a z step and the bit to set. Neighbouring tiles test the
            // same shared corners, so their edge textures meet.
            const int corners[4][3] = {{1, 1, 1}, {0, 1, 2}, {1, 0, 4}, {0, 0, 8}};
            for (const auto &k : corners)
                if (!on_course(c, (col + k[0]) * L2, (r + k[1]) * L2))
                    mask |= k[2];
            int type;
            // The stands are tested at the tile's centre and come first, so they win over whatever
            // the corners say.
            if (in_stands(c, (col + 0.5f) * L2, (r + 0.5f) * L2)) {
                type = SURFACE_STANDS;
            } else if (mask == 15) {
                type = SURFACE_GRASS;
            } else if (mask != 0) {
                // Masks 1 to 14 map to types 4 to 17, in the order tileinfo_text writes them.
                type = SURFACE_FIRST_TRANSITION + mask - 1;
            } else {
                // With all four corners on the course, the tile's centre decides. Mud comes first,
                // so a mud patch breaks the packed band, which otherwise takes in centres less
                // than 5 ft from the middle.
                CoursePlace p = course_place(c, (col + 0.5f) * L2, (r + 0.5f) * L2, d.start_width);
                if (p.index >= 0 && in_feature(c, MUD, p.s))
                    type = SURFACE_MUD;
                else if (p.index >= 0 && std::fabs(p.lateral) < 5)
                    type = SURFACE_PACKED;
                else
                    type = SURFACE_DIRT;
            }
            g.tile_map[(size_t)r * g.tiles + col] = (uint8_t)type;
        }
    }
    return g;
}

// Writes the ground's files from the grid and tile map of build_ground, which must come from the
// same course.
void write_ground(const Course &c, const Ground &g)
{
    const TrackDesign &d = *c.design;
    std::string dir = d.folder + "/";
    float low, high;
    // This call also sets low and high, so it has to come before the samples are scaled.
    write_output(dir + "terrain.hf", terrain_hf(g, &low, &high));
    std::vector<uint16_t> samples(g.heights.size());
    // Spreads the padded range over 16 bits. With a range of 2 to 19, a height of 10.5 is halfway
    // and becomes 32768.
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = (uint16_t)std::lround((g.heights[k] - low) / (high - low) * 65535);
    write_output(dir + "terrain.png", png16_bytes(samples, g.points, g.points));

    // Under floodlights nothing casts the sun's shadow.
    bool night = d.style == STYLE_STADIUM;
    std::vector<uint8_t> shadow = night ? std::vector<uint8_t>(g.heights.size()) : cast_shadows(g);
    std::vector<Floodlight> lights = floodlights(c);
    Picture shading(g.points, g.points);
    // A binary greyscale image: a text header, then one raw byte for each point, row by row.
    std::string shadows = "P5\n" + std::to_string(g.points) + " " + std::to_string(g.points) + "\n255\n";
    const Colour *base = ground_look(d.style).colours;
    for (int j = 0; j < g.points; ++j) {
        for (int i = 0; i < g.points; ++i) {
            // Two points share a tile, and the last point of a row would fall one tile past the
            // end without the clamp.
            int col = std::min(i / 2, g.tiles - 1), row = std::min(j / 2, g.tiles - 1);
            int type = g.tile_map[(size_t)row * g.tiles + col];
            // The stands must be tested first, as their index lies above the transitions and would
            // otherwise get the mixed edge colour.
            Colour colour = type == SURFACE_STANDS            ? base[4]
                            : type < SURFACE_FIRST_TRANSITION ? base[type]
                                                              : mix(base[0], base[1], 0.5f);
            float variation = 0.9f + 0.2f * fbm(i * 0.11f, j * 0.11f, 3, d.seed + 7);
            bool dark = shadow[(size_t)j * g.points + i] != 0;
            float lit = night ? floodlit_at(g, lights, i, j) : light_at(g, i, j);
            // Shadowed ground keeps 60% of its light. At night the shadow grid is all zero, so the
            // floodlights are not dimmed.
            float light = lit * variation * (dark ? 0.6f : 1.0f);
            shading.at(i, j) = shade(colour, light * 1.25f);
            shadows += (char)(dark ? 150 : 0);
        }
    }
    write_output_gz(dir + "shading.ppm", ppm_bytes(shading));
    write_output_gz(dir + "shadows.pgm", shadows);
    write_output(dir + "tilemap", std::string(g.tile_map.begin(), g.tile_map.end()));
    write_output(dir + "tileinfo", tileinfo_text(d.style));

    // Ruts along the racing line, in pairs either side of the packed groove.
    std::string decals;
    Random random(d.seed + 11);
    // Gaps vary from 14 ft to about 22 ft. The step also runs when mud skips a pair, so the loop
    // keeps moving.
    for (float s = 30; s < c.length - 20; s += 14 + random.range(0, 8)) {
        if (in_feature(c, MUD, s))
            continue;
        const PathPoint &p = course_at(c, s);
        // Both ruts lie 2.2 ft from the centre line, within the 5 ft each way that build_ground
        // marks as packed.
        for (float side : {-2.2f, 2.2f}) {
            // (tz, -tx) is the course direction turned a quarter turn, the same sideways step that
            // beside takes in the objects code.
            float x = p.x + p.tz * side, z = p.z - p.tx * side;
            char line[160];
            snprintf(line, sizeof line, "[%.2f %.2f] %.4f %.2f %.3f @decals/rut.png\n", x, z, std::atan2(p.tx, p.tz),
                     12 + random.range(0, 6), 0.12f);
            decals += line;
        }
    }
    write_output(dir + "decals", decals);

    // The HUD map: the course in white on a clear ground, start marked.
    Picture map(256, 256);
    // Pixels per foot, fitting the whole extent into the 256-pixel square.
    float scale = 256 / c.extent;
    // The wider dark line is drawn in full before the white one. In a single loop, each dark disc
    // would cover part of the white disc before it.
    for (size_t k = 0; k < c.points.size(); k += 2) {
        const PathPoint &p = c.points[k];
        map.fill_circle(p.x * scale, p.z * scale, 3.2f, {0.1f, 0.1f, 0.1f, 0.8f});
    }
    for (size_t k = 0; k < c.points.size(); k += 2) {
        const PathPoint &p = c.points[k];
        map.fill_circle(p.x * scale, p.z * scale, 1.8f, {1, 1, 1, 1});
    }
    // The same lap distance as START_S, written out here, so the two must change together.
    const PathPoint &start = course_at(c, 20);
    map.fill_circle(start.x * scale, start.z * scale, 4, {0.9f, 0.15f, 0.1f, 1});
    write_output(dir + "map.png", png_bytes(map, true));
    write_output(dir + "desc", d.name + "\n");
}
