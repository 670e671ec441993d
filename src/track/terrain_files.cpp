// Loading and saving a track's ground files.
//
// "terrain.hf": "M L min max" and then either ":" and P*P 16-bit little-endian
// samples (row by row) or nothing more, the samples then coming from the
// 16-bit grey "terrain.png". A sample s is the height min + s*(max-min)/65535.
#include "track/terrain.h"
#include "track/terrain_drawing.h"

#include "files/digest.h"
#include "files/file_numbers.h"
#include "files/game_file.h"
#include "files/image.h"
#include "files/texture.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "track/track_list.h"
#include "track/track_settings.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Loading fills a terrain in a fixed order: the header gives the sizes, the sizes shape the
// heights and the shading, and the surface list must exist before tile indices can be clamped to
// it. After each stage the matching entry of the drawing table is called, and it does nothing for
// a terrain that is not drawn. A failing stage goes through one helper that empties the record, so
// a half-loaded terrain is not left behind. Saving writes the heights, shading, tiles and decals
// back in forms the loader accepts, but not the shadows or the surface types.
TrackSettings track_settings;

namespace
{

GameFile *open_track_file(const std::string &folder, const char *name)
{
    return gf_open(track_file(folder, name).c_str(), "rb");
}

// Ends a failed load: pass null when the caller has already reported the cause. The false it
// returns becomes the 0 of load_terrain.
bool fail(Terrain *t, const char *message)
{
    if (message)
        show_message(message);
    free_terrain(t);
    return false;
}

void log_texture_memory(const char *format)
{
    if (track_settings.verbose >= 1)
        zeph_log(format, (unsigned long)texture_memory());
}

// Needs points_per_side, min_height and max_height set already, and the file positioned just after
// the header. It leaves `hf` open for the caller to close.
bool read_heights(Terrain *t, GameFile *hf, const std::string &folder)
{
    size_t count = (size_t)t->points_per_side * t->points_per_side;
    // Height of one sample step. With heights from -10 to 20 it is 30/65535, so sample 0 gives -10
    // and sample 65535 gives 20.
    float scale = (t->max_height - t->min_height) / 65535.0f;
    Digest digest;
    digest_init(&digest);
    // The header scan has already skipped white space, so this is either the ':' before inline
    // samples or, for any other character or the end of the file, the sign to use the image.
    int c = gf_getc(hf);
    // Inline samples must all be there before the grid is made for them.
    if (c == ':' && gf_remaining(hf) < 2 * count)
        return false;
    t->heights.resize(count);
    if (c == ':') {
        // Read a block at a time: a header alone never allocates more than
        // the samples present can fill.
        std::vector<uint8_t> bytes(2 * 32768);
        // The inner loop advances k. A 513-point side has 263169 samples: eight full blocks of
        // 32768, then one of 1025.
        for (size_t k = 0; k < count;) {
            size_t n = std::min(count - k, bytes.size() / 2);
            if (gf_read(hf, bytes.data(), 2 * n) != 2 * n)
                return false;
            digest_update(&digest, bytes.data(), 2 * n);
            // Low byte first: bytes 0x34 0x12 make 0x1234, sample 4660, whatever the byte order of
            // the machine.
            for (size_t i = 0; i < n; ++i, ++k)
                t->heights[k] = t->min_height + (bytes[2 * i] | bytes[2 * i + 1] << 8) * scale;
        }
    } else {
        std::vector<uint16_t> samples;
        int w = 0, h = 0;
        // An unreadable image is not an error: the ground becomes flat at the minimum height and
        // loading goes on.
        if (!read_heights_png(track_file(folder, "terrain.png").c_str(), &samples, &w, &h)) {
            std::fill(t->heights.begin(), t->heights.end(), t->min_height);
        } else {
            int p = t->points_per_side;
            for (int j = 0; j < p; ++j) {
                for (int i = 0; i < p; ++i) {
                    // The image need not match the grid: a larger one is cropped, and a smaller
                    // one repeats its last row and column. With 5 points and a width of 4, point 4
                    // reads column 3.
                    uint16_t s = samples[(size_t)std::min(j, h - 1) * w + std::min(i, w - 1)];
                    // Hashed as low byte then high byte, the layout of inline samples, so the same
                    // heights give the same digest from either source.
                    uint8_t pair[2] = {(uint8_t)(s & 0xff), (uint8_t)(s >> 8)};
                    digest_update(&digest, pair, 2);
                    t->heights[(size_t)j * p + i] = t->min_height + s * scale;
                }
            }
        }
    }
    uint8_t hash[DIGEST_SIZE];
    digest_final(&digest, hash);
    if (track_settings.verbose >= 2)
        zeph_log("%s\n", digest_hex(hash).c_str());
    return true;
}

// Reads a map of exactly P x P pixels; 0 missing, -1 unreadable, -2 wrong size.
int read_map(GameFile *f, bool ppm, int size, Image *image)
{
    bool ok = ppm ? read_image_ppm(f, image) : read_image_pgm(f, image);
    // Closed here on every path, so callers must not close the file again. The image keeps its
    // dimensions on a wrong size, for the caller's message.
    gf_close(f);
    if (!ok)
        return -1;
    return image->width == size && image->height == size ? 1 : -2;
}

} // namespace

void free_terrain(Terrain *t)
{
    // The drawing side is told first, while the record still holds its data and its `drawn` flag,
    // which chooses the table.
    terrain_drawing(*t).free(t);
    // Assigning a fresh record would turn `drawn` back to true, so it is carried across. A caller
    // can therefore set it before load_terrain, which starts by freeing.
    bool drawn = t->drawn;
    *t = Terrain();
    t->drawn = drawn;
}

unsigned terrain_texture(const Terrain &terrain, const char *name)
{
    return terrain.drawn ? load_texture(name) : 0;
}

int load_terrain(Terrain *t, const std::string &folder)
{
    free_terrain(t);
    std::string hf_name = track_file(folder, "terrain.hf");
    GameFile *hf = gf_open(hf_name.c_str(), "rb");
    if (!hf) {
        show_messagef("Can't open '%.950s'", hf_name.c_str());
        return fail(t, nullptr);
    }
    int level;
    float spacing, low, high;
    // Sizes beyond these would not fit in memory or mean nothing.
    if (gf_scanf(hf, "%d %f %f %f ", &level, &spacing, &low, &high) != 4 || level < 0 || level > TERRAIN_MAX_LEVEL ||
        !file_number_in(spacing, TERRAIN_MIN_SPACING, TERRAIN_MAX_SPACING) ||
        !file_number_in(low, -TERRAIN_MAX_HEIGHT, TERRAIN_MAX_HEIGHT) ||
        !file_number_in(high, -TERRAIN_MAX_HEIGHT, TERRAIN_MAX_HEIGHT)) {
        gf_close(hf);
        show_message("Bad height field parameters");
        return fail(t, "Error reading heights");
    }
    // Level 3 with spacing 2 gives 8 tiles and 17 points a side, and an extent of 32: each tile
    // covers two by two cells.
    t->level = level;
    t->tiles_per_side = 1 << level;
    t->points_per_side = 2 * t->tiles_per_side + 1;
    t->spacing = spacing;
    t->extent = 2 * t->tiles_per_side * spacing;
    t->double_spacing = 2 * spacing;
    t->min_height = low;
    t->max_height = high;
    bool heights_ok = read_heights(t, hf, folder);
    gf_close(hf);
    if (!heights_ok)
        return fail(t, "Error reading heights");
    terrain_drawing(*t).heights(t);

    int p = t->points_per_side;
    Image image;
    // This file already holds half intensities and is preferred. Values from "shading.ppm" are
    // halved after reading, 200 becoming 100, so the record has one scale either way.
    GameFile *f = open_track_file(folder, "shadingx2.ppm");
    bool doubled = f != nullptr;
    if (!f)
        f = open_track_file(folder, "shading.ppm");
    if (!f) {
        show_messagef("Can't open '%.950s'", track_file(folder, "shading.ppm").c_str());
        return fail(t, nullptr);
    }
    int got = read_map(f, true, p, &image);
    if (got == -1)
        return fail(t, "Error reading shading");
    if (got == -2) {
        show_messagef("Bad shading dimensions (%dx%d)", image.width, image.height);
        return fail(t, nullptr);
    }
    t->shading.assign(image.pixels.begin(), image.pixels.begin() + (size_t)p * p * 3);
    if (!doubled)
        for (uint8_t &b : t->shading)
            b >>= 1;

    log_texture_memory("%lu bytes texture memory used before ground tiles loaded\n");
    if ((f = open_track_file(folder, "tileinfo"))) {
        load_tileinfo(t, f);
    } else if ((f = open_track_file(folder, "texturelist"))) {
        load_texturelist(t, f);
    } else {
        show_messagef("Can't open '%.950s'", track_file(folder, "texturelist").c_str());
        return fail(t, nullptr);
    }
    gf_close(f);
    log_texture_memory("%lu bytes texture memory used after ground tiles loaded\n");

    size_t tiles = (size_t)t->tiles_per_side * t->tiles_per_side;
    if (!(f = open_track_file(folder, "tilemap"))) {
        show_messagef("Can't open '%.950s'", track_file(folder, "tilemap").c_str());
        return fail(t, nullptr);
    }
    t->tile_map.assign(tiles, 0);
    size_t read = gf_read(f, t->tile_map.data(), tiles);
    gf_close(f);
    if (read != tiles)
        return fail(t, "Error reading tilemap");
    // With no surface type at all every tile shows type 0 and the physics
    // falls back to its defaults for it.
    int last_type = t->surfaces.empty() ? 0 : (int)t->surfaces.size() - 1;
    // Keeps each tile a valid index into a non-empty surface list: with 5 types, a byte of 9
    // becomes 4.
    for (uint8_t &b : t->tile_map)
        if (b > last_type)
            b = (uint8_t)last_type;

    terrain_drawing(*t).low_detail(t);
    log_texture_memory("%lu bytes texture memory used after low detail ground textures\n");

    t->shadows.assign((size_t)p * p, 0);
    if ((f = open_track_file(folder, "shadows.pgm"))) {
        got = read_map(f, false, p, &image);
        if (got == -1)
            return fail(t, "Error reading shadows");
        if (got == -2) {
            zeph_log("Bad shadow dimensions (%dx%d)\n", image.width, image.height);
            return fail(t, nullptr);
        }
        // The file counts the other way: pixel 0 becomes 255, no shadow, and pixel 255 becomes 0.
        for (size_t k = 0; k < t->shadows.size(); ++k)
            t->shadows[k] = (uint8_t)(255 - image.pixels[k]);
    }
    terrain_drawing(*t).textures(t);

    // Decals are optional. Reading stops quietly at the first entry that doesn't match the whole
    // pattern, keeping those before it. The name width of 1023 leaves room for the terminator.
    if ((f = open_track_file(folder, "decals"))) {
        float x, z, angle, length, aspect;
        char name[1024];
        while (gf_scanf(f, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &length, &aspect, name) == 6) {
            // A decal must lie somewhere with a size: anything else would
            // paint nothing or everything.
            if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(angle) || !(length > 0) || !(length < 1e6f) ||
                !(aspect > 0) || !(aspect < 1e6f)) {
                zeph_log("Skipping decal '%.900s' with bad numbers\n", name);
                continue;
            }
            // A terrain that is not drawn gets 0 here, so its decal list stays empty.
            unsigned texture = terrain_texture(*t, data_file_name(name).c_str());
            if (!texture)
                continue;
            Decal d = {texture, x, z, angle, length, aspect, std::sin(angle), std::cos(angle)};
            t->decals.push_back(d);
            terrain_drawing(*t).decal(t, d);
        }
        gf_close(f);
    }
    return 1;
}

int save_terrain(Terrain *t, const std::string &folder)
{
    if (t->heights.empty())
        return 0;
    // The range is taken afresh from the current heights, so edits beyond the old limits still fit
    // and the 16 bits cover just what is used. This changes the record as well as the file.
    auto range = std::minmax_element(t->heights.begin(), t->heights.end());
    t->min_height = *range.first;
    t->max_height = *range.second;
    int p = t->points_per_side;
    // Each file is written beside the old one and put in its place only
    // when written whole.
    auto write = [&](const char *file, const std::function<void(GameFile *)> &body) {
        std::string name = track_file(folder, file);
        GameFile *f = gf_open_new(name.c_str());
        if (f)
            body(f);
        if (!f || !gf_replace(f, name.c_str())) {
            show_messagef("Can't open '%s'", file);
            return false;
        }
        return true;
    };

    // The samples first, then the range they are scaled to: a failure
    // between the two leaves the old pair.
    // A flat ground has no range to scale into; every sample is then 0.
    float span = t->max_height - t->min_height;
    std::vector<uint16_t> samples((size_t)p * p);
    // Adding 0.5 rounds to the nearest step: height 2.5 in a range of 0 to 10 gives 16383.75,
    // stored as 16384. The top height gives 65535.5, which truncates to 65535 and so can't
    // overflow.
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = span > 0 ? (uint16_t)((t->heights[k] - t->min_height) / span * 65535.0f + 0.5f) : 0;
    if (!write_heights_png(track_file(folder, "terrain.png").c_str(), samples.data(), p, p)) {
        show_message("Can't write 'terrain.png'");
        return 0;
    }
    // No ':' follows the numbers, which sends the loader to "terrain.png" for the samples.
    if (!write("terrain.hf",
               [&](GameFile *f) { gf_printf(f, "%d %f %f %f\n", t->level, t->spacing, t->min_height, t->max_height); }))
        return 0;

    // Both versions are written because the loader prefers "shadingx2.ppm": an old one left in
    // place would hide the new shading. A stored 100 goes out as 100 there and as 200 in
    // "shading.ppm", where anything from 128 up is capped at 255.
    for (bool doubled : {false, true}) {
        bool ok = write(doubled ? "shadingx2.ppm" : "shading.ppm", [&](GameFile *f) {
            gf_printf(f, "P6\n%d %d\n255\n", p, p);
            std::vector<uint8_t> bytes = t->shading;
            bytes.resize((size_t)p * p * 3);
            if (!doubled)
                for (uint8_t &b : bytes)
                    b = (uint8_t)std::min(2 * b, 255);
            gf_write(f, bytes.data(), bytes.size());
        });
        if (!ok)
            return 0;
    }
    if (!write("tilemap", [&](GameFile *f) { gf_write(f, t->tile_map.data(), t->tile_map.size()); }))
        return 0;
    // Written even when empty, so decals removed in the editor stay removed.
    return write("decals",
                 [&](GameFile *f) {
                     // Written in the pattern load_terrain scans. A decal whose texture has no
                     // name is left out, since it could not be loaded again.
                     for (const Decal &d : t->decals)
                         if (const char *name = texture_name(d.texture))
                             gf_printf(f, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.length, d.aspect, name);
                 })
               ? 1
               : 0;
}
