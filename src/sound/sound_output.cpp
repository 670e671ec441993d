// The audio drivers and the current one: the wave-out driver (the software
// mixer on an audio thread, queueing fragments to the platform's audio
// device and following the device) and the readback driver (the mixer run
// on request).
#include "sound/sound_output.h"

#include "platform/audio_device.h"
#include "platform/log.h"
#include "platform/options.h"
#include "sound/sound_mixer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

struct SoundDevice {
    Mixer mixer;
    // Wave-out: the device, its audio thread and how far it mixes ahead.
    AudioDevice *output_device = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    int mix_ahead = 8; // fragments
    std::vector<float> block;
    // The device asked for (empty: the default), set by the game's thread.
    std::mutex choice_mutex;
    std::string chosen;
    bool choice_changed = false;
    std::string playing; // what plays now, for the menus
    // Readback: the 16-bit stereo output of the last read.
    std::vector<int16_t> output;
};

namespace
{

const SoundDriver *current = nullptr;
SoundDevice *device = nullptr;
// The readback driver's settings for its next open.
int readback_rate = 0, readback_fragment = 0;

// Buffer operations shared by both drivers: the mixer under its mutex.
SoundBuffer *buffer_create(SoundDevice *d, int length, const float *data, int rate)
{
    std::lock_guard<std::mutex> lock(d->mixer.mutex);
    return mixer_buffer_create(&d->mixer, length, data, rate);
}

template <typename Op> int locked(SoundBuffer *b, Op op)
{
    if (!b)
        return 0;
    std::lock_guard<std::mutex> lock(b->mixer->mutex);
    op(b);
    return 1;
}

SoundBuffer *buffer_duplicate(SoundBuffer *b)
{
    if (!b)
        return nullptr;
    std::lock_guard<std::mutex> lock(b->mixer->mutex);
    return mixer_buffer_duplicate(b);
}

void buffer_free(SoundBuffer *b)
{
    if (!b)
        return;
    std::lock_guard<std::mutex> lock(b->mixer->mutex);
    mixer_buffer_free(b);
}

int buffer_play(SoundBuffer *b)
{
    return locked(b, mixer_buffer_play);
}

int buffer_stop(SoundBuffer *b)
{
    return locked(b, mixer_buffer_stop);
}

int buffer_set_rate(SoundBuffer *b, int rate)
{
    return locked(b, [rate](SoundBuffer *x) { mixer_buffer_set_rate(x, rate); });
}

int buffer_set_volume(SoundBuffer *b, int volume)
{
    return locked(b, [volume](SoundBuffer *x) { mixer_buffer_set_volume(x, volume); });
}

int buffer_set_pan(SoundBuffer *b, int pan)
{
    return locked(b, [pan](SoundBuffer *x) { mixer_buffer_set_pan(x, pan); });
}

int buffer_set_loop(SoundBuffer *b, int loop)
{
    return locked(b, [loop](SoundBuffer *x) { mixer_buffer_set_loop(x, loop != 0); });
}

int buffer_position(SoundBuffer *b)
{
    if (!b)
        return 0;
    std::lock_guard<std::mutex> lock(b->mixer->mutex);
    return mixer_buffer_position(b);
}

int buffer_write(SoundBuffer *b, int length, const float *data, int position)
{
    return locked(b, [=](SoundBuffer *x) { mixer_buffer_write(x, length, data, position); });
}

int unnamed(SoundDevice *)
{
    return 0;
}

int update(SoundDevice *)
{
    return 1;
}

using Clock = std::chrono::steady_clock;

// Opens the device for the mixer (the chosen one, or the default when it is
// absent); null when none opens.
AudioDevice *open_output(SoundDevice *d, const std::string &chosen)
{
    std::string name = chosen;
    if (!name.empty()) {
        std::vector<std::string> present = audio_device_names();
        if (std::find(present.begin(), present.end(), name) == present.end())
            name.clear();
    }
    AudioDevice *output = audio_device_open(name, d->mixer.rate, std::max(d->mixer.fragment, 64));
    if (!output && !name.empty())
        output = audio_device_open("", d->mixer.rate, std::max(d->mixer.fragment, 64));
    std::lock_guard<std::mutex> lock(d->choice_mutex);
    d->playing = output ? (audio_device_name(output).empty() ? "default" : audio_device_name(output)) : "";
    return output;
}

// Follows the device: the one chosen when it changes or comes back, the
// default within half a second of the device going away.
void follow_device(SoundDevice *d, Clock::time_point now, Clock::time_point *next_look)
{
    std::string chosen;
    bool changed;
    {
        std::lock_guard<std::mutex> lock(d->choice_mutex);
        chosen = d->chosen;
        changed = d->choice_changed;
        d->choice_changed = false;
    }
    if (d->output_device && audio_device_lost(d->output_device)) {
        const std::string &name = audio_device_name(d->output_device);
        zeph_log("Audio device lost: %s\n", name.empty() ? "default" : name.c_str());
        audio_device_close(d->output_device);
        d->output_device = nullptr;
        // Reopened at once, unless it was opened within the last half
        // second (a device that keeps failing is tried twice a second).
    }
    bool look = now >= *next_look;
    bool elsewhere = d->output_device && audio_device_name(d->output_device) != chosen;
    if (changed || (look && (!d->output_device || elsewhere))) {
        *next_look = now + std::chrono::milliseconds(500);
        if (d->output_device && !changed) {
            // Playing on the default while the chosen device is away: back
            // to it only once it is present again.
            std::vector<std::string> present = audio_device_names();
            if (std::find(present.begin(), present.end(), chosen) == present.end())
                return;
        }
        audio_device_close(d->output_device);
        d->output_device = open_output(d, chosen);
        if (d->output_device)
            zeph_log("Audio device: %s\n", d->playing.c_str());
    }
}

// The audio thread: mixes a fragment under the audio mutex, queues it to
// the device, and keeps at most the mix-ahead queued; without a device it
// goes on mixing at the pace of the clock, so the sound goes on where it
// should when a device is back.
void audio_thread(SoundDevice *d)
{
    zeph_log("Audio thread begin\n");
    size_t count_per_block = d->block.size();
    auto fragment_time = std::chrono::microseconds((int64_t)d->mixer.fragment * 1000000 / d->mixer.rate);
    Clock::time_point next_look = Clock::now() + std::chrono::seconds(1), paced = Clock::now();
    int count = 0;
    while (!d->stop) {
        follow_device(d, Clock::now(), &next_look);
        {
            std::lock_guard<std::mutex> lock(d->mixer.mutex);
            mixer_mix(&d->mixer);
            mixer_output_float(d->mixer, d->block.data());
        }
        ++count;
        if (!d->output_device) {
            paced = std::max(paced + fragment_time, Clock::now() - std::chrono::milliseconds(200));
            std::this_thread::sleep_until(paced);
            continue;
        }
        if (!audio_device_queue(d->output_device, d->block.data(), count_per_block))
            zeph_log("Audio thread: Write error\n");
        auto waiting = Clock::now();
        bool timed_out = false;
        while (!d->stop && audio_device_queued(d->output_device) >= (size_t)d->mix_ahead * count_per_block &&
               !audio_device_lost(d->output_device)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            if (!timed_out && Clock::now() - waiting > std::chrono::seconds(1)) {
                // The device does not take its samples: start it afresh.
                audio_device_clear(d->output_device);
                zeph_log("Audio thread: Timeout on fragment %d\n", count);
                timed_out = true;
            }
        }
        paced = Clock::now();
    }
    zeph_log("Audio thread end\n");
}

SoundDevice *waveout_open(void *argument)
{
    zeph_log("Opening waveOut audio...\n");
    const std::string chosen = argument ? *(const std::string *)argument : std::string();
    int rate = std::clamp(option_int("sound-rate", audio_device_rate(chosen)), 4000, 192000);
    int channels = std::clamp(option_int("sound-channels", 128), 0, 1024);
    int ahead = std::clamp(option_int("sound-mixahead", 125) * 64 / 1000, 1, 32);
    zeph_log("Waveout rate: %d\n", rate);
    zeph_log("Waveout channels: %d\n", channels);
    zeph_log("Waveout mixahead: %d\n", ahead * 1000 / 64);
    SoundDevice *d = new SoundDevice;
    d->chosen = chosen;
    mixer_init(&d->mixer, rate, rate / 64, channels, true);
    d->output_device = open_output(d, chosen);
    if (!d->output_device) {
        zeph_log("Can't open waveOut\n");
        delete d;
        return nullptr;
    }
    d->mix_ahead = ahead;
    d->block.assign((size_t)d->mixer.fragment * 2, 0.0f);
    d->thread = std::thread(audio_thread, d);
    zeph_log("Audio opened! (%s, %d Hz, float stereo)\n", d->playing.c_str(), rate);
    return d;
}

void waveout_close(SoundDevice *d)
{
    if (!d) {
        zeph_log("Can't close audio, not open\n");
        return;
    }
    zeph_log("Closing audio\n");
    d->stop = true;
    if (d->thread.joinable())
        d->thread.join();
    audio_device_close(d->output_device);
    mixer_close(&d->mixer);
    delete d;
}

const int16_t *no_read(SoundDevice *)
{
    return nullptr;
}

SoundDevice *readback_open(void *)
{
    zeph_log("Opening readback audio...\n");
    SoundDevice *d = new SoundDevice;
    mixer_init(&d->mixer, readback_rate, readback_fragment, std::clamp(option_int("sound-channels", 128), 0, 1024),
               true);
    d->output.assign((size_t)d->mixer.fragment * 2, 0);
    zeph_log("Audio opened!\n");
    return d;
}

void readback_close(SoundDevice *d)
{
    zeph_log("Closing audio\n");
    mixer_close(&d->mixer);
    delete d;
}

const int16_t *readback_read(SoundDevice *d)
{
    std::lock_guard<std::mutex> lock(d->mixer.mutex);
    mixer_mix(&d->mixer);
    mixer_output16(d->mixer, d->output.data());
    return d->output.data();
}

const SoundDriver waveout_driver = {
    "waveout",         waveout_open,     unnamed,         waveout_close,   update,       no_read,
    buffer_create,     buffer_duplicate, buffer_free,     buffer_play,     buffer_stop,  buffer_set_rate,
    buffer_set_volume, buffer_set_pan,   buffer_set_loop, buffer_position, buffer_write,
};

const SoundDriver readback_driver = {
    "readback",        readback_open,    unnamed,         readback_close,  update,       readback_read,
    buffer_create,     buffer_duplicate, buffer_free,     buffer_play,     buffer_stop,  buffer_set_rate,
    buffer_set_volume, buffer_set_pan,   buffer_set_loop, buffer_position, buffer_write,
};

bool install(const SoundDriver *driver, void *argument)
{
    SoundDevice *d = driver->open(argument);
    if (!d)
        return false;
    current = driver;
    device = d;
    return true;
}

} // namespace

bool sound_open(void *, const std::string &chosen)
{
    if (current) {
        zeph_log("Audio already open\n");
        return false;
    }
    // The DirectSound driver of the design has no counterpart here: the
    // "dsnd" option has nothing to open.
    if (option_flag("waveout", 1) && install(&waveout_driver, (void *)&chosen))
        return true;
    return false;
}

bool sound_open_readback(int rate, int fragment)
{
    if (current) {
        zeph_log("Audio already open\n");
        return false;
    }
    readback_rate = rate, readback_fragment = fragment;
    return install(&readback_driver, nullptr);
}

void sound_close()
{
    if (!current)
        return;
    current->close(device);
    current = nullptr;
    device = nullptr;
}

const SoundDriver *sound_driver()
{
    return current;
}

SoundDevice *sound_device()
{
    return device;
}

int sound_update()
{
    return current ? current->update(device) : 0;
}

const int16_t *sound_read()
{
    return current ? current->read(device) : nullptr;
}

void sound_choose_device(const std::string &name)
{
    if (current != &waveout_driver)
        return;
    std::lock_guard<std::mutex> lock(device->choice_mutex);
    if (device->chosen != name)
        device->choice_changed = true;
    device->chosen = name;
}

std::string sound_playing_device()
{
    if (current != &waveout_driver)
        return "";
    std::lock_guard<std::mutex> lock(device->choice_mutex);
    return device->playing;
}

int sound_rate()
{
    return current ? device->mixer.rate : 0;
}

int sound_fragment_frames()
{
    return current == &readback_driver ? device->mixer.fragment : 0;
}

SoundBuffer *sound_buffer_create(int length, const float *data, int rate)
{
    return current ? current->buffer_create(device, length, data, rate) : nullptr;
}

SoundBuffer *sound_buffer_duplicate(SoundBuffer *b)
{
    return current ? current->buffer_duplicate(b) : nullptr;
}

void sound_buffer_free(SoundBuffer *b)
{
    if (current)
        current->buffer_free(b);
}

int sound_buffer_play(SoundBuffer *b)
{
    return current ? current->buffer_play(b) : 0;
}

int sound_buffer_stop(SoundBuffer *b)
{
    return current ? current->buffer_stop(b) : 0;
}

int sound_buffer_set_rate(SoundBuffer *b, int rate)
{
    return current ? current->buffer_set_rate(b, rate) : 0;
}

int sound_buffer_set_volume(SoundBuffer *b, int volume)
{
    return current ? current->buffer_set_volume(b, volume) : 0;
}

int sound_buffer_set_pan(SoundBuffer *b, int pan)
{
    return current ? current->buffer_set_pan(b, pan) : 0;
}

int sound_buffer_set_loop(SoundBuffer *b, int loop)
{
    return current ? current->buffer_set_loop(b, loop) : 0;
}

int sound_buffer_block_dc(SoundBuffer *b, int on)
{
    // Every driver with buffers mixes them in the mixer.
    return current ? locked(b, [on](SoundBuffer *x) { mixer_buffer_block_dc(x, on != 0); }) : 0;
}

int sound_buffer_position(SoundBuffer *b)
{
    return current ? current->buffer_position(b) : 0;
}

int sound_buffer_write(SoundBuffer *b, int length, const float *data, int position)
{
    return current ? current->buffer_write(b, length, data, position) : 0;
}

bool sound_buffer_playing(SoundBuffer *b)
{
    if (!current || !b)
        return false;
    std::lock_guard<std::mutex> lock(b->mixer->mutex);
    return b->playing;
}
