// The race's sounds beyond the engines, placed in the world like them: the
// starting gate dropping, landings by their impact, crashes, bikes
// touching, flaggers' whistles (one-shots started at the simulation step
// they happen in), tyres sliding and roost spraying by surface, the wind in
// the rider's view and a crowd near the spectators (loops followed every
// frame), and the menus' clicks.
#pragma once

#include "physics/ride_events.h"
#include "race/race.h"
#include "sound/effect_bank.h"
#include "sound/engine_voice.h"

#include <array>
#include <string>
#include <vector>

struct SoundBuffer;

// Loudness of each kind of sound, 0..1 (the master volume already in).
struct EffectVolumes {
    float effects = 1, ambience = 1, menus = 1;
};

enum SurfaceSound { SURFACE_DIRT, SURFACE_SAND, SURFACE_MUD, SURFACE_WATER };

struct SlotEffects {
    const Rider *rider = nullptr; // the rider watched
    RideWatch watch;
    SoundBuffer *slide = nullptr; // looping while its wheels slide
    int surface = -1;             // the slide loop's SurfaceSound
};

// The game keeps one from start-up to shut-down.
struct EffectSounds {
    SoundBuffer *bank[FX_KINDS] = {}; // the synthesised sounds, made when a driver is open
    SlotEffects slots[SLOTS];
    std::vector<SoundBuffer *> playing; // one-shots started and not yet freed
    SoundBuffer *wind = nullptr, *crowd = nullptr;
    Listener listener; // where the last frame heard from
    // A split screen's other views' listeners: a sound is heard from the
    // nearest of them all.
    Listener others[MAX_LOCAL_PLAYERS - 1];
    int other_count = 0;
    bool heard = false;
    EffectVolumes volumes;
    int last_tick = -1;
    std::vector<bool> marked; // the checkpoints the course flaggers warned at
    int finish_laps = -1;     // the leader's laps when last looked
    std::string crowd_track;  // the track the crowd places were found on
    std::vector<std::array<float, 3>> crowd_places;
    int started[FX_KINDS] = {}; // one-shots started, by kind
};

// Synthesises the sounds once an audio driver is open (else nothing); done
// at start-up so that the first frames do not wait for it.
void effect_sounds_prepare(EffectSounds *sounds);

// After every simulation step: the step's events as one-shots, heard from
// the last frame's listener.
void effect_sounds_tick(EffectSounds *sounds, const Sim &sim);

// Once a frame: the listener (null position: nothing is heard), whether the
// view rides with the watched rider (the wind), the volumes; follows the
// slides, the wind and the crowd.
void effect_sounds_frame(EffectSounds *sounds, const Sim &sim, const float *position, const float right[3],
                         bool rider_view, const EffectVolumes &volumes);

// After the frame's listener is set: a split screen's listeners, one a
// view (count 1 to MAX_LOCAL_PLAYERS, the first the frame's own place),
// with their parts of the stereo field (`sides`, null: none). Every sound
// is heard from the nearest of them, once.
void effect_sounds_listeners(EffectSounds *sounds, const float (*positions)[3], const float (*rights)[3],
                             const float *sides, int count);

// A menu's click (FX_CLICK or FX_CHOOSE) at the menus' volume.
void effect_sounds_menu(EffectSounds *sounds, EffectKind kind);

// The loudness a landing is played at: by how fast it came down; 0 for a
// hop too small to hear.
float landing_loudness(int airborne_ticks, float fall_speed);

// Which loop a surface type slides with, by its picture's name and its
// roost (a splash that is not mud is water).
SurfaceSound surface_sound(const std::string &texture_file, bool splash);

// Frees every buffer (before the audio output closes).
void effect_sounds_free(EffectSounds *sounds);
