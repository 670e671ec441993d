// The race's one-shots, slides, wind and crowd.
#include "sound/effect_sounds.h"

#include "physics/rider.h"
#include "sound/sound_output.h"
#include "track/terrain.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>

namespace
{

// Race state is turned into sound on two paths. The tick path compares each simulation step with
// remembered state and starts a one-shot when something changes; the frame path stores the
// listener and volumes, then steers loops that keep running and are muted rather than stopped.
// Both play duplicates of one bank of synthesised buffers, and positioned sounds go through the
// same placement. The tick path uses the listener and volumes left by the latest frame call, and
// nothing positioned starts until a frame has supplied a listener.
const size_t max_one_shots = 24;

// The first entry stands for the whole bank: all kinds are made together and cleared together, so
// a filled bank returns at once and a freed one is rebuilt on the next call.
void make_bank(EffectSounds *s)
{
    if (s->bank[0])
        return;
    for (int k = 0; k < FX_KINDS; ++k) {
        std::vector<float> samples = effect_synthesise((EffectKind)k);
        s->bank[k] = sound_buffer_create((int)samples.size(), samples.data(), EFFECT_RATE);
    }
}

// Frees the one-shots that have played out.
void reap(EffectSounds *s)
{
    // The predicate frees as it tests, which works because remove_if applies it exactly once to
    // each element; a freed pointer is then always erased from the list.
    auto done = [](SoundBuffer *b) {
        if (sound_buffer_playing(b))
            return false;
        sound_buffer_free(b);
        return true;
    };
    s->playing.erase(std::remove_if(s->playing.begin(), s->playing.end(), done), s->playing.end());
}

float kind_volume(const EffectVolumes &v, EffectKind kind)
{
    if (kind == FX_CLICK || kind == FX_CHOOSE)
        return v.menus;
    if (kind == FX_WIND || kind == FX_CROWD)
        return v.ambience;
    return v.effects;
}

// Sets a buffer's volume and pan for a sound at `position` (null: in the
// listener's head) at `loudness`.
void place(const EffectSounds &s, SoundBuffer *b, const float *position, float loudness)
{
    // Without a position these values stand: centred, with 0.5 giving volume 16383. The rate is
    // filled in for a positioned sound but not applied here, since callers set their own pitch.
    int rate, volume = (int)std::clamp(loudness * 32767, 0.0f, 32767.0f), pan = 0;
    const float still[3] = {0, 0, 0};
    if (position) {
        // The nearest of a split screen's listeners hears it.
        const Listener *heard = &s.listener;
        auto distance2 = [position](const Listener &l) {
            float d = 0;
            for (int i = 0; i < 3; ++i)
                d += (position[i] - l.position[i]) * (position[i] - l.position[i]);
            return d;
        };
        // The strict comparison keeps the main listener on a tie. Squared distances are enough to
        // rank them.
        for (int n = 0; n < s.other_count; ++n)
            if (distance2(s.others[n]) < distance2(*heard))
                heard = &s.others[n];
        voice_placement(*heard, position, still, loudness, 1, &rate, &volume, &pan);
    }
    sound_buffer_set_volume(b, volume);
    sound_buffer_set_pan(b, pan);
}

// Positioned sounds are dropped while there is no listener; those with a null position still play,
// which lets menus sound outside a race.
void start(EffectSounds *s, EffectKind kind, const float *position, float loudness, float pitch = 1)
{
    if (!s->bank[kind] || (position && !s->heard))
        return;
    loudness *= kind_volume(s->volumes, kind);
    if (loudness <= 0)
        return;
    // Finished sounds go first so that they don't count towards the limit. If it is still reached,
    // the front entry is cut off: new sounds are appended, so the front is the oldest.
    reap(s);
    if (s->playing.size() >= max_one_shots) {
        sound_buffer_free(s->playing.front());
        s->playing.erase(s->playing.begin());
    }
    SoundBuffer *b = sound_buffer_duplicate(s->bank[kind]);
    sound_buffer_set_rate(b, (int)((float)sound_rate() * pitch));
    place(*s, b, position, loudness);
    sound_buffer_play(b);
    s->playing.push_back(b);
    ++s->started[kind];
}

// A loop kept playing, silent or not.
SoundBuffer *loop_of(SoundBuffer *bank)
{
    SoundBuffer *b = sound_buffer_duplicate(bank);
    sound_buffer_set_loop(b, 1);
    sound_buffer_set_volume(b, 0);
    sound_buffer_play(b);
    return b;
}

void rider_position(const Rider &r, float out[3])
{
    const dReal *p = dBodyGetPosition(r.bodies[FRAME]);
    out[0] = (float)p[0], out[1] = (float)p[1], out[2] = (float)p[2];
}

// Where the starting gate is heard from: its bars drop all along the line,
// the nearest loudest, so the start position nearest the listener.
bool gate_position(const Sim &sim, const Listener &listener, float out[3])
{
    // Distance is measured on the ground plane, ignoring height. With no start positions the
    // result is false and `out` is left unwritten.
    const std::vector<StartPosition> &starts = sim_track(sim).objects.gates.starts;
    float best = 1e30f;
    for (const StartPosition &p : starts) {
        float d = std::hypot(p.x - listener.position[0], p.z - listener.position[2]);
        if (d < best) {
            best = d;
            out[0] = p.x, out[1] = p.y + 1, out[2] = p.z;
        }
    }
    return !starts.empty();
}

void whistle_at(EffectSounds *s, const Track &track, int billboard)
{
    if (billboard < 0 || billboard >= (int)track.objects.billboards.size())
        return;
    const Billboard &b = track.objects.billboards[(size_t)billboard];
    const float at[3] = {b.x, b.y + 5, b.z};
    start(s, FX_WHISTLE, at, 0.8f);
}

// The flaggers' whistles: a course flagger as a rider goes down before it,
// the finish flagger with the chequered flag.
void flagger_whistles(EffectSounds *s, const Sim &sim)
{
    const Track &track = sim_track(sim);
    const Flaggers &fl = track.objects.flaggers;
    std::vector<bool> marked = race_marked_checkpoints(sim);
    // After a reset the remembered list is empty, so the sizes differ and this call only records
    // the marks; checkpoints already marked then cause no burst of whistles.
    if (marked.size() == s->marked.size())
        for (const CourseFlagger &c : fl.course) {
            // Only a change from unmarked to marked counts, and several fresh checkpoints under
            // one flagger still give a single whistle.
            bool fresh = false;
            for (int k : c.checkpoints)
                fresh = fresh || (k >= 0 && k < (int)marked.size() && marked[(size_t)k] && !s->marked[(size_t)k]);
            if (fresh)
                whistle_at(s, track, c.billboard);
        }
    s->marked = std::move(marked);
    int laps = track.objects.gates.gates.empty() ? 0 : race_leader_laps(sim);
    // Fires once, on the step where the leader reaches the race length: with 5 laps, going from 4
    // to 5 whistles, and the next step compares 5 with 5 and stays quiet. A remembered -1 means
    // there is no earlier count to compare.
    if (s->finish_laps >= 0 && s->finish_laps < sim.race.race_laps && laps >= sim.race.race_laps)
        whistle_at(s, track, fl.finish.billboard);
    s->finish_laps = laps;
}

// How hard a rider's wheels slide and on what: the fastest slip of a wheel
// on the ground, in ft/s.
float wheel_slide(const Sim &sim, const Rider &r, int *surface)
{
    // `surface` is written only when a grounded wheel slips, so the caller's previous value
    // survives otherwise.
    const Terrain &t = sim_track(sim).terrain;
    float most = 0;
    for (const WheelContact *w : {&r.front_contact, &r.rear_contact}) {
        if (w->depth <= 0)
            continue;
        float slip = std::sqrt(w->velocity[0] * w->velocity[0] + w->velocity[1] * w->velocity[1] +
                               w->velocity[2] * w->velocity[2]);
        if (slip <= most)
            continue;
        most = slip;
        // A track without surface types, or a tile index outside them, counts as dirt.
        int type = t.surfaces.empty() ? -1 : terrain_tile_at(t, w->point[0], w->point[2]);
        *surface = SURFACE_DIRT;
        if (type >= 0 && type < (int)t.surfaces.size()) {
            const SurfaceType &st = t.surfaces[(size_t)type];
            bool splash = false;
            for (const RoostEmitter &e : st.roost)
                splash = splash || e.kind == 2;
            *surface = surface_sound(st.texture_file, splash);
        }
    }
    return most;
}

void follow_slides(EffectSounds *s, const Sim &sim)
{
    for (int k = 0; k < SLOTS; ++k) {
        SlotEffects &e = s->slots[k];
        const RiderSlot &slot = sim.race.slots[k];
        const Rider *r = slot.rider;
        int surface = e.surface;
        float level = 0;
        // A slip of 3 ft/s or less is silent and 28 gives full level; 15.5 gives 0.5 before the
        // slot's own sound factor.
        if (r && s->heard)
            level = std::clamp((wheel_slide(sim, *r, &surface) - 3) / 25, 0.0f, 1.0f) * slot.demo_sound;
        // The loop is replaced only while the slide is audible, so a surface change during silence
        // costs nothing.
        if (level > 0 && (!e.slide || surface != e.surface)) {
            sound_buffer_free(e.slide);
            // The surface value is an offset from FX_SLIDE_DIRT, so the surface and slide enums
            // must keep the same order.
            e.slide = loop_of(s->bank[FX_SLIDE_DIRT + surface]);
            e.surface = surface;
        }
        if (!e.slide)
            continue;
        // Muting keeps the loop for the next slide. Past this point the rider is known to exist,
        // as a positive level requires one.
        if (level <= 0) {
            sound_buffer_set_volume(e.slide, 0);
            continue;
        }
        float at[3];
        rider_position(*r, at);
        place(*s, e.slide, at, 0.7f * level * s->volumes.effects);
        sound_buffer_set_rate(e.slide, (int)((float)sound_rate() * (0.85f + 0.3f * level)));
    }
}

void follow_wind(EffectSounds *s, const Sim &sim, bool rider_view)
{
    const Rider *r = sim.race.slots[sim.race.watched_slot].rider;
    float level = 0;
    if (r && s->heard && rider_view) {
        const dReal *v = dBodyGetLinearVel(r->bodies[FRAME]);
        float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Speed 8 or less is silent and 108 is full; 58 gives level 0.5 and a playback rate 1.05
        // times the base.
        level = std::clamp((speed - 8) / 100, 0.0f, 1.0f);
    }
    if (!s->wind)
        s->wind = loop_of(s->bank[FX_WIND]);
    place(*s, s->wind, nullptr, 0.8f * level * s->volumes.ambience);
    sound_buffer_set_rate(s->wind, (int)((float)sound_rate() * (0.8f + 0.5f * level)));
}

void follow_crowd(EffectSounds *s, const Sim &sim)
{
    const Track &track = sim_track(sim);
    // Spectator places are gathered once per track folder, so the name searches don't run every
    // frame.
    if (s->crowd_track != track.folder) {
        s->crowd_track = track.folder;
        s->crowd_places.clear();
        for (const Billboard &b : track.objects.billboards)
            if (b.texture_name.find("crowd") != std::string::npos)
                s->crowd_places.push_back({b.x, b.y + 3, b.z});
        for (const Statue &st : track.objects.statues)
            if (st.model_name.find("crowd") != std::string::npos || st.model_name.find("stand") != std::string::npos)
                s->crowd_places.push_back({st.x, st.y + 3, st.z});
    }
    float loudness = 0;
    const float *nearest = nullptr;
    float best = 1e30f;
    int near_count = 0;
    for (const auto &p : s->crowd_places) {
        float d = std::hypot(p[0] - s->listener.position[0], p[2] - s->listener.position[2]);
        near_count += d < 60;
        if (d < best)
            best = d, nearest = p.data();
    }
    // Numbers raise the level up to a cap at 13 places within 60, and distance lowers it beyond
    // 10. Five near places with the nearest 58 away give 0.6 * 48 / 96, or 0.3 of the ambience
    // volume.
    if (nearest && s->heard)
        loudness = s->volumes.ambience * std::min(1.0f, 0.35f + 0.05f * (float)near_count) * 48 /
                   (48 + std::max(0.0f, best - 10));
    if (!s->crowd && !s->crowd_places.empty())
        s->crowd = loop_of(s->bank[FX_CROWD]);
    if (s->crowd) {
        // Heard from where the nearest spectators stand, but the closeness
        // counted above rather than the engines' falloff.
        place(*s, s->crowd, nearest, 0);
        // This must follow the placement, which has just set the volume from a loudness of 0; only
        // its pan is kept. On a track with no spectators the loudness is 0 and an existing loop
        // falls silent.
        int volume = (int)std::clamp(loudness * 0.6f * 32767, 0.0f, 32767.0f);
        sound_buffer_set_volume(s->crowd, volume);
    }
}

} // namespace

// Short hops and gentle touchdowns give 0. Past both thresholds the result is at least 0.15: a
// fall speed of 6 gives 0.15, 20 gives 0.5, and 35 or more gives 1.
float landing_loudness(int airborne_ticks, float fall_speed)
{
    if (airborne_ticks < 12 || fall_speed < 5)
        return 0;
    return std::clamp((fall_speed - 5) / 30, 0.15f, 1.0f);
}

SurfaceSound surface_sound(const std::string &texture_file, bool splash)
{
    auto has = [&](const char *word) { return texture_file.find(word) != std::string::npos; };
    // Order decides mixed cases: a name with "water" wins outright, splashing turns sand into
    // water, but "mud" or "wet" in the name keeps a splashing surface as mud.
    if (has("water") || (splash && !has("mud") && !has("wet")))
        return SURFACE_WATER;
    if (has("mud") || has("wet"))
        return SURFACE_MUD;
    if (has("sand") || has("dune"))
        return SURFACE_SAND;
    return SURFACE_DIRT;
}

// Building the bank here spares the first tick, frame or menu sound the cost of synthesis.
void effect_sounds_prepare(EffectSounds *s)
{
    if (sound_driver())
        make_bank(s);
}

void effect_sounds_tick(EffectSounds *s, const Sim &sim)
{
    if (!sound_driver())
        return;
    make_bank(s);
    const RaceState &race = sim.race;
    // The tick running backwards marks a restart. Clearing the remembered riders makes each
    // occupied slot below look newly filled, so its watch begins afresh.
    if (race.tick < s->last_tick) {
        // A new race: nothing carries over.
        for (SlotEffects &e : s->slots)
            e.rider = nullptr;
        s->marked.clear();
        s->finish_laps = -1;
    }
    float at[3];
    // True only on the step that crosses the start tick. A first call made after the start has no
    // earlier tick, so it drops no gate.
    if (s->last_tick >= 0 && s->last_tick < race.start_tick && race.tick >= race.start_tick &&
        gate_position(sim, s->listener, at))
        start(s, FX_GATE, at, 1);
    s->last_tick = race.tick;
    for (int k = 0; k < SLOTS; ++k) {
        SlotEffects &e = s->slots[k];
        const Rider *r = race.slots[k].rider;
        // A changed rider gets a new watch, primed with the current state; the events of that
        // first call are discarded so that they aren't heard as happenings.
        if (r != e.rider) {
            e.rider = r;
            e.watch = RideWatch();
            if (r)
                ride_watch_tick(&e.watch, *r);
            continue;
        }
        if (!r)
            continue;
        RideEvents happened = ride_watch_tick(&e.watch, *r);
        float volume = race.slots[k].demo_sound;
        rider_position(*r, at);
        // A crash hides a touch in the same step, while a landing is judged separately and can
        // sound along with either.
        if (happened.crashed)
            start(s, FX_CRASH, at, volume);
        else if (happened.touched)
            start(s, FX_TOUCH, at, 0.8f * volume);
        float landing = landing_loudness(happened.landed_after, happened.fall_speed);
        // Harder landings play lower: loudness 0.15 gives pitch about 1.06, and 1 gives 0.85.
        if (landing > 0)
            start(s, FX_LANDING, at, landing * volume, 1.1f - 0.25f * landing);
    }
    flagger_whistles(s, sim);
}

void effect_sounds_listeners(EffectSounds *s, const float (*positions)[3], const float (*rights)[3], const float *sides,
                             int count)
{
    // At least one listener remains. The first entry supplies only its side here; its position and
    // right vector come from the frame call.
    count = std::max(1, std::min(count, (int)MAX_LOCAL_PLAYERS));
    s->listener.side = sides ? sides[0] : 0;
    s->other_count = count - 1;
    for (int n = 1; n < count; ++n) {
        Listener &l = s->others[n - 1];
        l = Listener();
        std::copy(positions[n], positions[n] + 3, l.position);
        std::copy(rights[n], rights[n] + 3, l.right);
        l.side = sides ? sides[n] : 0;
    }
}

void effect_sounds_frame(EffectSounds *s, const Sim &sim, const float *position, const float right[3], bool rider_view,
                         const EffectVolumes &volumes)
{
    // A null position turns hearing off but leaves the last listener in place, and `right` is then
    // not read. Listener and volumes must be stored before the loops below use them.
    s->heard = position != nullptr;
    s->volumes = volumes;
    if (s->heard) {
        std::copy(position, position + 3, s->listener.position);
        std::copy(right, right + 3, s->listener.right);
    }
    if (!sound_driver())
        return;
    make_bank(s);
    reap(s);
    follow_slides(s, sim);
    follow_wind(s, sim, rider_view);
    follow_crowd(s, sim);
}

void effect_sounds_menu(EffectSounds *s, EffectKind kind)
{
    if (!sound_driver())
        return;
    make_bank(s);
    start(s, kind, nullptr, 1);
}

// Duplicates are freed before the bank they were made from. Pointers are cleared as well, so later
// calls can build everything again.
void effect_sounds_free(EffectSounds *s)
{
    for (SoundBuffer *b : s->playing)
        sound_buffer_free(b);
    s->playing.clear();
    for (SlotEffects &e : s->slots) {
        sound_buffer_free(e.slide);
        e = SlotEffects();
    }
    for (SoundBuffer **b : {&s->wind, &s->crowd}) {
        sound_buffer_free(*b);
        *b = nullptr;
    }
    for (SoundBuffer *&b : s->bank) {
        sound_buffer_free(b);
        b = nullptr;
    }
    s->crowd_track.clear();
}
