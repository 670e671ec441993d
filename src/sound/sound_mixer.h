// The software mixer behind the wave-out and readback drivers: channels
// (one per sound buffer) of float samples, resampled by linear
// interpolation, mixed a fragment at a time in floating point. Each side of
// a channel ramps to its new gain over a fragment, so starts, stops and
// volume changes never click. A channel may take a DC blocker (a gentle
// high-pass at 10 Hz) for sources that carry an offset, such as engine
// voices. The sum passes through a look-ahead limiter so that many loud
// channels never go beyond full scale: the sum is delayed by 2 ms while the
// gain comes down ahead of a peak and goes back up over a tenth of a
// second, so a loud waveform keeps its shape instead of being held flat at
// the ceiling.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct Mixer;

// A sound buffer of the mixer: its samples (-1 .. 1, shared by duplicates)
// and its channel state. Positions are in samples with a 32-bit fraction.
struct SoundBuffer {
    Mixer *mixer = nullptr;
    std::shared_ptr<std::vector<float>> samples;
    uint64_t position = 0;
    int rate = 0, volume = 32767, pan = 0;
    float gain[2] = {};  // left, right: what volume and pan ask for
    float heard[2] = {}; // the gains the last fragment ended at
    bool loop = false, playing = false, restart = false, ended = false;
    bool fading = false;         // stopped or freed: heard once more, ramping to silence
    bool freed = false;          // freed while fading: deleted after its last fragment
    bool block_dc = false;       // the channel passes through the DC blocker
    float dc_in = 0, dc_out = 0; // the blocker's last input and output
};

struct Mixer {
    int rate = 48000;      // output sample frames a second
    int fragment = 750;    // sample frames a fragment
    int budget = 128;      // side entries heard at once
    bool stereo = true;    // false: everything on the left side
    float headroom = 1.0f; // the sum's scale before the limiter
    float limit = 0.9f;    // the limiter's ceiling (full scale is 1)
    // The limiter: `lookahead` frames of delay (2 ms); rings of that many
    // frames plus one for the delayed sum, the gain each frame needs and the
    // released gain averaged over the window.
    int lookahead = 0;
    std::vector<float> delayed[2], needed, released;
    size_t ring_at = 0;
    double released_sum = 0;
    float release = 1;                   // the gain on its way back up
    std::vector<SoundBuffer *> channels; // playing and fading
    std::vector<float> mix[2];           // the last fragment, limited
    std::mutex mutex;                    // the audio mutex: every buffer operation and each fragment's mixing
};

// The gains of each side for a volume (0 .. 32767) and pan (-32768 left ..
// 32767 right): equal power, sqrt(1/2) each in the middle; a mono mixer
// puts everything on the left.
void mixer_side_gains(bool stereo, int volume, int pan, float gain[2]);

void mixer_init(Mixer *mixer, int rate, int fragment, int budget, bool stereo);

// Buffer operations; the caller holds the mixer's mutex. Data given at a
// source rate is resampled to the mixer's rate.
SoundBuffer *mixer_buffer_create(Mixer *mixer, int length, const float *data, int rate);
SoundBuffer *mixer_buffer_duplicate(const SoundBuffer *buffer);
void mixer_buffer_free(SoundBuffer *buffer);
void mixer_buffer_play(SoundBuffer *buffer);
void mixer_buffer_stop(SoundBuffer *buffer);
void mixer_buffer_set_rate(SoundBuffer *buffer, int rate);
void mixer_buffer_set_volume(SoundBuffer *buffer, int volume);
void mixer_buffer_set_pan(SoundBuffer *buffer, int pan);
void mixer_buffer_set_loop(SoundBuffer *buffer, bool loop);
void mixer_buffer_block_dc(SoundBuffer *buffer, bool on);
int mixer_buffer_position(const SoundBuffer *buffer);
void mixer_buffer_write(SoundBuffer *buffer, int length, const float *data, int position);

// Deletes the channels freed while fading out (when the mixer's output
// closes; a freed channel otherwise goes after its last fragment).
void mixer_close(Mixer *mixer);

// Mixes one fragment into `mix` (the caller holds the mutex).
void mixer_mix(Mixer *mixer);

// The last fragment as float samples (L R interleaved when stereo), and as
// 16-bit stereo.
void mixer_output_float(const Mixer &mixer, float *out);
void mixer_output16(const Mixer &mixer, int16_t *out);
