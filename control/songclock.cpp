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

void onRefreshTick() { frameTicks.fetch_add(1, std::memory_order_relaxed); }

// A spin, as designed: the frame after it should be shown the moment the tick
// comes. The pause hint keeps the spin kind to the other hardware thread.
void waitTick() {
  const uint32_t start = frameTicks.load(std::memory_order_relaxed);
  while (frameTicks.load(std::memory_order_relaxed) == start) _mm_pause();
}

bool escPressed() { return keyboardKeyWaiting() && keyboardReadKey() == 27; }

void pollSongPosition() {
  PlayStatus status{};
  if (!soundGetPlayStatus(songPlayHandle, &status)) soundFatal();
  songPosition = status.position;
  songPattern = status.pattern;
  songRow = status.row;
  songSync = status.sync;
  songLoopCount = status.loopCount;
}
