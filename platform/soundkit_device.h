// The sound device the kit's output mixes into: the system's audio (SDL) on
// the desktop, the page's Web Audio in a browser. The device asks for chunks
// on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/soundkit.h"

// Mixes `frames` frames of the device's format into out; chunkTime is the
// sound clock's time (soundClockNow) at which the chunk's first frame leaves
// the device, latency aside.
using DeviceMixer = void (*)(uint8_t* out, size_t frames, int64_t chunkTime);

struct DeviceFormat {
  int32_t rate = 44100;  // frames per second
  int channels = 2;
  bool sixteenBits = true;  // signed 16-bit words in the machine's order; else unsigned bytes
};

// Opens the device setup.deviceName names (empty: the default) and starts
// asking `mix` for chunks. latencyFrames: the frames the device plays after a
// chunk's time before it is heard. False with `error` set when it cannot.
bool deviceOpen(const SoundSetup& setup, const DeviceFormat& format, DeviceMixer mix, int64_t& latencyFrames,
                SoundError& error);

// Stops asking for chunks and closes the device; once it returns, `mix` is
// not running and is not called again.
void deviceClose();

// The names of the system's audio output devices; empty when the audio
// system cannot start or names none.
std::vector<std::string> deviceNames();
