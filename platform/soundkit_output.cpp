// The sound kit's outputs: the sound device, or the silent real-time
// renderer of "No sound". Both mix through mixChunk, which publishes the
// song's place every few frames.
#include "platform/soundkit_output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/soundkit_device.h"
#include "platform/soundkit_timeline.h"

namespace {

// Frames between two marks: the play status is exact to within this many
// frames (1.5 ms at 44,100 Hz).
constexpr size_t markFrames = 64;
constexpr int64_t nanosecondsPerSecond = 1'000'000'000;
// The silent renderer wakes this often and mixes one period ahead.
constexpr int64_t silentPeriod = 10'000'000;

struct Output {
  bool open = false;
  int32_t rate = 44100;  // frames per second
  int channels = 2;      // of the mix; 1 for the silent renderer
  bool sixteenBits = true;
  bool device = false;  // false: the silent renderer
  std::thread silentThread;
  std::atomic<bool> silentRunning{false};
  int64_t latencyFrames = 0;

  std::mutex mixLock;  // held while a chunk is mixed and while the song changes
  Song* song = nullptr;
  uint64_t songFrame = 0;  // frames of the song mixed so far
  std::array<int16_t, markFrames * 2> scratch{};

  SoundTimeline timeline;
};

Output output;

int bytesPerFrame() { return output.channels * (output.sixteenBits ? 2 : 1); }

void fillSilence(uint8_t* out, size_t frames) {
  std::memset(out, output.sixteenBits ? 0 : 128, frames * bytesPerFrame());
}

void convertSamples(const int16_t* samples, size_t count, uint8_t* out) {
  if (output.sixteenBits) {
    std::memcpy(out, samples, count * sizeof(int16_t));
    return;
  }
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((samples[i] >> 8) + 128);
}

// Mixes `frames` frames into `out` (nullptr: render only), the chunk handed
// to the output at `chunkTime`.
void mixChunk(uint8_t* out, size_t frames, int64_t chunkTime) {
  std::lock_guard guard(output.mixLock);
  if (output.song == nullptr) {
    if (out != nullptr) fillSilence(out, frames);
    return;
  }
  const uint64_t chunkFrame = output.songFrame;
  for (size_t done = 0; done < frames;) {
    const size_t count = std::min(markFrames, frames - done);
    songRender(*output.song, output.rate, output.channels, output.scratch.data(), count);
    if (out != nullptr) convertSamples(output.scratch.data(), count * output.channels, out + done * bytesPerFrame());
    done += count;
    output.songFrame += count;
    const SongMark mark{output.songFrame, songPlace(*output.song)};
    timelinePublish(output.timeline, chunkFrame, chunkTime, &mark, 1);
  }
}

int64_t framesToNanoseconds(uint64_t frames) {
  const uint64_t rate = static_cast<uint64_t>(output.rate);
  return static_cast<int64_t>(frames / rate * nanosecondsPerSecond + frames % rate * nanosecondsPerSecond / rate);
}

uint64_t nanosecondsToFrames(int64_t nanoseconds) {
  const uint64_t time = static_cast<uint64_t>(std::max<int64_t>(nanoseconds, 0));
  return time / nanosecondsPerSecond * output.rate + time % nanosecondsPerSecond * output.rate / nanosecondsPerSecond;
}

// "No sound": the output frame n plays at start + n / rate exactly; every
// period the next period's frames are mixed, each chunk stamped with the
// time its first frame plays, so the timeline needs no latency.
void silentLoop(int64_t start) {
  uint64_t mixed = 0;
  for (int64_t wake = start; output.silentRunning.load(std::memory_order_relaxed); wake += silentPeriod) {
    const uint64_t due = nanosecondsToFrames(wake + silentPeriod - start);
    if (due > mixed) {
      mixChunk(nullptr, due - mixed, start + framesToNanoseconds(mixed));
      mixed = due;
    }
    soundSleepWhile(output.silentRunning, wake + silentPeriod);
  }
}

bool openSilent(SoundError& error) {
  output.channels = 1;
  output.latencyFrames = 0;
  output.silentRunning = true;
  try {
    output.silentThread = std::thread(silentLoop, soundClockNow());
  } catch (const std::system_error&) {
    output.silentRunning = false;
    error = soundErrorNoThread;
    return false;
  }
  return true;
}

}  // namespace

bool outputOpen(const SoundSetup& setup, SoundError& error) {
  outputClose();
  output.rate = setup.mixingRate;
  output.channels = setup.stereo ? 2 : 1;
  output.sixteenBits = setup.sixteenBits;
  output.song = nullptr;
  output.device = !setup.silent;
  const DeviceFormat format{output.rate, output.channels, output.sixteenBits};
  output.open = setup.silent ? openSilent(error) : deviceOpen(setup, format, mixChunk, output.latencyFrames, error);
  return output.open;
}

void outputClose() {
  if (!output.open) return;
  if (output.device) {
    deviceClose();
  } else {
    output.silentRunning = false;
    output.silentThread.join();
  }
  output.song = nullptr;
  output.open = false;
}

void outputPlay(Song* song, bool loop) {
  std::lock_guard guard(output.mixLock);
  songRestart(*song, loop);
  songSetDraftMixing(*song, !output.device);
  output.song = song;
  output.songFrame = 0;
  timelineReset(output.timeline, output.rate, output.latencyFrames, songPlace(*song));
}

void outputStop() {
  std::lock_guard guard(output.mixLock);
  output.song = nullptr;
}

SongPlace outputHeardPlace() { return timelineHeardPlace(output.timeline, soundClockNow()); }

int64_t outputLatencyFrames() { return output.latencyFrames; }

std::vector<std::string> outputDeviceNames() { return deviceNames(); }
