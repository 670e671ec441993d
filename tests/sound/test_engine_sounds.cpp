// The game's engine voices follow the riders in the slots, are heard only
// from a listener, and are re-tuned by slot.
#include "physics/rider.h"
#include "race/race.h"
#include "sound/engine_sounds.h"
#include "sound/sound_output.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>

namespace
{

// The loudest sample of one freshly mixed fragment.
int loudest(const int16_t *fragment)
{
    int most = 0;
    for (int i = 0; i < 2 * sound_fragment_frames(); ++i)
        most = std::max(most, std::abs((int)fragment[i]));
    return most;
}

// A rider in a slot at 6000 rpm, full throttle.
Rider *revving(Sim *sim, int slot)
{
    Rider *r = sim->race.slots[slot].rider = rider_create(&sim->physics, "crf250(2009)", slot, "1");
    r->engine_speed = 6000 / 9.549296f;
    r->throttle = 1;
    return r;
}

TEST(EngineSounds, VoicesFollowTheSlotsAndAreHeardFromTheListener)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    ASSERT_TRUE(sound_open_readback(VOICE_RATE, VOICE_RATE / 10));
    Sim sim;
    sim_create(&sim, nullptr);
    for (int k : {0, 3})
        revving(&sim, k);
    EngineSounds sounds;
    const float near[3] = {3, 0, 0}, right[3] = {1, 0, 0};
    double now = 0;
    // Nobody listening: the voices are made, and silent.
    for (int frame = 0; frame < 3; ++frame)
        engine_sounds_frame(&sounds, sim, nullptr, right, 1, now += 0.1);
    EXPECT_TRUE(sounds.voices[0] && sounds.voices[3]);
    EXPECT_FALSE(sounds.voices[1]);
    EXPECT_LT(loudest(sound_read()), 64);
    for (int frame = 0; frame < 3; ++frame)
        engine_sounds_frame(&sounds, sim, near, right, 1, now += 0.1);
    EXPECT_GT(loudest(sound_read()), 256);
    // A replayed rider whose demo has run out stands silent.
    for (int k : {0, 3}) {
        sim.race.slots[k].kind = KIND_REPLAYED;
        sim.race.slots[k].demo_sound = 0;
    }
    for (int frame = 0; frame < 3; ++frame)
        engine_sounds_frame(&sounds, sim, near, right, 1, now += 0.1);
    sound_read(); // fading out
    sound_read(); // its last 2 ms, out of the limiter's look-ahead
    EXPECT_LT(loudest(sound_read()), 64);
    // A slot emptied loses its voice; only a voiced slot can be re-tuned.
    rider_destroy(sim.race.slots[3].rider);
    sim.race.slots[3].rider = nullptr;
    engine_sounds_frame(&sounds, sim, near, right, 1, now += 0.1);
    EXPECT_FALSE(sounds.voices[3]);
    EXPECT_TRUE(engine_sound_retune(&sounds, 0, "4 0.5 -0.8"));
    EXPECT_FALSE(engine_sound_retune(&sounds, 3, "4 0.5 -0.8"));
    EXPECT_FALSE(engine_sound_retune(&sounds, 40, ""));
    engine_sounds_free(&sounds);
    EXPECT_FALSE(sounds.voices[0]);
    sim_destroy(&sim);
    sound_close();
}

// A split screen: one engine far from the first player's camera is heard
// from the second's, close by, as loud as from a lone listener there, not
// louder (never twice) and not as faint as from the far camera alone.
TEST(EngineSounds, EachVoiceIsHeardFromTheNearestCamera)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    ASSERT_TRUE(sound_open_readback(VOICE_RATE, VOICE_RATE / 10));
    Sim sim;
    sim_create(&sim, nullptr);
    rider_place(revving(&sim, 0), 0, 0, 0);
    const float far[3] = {400, 0, 0}, near[3] = {3, 0, 0};
    auto heard = [&](const float(*positions)[3], int count) {
        EngineSounds sounds;
        const float rights[2][3] = {{1, 0, 0}, {1, 0, 0}};
        int most = 0;
        for (int frame = 0; frame < 6; ++frame) {
            engine_sounds_frame(&sounds, sim, positions, rights, nullptr, count, 1, frame * 0.1);
            most = frame >= 3 ? std::max(most, loudest(sound_read())) : (sound_read(), most);
        }
        engine_sounds_free(&sounds);
        for (int n = 0; n < 3; ++n)
            sound_read();
        return most;
    };
    const float both[2][3] = {{far[0], far[1], far[2]}, {near[0], near[1], near[2]}};
    const float alone_near[1][3] = {{near[0], near[1], near[2]}}, alone_far[1][3] = {{far[0], far[1], far[2]}};
    int split = heard(both, 2), close = heard(alone_near, 1), distant = heard(alone_far, 1);
    EXPECT_GT(split, 2 * distant);
    EXPECT_NEAR(split, close, close / 8 + 16);

    // Side by side, the second (right-hand) view's engine sits in the right
    // half of the stereo field, whichever way it faces.
    const float halves[2] = {-0.5f, 0.5f};
    const float rights[2][3] = {{1, 0, 0}, {0, 0, 1}};
    EngineSounds sounds;
    double left = 0, right = 0;
    for (int frame = 0; frame < 6; ++frame) {
        engine_sounds_frame(&sounds, sim, both, rights, halves, 2, 1, frame * 0.1);
        const int16_t *out = sound_read();
        for (int i = 0; i < sound_fragment_frames() && frame >= 3; ++i)
            left += std::abs((double)out[2 * i]), right += std::abs((double)out[2 * i + 1]);
    }
    EXPECT_GT(right, 2 * left);
    engine_sounds_free(&sounds);
    sim_destroy(&sim);
    sound_close();
}

// Forty engines at full throttle all around the listener: loud, and never
// beyond full scale.
TEST(EngineSounds, FortyEnginesAtFullThrottleNeverClip)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    ASSERT_TRUE(sound_open_readback(48000, 4800));
    Sim sim;
    sim_create(&sim, nullptr);
    for (int k = 0; k < SLOTS; ++k) {
        Rider *r = sim.race.slots[k].rider = rider_create(&sim.physics, k % 2 ? "kx125" : "crf250(2009)", k, "1");
        rider_place(r, 3.0f * (float)(k % 8), 3.0f * (float)(k / 8), 0);
        r->engine_speed = (9000 + 100 * k) / 9.549296f;
        r->throttle = 1;
    }
    EngineSounds sounds;
    const float centre[3] = {10, 2, 6}, right[3] = {1, 0, 0};
    int most = 0, longest_flat = 0, flat = 0, previous = 0;
    double sum = 0;
    int summed = 0;
    for (int frame = 0; frame < 20; ++frame) {
        engine_sounds_frame(&sounds, sim, centre, right, 1, frame * 0.1);
        const int16_t *out = sound_read();
        most = std::max(most, loudest(out));
        // The left side once the voices are up: its mean and its runs of
        // equal samples near the ceiling.
        for (int i = 0; i < 4800 && frame >= 5; ++i) {
            int v = out[2 * i];
            sum += v, ++summed;
            flat = v == previous && std::abs(v) > (int)(0.85f * 32767) ? flat + 1 : 0;
            longest_flat = std::max(longest_flat, flat);
            previous = v;
        }
    }
    EXPECT_LE(most, 32767);
    EXPECT_LE(most, (int)(0.9f * 32767) + 1) << "held by the limiter";
    EXPECT_GT(most, 8000);
    EXPECT_LT(std::fabs(sum / summed / 32767), 0.01) << "the mix carries an offset";
    EXPECT_LT(longest_flat, 3) << "peaks held flat at the ceiling";
    engine_sounds_free(&sounds);
    sim_destroy(&sim);
    sound_close();
}

} // namespace
