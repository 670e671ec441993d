// Billboards, statues and the statue grid.
#include "track/objects.h"

#include "files/file_numbers.h"
#include "files/game_file.h"
#include "files/texture.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "track/shape.h"
#include "track/track.h"
#include "track/track_list.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

namespace
{

// Closes a file written whole and puts it in place of the old one; a file
// that could not be written whole leaves the old one and says so.
int replaced(GameFile *f, const std::string &name, const char *what)
{
    if (gf_replace(f, name.c_str()))
        return 1;
    show_messagef("Can't write '%s'", what);
    return 0;
}

// "#rrggbb#name": the colour and the rest as the texture name.
void parse_colour_prefix(const char *name, uint8_t colour[4], std::string *texture)
{
    // White is the result for any name without a valid prefix, and such a name is kept whole as
    // the texture. The fourth value stays 255 in either case.
    colour[0] = colour[1] = colour[2] = colour[3] = 255;
    *texture = name ? name : "";
    // The length is tested before name[7] is read. "#ff8000#sign.png" passes and gives 255, 128, 0
    // and "sign.png".
    if (!name || strlen(name) <= 7 || name[0] != '#' || name[7] != '#')
        return;
    // strtoul would accept a sign or stop early at a wrong character, so all six must be hex
    // digits first.
    for (int k = 1; k < 7; ++k)
        if (!isxdigit((unsigned char)name[k]))
            return;
    unsigned rgb = (unsigned)strtoul(std::string(name + 1, 6).c_str(), nullptr, 16);
    colour[0] = (uint8_t)(rgb >> 16);
    colour[1] = (uint8_t)(rgb >> 8);
    colour[2] = (uint8_t)rgb;
    *texture = name + 8;
}

} // namespace

bool billboard_numbers_ok(float x, float offset, float z, float size, float aspect)
{
    // Written so that a size or aspect that is not a number fails its comparison and is refused.
    return file_position_ok(x, offset, z) && size > 0 && size <= 10000 && aspect > 0 && aspect <= 10000;
}

bool statue_numbers_ok(float x, float offset, float z, float angle)
{
    return file_position_ok(x, offset, z) && file_number_in(angle, -128, 128);
}

// Returns the new billboard's index, which flaggers store; removing or reordering earlier
// billboards would break those references. The name is kept without its colour prefix, which
// save_billboards puts back.
int add_billboard(Track *track, float x, float offset, float z, float size, float aspect, const char *name)
{
    Billboard b = {};
    parse_colour_prefix(name, b.colour, &b.texture_name);
    b.texture_name = data_file_name(b.texture_name);
    // An empty name, as from a null one or a bare "#ff8000#", gives texture 0.
    b.texture = b.texture_name.empty() ? 0 : terrain_texture(track->terrain, b.texture_name.c_str());
    b.x = x;
    b.z = z;
    b.offset = offset;
    b.y = terrain_height(track->terrain, x, z) + offset;
    b.size = size;
    b.aspect = aspect;
    track->objects.billboards.push_back(b);
    return (int)track->objects.billboards.size() - 1;
}

// The angle picks one of three cases: from 3.25 up, beyond any heading in [-pi, pi], the axes are
// not turned; above -2 pi the statue turns and leans with the ground; at or below -2 pi it turns
// but stands upright.
void statue_orientation(const Terrain &t, float x, float z, float a, float m[9])
{
    if (a >= 3.25f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        memcpy(m, identity, sizeof identity);
        return;
    }
    float u[3] = {0, 1, 0};
    if (a > -2 * (float)M_PI) {
        float h = terrain_height(t, x, z);
        // The up axis comes from the rise over one unit in x and in z. Ground that rises 0.5 per
        // unit along x gives (-0.5, 1, 0) before normalising.
        u[0] = -(terrain_height(t, x + 1, z) - h);
        u[2] = -(terrain_height(t, x, z + 1) - h);
    }
    auto normalise = [](float v[3]) {
        float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (n > 0)
            for (int k = 0; k < 3; ++k)
                v[k] /= n;
    };
    auto cross = [](const float p[3], const float q[3], float out[3]) {
        out[0] = p[1] * q[2] - p[2] * q[1];
        out[1] = p[2] * q[0] - p[0] * q[2];
        out[2] = p[0] * q[1] - p[1] * q[0];
    };
    normalise(u);
    float x0[3] = {std::cos(a), 0, -std::sin(a)}, zz[3], xx[3];
    // The heading x0 is level, so on a slope it is not at right angles to u. Crossing it with u
    // gives z, and crossing u with z gives an x axis that is square to both and already of length
    // 1. Since u has a y above 0, it can't be parallel to x0. On flat ground with angle 0 the
    // result is the identity.
    cross(x0, u, zz);
    normalise(zz);
    cross(u, zz, xx);
    for (int r = 0; r < 3; ++r) {
        m[3 * r + 0] = xx[r];
        m[3 * r + 1] = u[r];
        m[3 * r + 2] = zz[r];
    }
}

// Places the statue on the ground and returns its index, but does not enter it in the statue grid;
// bin_statue or rebin_statues does that. The shape belongs to the shape cache and is only pointed
// to, so clearing the cache leaves the pointer invalid.
int add_statue(Track *track, float x, float offset, float z, float angle, const char *model, const char *texture,
               const char *shape)
{
    Statue s;
    // "NULL" is how a statue without a model is saved.
    s.model_name = model && strcmp(model, "NULL") != 0 ? data_file_name(model) : "";
    s.texture_name = texture ? data_file_name(texture) : "";
    if (shape && strcmp(shape, "null") != 0) {
        s.shape_name = data_file_name(shape);
        s.shape = shape_load(s.shape_name.c_str());
        // The statue is still added, without collision, and keeps the shape name so that
        // save_statues writes it back.
        if (!s.shape)
            show_messagef("Warning: missing shape file %.900s", s.shape_name.c_str());
    }
    s.x = x;
    s.z = z;
    s.offset = offset;
    s.angle = angle;
    s.y = terrain_height(track->terrain, x, z) + offset;
    statue_orientation(track->terrain, x, z, angle, s.orientation);
    // From 3.25 up the angle is no heading but an exponent: 5 gives a distance of 32.
    s.face_distance = angle >= 3.25f ? std::pow(2.0f, angle) : 0;
    track->objects.statues.push_back(std::move(s));
    return (int)track->objects.statues.size() - 1;
}

// The grid needs no update afterwards, because it depends on x, z and the shape's radius, not on
// the height.
void regrind_statue(const Terrain &t, Statue *s)
{
    s->y = terrain_height(t, s->x, s->z) + s->offset;
    statue_orientation(t, s->x, s->z, s->angle, s->orientation);
}

int statue_grid_cell(float v, float extent)
{
    // The grid covers the middle three quarters of the extent. With an extent of 800 the cells are
    // 75 wide and start at 100: 440 gives 4.53, so cell 4.
    float cell = std::floor(((v / extent) - 0.125f) * (4.0f / 3.0f) * STATUE_GRID);
    // Coordinates outside the grid go to the edge cells. Clamping comes before the conversion to
    // int, which is undefined for values too large for an int.
    return cell < 0 ? 0 : cell > STATUE_GRID - 1 ? STATUE_GRID - 1 : (int)cell;
}

// Enters the index in each cell under the square of the bounding radius around the statue, so one
// statue can be in several cells. A second call for the same statue enters it again; rebin_statues
// clears the grid first.
void bin_statue(Track *track, int index)
{
    const Statue &s = track->objects.statues[index];
    // Without a shape there is nothing to hit, and an extent of 0 would divide by zero in
    // statue_grid_cell.
    if (!s.shape || track->terrain.extent <= 0)
        return;
    float r = s.shape->bounding_radius, e = track->terrain.extent;
    for (int cz = statue_grid_cell(s.z - r, e); cz <= statue_grid_cell(s.z + r, e); ++cz)
        for (int cx = statue_grid_cell(s.x - r, e); cx <= statue_grid_cell(s.x + r, e); ++cx)
            track->objects.statue_grid[cx][cz].push_back(index);
}

void rebin_statues(Track *track)
{
    for (auto &column : track->objects.statue_grid)
        for (auto &cell : column)
            cell.clear();
    for (size_t k = 0; k < track->objects.statues.size(); ++k)
        bin_statue(track, (int)k);
}

void load_billboards(Track *track, const std::string &folder)
{
    GameFile *f = gf_open(track_file(folder, "billboards").c_str(), "rb");
    if (!f)
        return;
    float x, offset, z, size, aspect;
    char name[1024];
    // The space at the end of the format eats the line break, because the leading "[" does not
    // skip white space. The first line that does not give six values ends the reading, while one
    // with bad numbers is only skipped.
    while (gf_scanf(f, "[ %f %f %f ] %f %f %1023s ", &x, &offset, &z, &size, &aspect, name) == 6) {
        if (billboard_numbers_ok(x, offset, z, size, aspect))
            add_billboard(track, x, offset, z, size, aspect, name);
        else
            zeph_log("Skipping billboard '%.900s' with bad numbers\n", name);
    }
    gf_close(f);
}

int save_billboards(const Track &track)
{
    std::string name = track_file(track.folder, "billboards");
    GameFile *f = gf_open_new(name.c_str());
    if (!f) {
        show_message("Can't open 'billboards'\n");
        return 0;
    }
    const auto &list = track.objects.billboards;
    // Billboards before first_track_billboard did not come from this file and must not be written
    // to it.
    for (size_t k = track.objects.first_track_billboard; k < list.size(); ++k) {
        const Billboard &b = list[k];
        // A line without a name would make the reader take the first word of the next line as the
        // name.
        if (b.texture_name.empty())
            continue;
        gf_printf(f, "[%f %f %f] %f %f ", b.x, b.offset, b.z, b.size, b.aspect);
        // White needs no prefix, since reading a plain name gives white again.
        if (b.colour[0] == 255 && b.colour[1] == 255 && b.colour[2] == 255)
            gf_printf(f, "%s\n", b.texture_name.c_str());
        else
            gf_printf(f, "#%02x%02x%02x#%s\n", b.colour[0], b.colour[1], b.colour[2], b.texture_name.c_str());
    }
    return replaced(f, name, "billboards");
}

void load_statues(Track *track, const std::string &folder)
{
    GameFile *f = gf_open(track_file(folder, "statues").c_str(), "rb");
    if (!f)
        return;
    float x, offset, z, angle;
    char model[1024], texture[1024], shape[1024];
    while (gf_scanf(f, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &offset, &z, &angle, model, texture, shape) == 7) {
        if (statue_numbers_ok(x, offset, z, angle))
            add_statue(track, x, offset, z, angle, model, texture, shape);
        else
            zeph_log("Skipping statue '%.900s' with bad numbers\n", model);
    }
    gf_close(f);
}

// Repeats the format and tests of load_statues so that both agree on which statues count. The set
// holds a shape once, however many statues share it.
std::set<std::string> statue_shape_names(const std::string &folder)
{
    std::set<std::string> shapes;
    auto add = [&](const char *shape) {
        std::string name = data_file_name(shape);
        // Opening the file is only a test that it is there; the contents are not checked.
        if (GameFile *s = gf_open(name.c_str(), "rb")) {
            gf_close(s);
            shapes.insert(name);
        }
    };
    float x, offset, z, angle;
    // The starting gate stands as a statue at each start position.
    if (GameFile *f = gf_open(track_file(folder, "timing_gates").c_str(), "rb")) {
        char word[81];
        // One usable start position is enough to need the gate's shape, so the loop stops there.
        if (gf_scanf(f, " %80s ", word) == 1 && strcmp(word, "startinggate:") == 0)
            while (gf_scanf(f, " [ %f %f %f ] %f ", &x, &offset, &z, &angle) == 4)
                if (statue_numbers_ok(x, offset, z, angle)) {
                    add("@startgate.shp");
                    break;
                }
        gf_close(f);
    }
    GameFile *f = gf_open(track_file(folder, "statues").c_str(), "rb");
    if (!f)
        return shapes;
    char model[1024], texture[1024], shape[1024];
    while (gf_scanf(f, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &offset, &z, &angle, model, texture, shape) == 7)
        if (statue_numbers_ok(x, offset, z, angle) && strcmp(shape, "null") != 0)
            add(shape);
    gf_close(f);
    return shapes;
}

int save_statues(const Track &track)
{
    std::string name = track_file(track.folder, "statues");
    GameFile *f = gf_open_new(name.c_str());
    if (!f) {
        show_message("Can't open 'statues'\n");
        return 0;
    }
    const auto &list = track.objects.statues;
    for (size_t k = track.objects.first_track_statue; k < list.size(); ++k) {
        const Statue &s = list[k];
        // The texture has no placeholder word, so an empty one would leave six fields on the line
        // and shift the reading of the next. The empty model and shape are written as words that
        // add_statue turns back into none.
        if (s.texture_name.empty())
            continue;
        gf_printf(f, "[%f %f %f] %f %s %s %s\n", s.x, s.offset, s.z, s.angle,
                  s.model_name.empty() ? "NULL" : s.model_name.c_str(), s.texture_name.c_str(),
                  s.shape_name.empty() ? "null" : s.shape_name.c_str());
    }
    return replaced(f, name, "statues");
}
