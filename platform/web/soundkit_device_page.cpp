// The sound device in a page: the program's mixer thread keeps a ring of
// mixed frames a little ahead of the page's audio worklet, which plays it
// into the audio context and counts the frames it renders (the sound
// clock). Mixed frame n plays at context frame origin + n * contextRate /
// mixRate, so a rate the context does not run at is resampled by the
// worklet, and a mixer that falls behind loses frames, never time.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/soundkit_device.h"
#include "platform/threadname.h"
#include "platform/web/page_audio.h"

namespace {

constexpr int64_t nanosecondsPerSecond = 1'000'000'000;
constexpr int64_t ringFrames = 16384;
// How far ahead of the worklet the ring is kept, and the mixer's chunk: the
// worklet wakes the mixer every 128 frames, and it mixes when it has room
// for a chunk.
constexpr int64_t leadFrames = 4096;
constexpr int64_t chunkFrames = 1024;
constexpr double longestWaitMs = 50.0;

struct Device {
  std::thread mixer;
  std::atomic<bool> running{false};
  DeviceMixer mix = nullptr;
  DeviceFormat format;
  int bytesPerFrame = 4;
  std::vector<uint8_t> ring;
  int64_t contextRate = 44100;
  int64_t originNanoseconds = 0;  // the sound clock's time of mixed frame 0
};
Device device;

int64_t contextFrameToMixed(int64_t contextFrames) {
  return contextFrames * device.format.rate / device.contextRate;
}

// The sound clock's time at which the worklet renders mixed frame n.
int64_t mixedFrameTime(int64_t n) {
  const int64_t rate = device.format.rate;
  return device.originNanoseconds + n / rate * nanosecondsPerSecond + n % rate * nanosecondsPerSecond / rate;
}

// Mixes [from, to) into the ring, never across its end in one chunk.
// Stamped leadFrames early, which the latency gives back, so that the stamp
// is never in the future of the clock that reads it.
void mixInto(int64_t from, int64_t to) {
  const int64_t leadNanoseconds = leadFrames * nanosecondsPerSecond / device.format.rate;
  while (from < to) {
    const int64_t offset = from % ringFrames;
    const int64_t count = std::min({to - from, ringFrames - offset, chunkFrames});
    device.mix(device.ring.data() + offset * device.bytesPerFrame, static_cast<size_t>(count),
               mixedFrameTime(from) - leadNanoseconds);
    from += count;
    pageAudio().written.store(from, std::memory_order_release);
  }
}

void mixerLoop() {
  nameThisThread("mixer");
  PageAudio& shared = pageAudio();
  const int64_t origin = shared.origin.load();
  while (device.running.load(std::memory_order_acquire)) {
    const int64_t playing = std::max<int64_t>(contextFrameToMixed(shared.played.load() - origin), 0);
    int64_t written = shared.written.load(std::memory_order_relaxed);
    if (written < playing) {
      written = playing;  // fell behind: what was not mixed in time is silence
      shared.written.store(written, std::memory_order_release);
    }
    if (playing + leadFrames - written >= chunkFrames) mixInto(written, playing + leadFrames);
    pageAudioAwaitBeat(longestWaitMs);
  }
}

}  // namespace

bool deviceOpen(const SoundSetup&, const DeviceFormat& format, DeviceMixer mix, int64_t& latencyFrames,
                SoundError& error) {
  PageAudio& shared = pageAudio();
  device.contextRate = shared.contextRate.load();
  if (device.contextRate <= 0) {
    error = soundErrorNoAudioDevice;
    return false;
  }
  device.mix = mix;
  device.format = format;
  device.bytesPerFrame = format.channels * (format.sixteenBits ? 2 : 1);
  device.ring.assign(static_cast<size_t>(ringFrames * device.bytesPerFrame), 0);
  // Mixed frame 0 plays a little after now, once the first chunks are in.
  const int64_t origin = shared.played.load() + leadFrames * device.contextRate / format.rate;
  device.originNanoseconds = origin / device.contextRate * nanosecondsPerSecond +
                             origin % device.contextRate * nanosecondsPerSecond / device.contextRate;
  shared.written.store(0);
  shared.origin.store(origin);
  shared.channels.store(format.channels);
  shared.sixteenBits.store(format.sixteenBits ? 1 : 0);
  shared.ringFrames.store(static_cast<int32_t>(ringFrames));
  shared.ringAddress.store(static_cast<int32_t>(reinterpret_cast<uintptr_t>(device.ring.data())));
  shared.mixRate.store(format.rate, std::memory_order_release);
  latencyFrames = leadFrames + int64_t{shared.latencyFrames.load()} * format.rate / device.contextRate;
  device.running = true;
  try {
    device.mixer = std::thread(mixerLoop);
  } catch (const std::system_error&) {
    device.running = false;
    shared.mixRate.store(0);
    error = soundErrorNoThread;
    return false;
  }
  return true;
}

void deviceClose() {
  if (!device.running) return;
  device.running = false;
  device.mixer.join();
  pageAudio().mixRate.store(0, std::memory_order_release);
}

std::vector<std::string> deviceNames() { return {}; }
