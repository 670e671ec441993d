// The "flaggers" and "lighting" files.
#include "files/file_numbers.h"
#include "files/game_file.h"
#include "files/texture.h"
#include "platform/messages.h"
#include "track/objects.h"
#include "track/track.h"
#include "track/track_list.h"

#include <cmath>
#include <cstring>

namespace
{

// The width of 1023 leaves room for the closing zero byte. A name ends at white space, so it can't
// contain spaces.
bool read_name(GameFile *f, char name[1024])
{
    return gf_scanf(f, " %1023s ", name) == 1;
}

} // namespace

// Reads the file in a fixed order: the start flagger and its five pictures, the finish flagger and
// its four, then course flaggers until one does not read. What was read before a failure is kept.
// The checkpoints must already be loaded, because course flaggers are clamped to them.
void load_flaggers(Track *track, const std::string &folder)
{
    Flaggers &fl = track->objects.flaggers;
    // Drops the flaggers of an earlier load. Without a file the start and finish billboards stay
    // -1, which update_flaggers skips.
    fl = Flaggers();
    GameFile *f = gf_open(track_file(folder, "flaggers").c_str(), "rb");
    if (!f)
        return;
    char name[1024];
    float size, aspect;
    StartFlagger &s = fl.start;
    if (gf_scanf(f, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &s.a[0], &s.a[1], &s.a[2], &s.b[0], &s.b[1], &s.b[2], &size,
                 &aspect, &s.walk_time) != 9 ||
        !read_name(f, name) || !billboard_numbers_ok(s.a[0], s.a[1], s.a[2], size, aspect) ||
        !file_position_ok(s.b[0], s.b[1], s.b[2]) || !file_number_in(s.walk_time, 0, 1e6)) {
        // A failed read may have filled some of the fields, so the whole flagger goes back to its
        // defaults.
        fl.start = StartFlagger();
        goto done;
    }
    s.billboard = add_billboard(track, s.a[0], s.a[1], s.a[2], size, aspect, name);
    // The first picture is taken from the billboard because add_billboard has already split off a
    // colour prefix. The later names go straight to terrain_texture.
    s.pictures[0] = track->objects.billboards[s.billboard].texture;
    for (int k = 1; k < 5; ++k) {
        if (!read_name(f, name))
            goto done;
        s.pictures[k] = terrain_texture(track->terrain, data_file_name(name).c_str());
    }
    {
        FinishFlagger &e = fl.finish;
        float x, y, z;
        if (gf_scanf(f, " [ %f %f %f ] %f %f ", &x, &y, &z, &size, &aspect) != 5 || !read_name(f, name) ||
            !billboard_numbers_ok(x, y, z, size, aspect))
            goto done;
        e.billboard = add_billboard(track, x, y, z, size, aspect, name);
        e.pictures[0] = track->objects.billboards[e.billboard].texture;
        for (int k = 1; k < 4; ++k) {
            if (!read_name(f, name))
                goto done;
            e.pictures[k] = terrain_texture(track->terrain, data_file_name(name).c_str());
        }
    }
    for (;;) {
        float x, y, z;
        CourseFlagger c;
        if (gf_scanf(f, " [ %f %f %f ] %f %f %d %d %d %d", &x, &y, &z, &size, &aspect, &c.checkpoints[0],
                     &c.checkpoints[1], &c.checkpoints[2], &c.checkpoints[3]) != 9 ||
            !read_name(f, name) || !billboard_numbers_ok(x, y, z, size, aspect))
            break;
        // With 10 checkpoints, last is 9, so 12 becomes 9 and -5 becomes -1. With no checkpoints
        // last is -1, and each entry ends up as -1, meaning none.
        int last = (int)track->objects.gates.checkpoints.size() - 1;
        for (int &k : c.checkpoints)
            k = k < -1 ? -1 : k > last ? last : k;
        c.billboard = add_billboard(track, x, y, z, size, aspect, name);
        c.idle = track->objects.billboards[c.billboard].texture;
        if (!read_name(f, name))
            break;
        c.warning = terrain_texture(track->terrain, data_file_name(name).c_str());
        fl.course.push_back(c);
    }
done:
    gf_close(f);
}

namespace
{

void show_picture(Billboard *b, unsigned picture, int tick)
{
    // An unchanged picture returns early, so that its animation runs on instead of starting again
    // at each update.
    if (b->texture == picture)
        return;
    if (b->texture)
        pause_animation(b->texture);
    if (picture)
        start_animation(picture, tick);
    b->texture = picture;
}

} // namespace

// The flaggers refer to their billboards by the index add_billboard returned, so `shown` must keep
// the order of the track's own list. The track itself is not changed; positions and pictures are
// written to `shown` alone.
void update_flaggers(const Track &track, const FlaggerView &v, std::vector<Billboard> *shown)
{
    const Flaggers &fl = track.objects.flaggers;
    std::vector<Billboard> &boards = *shown;
    // Gives null for -1, a flagger that was not loaded, and for an index past the end of `shown`.
    auto board = [&boards](int index) { return index >= 0 && index < (int)boards.size() ? &boards[index] : nullptr; };
    if (!track.objects.gates.gates.empty()) {
        if (Billboard *b = board(fl.start.billboard)) {
            const StartFlagger &s = fl.start;
            float t = v.seconds, t0 = v.start_seconds;
            // The walk starts one second after the start. With t0 = 10 and walk_time = 4, t = 13
            // gives (13 - 11) / 4 = 0.5, half way. A walk_time of 0 would divide by zero, so there
            // the flagger jumps from a to b at t0 + 1.
            float f = s.walk_time > 0 ? (t - (t0 + 1)) / s.walk_time : (t >= t0 + 1 ? 1.0f : 0.0f);
            f = f < 0 ? 0 : f > 1 ? 1 : f;
            b->x = s.a[0] + f * (s.b[0] - s.a[0]);
            b->z = s.a[2] + f * (s.b[2] - s.a[2]);
            // The middle numbers of a and b are offsets above the ground, so the flagger follows
            // the terrain along its way.
            b->y = terrain_height(track.terrain, b->x, b->z) + s.a[1] + f * (s.b[1] - s.a[1]);
            // Pictures 0 to 2 change 0.1, 0.4 and 1 second after the start, 3 lasts for the walk
            // and 4 stays after it. With t0 = 10 and walk_time = 4, t = 10.2 shows 1, t = 13 shows
            // 3 and t = 15 shows 4.
            int picture = t < t0 + 0.1f ? 0 : t < t0 + 0.4f ? 1 : t < t0 + 1 ? 2 : t < t0 + 1 + s.walk_time ? 3 : 4;
            show_picture(b, s.pictures[picture], v.tick);
        }
        if (Billboard *b = board(fl.finish.billboard)) {
            int l = v.leader_laps;
            // The order of the tests settles overlaps: in a race of 2 laps with half_lap 1, a
            // leader with 1 lap done gets the last-lap picture 2, not the half-way picture 1.
            int picture = l >= v.race_laps ? 3 : l + 1 == v.race_laps ? 2 : l == v.half_lap ? 1 : 0;
            show_picture(b, fl.finish.pictures[picture], v.tick);
        }
    }
    for (const CourseFlagger &c : fl.course) {
        bool warn = false;
        // One marked checkpoint is enough. The range test comes before the lookup because k may be
        // -1 or past the end of `marked`.
        for (int k : c.checkpoints)
            warn = warn || (k >= 0 && k < (int)v.marked.size() && v.marked[(size_t)k]);
        if (Billboard *b = board(c.billboard))
            show_picture(b, warn ? c.warning : c.idle, v.tick);
    }
}

void load_lighting(Track *track, const std::string &folder)
{
    Lighting &l = track->objects.lighting;
    l = Lighting();
    GameFile *f = gf_open(track_file(folder, "lighting").c_str(), "rb");
    if (!f)
        return;
    // Both tables follow the order of Lighting::sky, so one index k links the key, the slot and
    // the default.
    static const char *const sky_keys[5] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
    static const char *const sky_defaults[5] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};
    // Collects flare_element lines until a flare_point or flare_vector line places them. Elements
    // therefore come before their position, and those after the last position are dropped.
    LensFlare flare = {};
    char line[1024];
    while (gf_gets(f, line, sizeof line)) {
        char *p = line + strspn(line, " \t");
        size_t word_len = strcspn(p, " \t\r\n");
        if (word_len == 0)
            continue;
        std::string key(p, word_len);
        char *arg = p + word_len;
        arg += strspn(arg, " \t");
        // Cuts the line end, which would otherwise become part of a file name. Spaces inside the
        // name stay.
        arg[strcspn(arg, "\r\n")] = '\0';
        float v[4];
        // A vector of the file, when all three numbers are within reach.
        auto read3 = [&]() {
            return sscanf(arg, " [ %f %f %f ] ", &v[0], &v[1], &v[2]) == 3 && file_position_ok(v[0], v[1], v[2]);
        };
        // Numbers go through v first, because sscanf may fill one or two and then fail; a bad line
        // leaves the earlier value whole.
        auto vector3 = [&](float out[3]) {
            if (read3())
                memcpy(out, v, sizeof(float) * 3);
        };
        bool sky = false;
        for (int k = 0; k < 5; ++k)
            if (key == sky_keys[k]) {
                l.sky[k] = terrain_texture(track->terrain, data_file_name(arg).c_str());
                sky = true;
            }
        if (sky)
            continue;
        if (key == "sun_vector") {
            vector3(l.sun_vector);
        } else if (key == "sun_color") {
            vector3(l.sun_colour);
        } else if (key == "ambient") {
            vector3(l.ambient);
        } else if (key == "global_ambient") {
            vector3(l.global_ambient);
        } else if (key == "sky_env") {
            l.environment = terrain_texture(track->terrain, data_file_name(arg).c_str());
        } else if (key == "flare_element") {
            FlareElement e;
            char name[1024] = "";
            // The count is tested first, so a ninth element is skipped rather than written past
            // the array.
            if (flare.count < FLARE_ELEMENTS &&
                sscanf(arg, " [ %f %f ] [ %f %f %f ] %f %1023s", &e.across, &e.along, &e.colour[0], &e.colour[1],
                       &e.colour[2], &e.size, name) >= 7 &&
                file_position_ok(e.across, e.along, e.size) &&
                file_position_ok(e.colour[0], e.colour[1], e.colour[2])) {
                e.texture = terrain_texture(track->terrain, data_file_name(name).c_str());
                flare.elements[flare.count++] = e;
            }
        } else if (key == "flare_point" || key == "flare_vector") {
            if (read3()) {
                memcpy(flare.position, v, sizeof(float) * 3);
                flare.kind = key == "flare_point" ? FLARE_POINT : FLARE_VECTOR;
                l.flares.push_back(flare);
                // The next flare starts with no elements.
                flare = LensFlare();
            }
        } else if (key == "fog") {
            // Colour and density are set together or not at all.
            if (sscanf(arg, " [ %f %f %f ] %f ", &v[0], &v[1], &v[2], &v[3]) == 4 &&
                file_position_ok(v[0], v[1], v[2]) && file_number_in(v[3], 0, 100)) {
                memcpy(l.fog_colour, v, sizeof(float) * 3);
                l.fog_density = v[3];
            }
        } else {
            // An unknown word ends the reading, but the values so far are kept and the steps below
            // still run.
            show_messagef("Error reading lighting: Unknown identifier '%.950s'\n", key.c_str());
            break;
        }
    }
    gf_close(f);
    float n = std::sqrt(l.sun_vector[0] * l.sun_vector[0] + l.sun_vector[1] * l.sun_vector[1] +
                        l.sun_vector[2] * l.sun_vector[2]);
    // A sun vector of all zeros has no direction and stays as it is, which avoids a division by
    // zero.
    if (n > 0)
        for (float &c : l.sun_vector)
            c /= n;
    for (int k = 0; k < 5; ++k)
        if (!l.sky[k])
            l.sky[k] = terrain_texture(track->terrain, sky_defaults[k]);
    if (!l.environment)
        l.environment = terrain_texture(track->terrain, "@sky-env.ppm");
}
