// Bike models, textures and skins: for each model family the frame,
// fork_upper, fork_lower and swingarm (each with "_lod" variants for middle
// and far distances), side plates and front plate; the wheels; and the
// normal and specular maps beside every texture.
#include "art.h"

#include "bike_shapes.h"
#include "noise.h"
#include "output.h"
#include "picture.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{

// Which part of the bike atlas a pixel is in: plastic, graphic, black,
// metal, engine, plate, seat, frame paint, radiator.
enum Region { R_PLASTIC, R_GRAPHIC, R_BLACK, R_METAL, R_ENGINE, R_PLATE, R_SEAT, R_PAINT, R_RADIATOR };

Region bike_region(int x, int y)
{
    if (y < 128)
        return x < 128 ? R_PLASTIC : R_GRAPHIC;
    if (y < 192)
        return x < 64 ? R_BLACK : x < 128 ? R_METAL : x < 192 ? R_ENGINE : R_PLATE;
    return x < 128 ? R_SEAT : x < 192 ? R_PAINT : R_RADIATOR;
}

// The relief of the bike atlas: grained plastic, brushed metal, cast engine
// cases, the seat's gripper ribs and the radiator's fins.
float bike_relief(int x, int y)
{
    switch (bike_region(x, y)) {
    case R_PLASTIC:
    case R_BLACK:
        return 0.15f * hash01(x, y, 311);
    case R_GRAPHIC: // the decal's edges stand a little proud
        return 0.1f * hash01(x, y, 312);
    case R_METAL:
        return 0.3f * value_noise(x * 0.05f, y * 1.3f, 313);
    case R_ENGINE:
        return 0.8f * fbm(x * 0.2f, y * 0.2f, 2, 314);
    case R_SEAT:
        return (y % 10) < 3 ? 1.0f : 0.0f;
    case R_RADIATOR:
        return (x % 4) < 2 ? 1.0f : 0.0f;
    default:
        return 0;
    }
}

// Specular colour (grey) and exponent of each region, for the "_spec" map.
Colour bike_specular(Region r)
{
    const float table[][2] = {{0.45f, 40}, {0.5f, 40}, {0.1f, 10}, {0.9f, 90}, {0.35f, 30},
                              {0.3f, 30},  {0.08f, 8}, {0.6f, 60}, {0.3f, 20}};
    return {table[r][0], table[r][0], table[r][0], table[r][1] / 128};
}

// A family's texture: plastics in its colour, a graphic panel, black and
// metal parts, the engine, number plate background, seat, frame paint and
// radiator.
void write_bike_texture(const std::string &name, Colour plastic, Colour accent, Colour frame, int style)
{
    Picture p(256, 256), spec(256, 256);
    std::vector<float> relief(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float n = 0.94f + 0.06f * hash01(x, y, 301);
            Colour c;
            Region r = bike_region(x, y);
            switch (r) {
            case R_PLASTIC:
                c = plastic;
                break;
            case R_GRAPHIC: {
                bool stripe = style == 0   ? ((x + y) / 20) % 3 == 0
                              : style == 1 ? (y / 16) % 2 == 0
                                           : ((x - 128) / 10) % 4 == 0;
                c = stripe ? accent : plastic;
                break;
            }
            case R_BLACK:
                c = {0.08f, 0.08f, 0.09f, 1};
                break;
            case R_METAL:
                c = {0.7f, 0.72f, 0.75f, 1};
                break;
            case R_ENGINE:
                c = {0.35f, 0.35f, 0.37f, 1};
                break;
            case R_PLATE:
                c = {0.97f, 0.97f, 0.97f, 1};
                break;
            case R_SEAT:
                c = mix({0.1f, 0.1f, 0.1f, 1}, accent, (y % 32 < 4) ? 0.6f : 0);
                break;
            case R_PAINT:
                c = frame;
                break;
            case R_RADIATOR:
                c = (x % 4) < 2 ? Colour{0.3f, 0.3f, 0.32f, 1} : Colour{0.12f, 0.12f, 0.13f, 1};
                break;
            }
            p.at(x, y) = shade(c, n);
            spec.at(x, y) = bike_specular(r);
            relief[(size_t)y * 256 + x] = bike_relief(x, y);
        }
    write_output(name, png_bytes(p, false));
    write_maps(name.substr(0, name.rfind('.')), relief, 256, 256, 1.5f, spec);
}

// The wheels' texture: the tread with its knobs above, the rim's anodised
// colour and the hub's metal below.
void write_wheel_texture(const std::string &name, Colour rim)
{
    Picture p(128, 128), spec(128, 128);
    std::vector<float> relief(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            Colour c, s;
            float h = 0;
            if (y < 64) { // tread: knobs in rows
                bool knob = ((x / 6) % 2 == (y / 8) % 2) && (x % 6) > 0 && (y % 8) > 1;
                c = knob ? Colour{0.12f, 0.12f, 0.12f, 1} : Colour{0.05f, 0.05f, 0.05f, 1};
                s = {0.06f, 0.06f, 0.06f, 6.0f / 128};
                h = knob ? 1 : 0;
            } else {
                c = x < 64 ? rim : Colour{0.6f, 0.6f, 0.62f, 1};
                s = x < 64 ? Colour{0.7f, 0.7f, 0.7f, 70.0f / 128} : Colour{0.85f, 0.85f, 0.85f, 90.0f / 128};
                h = 0.1f * hash01(x, y, 303);
            }
            p.at(x, y) = shade(c, 0.9f + 0.1f * hash01(x, y, 302));
            spec.at(x, y) = s;
            relief[(size_t)y * 128 + x] = h;
        }
    write_output(name, png_bytes(p, false));
    write_maps(name.substr(0, name.rfind('.')), relief, 128, 128, 2, spec);
}

struct Family {
    const char *name;
    Colour plastic, accent, frame;
    BikeShape shape;
};

// A model near, and its "_lod2" and "_lod4" variants for the middle
// distance (4 feet on: a rider seen from the chase camera) and far (16
// feet on: the rest of the field).
void write_lods(const std::string &name, const std::function<std::vector<Mesh>(Detail)> &model)
{
    write_output(name + ".jm", jm_text(model(DETAIL_NEAR)));
    write_output(name + "_lod2.jm", jm_text(model(DETAIL_MID)));
    write_output(name + "_lod4.jm", jm_text(model(DETAIL_FAR)));
}

} // namespace

void generate_bikes()
{
    const Colour silver = {0.72f, 0.74f, 0.77f, 1};
    // Shapes: two-stroke, tank and seat roundness, shroud, side panel,
    // silencer roundness and size, fender kick, painted frame, twin spars.
    const Family families[] = {
        {"crf250", {0.82f, 0.08f, 0.08f, 1}, {1, 1, 1, 1}, silver, {false, 2.6f, 0, 0, 2, 0.2f, 0.5f, false, true}},
        {"kx250f",
         {0.35f, 0.75f, 0.1f, 1},
         {0.05f, 0.05f, 0.05f, 1},
         {0.1f, 0.1f, 0.1f, 1},
         {false, 3.6f, 1, 1, 5, 0.19f, 1.0f, true, true}},
        {"rmz250",
         {0.95f, 0.82f, 0.05f, 1},
         {0.1f, 0.2f, 0.7f, 1},
         silver,
         {false, 3.0f, 2, 2, 2.5f, 0.22f, 0.3f, false, true}},
        {"yz250f",
         {0.1f, 0.25f, 0.8f, 1},
         {1, 1, 1, 1},
         {0.15f, 0.2f, 0.5f, 1},
         {false, 2.2f, 1, 0, 3.2f, 0.21f, 0.7f, true, true}},
        {"cr125",
         {0.85f, 0.1f, 0.12f, 1},
         {0.1f, 0.1f, 0.1f, 1},
         silver,
         {true, 2.6f, 0, 2, 2, 0.15f, 0.4f, false, true}},
        {"kx125",
         {0.3f, 0.7f, 0.12f, 1},
         {1, 1, 1, 1},
         {0.3f, 0.7f, 0.12f, 1},
         {true, 3.6f, 1, 1, 4, 0.15f, 1.0f, true, true}},
        {"rm125",
         {0.95f, 0.85f, 0.1f, 1},
         {0.05f, 0.05f, 0.05f, 1},
         silver,
         {true, 3.0f, 2, 0, 2.5f, 0.16f, 0.2f, false, true}},
        {"yz125",
         {0.12f, 0.3f, 0.85f, 1},
         {0.95f, 0.85f, 0.1f, 1},
         {0.12f, 0.3f, 0.85f, 1},
         {true, 2.2f, 2, 1, 3, 0.15f, 0.7f, true, true}},
        {"125sx",
         {0.95f, 0.45f, 0.05f, 1},
         {0.1f, 0.1f, 0.12f, 1},
         {0.95f, 0.45f, 0.05f, 1},
         {true, 4.0f, 0, 1, 2, 0.16f, 0.8f, true, false}},
    };
    for (const Family &f : families) {
        std::string base = f.name;
        const BikeShape &shape = f.shape;
        write_lods(base + "_frame", [&](Detail d) { return bike_frame_model(shape, d); });
        write_lods(base + "_fork_upper", [&](Detail d) { return bike_fork_upper_model(shape, d); });
        write_lods(base + "_fork_lower", bike_fork_lower_model);
        write_lods(base + "_swingarm", bike_swingarm_model);
        write_lods(base + "_side_plates", [&](Detail d) { return bike_side_plates_model(shape, d); });
        write_lods(base + "_front_plate", bike_front_plate_model);
        write_bike_texture(base + ".png", f.plastic, f.accent, f.frame, 0);
        write_bike_texture(base + "-alt1.png", {0.95f, 0.95f, 0.95f, 1}, f.plastic, f.frame, 1);
        write_bike_texture(base + "-alt2.png", {0.08f, 0.08f, 0.1f, 1}, f.plastic, f.frame, 2);
    }
    write_bike_texture("yz250f_se.png", {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.25f, 0.8f, 1}, {0.1f, 0.25f, 0.8f, 1}, 2);
    write_lods("front_wheel", [](Detail d) { return bike_wheel_model(true, d); });
    write_lods("rear_wheel", [](Detail d) { return bike_wheel_model(false, d); });
    write_wheel_texture("wheels.png", {0.15f, 0.15f, 0.16f, 1});
    write_wheel_texture("wheels-alt1.png", {0.85f, 0.6f, 0.1f, 1});
    write_wheel_texture("wheels-alt2.png", {0.1f, 0.3f, 0.75f, 1});
}
