// The game's engine voices and the listener of the view.
#include "sound/engine_sounds.h"

#include "physics/rider.h"
#include "sound/sound_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Wraps the one view in one-element arrays for the version that takes several listeners. `right`
// is read only when there is a position; a null position becomes a count of 0, which keeps the
// voices running at volume 0.
void engine_sounds_frame(EngineSounds *s, const Sim &sim, const float *position, const float right[3], float volume,
                         double now)
{
    float positions[1][3] = {}, rights[1][3] = {};
    if (position) {
        std::copy(position, position + 3, positions[0]);
        std::copy(right, right + 3, rights[0]);
    }
    engine_sounds_frame(s, sim, positions, rights, nullptr, position ? 1 : 0, volume, now);
}

void engine_sounds_frame(EngineSounds *s, const Sim &sim, const float (*positions)[3], const float (*rights)[3],
                         const float *sides, int count, float volume, double now)
{
    if (!sound_driver())
        return;
    count = std::max(0, std::min(count, (int)MAX_LOCAL_PLAYERS));
    double seconds = now - s->last_time;
    s->last_time = now;
    Listener listeners[MAX_LOCAL_PLAYERS];
    for (int n = 0; n < count; ++n) {
        Listener &l = listeners[n];
        std::copy(positions[n], positions[n] + 3, l.position);
        std::copy(rights[n], rights[n] + 3, l.right);
        l.side = sides ? sides[n] : 0;
        // The velocity from the last frame's place, when it was heard then.
        for (int i = 0; i < 3 && n < s->heard_before && seconds > 0; ++i)
            l.velocity[i] = (float)((l.position[i] - s->last_position[n][i]) / seconds);
        std::copy(l.position, l.position + 3, s->last_position[n]);
    }
    // A frame without listeners leaves 0 here, so the next heard frame starts at velocity 0
    // instead of taking the jump from an old place as speed, which would bend the pitch.
    s->heard_before = count;
    bool heard = count > 0;
    for (int k = 0; k < SLOTS; ++k) {
        const RiderSlot &slot = sim.race.slots[k];
        const Rider *r = slot.rider;
        // A slot whose rider left or was replaced loses its old voice first. voice_free must come
        // before the reset, since EngineVoice holds its sound buffer by a raw pointer.
        if (r != s->voiced[k]) {
            if (s->voices[k])
                voice_free(s->voices[k].get());
            s->voices[k].reset();
            s->voiced[k] = r;
            if (r) {
                s->voices[k] = std::make_unique<EngineVoice>();
                voice_create(s->voices[k].get(), *r, r->skins[TEX_BIKE]);
            }
        }
        if (!r || !s->voices[k])
            continue;
        // The nearest camera hears the voice.
        int nearest = 0;
        const dReal *p = dBodyGetPosition(r->bodies[FRAME]);
        float best = 0;
        for (int n = 0; n < count; ++n) {
            float d = 0;
            for (int i = 0; i < 3; ++i)
                d += ((float)p[i] - listeners[n].position[i]) * ((float)p[i] - listeners[n].position[i]);
            // Squared distances order the same as real ones, so no root is needed. With no
            // listeners `nearest` stays 0 and picks a default Listener, heard at volume 0.
            if (n == 0 || d < best)
                best = d, nearest = n;
        }
        voice_update(*r, s->voices[k].get(), listeners[nearest], heard ? volume * slot.demo_sound : 0.0f);
    }
    sound_update();
}

// Clearing `voiced` too makes a later frame see the riders as new and build their voices again.
void engine_sounds_free(EngineSounds *s)
{
    for (int k = 0; k < SLOTS; ++k) {
        if (s->voices[k])
            voice_free(s->voices[k].get());
        s->voices[k].reset();
        s->voiced[k] = nullptr;
    }
}

bool engine_sound_retune(EngineSounds *s, int slot, const char *args)
{
    if (slot < 0 || slot >= SLOTS || !s->voices[slot] || !s->voiced[slot])
        return false;
    bool two_stroke = s->voiced[slot]->spec.two_stroke != 0;
    float length = two_stroke ? 1.75f : 5.0f, spread = two_stroke ? 0.3f : 0.9182072f;
    float coefficient = two_stroke ? -0.75f : -0.85f;
    int first = 0, last = 15;
    float read[3] = {length, spread, coefficient};
    // sscanf stops at the first value it cannot read and leaves the rest: "2 0.4" on a two-stroke
    // gives 2, 0.4, -0.75 and taps 0 to 15.
    sscanf(args, "%f %f %f %d %d", &read[0], &read[1], &read[2], &first, &last);
    // A value that is not a number keeps its default.
    length = std::isfinite(read[0]) ? read[0] : length;
    spread = std::isfinite(read[1]) ? read[1] : spread;
    coefficient = std::isfinite(read[2]) ? read[2] : coefficient;
    // Only the taps from first to last are rewritten; the others keep their earlier tuning.
    pipe_set(&s->voices[slot]->pipe, length, spread, coefficient, first, last);
    return true;
}
