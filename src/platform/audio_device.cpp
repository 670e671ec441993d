// The SDL audio output devices.
#include "platform/audio_device.h"

#include "platform/log.h"

#include <SDL.h>

#include <algorithm>

// Lists SDL's output devices, finds their rates and plays float samples by queueing them on an
// opened device. Listing and rate queries hold SDL's audio subsystem just for the call, while an
// opened device keeps its hold until audio_device_close. SDL counts the holds, so a query made
// during playback does not shut the sound down.
struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    std::string name;
};

namespace
{

// Every open device and listing holds the audio subsystem.
bool hold_audio()
{
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

std::vector<std::string> audio_device_names()
{
    std::vector<std::string> names;
    if (!hold_audio())
        return names;
    // SDL may answer -1 when it has no explicit list; the loop then runs zero times.
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char *name = SDL_GetAudioDeviceName(i, 0))
            names.push_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

int audio_device_rate(const std::string &name)
{
    int rate = 0;
    if (!hold_audio())
        return 48000;
    SDL_AudioSpec spec = {};
    if (name.empty()) {
        char *default_name = nullptr;
        if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0)
            rate = spec.freq;
        SDL_free(default_name);
    } else {
        int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            const char *n = SDL_GetAudioDeviceName(i, 0);
            // When several devices share the name, the last one that reports a spec decides the
            // rate.
            if (n && name == n && SDL_GetAudioDeviceSpec(i, 0, &spec) == 0)
                rate = spec.freq;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // A failed lookup leaves 0 and so falls back as well: 44100 is returned as it is, 0 becomes
    // 48000.
    return rate >= 8000 && rate <= 384000 ? rate : 48000;
}

AudioDevice *audio_device_open(const std::string &name, int rate, int frames)
{
    if (!hold_audio() || SDL_GetNumAudioDevices(0) <= 0) {
        zeph_log("No audio device\n");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char *shown = name.empty() ? SDL_GetAudioDeviceName(0, 0) : name.c_str();
    zeph_log("Found a %s\n", shown ? shown : "sound device");
    SDL_AudioSpec want = {}, have = {};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The field has 16 bits, so the clamp comes before the cast: 20 becomes 64 and 100000 becomes
    // 32768.
    want.samples = (Uint16)std::clamp(frames, 64, 32768);
    // No callback is set in `want`, which SDL_QueueAudio requires. The final 0 allows no changes
    // to the format asked for.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (id == 0) {
        zeph_log("Can't open the audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused.
    SDL_PauseAudioDevice(id, 0);
    return new AudioDevice{id, name};
}

const std::string &audio_device_name(const AudioDevice *d)
{
    return d->name;
}

bool audio_device_queue(AudioDevice *d, const float *samples, size_t count)
{
    // `count` is in single floats, not frames: 1024 stereo frames are 2048 samples, or 8192 bytes.
    return SDL_QueueAudio(d->id, samples, (Uint32)(count * sizeof(float))) == 0;
}

size_t audio_device_queued(AudioDevice *d)
{
    return SDL_GetQueuedAudioSize(d->id) / sizeof(float);
}

bool audio_device_lost(AudioDevice *d)
{
    return SDL_GetAudioDeviceStatus(d->id) == SDL_AUDIO_STOPPED;
}

void audio_device_clear(AudioDevice *d)
{
    SDL_ClearQueuedAudio(d->id);
}

void audio_device_close(AudioDevice *d)
{
    if (!d)
        return;
    // The device closes before its hold on the subsystem is dropped.
    SDL_CloseAudioDevice(d->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete d;
}
