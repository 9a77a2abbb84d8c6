// The system's monotonic clock, in ns: the desktop's sound clock, and a
// page's when it plays no sound.
#pragma once

#include <cstdint>

int64_t monotonicClockNow();

// Sleeps until the monotonic clock reads `deadline` (ns).
void monotonicSleepUntil(int64_t deadline);
