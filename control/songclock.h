// The song clock: the refresh-tick counter that paces frames and scrolls the
// strip.
#pragma once

#include <atomic>
#include <cstdint>

// Refresh ticks since the timer callbacks were installed; wraps modulo 2^32.
// Written only by onRefreshTick (on the sound kit's timer thread), read by the
// frame loop.
extern std::atomic<uint32_t> frameTicks;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// The timer callback: adds 1 to frameTicks.
void onRefreshTick();

// Busy-waits until frameTicks differs from its value at the call.
void waitTick();
