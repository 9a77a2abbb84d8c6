// The sound clock in a page: the audio's sample clock when the page plays
// sound, so that the ticks and the song's heard place follow the music even
// when the tab is hidden; otherwise the monotonic clock.
#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include "platform/soundkit_clock.h"
#include "platform/soundkit_timeline.h"
#include "platform/web/page_audio.h"

namespace {

constexpr int64_t nanosecondsPerSecond = 1'000'000'000;
// The longest wait for a quantum: a suspended context's clock stands still,
// and the caller must see a stop.
constexpr double longestBeatWaitMs = 50.0;

PageAudio block;

}  // namespace

PageAudio& pageAudio() { return block; }

bool pageAudioIsClock() { return block.contextRate.load(std::memory_order_acquire) > 0; }

int64_t pageAudioClockNow() {
  const int64_t rate = block.contextRate.load(std::memory_order_acquire);
  const int64_t played = block.played.load(std::memory_order_acquire);
  return played / rate * nanosecondsPerSecond + played % rate * nanosecondsPerSecond / rate;
}

void pageAudioAwaitBeat(double longestMilliseconds) {
  const int32_t beat = block.beat.load(std::memory_order_acquire);
  emscripten_futex_wait(&block.beat, static_cast<uint32_t>(beat), longestMilliseconds);
}

int64_t soundClockNow() { return pageAudioIsClock() ? pageAudioClockNow() : monotonicClockNow(); }

void soundSleepUntil(int64_t deadline) {
  if (pageAudioIsClock()) {
    // One quantum at a time; the caller reads the clock again.
    if (pageAudioClockNow() < deadline) pageAudioAwaitBeat(longestBeatWaitMs);
    return;
  }
  monotonicSleepUntil(deadline);
}

extern "C" EMSCRIPTEN_KEEPALIVE PageAudio* webAudioBlock() { return &block; }
