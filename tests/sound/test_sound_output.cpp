// Audio output: the mixer's side gains, mixing through the readback driver
// (gains and rates, ends and loops, ramps, the channel budget, the limiter,
// writes, duplicates), and the wave-out driver on SDL's disk driver, also
// when its device goes away.
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace
{

TEST(SoundMixer, SideGainsFollowVolumeAndPanWithEqualPower)
{
    const struct {
        bool stereo;
        int volume, pan;
        float left, right;
    } cases[] = {{true, 32767, 0, 0.7071f, 0.7071f}, {true, 32767, -32768, 1, 0},
                 {true, 32767, 32767, 0, 1},         {true, 0, 0, 0, 0},
                 {true, 99999, 0, 0.7071f, 0.7071f}, {true, 16384, 0, 0.3536f, 0.3536f},
                 {false, 32767, 32767, 1, 0}};
    for (const auto &c : cases) {
        float gain[2];
        mixer_side_gains(c.stereo, c.volume, c.pan, gain);
        EXPECT_NEAR(gain[0], c.left, 1e-3) << c.volume << " " << c.pan;
        EXPECT_NEAR(gain[1], c.right, 1e-3) << c.volume << " " << c.pan;
    }
}

// One side's full-scale output for a sample value at a side gain.
int expected(float value, float gain)
{
    Mixer defaults;
    return (int)std::lround(value * gain * defaults.headroom * 32767);
}

// The limiter's look-ahead at the tests' rate: what is mixed comes out
// this many frames later.
const int delay = 22050 / 500;

class Readback : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(sound_open_readback(22050, 100)); }
    void TearDown() override { sound_close(); }
    SoundBuffer *constant(int length, float value, int rate = 0)
    {
        std::vector<float> data((size_t)length, value);
        return sound_buffer_create(length, data.data(), rate);
    }
};

TEST_F(Readback, MixesPlayingBuffersAtTheirGainsAndRates)
{
    SoundBuffer *b = constant(1000, 0.5f);
    const int16_t *out = sound_read();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0) << "nothing plays yet";
    sound_buffer_play(b);
    out = sound_read(); // ramping up from silence, after the look-ahead
    EXPECT_EQ(out[0], 0);
    EXPECT_LT(std::abs(out[2 * delay]), expected(0.5f, 0.7071f) / 50);
    out = sound_read();
    EXPECT_NEAR(out[2 * (delay - 1)], expected(0.5f, 0.7071f), 2) << "the ramp's end";
    EXPECT_NEAR(out[2 * delay], expected(0.5f, 0.7071f), 1) << "both sides equal in the middle";
    EXPECT_NEAR(out[2 * delay + 1], out[2 * delay], 1);
    EXPECT_EQ(out[199], out[2 * delay + 1]);
    EXPECT_EQ(sound_buffer_position(b), 200);
    sound_buffer_set_rate(b, 11025); // half speed: half as far a fragment
    sound_read();
    EXPECT_EQ(sound_buffer_position(b), 250);
    EXPECT_FALSE(sound_open_readback(22050, 100)) << "one driver at a time";
    sound_buffer_free(b);
}

TEST_F(Readback, BuffersStopAtTheirEndUnlessLooped)
{
    SoundBuffer *once = constant(150, 0.5f), *looped = constant(150, 0.5f);
    sound_buffer_set_loop(looped, 1);
    sound_buffer_play(once);
    sound_buffer_play(looped);
    sound_read();
    sound_read();
    EXPECT_EQ(sound_buffer_position(once), 0) << "ended";
    EXPECT_FALSE(sound_buffer_playing(once));
    EXPECT_EQ(sound_buffer_position(looped), 50) << "wrapped";
    EXPECT_TRUE(sound_buffer_playing(looped));
    const int16_t *out = sound_read();
    EXPECT_NEAR(out[0], expected(0.5f, 0.7071f), 1) << "only the looped one sounds";
    sound_buffer_play(once); // from its start again
    sound_read();
    out = sound_read();
    EXPECT_NEAR(out[2 * delay], 2 * expected(0.5f, 0.7071f), 2);
    sound_buffer_free(once);
    sound_buffer_free(looped);
}

TEST_F(Readback, StartsStopsAndChangesRampWithoutClicks)
{
    SoundBuffer *b = constant(1000, 1.0f);
    sound_buffer_set_loop(b, 1);
    sound_buffer_play(b);
    // No step between two samples larger than the ramp's: the full level
    // over a fragment of 100.
    int full = expected(1.0f, 0.7071f), previous = 0, biggest = 0;
    auto follow = [&](const int16_t *out) {
        for (int i = 0; i < 100; ++i) {
            biggest = std::max(biggest, std::abs(out[2 * i] - previous));
            previous = out[2 * i];
        }
    };
    follow(sound_read());
    sound_buffer_set_volume(b, 0);
    follow(sound_read());
    sound_buffer_set_volume(b, 32767);
    follow(sound_read());
    sound_buffer_stop(b);
    follow(sound_read());
    follow(sound_read());
    EXPECT_EQ(previous, 0) << "stopped: down to silence";
    EXPECT_LE(biggest, full / 100 + 2);
    EXPECT_EQ(sound_buffer_position(b), 0);
    // Freed while fading: heard once more, then gone.
    sound_buffer_play(b);
    follow(sound_read());
    sound_buffer_free(b);
    follow(sound_read());
    follow(sound_read());
    EXPECT_EQ(previous, 0);
    EXPECT_LE(biggest, full / 100 + 2);
}

TEST(SoundMixer, OnlyTheLoudestSideEntriesAreHeard)
{
    // A budget of four side entries: four loud voices on the left are
    // heard, a fifth, quieter one is not (it still moves on).
    Mixer m;
    mixer_init(&m, 22050, 100, 4, true);
    std::vector<float> data(1000, 0.1f);
    std::vector<SoundBuffer *> voices;
    for (int k = 0; k < 5; ++k) {
        SoundBuffer *b = mixer_buffer_create(&m, 1000, data.data(), 0);
        mixer_buffer_set_pan(b, -32768);
        mixer_buffer_set_volume(b, k < 4 ? 32767 : 20000);
        mixer_buffer_play(b);
        voices.push_back(b);
    }
    mixer_mix(&m);
    mixer_mix(&m);
    EXPECT_NEAR(m.mix[0][(size_t)m.lookahead], 4 * 0.1f * m.headroom, 1e-4);
    EXPECT_EQ(m.mix[1][(size_t)m.lookahead], 0);
    EXPECT_EQ(mixer_buffer_position(voices[4]), 200);
    for (SoundBuffer *b : voices)
        mixer_buffer_free(b);
    mixer_close(&m);
}

TEST_F(Readback, FortyLoudVoicesNeverGoBeyondFullScale)
{
    std::vector<float> square(400);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 20) % 2 ? 1.0f : -1.0f;
    std::vector<SoundBuffer *> voices;
    for (int k = 0; k < 40; ++k) {
        voices.push_back(sound_buffer_create((int)square.size(), square.data(), 0));
        sound_buffer_set_loop(voices.back(), 1);
        sound_buffer_play(voices.back());
    }
    int loudest = 0;
    for (int f = 0; f < 50; ++f) {
        const int16_t *out = sound_read();
        for (int i = 0; i < 200; ++i)
            loudest = std::max(loudest, std::abs((int)out[i]));
    }
    EXPECT_LE(loudest, (int)(0.9f * 32767) + 1) << "held under the ceiling";
    EXPECT_GT(loudest, (int)(0.8f * 32767)) << "and still loud";
    for (SoundBuffer *v : voices)
        sound_buffer_free(v);
}

// Many loud voices of a smooth waveform: the limiter holds them under the
// ceiling without flattening the peaks (no run of equal samples at the
// ceiling, which is heard as distortion).
TEST_F(Readback, LoudVoicesKeepTheirShapeUnderTheCeiling)
{
    std::vector<SoundBuffer *> voices;
    for (int k = 0; k < 40; ++k) {
        std::vector<float> wave(2205);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = std::sin(6.2831853f * (float)i * (float)(k % 5 + 1) / 441 + (float)k);
        voices.push_back(sound_buffer_create((int)wave.size(), wave.data(), 0));
        sound_buffer_set_loop(voices.back(), 1);
        sound_buffer_play(voices.back());
    }
    int loudest = 0, longest_flat = 0, flat = 0, previous = 0;
    for (int f = 0; f < 100; ++f) {
        const int16_t *out = sound_read();
        for (int i = 0; i < 100; ++i) {
            int v = out[2 * i];
            loudest = std::max(loudest, std::abs(v));
            flat = v == previous && std::abs(v) > (int)(0.85f * 32767) ? flat + 1 : 0;
            longest_flat = std::max(longest_flat, flat);
            previous = v;
        }
    }
    EXPECT_LE(loudest, (int)(0.9f * 32767) + 1) << "held under the ceiling";
    EXPECT_GT(loudest, (int)(0.8f * 32767)) << "and still loud";
    EXPECT_LT(longest_flat, 3) << "peaks held flat at the ceiling";
    for (SoundBuffer *v : voices)
        sound_buffer_free(v);
}

// A source with an offset (an engine's firing pulses) passes through the
// DC blocker: the output's mean is silence, its swing kept.
TEST_F(Readback, TheDcBlockerTakesAnOffsetAway)
{
    std::vector<float> pulses(441);
    for (size_t i = 0; i < pulses.size(); ++i)
        pulses[i] = i % 49 < 10 ? 0.9f : 0.1f; // mostly above zero
    SoundBuffer *b = sound_buffer_create((int)pulses.size(), pulses.data(), 0);
    sound_buffer_set_loop(b, 1);
    sound_buffer_block_dc(b, 1);
    sound_buffer_play(b);
    for (int f = 0; f < 220; ++f) // a second to settle
        sound_read();
    double sum = 0;
    int low = 0, high = 0;
    for (int f = 0; f < 220; ++f) {
        const int16_t *out = sound_read();
        for (int i = 0; i < 100; ++i) {
            sum += out[2 * i];
            low = std::min(low, (int)out[2 * i]);
            high = std::max(high, (int)out[2 * i]);
        }
    }
    double mean = sum / (220 * 100) / 32767;
    EXPECT_LT(std::fabs(mean), 0.005) << "the offset is heard";
    EXPECT_GT(high - low, expected(0.8f, 0.7071f) * 9 / 10) << "the swing is kept";
    sound_buffer_free(b);
}

TEST_F(Readback, WritesWrapAndDuplicatesShareTheirSamples)
{
    SoundBuffer *b = constant(32768, 0);
    std::vector<float> data(40000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (float)(i % 255) / 255;
    sound_buffer_write(b, 40000, data.data(), 0);
    // Only the last 32768 samples land, from where the first of them would.
    const std::vector<float> &s = *b->samples;
    EXPECT_EQ(s[40000 - 32768], data[40000 - 32768]);
    EXPECT_EQ(s[32767], data[32767]);
    EXPECT_EQ(s[0], data[32768]);
    float tail[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    sound_buffer_write(b, 4, tail, 32766); // wraps at the end
    EXPECT_EQ(s[32767], 0.2f);
    EXPECT_EQ(s[0], 0.3f);
    SoundBuffer *copy = sound_buffer_duplicate(b);
    EXPECT_EQ(copy->samples, b->samples);
    sound_buffer_free(b);
    EXPECT_EQ((*copy->samples)[1], 0.4f) << "the samples live on with the copy";
    sound_buffer_free(copy);
    SoundBuffer *half = constant(100, 0.5f, 11025); // resampled to the device's rate
    EXPECT_EQ(half->samples->size(), 200u);
    EXPECT_FLOAT_EQ((*half->samples)[101], 0.5f);
    sound_buffer_free(half);
}

TEST(Sound, WithoutADriverEverythingIsSilent)
{
    sound_close();
    EXPECT_EQ(sound_driver(), nullptr);
    EXPECT_EQ(sound_buffer_create(100, nullptr, 0), nullptr);
    EXPECT_EQ(sound_buffer_play(nullptr), 0);
    EXPECT_EQ(sound_read(), nullptr);
    EXPECT_EQ(sound_update(), 0);
    EXPECT_FALSE(sound_buffer_playing(nullptr));
    EXPECT_EQ(sound_playing_device(), "");
}

// A looping square wave through the wave-out driver.
SoundBuffer *play_tone()
{
    std::vector<float> tone(2205);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (i / 25) % 2 ? 0.8f : -0.8f;
    SoundBuffer *b = sound_buffer_create((int)tone.size(), tone.data(), 0);
    sound_buffer_set_loop(b, 1);
    sound_buffer_play(b);
    return b;
}

// Float samples of a file SDL's disk driver wrote well away from silence.
int loud_samples(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loud = 0;
    for (size_t i = 0; i + 4 <= written.size(); i += 4) {
        float v;
        memcpy(&v, &written[i], 4);
        loud += std::fabs(v) > 0.15f && std::fabs(v) <= 1;
    }
    return loud;
}

class DiskAudio : public ::testing::Test
{
  protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "disk", 1); }
    void TearDown() override
    {
        sound_close();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    TempDir dir;
};

// What the audio thread mixes reaches the device, in float at the rate
// asked for.
TEST_F(DiskAudio, WaveOutPlaysThroughTheAudioDevice)
{
    std::string file = dir.path + "/audio.raw";
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    if (!sound_open(nullptr))
        GTEST_SKIP() << "SDL has no disk audio driver here";
    EXPECT_EQ(sound_playing_device(), "default");
    EXPECT_GE(sound_rate(), 8000);
    SoundBuffer *b = play_tone();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_GT(sound_buffer_position(b), 0);
    sound_buffer_free(b);
    sound_close();
    EXPECT_GT(loud_samples(file), 1000);
}

// A device that stops taking samples (the disk driver writing to a full
// disk is disconnected by SDL) is reopened; meanwhile the mixer keeps
// time, and once a device takes samples again the sound goes on there.
TEST_F(DiskAudio, ADeviceThatGoesAwayIsReopenedAndTheSoundGoesOn)
{
    setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    if (!sound_open(nullptr))
        GTEST_SKIP() << "SDL has no disk audio driver here";
    SoundBuffer *b = play_tone();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string file = dir.path + "/after.raw";
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The mixer is not stuck: the buffer moves on between two looks.
    int before = sound_buffer_position(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(sound_buffer_position(b), before);
    EXPECT_TRUE(sound_buffer_playing(b));
    sound_buffer_free(b);
    sound_close();
    EXPECT_GT(loud_samples(file), 1000) << "the reopened device plays";
}

} // namespace
