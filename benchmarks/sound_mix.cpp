// sound_mix: the cost of the game's sound as a share of one core at 48 kHz:
// 40 engine voices synthesised through their pipe models and written into
// their buffers, every effect firing at once (a one-shot of each kind
// started every half second, 40 slide loops, the wind and the crowd), all
// mixed, limited and written out as 16-bit stereo, for ten seconds of
// sound; then the noise floor of the mixer and output path under a
// full-scale sine, through the 16-bit output and the float output.
#include "sound/effect_bank.h"
#include "sound/engine_voice.h"
#include "sound/sound_mixer.h"
#include "sound/sound_output.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const int rate = 48000;

// The power of what is left of `x` after the best fit of a sine at
// `frequency` (Hz), against the sine's own power, in dB.
double noise_floor_db(const std::vector<double> &x, double frequency)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double w = 2 * M_PI * frequency * (double)i / rate, s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
    }
    double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double signal = 0, noise = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double w = 2 * M_PI * frequency * (double)i / rate, fit = a * std::sin(w) + b * std::cos(w);
        signal += fit * fit, noise += (x[i] - fit) * (x[i] - fit);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-300));
}

void noise_floor()
{
    // One second of a 1 kHz sine at full scale, played in the middle at
    // full volume.
    Mixer m;
    mixer_init(&m, rate, rate / 100, 128, true);
    std::vector<float> sine(rate);
    for (int i = 0; i < rate; ++i)
        sine[(size_t)i] = (float)std::sin(2 * M_PI * 1000.0 * i / rate);
    SoundBuffer *b = mixer_buffer_create(&m, rate, sine.data(), 0);
    mixer_buffer_set_loop(b, true);
    mixer_buffer_play(b);
    mixer_mix(&m); // the start's ramp,
    mixer_mix(&m); // out of the limiter's look-ahead
    std::vector<double> as16, as_float;
    std::vector<int16_t> out16((size_t)m.fragment * 2);
    std::vector<float> out((size_t)m.fragment * 2);
    for (int f = 0; f < 100; ++f) {
        mixer_mix(&m);
        mixer_output16(m, out16.data());
        mixer_output_float(m, out.data());
        for (int i = 0; i < m.fragment; ++i) {
            as16.push_back(out16[(size_t)i * 2] / 32767.0);
            as_float.push_back(out[(size_t)i * 2]);
        }
    }
    printf("noise floor under a full-scale 1 kHz sine (mixer, limiter and output):\n");
    printf("  16-bit output: %6.1f dB below the sine\n", noise_floor_db(as16, 1000));
    printf("  float output:  %6.1f dB below the sine\n", noise_floor_db(as_float, 1000));
    mixer_buffer_free(b);
    mixer_close(&m);
}

} // namespace

int main()
{
    const int step = rate / 100; // 10 ms of sound a step
    if (!sound_open_readback(rate, step)) {
        fprintf(stderr, "sound_mix: can't open the readback driver\n");
        return 1;
    }
    std::vector<std::unique_ptr<EngineVoice>> voices;
    for (int k = 0; k < 40; ++k) {
        auto v = std::make_unique<EngineVoice>();
        pipe_set(&v->pipe, 5.0f, 0.9182072f, -0.85f, 0, 15);
        v->buffer = sound_buffer_create(VOICE_RING, nullptr, 0);
        sound_buffer_set_rate(v->buffer, VOICE_RATE);
        sound_buffer_set_loop(v->buffer, 1);
        sound_buffer_set_volume(v->buffer, 4000 + 700 * k);
        sound_buffer_set_pan(v->buffer, -32768 + 1600 * k);
        sound_buffer_play(v->buffer);
        voices.push_back(std::move(v));
    }
    auto t_bank = std::chrono::steady_clock::now();
    SoundBuffer *bank[FX_KINDS];
    for (int k = 0; k < FX_KINDS; ++k) {
        std::vector<float> samples = effect_synthesise((EffectKind)k);
        bank[k] = sound_buffer_create((int)samples.size(), samples.data(), EFFECT_RATE);
    }
    double bank_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_bank).count();
    std::vector<SoundBuffer *> loops, shots;
    for (int k = 0; k < 42; ++k) {
        int kind = k == 40 ? FX_WIND : k == 41 ? FX_CROWD : FX_SLIDE_DIRT + k % 4;
        SoundBuffer *b = sound_buffer_duplicate(bank[kind]);
        sound_buffer_set_loop(b, 1);
        sound_buffer_set_volume(b, 2000 + 500 * k);
        sound_buffer_set_pan(b, -30000 + 1400 * k);
        sound_buffer_play(b);
        loops.push_back(b);
    }
    std::vector<float> samples(step);
    const int steps = 1000; // ten seconds
    double synthesis = 0, mixing = 0;
    int peak = 0;
    for (int s = 0; s < steps; ++s) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t k = 0; k < voices.size(); ++k) {
            EngineVoice *v = voices[k].get();
            int n = VOICE_RATE / 100;
            voice_synthesise(v, n, 3000 + 200.0f * (float)k + (float)(s % 100) * 20, 0.8f, 1.0f);
            samples.resize((size_t)n);
            for (int i = 0; i < n; ++i)
                samples[(size_t)i] =
                    std::fmax(-1.0f, std::fmin(1.0f, v->ring[(v->write_pos - n + i + VOICE_RING) % VOICE_RING]));
            sound_buffer_write(v->buffer, n, samples.data(), (v->write_pos - n + VOICE_RING) % VOICE_RING);
        }
        if (s % 50 == 0) {
            for (SoundBuffer *b : shots)
                sound_buffer_free(b);
            shots.clear();
            for (int k = FX_GATE; k <= FX_CHOOSE; ++k) {
                SoundBuffer *b = sound_buffer_duplicate(bank[k]);
                sound_buffer_set_volume(b, 32767);
                sound_buffer_play(b);
                shots.push_back(b);
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        const int16_t *out = sound_read();
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < 2 * step; ++i)
            peak = std::max(peak, std::abs((int)out[i]));
        synthesis += std::chrono::duration<double>(t1 - t0).count();
        mixing += std::chrono::duration<double>(t2 - t1).count();
    }
    double audio = steps * (double)step / rate;
    printf("40 engine voices and every effect, %.0f s of sound at %d Hz:\n", audio, rate);
    printf("  synthesis through the pipes: %5.2f %% of one core\n", 100 * synthesis / audio);
    printf("  mixing and limiting:         %5.2f %% of one core\n", 100 * mixing / audio);
    printf("  together:                    %5.2f %% of one core\n", 100 * (synthesis + mixing) / audio);
    printf("  loudest sample: %d of 32767\n", peak);
    printf("synthesising the effects at start: %.0f ms\n", 1000 * bank_seconds);
    for (SoundBuffer *b : shots)
        sound_buffer_free(b);
    for (SoundBuffer *b : loops)
        sound_buffer_free(b);
    for (SoundBuffer *b : bank)
        sound_buffer_free(b);
    for (auto &v : voices)
        sound_buffer_free(v->buffer);
    sound_close();
    noise_floor();
    return 0;
}
