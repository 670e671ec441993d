// Synthesis of the race's sounds: decaying partials, swept thumps, filtered
// noise with grains, and babbling voices.
#include "sound/effect_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

const float pi = 3.14159265f;
const float rate = (float)EFFECT_RATE;

// A small deterministic noise source (the same bytes on every machine).
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1) {}
    float next() // -1 .. 1
    {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return (float)(state & 0xffffff) / 8388608.0f - 1;
    }
    float unit() { return next() * 0.5f + 0.5f; }
};

// A second-order filter (band-pass with unit peak, low-pass or high-pass).
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    enum Type { BAND, LOW, HIGH };
    Biquad(Type type, float frequency, float q) { set(type, frequency, q); }
    void set(Type type, float frequency, float q)
    {
        float w = 2 * pi * std::min(frequency, rate * 0.45f) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        float a0 = 1 + alpha;
        if (type == BAND)
            b0 = alpha / a0, b1 = 0, b2 = -alpha / a0;
        else if (type == LOW)
            b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, b2 = (1 - c) / 2 / a0;
        else
            b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = (1 + c) / 2 / a0;
        a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    }
    float run(float x)
    {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

std::vector<float> silence(float seconds)
{
    return std::vector<float>((size_t)(seconds * rate), 0.0f);
}

// Adds a decaying sine partial from `start` seconds.
void partial(std::vector<float> *out, float start, float frequency, float amplitude, float decay)
{
    size_t from = (size_t)(start * rate);
    for (size_t i = from; i < out->size(); ++i) {
        float t = (float)(i - from) / rate;
        float attack = std::min(1.0f, t * 2000); // half a millisecond
        (*out)[i] += amplitude * attack * std::exp(-t / decay) * std::sin(2 * pi * frequency * t);
    }
}

// Adds a thump: a sine swept down from `high` to `low` Hz, decaying.
void thump(std::vector<float> *out, float start, float high, float low, float amplitude, float decay)
{
    size_t from = (size_t)(start * rate);
    float phase = 0;
    for (size_t i = from; i < out->size(); ++i) {
        float t = (float)(i - from) / rate;
        float f = low + (high - low) * std::exp(-t / (decay * 0.5f));
        phase += 2 * pi * f / rate;
        float attack = std::min(1.0f, t * 400);
        (*out)[i] += amplitude * attack * std::exp(-t / decay) * std::sin(phase);
    }
}

// Adds a burst of filtered noise.
void burst(std::vector<float> *out, Noise *noise, float start, float length, Biquad filter, float amplitude,
           float decay)
{
    size_t from = (size_t)(start * rate), to = std::min(out->size(), (size_t)((start + length) * rate));
    for (size_t i = from; i < to; ++i) {
        float t = (float)(i - from) / rate;
        float attack = std::min(1.0f, t * 1000);
        (*out)[i] += amplitude * attack * std::exp(-t / decay) * filter.run(noise->next());
    }
}

void normalise(std::vector<float> *out, float peak)
{
    float most = 0;
    for (float v : *out)
        most = std::max(most, std::fabs(v));
    if (most > 0)
        for (float &v : *out)
            v *= peak / most;
}

// A one-shot ends at silence: the last 5 ms fade out.
void fade_out(std::vector<float> *out)
{
    size_t n = std::min(out->size(), (size_t)(0.005f * rate));
    for (size_t i = 0; i < n; ++i)
        (*out)[out->size() - 1 - i] *= (float)i / (float)n;
}

// Joins a loop's end to its start: `seconds` of sound plus a crossfade of
// the extra tail into the head.
std::vector<float> seamless(std::vector<float> sound, float seconds)
{
    size_t length = (size_t)(seconds * rate), fade = sound.size() - length;
    for (size_t i = 0; i < fade; ++i) {
        float w = (float)i / (float)fade;
        sound[i] = sound[i] * w + sound[length + i] * (1 - w);
    }
    sound.resize(length);
    return sound;
}

std::vector<float> gate()
{
    // Steel bars slapping down on their stops: inharmonic partials ringing
    // out, a thud into the ground and a second, smaller bounce.
    std::vector<float> s = silence(1.2f);
    Noise noise(11);
    const float partials[][3] = {
        {310, 1, 0.35f}, {817, 0.7f, 0.25f}, {1390, 0.5f, 0.18f}, {2210, 0.35f, 0.12f}, {3150, 0.25f, 0.08f}};
    for (float bounce : {0.0f, 0.13f}) {
        float a = bounce == 0 ? 1 : 0.35f;
        for (const auto &p : partials)
            partial(&s, bounce, p[0] * (1 + bounce * 0.1f), p[1] * a * 0.5f, p[2]);
        thump(&s, bounce, 120, 60, a * 0.8f, 0.12f);
        burst(&s, &noise, bounce, 0.03f, Biquad(Biquad::BAND, 3500, 0.8f), a * 1.5f, 0.008f);
    }
    normalise(&s, 0.9f);
    fade_out(&s);
    return s;
}

std::vector<float> landing()
{
    // Tyres and suspension taking the weight: a low thump swept down, the
    // dirt's crunch, and the fork bottoming a moment later.
    std::vector<float> s = silence(0.6f);
    Noise noise(12);
    thump(&s, 0, 95, 45, 1, 0.15f);
    burst(&s, &noise, 0, 0.2f, Biquad(Biquad::LOW, 500, 0.7f), 2.5f, 0.06f);
    burst(&s, &noise, 0, 0.1f, Biquad(Biquad::BAND, 1800, 0.7f), 0.6f, 0.025f);
    thump(&s, 0.03f, 200, 150, 0.35f, 0.05f);
    normalise(&s, 0.9f);
    fade_out(&s);
    return s;
}

std::vector<float> crash()
{
    // A body hitting the ground, the bike after it, plastic clattering and
    // the bike scraping to a stop.
    std::vector<float> s = silence(1.6f);
    Noise noise(13);
    thump(&s, 0, 110, 50, 1, 0.18f);
    burst(&s, &noise, 0, 0.3f, Biquad(Biquad::LOW, 600, 0.7f), 3, 0.08f);
    thump(&s, 0.32f, 140, 70, 0.7f, 0.14f);
    for (int k = 0; k < 16; ++k) {
        float at = 0.05f + noise.unit() * 1.1f;
        float a = 0.6f * (1.2f - at) * (0.5f + noise.unit());
        burst(&s, &noise, at, 0.03f, Biquad(Biquad::BAND, 1500 + 2500 * noise.unit(), 3), a * 3, 0.006f);
        partial(&s, at, 700 + 900 * noise.unit(), a * 0.3f, 0.02f);
    }
    Biquad scrape(Biquad::BAND, 1400, 0.6f);
    for (size_t i = (size_t)(0.1f * rate); i < s.size(); ++i) {
        float t = (float)i / rate - 0.1f;
        float envelope = std::min(1.0f, t * 8) * std::max(0.0f, 1 - t / 1.3f);
        float grit = 0.6f + 0.4f * std::sin(2 * pi * 11 * t) * noise.unit();
        s[i] += 0.5f * envelope * grit * scrape.run(noise.next());
    }
    normalise(&s, 0.9f);
    fade_out(&s);
    return s;
}

std::vector<float> touch()
{
    // Plastic knocking on plastic, a little thud behind it.
    std::vector<float> s = silence(0.3f);
    Noise noise(14);
    partial(&s, 0, 620, 0.6f, 0.04f);
    partial(&s, 0, 1450, 0.4f, 0.025f);
    thump(&s, 0, 140, 90, 0.7f, 0.06f);
    burst(&s, &noise, 0, 0.04f, Biquad(Biquad::BAND, 2500, 1), 1.5f, 0.01f);
    normalise(&s, 0.9f);
    fade_out(&s);
    return s;
}

std::vector<float> whistle()
{
    // A pea whistle: a bright tone warbled by the pea, two blasts, with
    // breath noise.
    std::vector<float> s = silence(0.95f);
    Noise noise(15);
    Biquad breath(Biquad::HIGH, 4000, 0.7f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = (float)i / rate;
        float blast = t < 0.38f ? t : t > 0.46f && t < 0.9f ? t - 0.46f : -1;
        if (blast < 0)
            continue;
        float end = t < 0.38f ? 0.38f : 0.44f;
        float envelope = std::min(1.0f, blast * 50) * std::min(1.0f, (end - blast) * 15);
        float warble = std::sin(2 * pi * 32 * t);
        phase += 2 * pi * (2900 + 180 * (warble > 0 ? 1 : -1) * std::fabs(warble)) / rate;
        s[i] = envelope * (0.8f * std::sin(phase) + 0.15f * std::sin(2 * phase) + 0.25f * breath.run(noise.next()));
    }
    normalise(&s, 0.9f);
    fade_out(&s);
    return s;
}

std::vector<float> click(bool choose)
{
    std::vector<float> s = silence(choose ? 0.08f : 0.03f);
    if (choose) {
        partial(&s, 0, 1200, 0.6f, 0.012f);
        partial(&s, 0.012f, 1800, 0.5f, 0.015f);
    } else {
        partial(&s, 0, 2400, 0.8f, 0.004f);
    }
    normalise(&s, choose ? 0.7f : 0.5f);
    fade_out(&s);
    return s;
}

// Noise through a filter with grains: `grains` a second of short bursts
// through a second filter (stones, clods, drops).
std::vector<float> textured_loop(uint32_t seed, float seconds, Biquad bed, float bed_level, Biquad grain_filter,
                                 float grains, float grain_level, float wobble)
{
    Noise noise(seed);
    std::vector<float> s = silence(seconds + 0.2f);
    float grain = 0, slow = 0;
    Biquad slow_filter(Biquad::LOW, 6, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) {
        if (noise.unit() < grains / rate)
            grain = 0.3f + noise.unit();
        grain *= 0.9985f;
        slow = slow_filter.run(noise.next());
        float level = 1 + wobble * slow * 20;
        s[i] = level * (bed_level * bed.run(noise.next()) + grain_level * grain * grain_filter.run(noise.next()));
    }
    s = seamless(s, seconds);
    normalise(&s, 0.9f);
    return s;
}

std::vector<float> water()
{
    // Spray hiss and bubbles: short rising chirps.
    std::vector<float> s =
        textured_loop(16, 2, Biquad(Biquad::HIGH, 1500, 0.7f), 1, Biquad(Biquad::BAND, 900, 2), 30, 1.5f, 0.3f);
    Noise noise(17);
    for (int k = 0; k < 120; ++k) {
        float at = noise.unit() * 1.9f, f0 = 500 + 1300 * noise.unit();
        size_t from = (size_t)(at * rate);
        for (size_t i = from; i < std::min(s.size(), from + (size_t)(0.03f * rate)); ++i) {
            float t = (float)(i - from) / rate;
            s[i] += 0.35f * std::exp(-t / 0.01f) * std::sin(2 * pi * f0 * (1 + 4 * t) * t);
        }
    }
    normalise(&s, 0.9f);
    return s;
}

std::vector<float> wind()
{
    // Air past a helmet: low rumbling noise with a whistling band and slow
    // gusts.
    Noise noise(18);
    const float seconds = 4;
    std::vector<float> s = silence(seconds + 0.3f);
    Biquad low(Biquad::LOW, 250, 0.7f), low2(Biquad::LOW, 400, 0.7f), band(Biquad::BAND, 700, 2);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = (float)i / rate;
        float gust = 0.75f + 0.25f * std::sin(2 * pi * 0.35f * t) * std::sin(2 * pi * 0.13f * t + 1);
        s[i] = gust * (low2.run(low.run(noise.next())) * 3 + 0.25f * band.run(noise.next()));
    }
    s = seamless(s, seconds);
    normalise(&s, 0.9f);
    return s;
}

std::vector<float> crowd()
{
    // Many voices at a distance: noise through two formants each, opened
    // and closed in syllables, over a murmur.
    Noise noise(19);
    const float seconds = 4;
    std::vector<float> s = silence(seconds + 0.3f);
    Biquad murmur(Biquad::LOW, 350, 0.7f);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.6f * murmur.run(noise.next());
    for (int v = 0; v < 24; ++v) {
        Biquad f1(Biquad::BAND, 400 + 500 * noise.unit(), 6), f2(Biquad::BAND, 1000 + 1500 * noise.unit(), 8);
        float level = 0.3f + 0.7f * noise.unit();
        size_t i = (size_t)(noise.unit() * 0.3f * rate);
        while (i < s.size()) {
            size_t syllable = (size_t)((0.08f + 0.17f * noise.unit()) * rate);
            size_t pause = (size_t)((0.03f + 0.25f * noise.unit()) * rate);
            for (size_t k = 0; k < syllable && i + k < s.size(); ++k) {
                float e = std::sin(pi * (float)k / (float)syllable);
                float x = noise.next();
                s[i + k] += level * e * (f1.run(x) + 0.6f * f2.run(x));
            }
            i += syllable + pause;
        }
    }
    s = seamless(s, seconds);
    normalise(&s, 0.9f);
    return s;
}

} // namespace

bool effect_loops(EffectKind kind)
{
    return kind >= FX_SLIDE_DIRT;
}

std::vector<float> effect_synthesise(EffectKind kind)
{
    switch (kind) {
    case FX_GATE:
        return gate();
    case FX_LANDING:
        return landing();
    case FX_CRASH:
        return crash();
    case FX_TOUCH:
        return touch();
    case FX_WHISTLE:
        return whistle();
    case FX_CLICK:
        return click(false);
    case FX_CHOOSE:
        return click(true);
    case FX_SLIDE_DIRT:
        // Dirt: a mid-band rush with stones ticking.
        return textured_loop(21, 2, Biquad(Biquad::BAND, 1200, 0.7f), 1, Biquad(Biquad::BAND, 2500, 2), 90, 1.2f, 0.2f);
    case FX_SLIDE_SAND:
        // Sand: a bright, smooth hiss.
        return textured_loop(22, 2, Biquad(Biquad::BAND, 3500, 0.5f), 1, Biquad(Biquad::HIGH, 6000, 0.7f), 200, 0.3f,
                             0.4f);
    case FX_SLIDE_MUD:
        // Mud: a low, wet churn in lumps.
        return textured_loop(23, 2, Biquad(Biquad::LOW, 500, 1), 1.5f, Biquad(Biquad::BAND, 350, 3), 12, 2.5f, 0.8f);
    case FX_SLIDE_WATER:
        return water();
    case FX_WIND:
        return wind();
    case FX_CROWD:
        return crowd();
    case FX_KINDS:
        break;
    }
    return {};
}
