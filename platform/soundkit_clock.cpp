// The monotonic clock, and the desktop's sound clock on it (a page has its
// own, platform/web/soundkit_clock_page.cpp).
#include "platform/soundkit_clock.h"

#include <cerrno>
#include <ctime>

#include "platform/soundkit_timeline.h"

namespace {
constexpr int64_t nanosecondsPerSecond = 1'000'000'000;
}  // namespace

int64_t monotonicClockNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * nanosecondsPerSecond + now.tv_nsec;
}

void monotonicSleepUntil(int64_t deadline) {
  const timespec until{static_cast<time_t>(deadline / nanosecondsPerSecond),
                       static_cast<long>(deadline % nanosecondsPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

#ifndef __EMSCRIPTEN__
int64_t soundClockNow() { return monotonicClockNow(); }

void soundSleepUntil(int64_t deadline) { monotonicSleepUntil(deadline); }
#endif
