// The audio devices the game's sound plays through: SDL's output devices,
// listed by name, opened for 32-bit float samples and fed by queueing
// blocks of them; a device that goes away reports itself lost.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AudioDevice;

// The names of the output devices present now (empty without audio).
std::vector<std::string> audio_device_names();

// The rate a device plays at by itself (the system's default device for an
// empty name); 48000 when the system does not say.
int audio_device_rate(const std::string &name);

// Opens and starts a device by name (empty: the system's default) for
// stereo at `rate` sample frames a second (SDL converts for a device that
// differs) with a device buffer of `frames`. Null, with a log line, when
// there is none or it cannot be opened.
AudioDevice *audio_device_open(const std::string &name, int rate, int frames);

// The name the device was opened by (empty: the default).
const std::string &audio_device_name(const AudioDevice *device);

// Queues a block of samples (L R interleaved); false when the
// device refused it.
bool audio_device_queue(AudioDevice *device, const float *samples, size_t count);

// The samples queued and not yet played.
size_t audio_device_queued(AudioDevice *device);

// Whether the device went away (unplugged, or its server stopped taking
// samples).
bool audio_device_lost(AudioDevice *device);

// Drops everything queued (a device that stopped taking its samples starts
// afresh).
void audio_device_clear(AudioDevice *device);

// Stops and closes the device (null does nothing).
void audio_device_close(AudioDevice *device);
