// Ground tile textures, roost particles and rut decals.
#include "art.h"

#include "noise.h"
#include "output.h"
#include "picture.h"

#include <cmath>
#include <cstdio>

namespace
{

// Paints ground tiles, particles and a rut decal pixel by pixel from noise, and writes each as a
// PNG. Each ground has a texel function that turns a pixel position into a colour; one writer
// fills a whole tile from such a function, another blends two of them by the tile's corners. Tiles
// must join at their borders, so features wider than a pixel come from the wrapping noise or from
// patterns whose period divides the tile size. The noise seeds are fixed constants in the code,
// and changing one changes the picture.
const int TILE = 128;

// Ground textures repeat seamlessly: the noise wraps around the tile.
float tiled_noise(int x, int y, float cells, uint32_t seed)
{
    // The tile spans `cells` noise units, so 8 cells make features about 16 pixels wide.
    float u = (float)x / TILE * cells, v = (float)y / TILE * cells;
    // The same noise is sampled again one whole tile back in x, in y and in both.
    float a = value_noise(u, v, seed), b = value_noise(u - cells, v, seed);
    float c = value_noise(u, v - cells, seed), d = value_noise(u - cells, v - cells, seed);
    float fx = (float)x / TILE, fy = (float)y / TILE;
    // At x = 0 only the first sample counts; towards x = 128 the weight moves to the one at u -
    // cells, which there nears 0 again, so the right edge meets the left. The same holds for y.
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

Colour grass_at(int x, int y)
{
    // The weights add up to 1, which keeps the mix within the range of the noise itself.
    float n = tiled_noise(x, y, 8, 11) * 0.6f + tiled_noise(x, y, 32, 12) * 0.4f;
    float blade = hash01(x, y, 13);
    Colour c = mix({0.25f, 0.42f, 0.16f, 1}, {0.45f, 0.62f, 0.27f, 1}, n);
    return shade(c, 0.85f + 0.3f * blade);
}

Colour dirt_at(int x, int y, float dark)
{
    float n = tiled_noise(x, y, 6, 21) * 0.5f + tiled_noise(x, y, 24, 22) * 0.5f;
    // Roughly one pixel in 67 is a pebble, a quarter darker, if the hash is even over 0 to 1.
    float pebble = hash01(x, y, 23) > 0.985f ? 0.75f : 1.0f;
    Colour c = mix({0.47f, 0.34f, 0.22f, 1}, {0.68f, 0.53f, 0.37f, 1}, n);
    return shade(c, (0.9f + 0.2f * hash01(x, y, 24)) * pebble * dark);
}

Colour packed_at(int x, int y)
{
    // With y held at 0 the first term is constant down each column, which draws streaks along the
    // image's height; the second breaks them up.
    float streak = tiled_noise(x, 0, 16, 31) * 0.6f + tiled_noise(x, y, 4, 32) * 0.4f;
    return mix(dirt_at(x, y, 0.85f), {0.52f, 0.41f, 0.30f, 1}, 0.4f * streak);
}

Colour mud_at(int x, int y)
{
    float n = tiled_noise(x, y, 5, 41);
    // A hard threshold, not a blend, gives the wet patches distinct outlines.
    float wet = tiled_noise(x, y, 12, 42) > 0.62f ? 1.0f : 0.0f;
    Colour c = mix({0.26f, 0.20f, 0.14f, 1}, {0.38f, 0.29f, 0.20f, 1}, n);
    return mix(c, {0.42f, 0.40f, 0.36f, 1}, 0.35f * wet);
}

// Sand: fine grains, churned by wheels on the course; wind ripples on the
// dunes around it.
Colour sand_at(int x, int y, float dark)
{
    float n = tiled_noise(x, y, 8, 25) * 0.6f + tiled_noise(x, y, 32, 26) * 0.4f;
    Colour c = mix({0.74f, 0.60f, 0.42f, 1}, {0.88f, 0.76f, 0.56f, 1}, n);
    return shade(c, (0.92f + 0.16f * hash01(x, y, 27)) * dark);
}

Colour churned_sand_at(int x, int y)
{
    float clods = tiled_noise(x, y, 20, 28);
    return shade(sand_at(x, y, 0.94f), 0.82f + 0.3f * clods);
}

// The ripple period of 16 pixels fits the tile 8 times, so the bottom edge continues into the top.
// The noise shifts a ripple by up to 6 pixels.
Colour dune_at(int x, int y)
{
    // Ripples run across the tile, wavering with the noise.
    float wave = std::sin((y + 6 * tiled_noise(x, y, 4, 29)) * (float)M_PI * 2 / 16);
    return shade(sand_at(x, y, 1.04f), 0.94f + 0.07f * wave);
}

Colour groove_sand_at(int x, int y)
{
    float streak = tiled_noise(x, 0, 16, 33) * 0.6f + tiled_noise(x, y, 4, 34) * 0.4f;
    return mix(sand_at(x, y, 0.86f), {0.66f, 0.53f, 0.37f, 1}, 0.4f * streak);
}

Colour wet_sand_at(int x, int y)
{
    float n = tiled_noise(x, y, 6, 43);
    return mix({0.50f, 0.41f, 0.30f, 1}, {0.62f, 0.51f, 0.37f, 1}, n);
}

// A stadium's floor off the course: graded dirt, darker and smoother.
Colour floor_at(int x, int y)
{
    float drag = tiled_noise(x, 0, 32, 35) * 0.5f + tiled_noise(x, y, 6, 36) * 0.5f;
    return shade(mix({0.40f, 0.30f, 0.22f, 1}, {0.50f, 0.38f, 0.28f, 1}, drag), 0.92f + 0.12f * hash01(x, y, 37));
}

// Concrete of the stands: slabs with joints and a fine grit.
Colour concrete_at(int x, int y)
{
    float grit = hash01(x, y, 38), stain = tiled_noise(x, y, 5, 39);
    Colour c = shade({0.62f, 0.62f, 0.6f, 1}, 0.85f + 0.1f * grit + 0.1f * stain);
    // Joints every 64 and 32 pixels divide the tile into 2 by 4 slabs; both divide 128, so the
    // pattern carries on across neighbouring tiles.
    return x % 64 == 0 || y % 32 == 0 ? shade(c, 0.7f) : c;
}

// The texel function gets only the pixel position, so grounds with a brightness factor need a
// wrapper that fixes it.
void write_tile(const char *name, Colour (*texel)(int, int))
{
    Picture p(TILE, TILE);
    for (int y = 0; y < TILE; ++y)
        for (int x = 0; x < TILE; ++x)
            p.at(x, y) = texel(x, y);
    write_output(std::string("tiles/") + name + ".png", png_bytes(p, false));
}

// The course's ground where a corner's bit is clear, the land where set,
// with a ragged edge; named "<prefix>-<bits>".
void write_transition(int mask, Colour (*course)(int, int), Colour (*land)(int, int), const char *prefix)
{
    // Corner bits: 1 (+x,+z), 2 (-x,+z), 4 (+x,-z), 8 (-x,-z); image x runs
    // along +x and image y along +z.
    Picture p(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            float fx = (x + 0.5f) / TILE, fy = (y + 0.5f) / TILE;
            // Bilinear weight of the land corners. Along a border it depends almost wholly on the
            // two corners there, so adjoining tiles that share those corners agree.
            float g = ((mask & 8) ? 1.0f : 0.0f) * (1 - fx) * (1 - fy) + ((mask & 4) ? 1.0f : 0.0f) * fx * (1 - fy) +
                      ((mask & 2) ? 1.0f : 0.0f) * (1 - fx) * fy + ((mask & 1) ? 1.0f : 0.0f) * fx * fy;
            // Moves the boundary by up to 0.225 either way; the wrapping noise keeps the ragged
            // line joined across tiles.
            float edge = g + (tiled_noise(x, y, 16, 51) - 0.5f) * 0.45f;
            // Course below 0.42, land above 0.58, and a ramp between: 0.5 gives an even mix.
            float t = std::fmin(1.0f, std::fmax(0.0f, (edge - 0.42f) / 0.16f));
            p.at(x, y) = mix(course(x, y), land(x, y), t);
        }
    }
    char name[64];
    // The highest bit comes first, so mask 9 with "dirt-grass" is "tiles/dirt-grass-1001.png".
    snprintf(name, sizeof name, "tiles/%s-%d%d%d%d.png", prefix, (mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1,
             mask & 1);
    write_output(name, png_bytes(p, false));
}

Colour plain_dirt_at(int x, int y)
{
    return dirt_at(x, y, 1);
}

Colour plain_sand_at(int x, int y)
{
    return sand_at(x, y, 1);
}

void write_particle(const char *name, Colour colour, float softness, uint32_t seed)
{
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Distance from the picture's centre, about 0.97 at the middle of a side and 1.37 in a
            // corner.
            float dx = (x - 15.5f) / 16, dy = (y - 15.5f) / 16, d = std::sqrt(dx * dx + dy * dy);
            // Noise makes the outline uneven by up to a quarter of the radius.
            float lumpy = d + (value_noise(x * 0.3f, y * 0.3f, seed) - 0.5f) * 0.5f;
            // Softness is the width of the fade: 0.25 stays opaque out to 0.75, while 0.9 starts
            // fading at 0.1.
            float a = std::fmax(0.0f, std::fmin(1.0f, (1 - lumpy) / softness));
            Colour c = shade(colour, 0.8f + 0.4f * hash01(x, y, seed));
            c.a = a;
            p.at(x, y) = c;
        }
    }
    write_output(std::string("particles/") + name + ".png", png_bytes(p, true));
}

} // namespace

void generate_ground_art()
{
    write_tile("grass", grass_at);
    write_tile("dirt", plain_dirt_at);
    write_tile("packed", packed_at);
    write_tile("mud", mud_at);
    write_tile("sand", churned_sand_at);
    write_tile("dune", dune_at);
    write_tile("sand-groove", groove_sand_at);
    write_tile("sand-wet", wet_sand_at);
    write_tile("floor", floor_at);
    write_tile("concrete", concrete_at);
    // Masks 0 and 15 are left out because they hold no transition: the noise can't carry a weight
    // of 0 up to 0.42, nor 1 down to 0.58.
    for (int mask = 1; mask < 15; ++mask) {
        write_transition(mask, plain_dirt_at, grass_at, "dirt-grass");
        write_transition(mask, plain_sand_at, dune_at, "sand-dune");
        write_transition(mask, plain_dirt_at, floor_at, "dirt-floor");
    }

    write_particle("dirt", {0.55f, 0.42f, 0.30f, 1}, 0.25f, 61);
    write_particle("dust", {0.78f, 0.70f, 0.58f, 1}, 0.9f, 62);
    write_particle("grass", {0.33f, 0.50f, 0.22f, 1}, 0.3f, 63);
    write_particle("mud", {0.30f, 0.23f, 0.16f, 1}, 0.2f, 64);
    write_particle("sand", {0.82f, 0.70f, 0.50f, 1}, 0.3f, 65);
    write_particle("sand-dust", {0.88f, 0.80f, 0.64f, 1}, 0.9f, 66);

    // A rut: a dark groove along the image's height, soft at the sides.
    Picture rut(16, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 16; ++x) {
            float across = std::fabs(x - 7.5f) / 8;
            // Fades both ends over 20 pixels: 0 at the first and last row, 0.5 at row 10.
            float along = std::fmin(1.0f, std::fmin(y, 127 - y) / 20.0f);
            // The sides fall off as a parabola, and the noise varies the depth between 0.55 and
            // 0.85 at most.
            float a = (1 - across * across) * along * (0.55f + 0.3f * value_noise(x * 0.5f, y * 0.2f, 71));
            rut.at(x, y) = {0.22f, 0.16f, 0.11f, a};
        }
    }
    write_output("decals/rut.png", png_bytes(rut, true));
}
