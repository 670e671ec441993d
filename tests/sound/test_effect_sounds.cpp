// The race's sounds heard through the readback driver as their events
// happen: a landing's thump, a crash, the gate dropping at the gate tick,
// the wind rising with speed; the effects volume at 0 removes them while
// the engines go on. And the synthesised sounds themselves: one-shots end
// in silence, loops join without a seam, every surface has its loop.
#include "physics/rider.h"
#include "race/race.h"
#include "race/sim_fixture.h"
#include "sound/effect_sounds.h"
#include "sound/engine_sounds.h"
#include "sound/sound_output.h"
#include "track/track_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Runs the game's sounds through a readback output and measures the energy of what was mixed, so
// that a sound can be tied to the moment of its event. In the event tests a tick goes through
// sim_tick, effect_sounds_tick, effect_sounds_frame and then one read; 48000 / 128 = 375 frames
// keep one fragment equal to one tick. Energies are compared with a quiet stretch or a second run,
// next to the counts in effects.started. The last tests examine synthesised samples and sound
// choice without any output.
const int rate = 48000, frames = rate / 128; // one fragment a simulation step

// The energy of one fragment's left side below about 150 Hz, and in all.
struct Energy {
    double low = 0, all = 0;
};

struct Capture {
    // The filter's last value, kept between fragments so that it runs on without a jump at each
    // boundary.
    float state = 0;
    // Takes the next fragment out of the output, so it is called once per fragment even when the
    // result is not wanted.
    Energy read()
    {
        const int16_t *out = sound_read();
        Energy e;
        // A one-pole low-pass: 2 pi 150 / 48000 is about 0.0196, so each sample moves the state
        // about 1.9% of the way to the input.
        const float a = 1 - std::exp(-2 * (float)M_PI * 150 / rate);
        for (int i = 0; i < frames; ++i) {
            float x = out[2 * i] / 32768.0f;
            state += a * (x - state);
            e.low += state * state;
            e.all += x * x;
        }
        return e;
    }
};

class EffectSoundsTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(sound_open_readback(rate, frames)); }
    void TearDown() override
    {
        effect_sounds_free(&effects);
        engine_sounds_free(&engines);
        sound_close();
    }
    // A simulation of one rider on flat ground, dropped from `height`.
    struct FlatRide {
        Track track;
        Sim sim;
        Rider *rider;
        explicit FlatRide(float height)
        {
            track.terrain = flat_ground();
            sim_create(&sim, &track);
            rider = sim_put_rider(&sim, 0, "kx125");
            rider_place_at(rider, 100, height, 100, 0);
        }
        ~FlatRide() { sim_destroy(&sim); }
    };
    EffectSounds effects;
    EngineSounds engines;
    Capture capture;
    const float right[3] = {1, 0, 0};
};

// A rider dropped from 12 ft on flat ground, heard from 10 ft away, with
// its engine; the low band's energy in the 50 ms after touching down
// against the 50 ms before, and the whole sound's energy after.
struct Drop {
    double low_before = 0, low_after = 0, all_after = 0;
    int landings = 0;
};

TEST_F(EffectSoundsTest, ALandingThumpsWithinFiftyMillisecondsAndTheEffectsVolumeRemovesIt)
{
    auto drop = [&](float effects_volume) {
        FlatRide ride(12);
        Sim &sim = ride.sim;
        Rider *rider = ride.rider;
        EffectVolumes volumes;
        volumes.effects = effects_volume;
        volumes.ambience = 0;
        const float listener[3] = {110, 3, 100};
        std::vector<Energy> heard;
        int touchdown = -1;
        for (int tick = 0; tick < 2 * 128; ++tick) {
            sim_tick(&sim);
            effect_sounds_tick(&effects, sim);
            effect_sounds_frame(&effects, sim, listener, right, false, volumes);
            engine_sounds_frame(&engines, sim, listener, right, 0.5f, tick / 128.0);
            bool touching = rider->front_contact.depth > 0 || rider->rear_contact.depth > 0;
            // Contacts in the first 33 ticks do not count, which also keeps touchdown - 6 inside
            // the recorded fragments.
            if (touching && touchdown < 0 && tick > 32)
                touchdown = tick;
            heard.push_back(capture.read());
        }
        Drop d;
        EXPECT_GT(touchdown, 0);
        for (int t = touchdown - 6; t < touchdown; ++t)
            d.low_before += heard[(size_t)t].low;
        // Six ticks are 6 / 128 s, about 47 ms. The touchdown tick belongs to the time after,
        // because its fragment is read once the landing has been handled.
        for (int t = touchdown; t < touchdown + 6; ++t) {
            d.low_after += heard[(size_t)t].low;
            d.all_after += heard[(size_t)t].all;
        }
        d.landings = effects.started[FX_LANDING];
        engine_sounds_free(&engines);
        effect_sounds_free(&effects);
        // The landing count was read above; a fresh object lets the next drop count from zero.
        effects = EffectSounds();
        return d;
    };
    Drop loud = drop(1), quiet = drop(0);
    EXPECT_EQ(loud.landings, 1);
    EXPECT_GT(loud.low_after, 20 * loud.low_before) << "a thump in the low band at the touchdown";
    EXPECT_EQ(quiet.landings, 0);
    EXPECT_GT(loud.low_after, 20 * quiet.low_after) << "effects at 0: no thump";
    EXPECT_GT(quiet.all_after, 1e-4) << "the engine goes on";
}

// A split screen: a landing far from the first player's camera but beside
// the second's is heard as loud as from the second's alone.
TEST_F(EffectSoundsTest, ALandingIsHeardFromTheNearestPlayersCamera)
{
    auto thump = [&](int listeners) {
        FlatRide ride(12);
        Sim &sim = ride.sim;
        EffectVolumes volumes;
        volumes.ambience = 0;
        const float places[2][3] = {{900, 3, 100}, {110, 3, 100}}, rights[2][3] = {{1, 0, 0}, {1, 0, 0}};
        // With two listeners the list starts with the place 800 ft from the rider; with one it
        // holds only the place 10 ft away.
        const float(*heard_from)[3] = listeners == 2 ? places : places + 1;
        double low = 0;
        for (int tick = 0; tick < 2 * 128; ++tick) {
            sim_tick(&sim);
            effect_sounds_tick(&effects, sim);
            effect_sounds_listeners(&effects, heard_from, rights, nullptr, listeners);
            // This call still gets the first camera, the far one in the split case, so a loud
            // landing has to come from the list set just before.
            effect_sounds_frame(&effects, sim, heard_from[0], right, false, volumes);
            low += capture.read().low;
        }
        effect_sounds_free(&effects);
        effects = EffectSounds();
        return low;
    };
    double split = thump(2), near = thump(1);
    // Two silent runs would also agree, so some sound is required first.
    EXPECT_GT(split, 1e-6);
    EXPECT_NEAR(split, near, near * 0.1);
}

TEST_F(EffectSoundsTest, ACrashIsHeardWhenItBegins)
{
    FlatRide ride(0);
    Sim &sim = ride.sim;
    Rider *rider = ride.rider;
    const float listener[3] = {105, 3, 100};
    EffectVolumes volumes;
    volumes.ambience = 0;
    double before = 0, after = 0;
    for (int tick = 0; tick < 128; ++tick) {
        sim_tick(&sim);
        // Set between the physics and the effects tick, so the effects see it as if this step had
        // produced it.
        if (tick == 100)
            rider->crash_timer = 1; // the crash the physics found this step
        effect_sounds_tick(&effects, sim);
        effect_sounds_frame(&effects, sim, listener, right, false, volumes);
        // Every tick is read, but those before 90 add nothing: 90 to 99 make up the time before
        // the crash, 100 to 127 the time after.
        Energy e = capture.read();
        (tick < 100 ? before : after) += tick >= 90 ? e.all : 0;
    }
    EXPECT_EQ(effects.started[FX_CRASH], 1);
    EXPECT_GT(after, 100 * before + 1e-3);
}

using GateRace = GameRaceTest;

TEST_F(GateRace, TheGateDropIsHeardAtTheGateTick)
{
    // This fixture prepares a race but no sound, so the test opens and closes the output itself.
    ASSERT_TRUE(sound_open_readback(rate, frames));
    int lineup[SLOTS];
    std::fill(lineup, lineup + SLOTS, (int)LINEUP_EMPTY);
    lineup[0] = lineup[1] = LINEUP_ROBOT;
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 1, 0, 5));
    EffectSounds effects;
    EffectVolumes volumes;
    volumes.ambience = 0;
    Capture capture;
    const float right[3] = {1, 0, 0};
    const StartPosition &gate = track.objects.gates.starts[0];
    const float listener[3] = {gate.x + 20, gate.y + 5, gate.z};
    double before = 0, at = 0;
    while (race.tick < race.start_tick + 8) {
        sim_tick(&sim);
        effect_sounds_tick(&effects, sim);
        effect_sounds_frame(&effects, sim, listener, right, false, volumes);
        Energy e = capture.read();
        // The 64 ticks before the gate, half a second, are set against the 9 from start_tick to
        // start_tick + 8. engine_sounds_frame is not called here, so the waiting bikes' engines do
        // not mask the drop.
        if (race.tick >= race.start_tick - 64 && race.tick < race.start_tick)
            before += e.all;
        else if (race.tick >= race.start_tick)
            at += e.all;
    }
    EXPECT_EQ(effects.started[FX_GATE], 1);
    EXPECT_GT(at, 50 * before + 1e-3);
    effect_sounds_free(&effects);
    sound_close();
}

TEST_F(EffectSoundsTest, TheWindRisesWithSpeedInTheRidersView)
{
    FlatRide ride(0);
    Sim &sim = ride.sim;
    Rider *rider = ride.rider;
    EffectVolumes volumes;
    // The wind is not governed by the effects volume, so it can be measured with that at 0.
    volumes.effects = 0;
    float at[3];
    std::vector<double> levels;
    for (float speed : {0.0f, 30.0f, 90.0f}) {
        // No sim_tick runs in this test: the speed is set on every body directly and stays as set
        // while the wind is measured.
        for (dBodyID b : rider->bodies)
            dBodySetLinearVel(b, 0, 0, -speed);
        const dReal *p = dBodyGetPosition(rider->bodies[FRAME]);
        at[0] = (float)p[0], at[1] = (float)p[1] + 2, at[2] = (float)p[2]; // the rider's head
        double sum = 0;
        for (int f = 0; f < 40; ++f) {
            effect_sounds_frame(&effects, sim, at, right, true, volumes);
            // The first 8 fragments are read and thrown away while the level moves from the last
            // speed to this one; the other 32 are summed.
            sum += f >= 8 ? capture.read().all : (capture.read(), 0.0);
        }
        levels.push_back(sum);
    }
    EXPECT_LT(levels[0], 1e-6) << "standing still: no wind";
    EXPECT_GT(levels[1], 1e-4);
    EXPECT_GT(levels[2], 3 * levels[1]);
    // Not in the chase view.
    double chase = 0;
    // Same position and the same speed of 90 as the last pass; only the view flag differs.
    for (int f = 0; f < 40; ++f) {
        effect_sounds_frame(&effects, sim, at, right, false, volumes);
        chase += f >= 8 ? capture.read().all : (capture.read(), 0.0);
    }
    EXPECT_LT(chase, 1e-6);
}

TEST(EffectBank, OneShotsEndInSilenceAndLoopsJoinWithoutASeam)
{
    for (int k = 0; k < FX_KINDS; ++k) {
        std::vector<float> s = effect_synthesise((EffectKind)k);
        ASSERT_GT(s.size(), 100u) << k;
        float peak = 0, step = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::fabs(s[i]));
            if (i > 0)
                step = std::max(step, std::fabs(s[i] - s[i - 1]));
        }
        EXPECT_NEAR(peak, k == FX_CLICK ? 0.5f : k == FX_CHOOSE ? 0.7f : 0.9f, 1e-3) << k;
        // A loop may jump from its last sample to its first by no more than the largest step
        // inside it, or by 0.05 if that is larger: a step of 0.02 allows 0.05, one of 0.2 allows
        // 0.2.
        if (effect_loops((EffectKind)k))
            EXPECT_LE(std::fabs(s.front() - s.back()), std::max(step, 0.05f)) << k << ": the loop's seam";
        else
            EXPECT_LT(std::fabs(s.back()), 1e-3) << k;
        EXPECT_EQ(effect_synthesise((EffectKind)k), s) << k << ": the same every time";
    }
}

TEST(EffectBank, EachSurfaceSlidesWithItsOwnLoop)
{
    // Neither the word sand nor the splash flag settles the surface alone: sand-wet.png is mud,
    // and water.png is water without a splash.
    const struct {
        const char *texture;
        bool splash;
        SurfaceSound sound;
    } cases[] = {{"dirt.png", false, SURFACE_DIRT},   {"packed.png", false, SURFACE_DIRT},
                 {"dune.png", false, SURFACE_SAND},   {"sand-groove.png", false, SURFACE_SAND},
                 {"mud.png", true, SURFACE_MUD},      {"sand-wet.png", true, SURFACE_MUD},
                 {"puddle.png", true, SURFACE_WATER}, {"water.png", false, SURFACE_WATER}};
    for (const auto &c : cases)
        EXPECT_EQ(surface_sound(c.texture, c.splash), c.sound) << c.texture;
    EXPECT_EQ(landing_loudness(4, 30), 0) << "a hop is not heard";
    EXPECT_GT(landing_loudness(64, 30), landing_loudness(64, 12));
}

} // namespace
