// The software mixer: channels, fragment mixing with gain ramps and linear
// resampling, and the limiter.
#include "sound/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

const int fraction_bits = 32;

void set_gains(SoundBuffer *b)
{
    mixer_side_gains(b->mixer->stereo, b->volume, b->pan, b->gain);
}

void add_channel(SoundBuffer *b)
{
    std::vector<SoundBuffer *> &c = b->mixer->channels;
    if (std::find(c.begin(), c.end(), b) == c.end())
        c.push_back(b);
}

void remove_channel(SoundBuffer *b)
{
    std::vector<SoundBuffer *> &c = b->mixer->channels;
    c.erase(std::remove(c.begin(), c.end(), b), c.end());
}

// Steps a channel through one fragment from its position, adding its
// samples to the two sides with gains ramping from `from` to `to` (a side
// whose gains are both 0 is not added); returns whether a non-looping
// channel reached its end.
// The DC blocker's pole for a rate: a one-pole high-pass at 10 Hz.
float dc_pole(int rate)
{
    return std::exp(-2 * 3.14159265f * 10 / (float)rate);
}

bool run(SoundBuffer *b, int frames, int rate, const float from[2], const float to[2], float *left, float *right)
{
    const std::vector<float> &s = *b->samples;
    size_t n = s.size();
    uint64_t length = (uint64_t)n << fraction_bits;
    uint64_t step = ((uint64_t)std::max(b->rate, 0) << fraction_bits) / (uint64_t)rate;
    uint64_t position = b->position;
    bool audible = from[0] != 0 || to[0] != 0 || from[1] != 0 || to[1] != 0;
    if (!audible) {
        // Only the position moves on.
        if (n == 0)
            return true;
        position += step * (uint64_t)frames;
        if (position >= length) {
            if (!b->loop)
                return true;
            position %= length;
        }
        b->position = position;
        return false;
    }
    float g0 = from[0], g1 = from[1];
    float d0 = (to[0] - from[0]) / (float)frames, d1 = (to[1] - from[1]) / (float)frames;
    const float scale = 1.0f / 4294967296.0f;
    const float pole = dc_pole(rate);
    for (int i = 0; i < frames; ++i) {
        if (position >= length) {
            if (!b->loop || n == 0)
                return true;
            position %= length;
        }
        size_t k = (size_t)(position >> fraction_bits);
        float t = (float)(uint32_t)position * scale;
        float a = s[k], next = k + 1 < n ? s[k + 1] : b->loop ? s[0] : a;
        float v = a + (next - a) * t;
        if (b->block_dc) {
            float out = v - b->dc_in + pole * b->dc_out;
            b->dc_in = v, b->dc_out = out;
            v = out;
        }
        g0 += d0, g1 += d1;
        left[i] += v * g0;
        right[i] += v * g1;
        position += step;
    }
    b->position = position;
    return false;
}

// The look-ahead limiter over a fragment. Each frame's sum (scaled for
// headroom) goes into a delay of `lookahead` frames; the gain it needs
// (the ceiling over its peak, or 1) joins a window as long as the delay.
// The gain follows the window's least at once and goes back up over a
// tenth of a second; what is applied is that gain averaged over the
// window. A frame leaves the delay when every gain of the average was at
// most its own need, so no frame goes beyond the ceiling, and the gain
// moves smoothly over each peak instead of flattening it.
void limit(Mixer *m, int frames, float *left, float *right)
{
    if (m->needed.empty())
        mixer_init(m, m->rate, m->fragment, m->budget, m->stereo);
    size_t window = m->needed.size();
    float recover = 1 - std::exp(-1.0f / (0.1f * (float)m->rate));
    for (int i = 0; i < frames; ++i) {
        size_t at = m->ring_at;
        float l = left[i] * m->headroom, r = right[i] * m->headroom;
        float peak = std::max(std::fabs(l), std::fabs(r));
        m->needed[at] = peak > m->limit ? m->limit / peak : 1.0f;
        float least = *std::min_element(m->needed.begin(), m->needed.end());
        m->release = least < m->release ? least : m->release + (least - m->release) * recover;
        m->released_sum += (double)m->release - (double)m->released[at];
        m->released[at] = m->release;
        float gain = (float)std::min(m->released_sum / (double)window, 1.0);
        m->delayed[0][at] = l, m->delayed[1][at] = r;
        size_t oldest = (at + 1) % window;
        left[i] = m->delayed[0][oldest] * gain;
        right[i] = m->delayed[1][oldest] * gain;
        m->ring_at = oldest;
    }
    // The running sum is made afresh now and then against rounding.
    m->released_sum = 0;
    for (float g : m->released)
        m->released_sum += g;
}

} // namespace

void mixer_side_gains(bool stereo, int volume, int pan, float gain[2])
{
    float v = (float)std::clamp(volume, 0, 32767) / 32767;
    if (!stereo) {
        gain[0] = v, gain[1] = 0;
        return;
    }
    float angle = (float)(std::clamp(pan, -32768, 32767) + 32768) / 65535 * 1.5707964f;
    gain[0] = v * std::cos(angle);
    gain[1] = v * std::sin(angle);
}

void mixer_init(Mixer *m, int rate, int fragment, int budget, bool stereo)
{
    m->rate = std::max(rate, 1);
    m->fragment = std::max(fragment, 1);
    m->budget = std::max(budget, 0);
    m->stereo = stereo;
    m->lookahead = std::max(1, m->rate / 500);
    size_t window = (size_t)m->lookahead + 1;
    for (auto &side : m->delayed)
        side.assign(window, 0.0f);
    m->needed.assign(window, 1.0f);
    m->released.assign(window, 1.0f);
    m->released_sum = (double)window;
    m->ring_at = 0;
    m->release = 1;
    m->channels.clear();
    for (auto &side : m->mix)
        side.assign((size_t)m->fragment, 0.0f);
}

SoundBuffer *mixer_buffer_create(Mixer *m, int length, const float *data, int rate)
{
    SoundBuffer *b = new SoundBuffer;
    b->mixer = m;
    length = std::max(length, 0);
    std::vector<float> samples;
    if (rate > 0 && rate != m->rate && data && length > 0) {
        // Resampled to the output rate by linear interpolation.
        int64_t n = (int64_t)length * m->rate / rate;
        samples.resize((size_t)n);
        for (int64_t i = 0; i < n; ++i) {
            double at = (double)i * rate / m->rate;
            int64_t k = std::min<int64_t>((int64_t)at, length - 1);
            float next = data[std::min<int64_t>(k + 1, length - 1)];
            samples[(size_t)i] = data[k] + (next - data[k]) * (float)(at - (double)k);
        }
    } else {
        samples.assign((size_t)length, 0.0f);
        if (data && length > 0)
            std::memcpy(samples.data(), data, (size_t)length * sizeof(float));
    }
    b->samples = std::make_shared<std::vector<float>>(std::move(samples));
    b->rate = m->rate;
    set_gains(b);
    return b;
}

SoundBuffer *mixer_buffer_duplicate(const SoundBuffer *from)
{
    SoundBuffer *b = new SoundBuffer;
    b->mixer = from->mixer;
    b->samples = from->samples;
    b->rate = from->mixer->rate;
    set_gains(b);
    return b;
}

void mixer_buffer_free(SoundBuffer *b)
{
    if (!b)
        return;
    mixer_buffer_stop(b);
    if (b->fading) {
        // Heard once more on its way to silence; the mixer deletes it.
        b->freed = true;
        return;
    }
    remove_channel(b);
    delete b;
}

void mixer_buffer_play(SoundBuffer *b)
{
    b->playing = true;
    b->fading = false;
    b->restart = true;
    b->ended = false;
    add_channel(b);
}

void mixer_buffer_stop(SoundBuffer *b)
{
    if (b->playing && (b->heard[0] != 0 || b->heard[1] != 0)) {
        b->fading = true; // keeps its position for the ramp down
    } else if (!b->fading) {
        remove_channel(b);
        b->position = 0;
    }
    b->playing = false;
}

void mixer_buffer_set_rate(SoundBuffer *b, int rate)
{
    b->rate = std::max(rate, 0);
}

void mixer_buffer_set_volume(SoundBuffer *b, int volume)
{
    b->volume = std::clamp(volume, 0, 32767);
    set_gains(b);
}

void mixer_buffer_set_pan(SoundBuffer *b, int pan)
{
    b->pan = b->mixer->stereo ? std::clamp(pan, -32768, 32767) : -32768;
    set_gains(b);
}

void mixer_buffer_set_loop(SoundBuffer *b, bool loop)
{
    b->loop = loop;
}

void mixer_buffer_block_dc(SoundBuffer *b, bool on)
{
    b->block_dc = on;
}

int mixer_buffer_position(const SoundBuffer *b)
{
    return b->playing ? (int)(b->position >> fraction_bits) : 0;
}

void mixer_buffer_write(SoundBuffer *b, int length, const float *data, int position)
{
    std::vector<float> &samples = *b->samples;
    int size = (int)samples.size();
    if (size == 0 || length <= 0 || !data)
        return;
    if (length > size) {
        // Only the last buffer-length samples land.
        position += length - size;
        data += length - size;
        length = size;
    }
    position = ((position % size) + size) % size;
    int first = std::min(length, size - position);
    std::memcpy(&samples[(size_t)position], data, (size_t)first * sizeof(float));
    std::memcpy(&samples[0], data + first, (size_t)(length - first) * sizeof(float));
}

void mixer_close(Mixer *m)
{
    for (SoundBuffer *b : m->channels)
        if (b->freed)
            delete b;
    m->channels.clear();
}

void mixer_mix(Mixer *m)
{
    int frames = m->fragment;
    float *left = m->mix[0].data(), *right = m->mix[1].data();
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    // The budget: only the loudest side entries of the playing channels are
    // heard; the others ramp to silence and move on unheard.
    struct Entry {
        float gain;
        SoundBuffer *b;
        int side;
    };
    std::vector<Entry> entries;
    entries.reserve(m->channels.size() * 2);
    for (SoundBuffer *b : m->channels) {
        if (b->restart) {
            b->position = 0;
            b->restart = false;
        }
        for (int side = 0; side < 2; ++side)
            if (b->playing && b->gain[side] > 0)
                entries.push_back({b->gain[side], b, side});
    }
    if ((int)entries.size() > m->budget) {
        std::nth_element(entries.begin(), entries.begin() + m->budget, entries.end(),
                         [](const Entry &a, const Entry &b) { return a.gain > b.gain; });
        entries.resize((size_t)m->budget);
    }
    std::vector<SoundBuffer *> done;
    for (SoundBuffer *b : m->channels) {
        float to[2] = {0, 0};
        for (const Entry &e : entries)
            if (e.b == b)
                to[e.side] = e.gain;
        bool ended = run(b, frames, m->rate, b->heard, to, left, right);
        b->heard[0] = to[0], b->heard[1] = to[1];
        if (ended || b->fading) {
            if (ended && b->playing)
                b->ended = true;
            done.push_back(b);
        }
    }
    for (SoundBuffer *b : done) {
        remove_channel(b);
        b->playing = false;
        b->fading = false;
        b->position = 0;
        b->heard[0] = b->heard[1] = 0;
        if (b->freed)
            delete b;
    }
    limit(m, frames, left, right);
}

void mixer_output_float(const Mixer &m, float *out)
{
    for (int i = 0; i < m.fragment; ++i)
        for (int side = 0; side < (m.stereo ? 2 : 1); ++side)
            *out++ = m.mix[side][(size_t)i];
}

void mixer_output16(const Mixer &m, int16_t *out)
{
    for (int i = 0; i < m.fragment; ++i)
        for (int side = 0; side < 2; ++side)
            *out++ = (int16_t)std::lround(std::clamp(m.mix[side][(size_t)i], -1.0f, 1.0f) * 32767.0f);
}
