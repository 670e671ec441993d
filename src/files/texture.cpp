// Loading textures by name into the cache, and animated textures.
//
// ".seq" layout: "ANIM1", then step count S, frame count F, ticks per step
// and a loop flag; S frame indices; then F frames, each "J7" and an inline
// J7 image, or "PNG" and the rest of the line naming a PNG file.
#include "files/texture.h"

#include "files/renderer.h"

#include "files/game_file_local.h"
#include "platform/log.h"
#include "platform/messages.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// One cached texture. `generation` is that of its last use, or 0 for good if it was loaded before
// the first track; `memory` is the bytes counted for it in memory_used.
struct TextureRecord {
    unsigned id;
    int generation;
    long memory;
    std::string name;
};

// Keeps every frame decoded, so that a change of frame needs no file access. `steps` holds indices
// into `frames`, and `shown_frame` is the one the texture holds now.
struct AnimatedTexture {
    unsigned id;
    std::vector<Image> frames;
    std::vector<int> steps;
    int ticks_per_step;
    int loop;
    int start_tick;
    bool paused;
    int shown_frame;
    int first_level;
};

// The cache is shared by every race and the renderer; races on several
// threads load their tracks' textures under the lock.
std::recursive_mutex texture_lock;
// How many of the largest mipmap levels prepare may skip.
int detail_reduction = 1;
bool verbose;
int generation; // 0 until the first track: such textures are never freed
// Bytes of the textures used in the current generation, not of all those cached: it restarts at 0
// with each generation and grows as textures are loaded or used again.
long memory_used;
std::vector<TextureRecord> records;
std::vector<AnimatedTexture> animations;

bool equal_ignoring_case(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// An exact match anywhere in the list wins over one that differs in case, which also brings up a
// warning. The pointer holds only until `records` next changes.
TextureRecord *find_record(const std::string &name)
{
    for (TextureRecord &r : records)
        if (r.name == name)
            return &r;
    for (TextureRecord &r : records) {
        if (equal_ignoring_case(r.name, name)) {
            char text[1000];
            snprintf(text, sizeof text, "Warning: case mismatch on '%.900s'", name.c_str());
            show_message(text);
            return &r;
        }
    }
    return nullptr;
}

// Reads a word of at most 15 characters after white space.
std::string read_word(GameFile *f)
{
    // The character that ended the word goes back to the stream, so a reader that continues from
    // here misses nothing.
    std::string word;
    int c = gf_getc(f);
    while (c >= 0 && isspace(c))
        c = gf_getc(f);
    while (c >= 0 && !isspace(c) && word.size() < 15) {
        word += (char)c;
        c = gf_getc(f);
    }
    gf_unget(f, c);
    return word;
}

bool seq_error(const char *text)
{
    image_fail(text);
    return false;
}

// Leaves at least one step and one frame, each step a valid frame index and ticks_per_step at
// least 1. The later indexing and division rely on this without checking again.
bool read_sequence(GameFile *f, AnimatedTexture *anim)
{
    int steps, frames, ticks, loop;
    if (gf_scanf(f, "%d %d %d %d", &steps, &frames, &ticks, &loop) != 4 || steps <= 0 || frames <= 0 ||
        steps > 100000 || frames > 10000)
        return seq_error("Error reading .seq header");
    anim->steps.resize(steps);
    for (int &s : anim->steps)
        if (gf_scanf(f, "%d ", &s) != 1 || s < 0 || s >= frames)
            return seq_error("Error reading .seq steps");
    anim->ticks_per_step = ticks > 0 ? ticks : 1;
    anim->loop = loop;
    for (int i = 0; i < frames; ++i) {
        std::string word = read_word(f);
        Image frame;
        if (word == "J7") {
            if (!read_image_j_after_word(f, 4, &frame))
                return false;
        } else if (word == "PNG") {
            char line[1024];
            int c = gf_getc(f);
            while (c == ' ' || c == '\t')
                c = gf_getc(f);
            // This character is the first of the file name, so it goes back for gf_gets to read.
            gf_unget(f, c);
            if (!gf_gets(f, line, sizeof line))
                return seq_error("EOF while reading .seq");
            size_t n = strlen(line);
            // The line end and trailing blanks would otherwise count as part of the file name.
            while (n > 0 && isspace((unsigned char)line[n - 1]))
                line[--n] = '\0';
            if (!read_image_png(line, &frame)) {
                char text[1000];
                snprintf(text, sizeof text, "Can't read %.900s", line);
                return seq_error(text);
            }
        } else {
            char text[64];
            snprintf(text, sizeof text, "Error reading .seq frame %d", i);
            return seq_error(text);
        }
        // All frames take turns in one texture with one first_level, so they must agree in size
        // and channels.
        if (!anim->frames.empty()) {
            const Image &first = anim->frames[0];
            if (frame.width != first.width || frame.height != first.height)
                return seq_error("Width/height mismatch reading .seq");
            if (frame.channels != first.channels)
                return seq_error("Depth mismatch reading .seq");
        }
        anim->frames.push_back(std::move(frame));
    }
    return true;
}

// Power-of-two size and the full mipmap chain, then the first level to use.
int prepare(Image *image, const char *name, bool full_detail)
{
    if (resample_to_power_of_two(image)) {
        char text[1100];
        snprintf(text, sizeof text, "Warning: Non power of 2 texture '%.950s'", name);
        show_message(text);
    } else if (image->levels < mipmap_level_count(image->width, image->height)) {
        make_mipmaps(image);
    }
    int first = 0, w = image->width, h = image->height;
    int skip = full_detail ? 0 : detail_reduction;
    // Skips large levels while both sides exceed 128 and a smaller level remains. A 512x512 image
    // with a reduction of 3 stops at level 2, which is 128x128; a 512x128 image skips none.
    while (first < skip && w > 128 && h > 128 && first + 1 < image->levels) {
        ++first;
        w /= 2;
        h /= 2;
    }
    return first;
}

long uploaded_bytes(const Image &image, int first_level)
{
    long bytes = 0;
    for (int level = first_level; level < image.levels; ++level)
        bytes += (long)image_level_size(image, level);
    return bytes;
}

} // namespace

// Affects later loads only; textures already in the cache keep the levels they were created with.
void texture_settings(int reduction, bool log_loads)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    detail_reduction = reduction;
    verbose = log_loads;
}

// With 4 steps of 10 ticks started at tick 100, tick 135 gives step 3. Tick 145 gives 35 + 10 = 45
// elapsed ticks and so step 4, which wraps to 0 when looping and otherwise stays at 3. Ticks
// before the start give step 0. `steps` must be positive.
int animation_step(const AnimationTiming &t, int tick)
{
    int elapsed = tick - t.start_tick;
    int step = (elapsed > 0 ? elapsed : 0) / (t.ticks_per_step > 0 ? t.ticks_per_step : 1);
    return t.loop ? step % t.steps : (step < t.steps - 1 ? step : t.steps - 1);
}

namespace
{

// The caller must hold texture_lock. A leading "!" asks for full detail and is not part of the
// cached name, so "!a" and "a" share one record and the first load settles its detail.
unsigned load(const char *requested, bool optional)
{
    bool full_detail = requested[0] == '!';
    std::string name = full_detail ? requested + 1 : requested;
    if (TextureRecord *r = find_record(name)) {
        // First use in this generation: counting the memory again and moving the record forward
        // keeps free_stale_textures from deleting it.
        if (r->generation != 0 && r->generation != generation) {
            memory_used += r->memory;
            r->generation = generation;
        }
        return r->id;
    }
    if (!renderer().draws)
        return 0;
    GameFile *f = gf_open(name.c_str(), "rb");
    if (!f) {
        if (verbose && !optional)
            show_messagef("Can't open texture \"%.900s\"", name.c_str());
        return 0;
    }
    // "-repeat." sets both directions. The dot ties the mark to the end of the base name, as in
    // "grass-hrepeat.png".
    bool repeat_h = name.find("-hrepeat.") != std::string::npos || name.find("-repeat.") != std::string::npos;
    bool repeat_v = name.find("-vrepeat.") != std::string::npos || name.find("-repeat.") != std::string::npos;

    // The first word selects the reader. A PNG file's signature matches none of them, so `ok`
    // stays false and the file is opened again by name further down.
    std::string word = read_word(f);
    Image image;
    AnimatedTexture anim = {};
    bool ok = false, animated = false;
    if (word == "J7" || word == "J6") {
        ok = read_image_j_after_word(f, word == "J6" ? 3 : 4, &image);
    } else if (word == "P3" || word == "P6") {
        // read_word has already consumed the format word, which the PPM reader needs, so the file
        // is opened again from the start.
        gf_close(f);
        f = gf_open(name.c_str(), "rb");
        ok = f && read_image_ppm(f, &image);
    } else if (word == "ANIM1") {
        ok = animated = read_sequence(f, &anim);
        // The texture starts out with the frame of the first step, which need not be frame 0.
        if (animated)
            image = anim.frames[anim.steps[0]];
    }
    gf_close(f);
    if (!ok && !read_image_png(name.c_str(), &image)) {
        if (verbose)
            zeph_log("Can't read texture \"%s\": %s\n", name.c_str(), image_error());
        return 0;
    }

    int first = prepare(&image, name.c_str(), full_detail);
    unsigned id = renderer().create_texture(image, first, repeat_h, repeat_v);
    // Nothing is recorded for a failed creation, so the next request tries again.
    if (!id)
        return 0;
    long bytes = uploaded_bytes(image, first);
    memory_used += bytes;
    records.push_back({id, generation, bytes, name});
    // The frames go through the same preparation as the uploaded image. Being equal in size, they
    // can all use its first level.
    if (animated) {
        for (Image &frame : anim.frames)
            prepare(&frame, name.c_str(), full_detail);
        anim.id = id;
        anim.first_level = first;
        anim.shown_frame = anim.steps[0];
        animations.push_back(std::move(anim));
    }
    return id;
}

} // namespace

unsigned load_texture(const char *name)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    return load(name, false);
}

unsigned load_optional_texture(const char *name)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    return load(name, true);
}

// The text belongs to the record, so the pointer is good only until `records` changes. An id of 0
// finds nothing.
const char *texture_name(unsigned id)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    for (const TextureRecord &r : records)
        if (r.id == id && id != 0)
            return r.name.c_str();
    return nullptr;
}

// Belongs before a new track's textures are loaded: each load then marks what it uses, and
// free_stale_textures afterwards drops the rest.
void texture_generation_advance()
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    ++generation;
    memory_used = 0;
}

long texture_memory()
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    return memory_used;
}

void free_stale_textures()
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    std::vector<TextureRecord> kept;
    for (TextureRecord &r : records) {
        if (r.generation == 0 || r.generation == generation) {
            kept.push_back(std::move(r));
            continue;
        }
        if (verbose)
            zeph_log("deleting tid %u (%.900s)\n", r.id, r.name.c_str());
        renderer().destroy_texture(r.id);
    }
    // Must happen before the animations are sorted out, because texture_name searches this list to
    // tell which of them still have a texture.
    records = std::move(kept);
    std::vector<AnimatedTexture> live;
    for (AnimatedTexture &a : animations) {
        // texture_name takes the lock a second time on this thread, which is why the mutex is
        // recursive.
        if (texture_name(a.id)) {
            live.push_back(std::move(a));
        } else if (verbose) {
            zeph_log("deleting anim %d for tid %u\n", (int)live.size(), a.id);
        }
    }
    animations = std::move(live);
}

// Only empties the lists: no texture is destroyed through the renderer, and later loads create new
// ones.
void forget_textures()
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    records.clear();
    animations.clear();
}

void update_animated_textures(int tick)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    for (AnimatedTexture &a : animations) {
        if (a.paused)
            continue;
        AnimationTiming timing = {(int)a.steps.size(), a.ticks_per_step, a.loop, a.start_tick};
        int frame = a.steps[animation_step(timing, tick)];
        // Neighbouring steps may name the same frame, and most ticks stay within a step; the
        // texture is uploaded again only when the frame differs.
        if (frame != a.shown_frame) {
            renderer().replace_texture(a.id, a.frames[frame], a.first_level);
            a.shown_frame = frame;
        }
    }
}

void start_animation(unsigned id, int tick)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    for (AnimatedTexture &a : animations)
        if (a.id == id) {
            // Steps are counted from this tick, so a paused animation starts over at its first
            // step and does not resume where it stopped.
            a.start_tick = tick;
            a.paused = false;
        }
}

// The texture keeps the frame it shows until start_animation is called for it.
void pause_animation(unsigned id)
{
    std::lock_guard<std::recursive_mutex> guard(texture_lock);
    for (AnimatedTexture &a : animations)
        if (a.id == id)
            a.paused = true;
}
