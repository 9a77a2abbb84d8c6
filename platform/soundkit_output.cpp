// The sound kit's outputs: an SDL audio device, or the silent real-time
// renderer of "No sound". Both mix through mixChunk, which publishes the
// song's place every few frames.
#include "platform/soundkit_output.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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
  SDL_AudioDeviceID device = 0;  // 0: the silent renderer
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

void audioCallback(void*, Uint8* stream, int length) {
  mixChunk(stream, static_cast<size_t>(length / bytesPerFrame()), soundClockNow());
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
    soundSleepUntil(wake + silentPeriod);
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

// About 25 ms of frames, a power of two as SDL prefers.
Uint16 deviceBufferFrames(int32_t rate) {
  Uint16 frames = 64;
  while (frames < 4096 && frames * 2 <= rate / 40) frames *= 2;
  return frames;
}

// SDL would otherwise take over SIGINT and SIGTERM, which the machine's
// keyboard turns into its quit request.
bool initAudio() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// The file and null drivers take each chunk the moment it is mixed; a real
// device plays the chunk after the one it holds.
int64_t deviceLatency(const SDL_AudioSpec& obtained) {
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool immediate = driver != nullptr && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0);
  return immediate ? 0 : obtained.samples;
}

bool openDevice(const SoundSetup& setup, SoundError& error) {
  if (!initAudio()) {
    error = soundErrorNoAudioDevice;
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = output.rate;
  wanted.format = setup.sixteenBits ? AUDIO_S16SYS : AUDIO_U8;
  wanted.channels = static_cast<Uint8>(output.channels);
  wanted.samples = deviceBufferFrames(output.rate);
  wanted.callback = audioCallback;
  SDL_AudioSpec obtained{};
  const char* name = setup.deviceName.empty() ? nullptr : setup.deviceName.c_str();
  output.device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (output.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    error = soundErrorNoAudioDevice;
    return false;
  }
  output.latencyFrames = deviceLatency(obtained);
  SDL_PauseAudioDevice(output.device, 0);
  return true;
}

}  // namespace

bool outputOpen(const SoundSetup& setup, SoundError& error) {
  outputClose();
  output.rate = setup.mixingRate;
  output.channels = setup.stereo ? 2 : 1;
  output.sixteenBits = setup.sixteenBits;
  output.song = nullptr;
  output.open = setup.silent ? openSilent(error) : openDevice(setup, error);
  return output.open;
}

void outputClose() {
  if (!output.open) return;
  if (output.device != 0) {
    SDL_CloseAudioDevice(output.device);  // returns once the callback has finished
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.device = 0;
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
  songSetDraftMixing(*song, output.device == 0);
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

std::vector<std::string> outputDeviceNames() {
  std::vector<std::string> names;
  if (!initAudio()) return names;
  for (int i = 0; i < SDL_GetNumAudioDevices(0); ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}
