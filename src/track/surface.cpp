// Reading surface types and looking up their friction and rolling curves.
#include "track/surface.h"

#include "files/file_numbers.h"
#include "files/game_file.h"
#include "files/texture.h"
#include "platform/messages.h"
#include "platform/tick_math.h"
#include "track/terrain.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

// The lookups take a speed of 0 as the end of a curve, so speeds from the file at or below 0 are
// raised to this.
const float min_speed = 9.536743e-7f; // 2^-20: no point sits at speed 0

// A surface type while its "tileinfo" statements are read.
struct Builder {
    unsigned texture = 0;
    std::string texture_name;
    std::vector<std::pair<float, float>> friction;               // (speed, coefficient)
    std::vector<std::pair<float, std::pair<float, float>>> roll; // (speed, (low, high))
    // Slots from `emitters` on are unused; commit sets their kind to 0.
    RoostEmitter roost[SURFACE_EMITTERS];
    int emitters = 0;
};

// Gives the bare file name that surface_code compares: "@tiles/dirt.png" and "@dirt.png" both give
// "dirt.png".
std::string file_part(const std::string &name)
{
    std::string n = !name.empty() && name[0] == '@' ? name.substr(1) : name;
    size_t slash = n.rfind('/');
    return slash == std::string::npos ? n : n.substr(slash + 1);
}

// Turns the collected statements into a finished surface. Unused curve slots get speed 0, which
// ends the curve for surface_friction and surface_roll_resist.
SurfaceType commit(Builder &b)
{
    SurfaceType t;
    // The lookups walk up from the lowest speed, so the points must be sorted, whatever their
    // order in the file. Points of equal speed keep their file order.
    std::stable_sort(b.friction.begin(), b.friction.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    std::stable_sort(b.roll.begin(), b.roll.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    // A curve needs at least one point, so that slot 0 has a speed other than 0. A single point
    // gives the same value at all speeds.
    if (b.friction.empty())
        b.friction.push_back({1.0f, 1.0f});
    if (b.roll.empty())
        b.roll.push_back({1.0f, {5.0f, 15.0f}});
    for (int k = 0; k < SURFACE_POINTS; ++k) {
        bool f = k < (int)b.friction.size(), r = k < (int)b.roll.size();
        t.friction[k] = f ? b.friction[k].second : 1.0f;
        t.friction_speed[k] = f ? b.friction[k].first : 0.0f;
        t.roll_low[k] = r ? b.roll[k].second.first : 5.0f;
        t.roll_high[k] = r ? b.roll[k].second.second : 15.0f;
        t.roll_speed[k] = r ? b.roll[k].first : 0.0f;
    }
    t.texture = b.texture;
    for (int e = 0; e < SURFACE_EMITTERS; ++e) {
        t.roost[e] = b.roost[e];
        if (e >= b.emitters)
            t.roost[e].kind = 0;
    }
    t.texture_file = file_part(b.texture_name);
    return t;
}

void warn(const char *text)
{
    show_message(text);
}

// Splits a roost argument into items; double quotes group and are removed.
std::vector<std::string> roost_items(const char *text)
{
    std::vector<std::string> items;
    std::string item;
    bool quoted = false, have = false;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts an item, so "" gives an empty one. The argument texture="my
            // dirt.png" size=2 gives two items, the first with its space kept.
            have = true;
            continue;
        }
        if (!quoted && strchr(" \f\n\r\t\b", c)) {
            if (have)
                items.push_back(item);
            item.clear();
            have = false;
            continue;
        }
        item += c;
        have = true;
    }
    // The last item has no white space after it, and an open quote ends with the text.
    if (have)
        items.push_back(item);
    return items;
}

// Sets the defaults first, then applies the items from left to right, so the last of two equal
// parameters wins. A bad or unknown item is warned about and the rest are still read.
void read_roost(const Terrain &terrain, RoostEmitter *e, const char *argument)
{
    e->kind = 1;
    e->texture = terrain_texture(terrain, "@roost.png");
    struct FloatItem {
        const char *prefix;
        // A pointer to a member, not to a value of one emitter, which lets the table be static and
        // shared by all calls.
        float RoostEmitter::*field;
        const char *warning;
    };
    static const FloatItem floats[] = {
        {"count=", &RoostEmitter::count, "tileinfo warning: bad count\n"},
        {"dig=", &RoostEmitter::dig, "tileinfo warning: bad dig\n"},
        {"slip_threshold=", &RoostEmitter::slip_threshold, "tileinfo warning: bad slip_threshold\n"},
        {"slow_angle=", &RoostEmitter::slow_angle, "tileinfo warning: bad slow_angle\n"},
        {"fast_angle=", &RoostEmitter::fast_angle, "tileinfo warning: bad fast_angle\n"},
        {"slow_speed=", &RoostEmitter::slow_speed, "tileinfo warning: bad slow_speed\n"},
        {"fast_speed=", &RoostEmitter::fast_speed, "tileinfo warning: bad fast_speed\n"},
        {"size=", &RoostEmitter::size, "tileinfo warning: bad size\n"},
        {"grow=", &RoostEmitter::grow, "tileinfo warning: bad grow\n"},
        {"drag=", &RoostEmitter::drag, "tileinfo warning: bad drag\n"},
        {"vscale=", &RoostEmitter::vscale, "tileinfo warning: bad vscale\n"},
        {"randomize=", &RoostEmitter::randomize, "tileinfo warning: bad randomize\n"},
    };
    struct ByteItem {
        const char *prefix;
        uint8_t *target;
        bool per_step;
        const char *warning;
    };
    // These entries point into *e itself, so the table is built anew on each call and must not be
    // made static. The "=" in each prefix keeps "r=" from matching "randomize=".
    const ByteItem bytes[] = {
        {"r=", &e->colour[0], false, "tileinfo warning: bad r\n"},
        {"g=", &e->colour[1], false, "tileinfo warning: bad g\n"},
        {"b=", &e->colour[2], false, "tileinfo warning: bad b\n"},
        {"a=", &e->colour[3], false, "tileinfo warning: bad a\n"},
        {"fade_r=", &e->fade[0], true, "tileinfo warning: bad fade_r\n"},
        {"fade_g=", &e->fade[1], true, "tileinfo warning: bad fade_g\n"},
        {"fade_b=", &e->fade[2], true, "tileinfo warning: bad fade_b\n"},
        {"fade_a=", &e->fade[3], true, "tileinfo warning: bad fade_a\n"},
    };
    // A roost number; one that does not read, or is not finite and within
    // +-1e9, is warned about and taken as 0.
    auto number = [](const char *text, const char *warning) {
        char *end;
        double v = strtod(text, &end);
        // When strtod reads nothing, end stays at the start of the text. Anything after a number
        // is ignored.
        if (end == text || !file_number_in(v, -1e9, 1e9)) {
            warn(warning);
            return 0.0;
        }
        return v;
    };
    for (const std::string &item : roost_items(argument)) {
        const char *s = item.c_str();
        auto starts = [&](const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; };
        if (starts("texture=")) {
            e->texture = terrain_texture(terrain, data_file_name(s + 8).c_str());
            continue;
        }
        if (starts("splash=")) {
            // Text that is not a number reads as 0 and leaves the kind as it is.
            if (strtod(s + 7, nullptr) != 0)
                e->kind = 2;
            continue;
        }
        bool matched = false;
        for (const FloatItem &f : floats) {
            if (starts(f.prefix)) {
                e->*f.field = (float)number(s + strlen(f.prefix), f.warning);
                matched = true;
                break;
            }
        }
        for (const ByteItem &b : bytes) {
            // An item taken by the first table, or by an earlier entry here, is not read twice.
            if (matched || !starts(b.prefix))
                continue;
            // The limit of 1e9 keeps the value within a long long. Going through that type lets a
            // negative number wrap, where a direct conversion to unsigned would be undefined: for
            // a colour, 300 gives 44 and -1 gives 255.
            double v = number(s + strlen(b.prefix), b.warning);
            matched = true;
            // Scaled before the cut to a whole number, so that the fraction is lost only once.
            if (b.per_step)
                v *= TICK_SECONDS;
            // The low byte of the whole number, as the file format always did.
            *b.target = (uint8_t)(unsigned)(long long)v;
        }
        if (!matched) {
            char text[128];
            snprintf(text, sizeof text, "tileinfo warning: unknown roost parameter '%.40s'\n", s);
            warn(text);
        }
    }
}

} // namespace

// The statements fill one Builder until "addtile" turns it into a surface, so statements after the
// last "addtile" have no effect. A bad line is warned about and skipped, and the result is 1 in
// any case.
int load_tileinfo(Terrain *terrain, GameFile *f)
{
    terrain->surfaces.clear();
    Builder b;
    char line[1024];
    // The limit is tested before a line is read, so reading stops once the list is full.
    while ((int)terrain->surfaces.size() < SURFACE_TYPES_MAX && gf_gets(f, line, sizeof line)) {
        char *p = line + strspn(line, " \t\r\n");
        if (!*p)
            continue;
        size_t word_len = strcspn(p, " \t\r\n");
        std::string keyword(p, word_len);
        char *argument = p + word_len;
        argument += strspn(argument, " \t");
        // Removes the line end from the argument; a keyword alone on its line gets an empty one.
        argument[strcspn(argument, "\r\n")] = '\0';

        if (keyword == "texture") {
            b.texture_name = data_file_name(argument);
            b.texture = terrain_texture(*terrain, b.texture_name.c_str());
        } else if (keyword == "friction") {
            float coefficient, speed;
            if (sscanf(argument, "%f %f", &coefficient, &speed) != 2 || !file_number_in(coefficient, -1e6, 1e6) ||
                !file_number_in(speed, -1e6, 1e6)) {
                warn("tileinfo warning: bad friction parameters\n");
            } else if (b.friction.size() == SURFACE_POINTS) {
                warn("tileinfo warning: too many friction points\n");
            } else {
                // The file gives the coefficient first, but the speed is stored first because
                // commit sorts by it: "0.8 10" becomes (10, 0.8). A negative coefficient becomes
                // 0.
                b.friction.push_back({speed > min_speed ? speed : min_speed, coefficient > 0 ? coefficient : 0});
            }
        } else if (keyword == "roll_resist") {
            float low, high, speed;
            if (sscanf(argument, "%f %f %f", &low, &high, &speed) != 3 || !file_number_in(low, -1e6, 1e6) ||
                !file_number_in(high, -1e6, 1e6) || !file_number_in(speed, -1e6, 1e6)) {
                warn("tileinfo warning: bad roll_resist parameters\n");
            } else if (b.roll.size() == SURFACE_POINTS) {
                warn("tileinfo warning: too many roll_resist points\n");
            } else {
                // Stored by speed as well: "4 12 10" becomes speed 10 with low 4 and high 12.
                b.roll.push_back({speed > min_speed ? speed : min_speed, {low > 0 ? low : 0, high > 0 ? high : 0}});
            }
        } else if (keyword == "roost") {
            if (b.emitters == SURFACE_EMITTERS)
                warn("tileinfo warning: too many roost types\n");
            else
                read_roost(*terrain, &b.roost[b.emitters++], argument);
        } else if (keyword == "addtile") {
            terrain->surfaces.push_back(commit(b));
            // The next surface starts from the defaults and takes nothing over from this one.
            b = Builder();
        } else {
            char text[1024];
            snprintf(text, sizeof text, "tileinfo warning: Unknown identifier '%.950s'\n", keyword.c_str());
            warn(text);
        }
    }
    // Must come after the last surface is added, because a name may refer to a surface further
    // down the list.
    compute_surface_codes(&terrain->surfaces);
    return 1;
}

// Reads one surface per line: a texture name, with up to three numbers in front for friction and
// low and high rolling resistance. "0.9 4 12 dirt.png" sets all three, while "dirt.png" alone
// keeps 1, 5 and 15.
void load_texturelist(Terrain *terrain, GameFile *f)
{
    terrain->surfaces.clear();
    char line[1024];
    while ((int)terrain->surfaces.size() < SURFACE_TYPES_MAX && gf_gets(f, line, sizeof line)) {
        char *p = line;
        while (isspace((unsigned char)*p))
            ++p;
        if (!*p)
            continue;
        float friction = 1.0f, low = 5.0f, high = 15.0f;
        int used = 0;
        char *name = p;
        // %n stores how many characters were read and is not counted in the result, so `used`
        // shows where the name begins.
        if (sscanf(p, "%f %f %f %n", &friction, &low, &high, &used) >= 3 && used > 0)
            name = p + used;
        // Numbers that are not finite and within +-1e6 give the defaults.
        if (!file_number_in(friction, -1e6, 1e6) || !file_number_in(low, -1e6, 1e6) || !file_number_in(high, -1e6, 1e6))
            friction = 1.0f, low = 5.0f, high = 15.0f;
        name[strcspn(name, "\r\n")] = '\0';
        SurfaceType t;
        // Only slot 0 has a speed other than 0, so both lookups give its values at any speed.
        for (int k = 0; k < SURFACE_POINTS; ++k) {
            t.friction[k] = friction;
            t.friction_speed[k] = k == 0 ? 1.0f : 0.0f;
            t.roll_low[k] = low;
            t.roll_high[k] = high;
            t.roll_speed[k] = k == 0 ? 1.0f : 0.0f;
        }
        std::string texture = data_file_name(name);
        t.texture = terrain_texture(*terrain, texture.c_str());
        // This format has no roost settings, so the first emitter is switched on with the standard
        // texture and the others are off.
        t.roost[0].kind = 1;
        t.roost[0].texture = terrain_texture(*terrain, "@roost.png");
        for (int e = 1; e < SURFACE_EMITTERS; ++e)
            t.roost[e].kind = 0;
        t.texture_file = file_part(texture);
        terrain->surfaces.push_back(t);
    }
    compute_surface_codes(&terrain->surfaces);
}

// Packs a blend name such as "dirt-mud-0110.png" into one number: the index of the first surface
// times 65536, plus that of the second times 256, plus the four binary digits. With "mud.png" at 0
// and "dirt.png" at 1 this is 65536 + 0 + 6 = 65542. A name without a dash, or whose first part is
// not in the list, gives -1.
int32_t surface_code(const std::string &n, const std::vector<std::string> &names)
{
    size_t dash = n.find('-');
    if (dash == std::string::npos)
        return -1;
    auto find = [&](const std::string &base) {
        // The dot makes the base match whole: "dirt" finds "dirt.png" but neither "dirty.png" nor
        // "dirt-mud-0110.png". Of several matches the first in the list is taken.
        std::string prefix = base + ".";
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k].compare(0, prefix.size(), prefix) == 0)
                return (int)k;
        return -1;
    };
    int i = find(n.substr(0, dash));
    if (i < 0)
        return -1;
    std::string rest = n.substr(dash + 1);
    // A variant counts as the plain surface on both sides: "dirt-alt1.png" with "dirt.png" at 1
    // gives 65536 + 256 = 65792.
    if (rest.size() >= 4 && rest.compare(0, 3, "alt") == 0 && isdigit((unsigned char)rest[3]))
        return (i << 16) + (i << 8);
    size_t next = rest.find('-');
    int j = find(rest.substr(0, next));
    // Differs from -1, so compute_surface_codes keeps it instead of putting in the surface's own
    // index.
    if (j < 0)
        return -256;
    int mask = 0, bits = 0;
    if (next != std::string::npos) {
        // Reads the digits from the highest down and stops after four or at the first other
        // character, so "0110" gives 6.
        for (size_t k = next + 1; k < rest.size() && bits < 4; ++k, ++bits) {
            if (rest[k] != '0' && rest[k] != '1')
                break;
            mask = mask * 2 + (rest[k] - '0');
        }
    }
    // Fewer than four digits are no mask, and the code is then built without one.
    if (bits == 4)
        return mask + (i << 16) + (j << 8);
    return (i << 16) + (j << 8);
}

void compute_surface_codes(std::vector<SurfaceType> *surfaces)
{
    // All names are gathered first because surface_code looks through the whole list.
    std::vector<std::string> names;
    for (const SurfaceType &t : *surfaces)
        names.push_back(t.texture_file);
    for (size_t t = 0; t < surfaces->size(); ++t) {
        // A surface that is no blend gets its own index on both sides: index 2 gives 131072 + 512
        // = 131584.
        int32_t code = surface_code(names[t], names);
        (*surfaces)[t].code = code == -1 ? (int32_t)((t << 16) + (t << 8)) : code;
    }
}

// Blends between the two points around v, using squared speeds, so the sign of v does not matter.
// With friction 1.0 at speed 5 and 0.5 at 10, v = 7 gives t = (49 - 25) / (100 - 25) = 0.32 and a
// result of 0.84.
float surface_friction(const SurfaceType &s, float v)
{
    int k = 0;
    // Finds the first point faster than v; a speed of 0 ends the curve early. The negated
    // comparison sends a v that is not a number to the last point.
    while (k < SURFACE_POINTS && s.friction_speed[k] != 0 && !(v * v < s.friction_speed[k] * s.friction_speed[k]))
        ++k;
    if (k == 0)
        return s.friction[0];
    if (k == SURFACE_POINTS || s.friction_speed[k] == 0)
        return s.friction[k - 1];
    // The loop has shown that v * v is at least lo and below hi, so hi - lo is above 0 even if the
    // file repeats a speed.
    float lo = s.friction_speed[k - 1] * s.friction_speed[k - 1];
    float hi = s.friction_speed[k] * s.friction_speed[k];
    float t = (v * v - lo) / (hi - lo);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return s.friction[k - 1] + t * (s.friction[k] - s.friction[k - 1]);
}

// Works like surface_friction but on v itself, not its square, so a negative v gets the first
// point. With low and high 4 and 10 at speed 5, and 8 and 20 at 15, v = 10 gives 6 and 15.
void surface_roll_resist(const SurfaceType &s, float v, float *low, float *high)
{
    int k = 0;
    while (k < SURFACE_POINTS && s.roll_speed[k] != 0 && !(v < s.roll_speed[k]))
        ++k;
    // Below the first point or beyond the last there is nothing to blend with, so the nearest
    // point's values hold.
    if (k == 0 || k == SURFACE_POINTS || s.roll_speed[k] == 0) {
        int at = k == 0 ? 0 : k - 1;
        *low = s.roll_low[at];
        *high = s.roll_high[at];
        return;
    }
    float t = (v - s.roll_speed[k - 1]) / (s.roll_speed[k] - s.roll_speed[k - 1]);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    *low = s.roll_low[k - 1] + t * (s.roll_low[k] - s.roll_low[k - 1]);
    *high = s.roll_high[k - 1] + t * (s.roll_high[k] - s.roll_high[k - 1]);
}
