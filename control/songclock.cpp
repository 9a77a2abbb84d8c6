// The song clock's tick counter, the frame loop's wait for the next tick and
// the per-frame read of the song's place.
#include "control/songclock.h"

#include <immintrin.h>

#include "control/soundfatal.h"
#include "platform/keyboard.h"

std::atomic<uint32_t> frameTicks{0};
uint32_t songPosition = 0;
uint32_t songPattern = 0;
uint32_t songRow = 0;
int32_t songSync = 0;
uint32_t songLoopCount = 0;
uint32_t songPlayHandle = 0;

namespace {

struct VirtualState {
  const VirtualClock* clock = nullptr;
  bool polled = false;            // a poll has happened since the clock was installed
  bool movedSincePoll = false;    // the clock has moved on since the last poll
};
VirtualState virtualState;

void virtualTick() {
  const uint32_t tick = frameTicks.load(std::memory_order_relaxed);
  virtualState.clock->tickEnds(tick);
  frameTicks.store(tick + 1, std::memory_order_relaxed);
  virtualState.movedSincePoll = true;
}

void copyStatus(const PlayStatus& status) {
  songPosition = status.position;
  songPattern = status.pattern;
  songRow = status.row;
  songSync = status.sync;
  songLoopCount = status.loopCount;
}

}  // namespace

void onRefreshTick() { frameTicks.fetch_add(1, std::memory_order_relaxed); }

// A spin, as designed: the frame after it should be shown the moment the tick
// comes. The pause hint keeps the spin kind to the other hardware thread.
void waitTick() {
  if (virtualState.clock != nullptr) {
    virtualTick();
    return;
  }
  const uint32_t start = frameTicks.load(std::memory_order_relaxed);
  while (frameTicks.load(std::memory_order_relaxed) == start) _mm_pause();
}

bool escPressed() { return keyboardKeyWaiting() && keyboardReadKey() == 27; }

void pollSongPosition() {
  if (virtualState.clock != nullptr) {
    if (virtualState.polled && !virtualState.movedSincePoll) virtualTick();
    virtualState.polled = true;
    virtualState.movedSincePoll = false;
    copyStatus(virtualState.clock->statusAt(frameTicks.load(std::memory_order_relaxed)));
    return;
  }
  PlayStatus status{};
  if (!soundGetPlayStatus(songPlayHandle, &status)) soundFatal();
  copyStatus(status);
}

void songClockUseVirtual(const VirtualClock* clock) {
  virtualState = VirtualState{clock};
  frameTicks.store(0, std::memory_order_relaxed);
  copyStatus(PlayStatus{});
}
