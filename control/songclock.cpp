// The song clock's tick counter and the frame loop's wait for the next tick.
#include "control/songclock.h"

#include <immintrin.h>

std::atomic<uint32_t> frameTicks{0};

void onRefreshTick() { frameTicks.fetch_add(1, std::memory_order_relaxed); }

// A spin, as designed: the frame after it should be shown the moment the tick
// comes. The pause hint keeps the spin kind to the other hardware thread.
void waitTick() {
  const uint32_t start = frameTicks.load(std::memory_order_relaxed);
  while (frameTicks.load(std::memory_order_relaxed) == start) _mm_pause();
}
