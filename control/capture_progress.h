// The capture's progress bar: one line on standard error, redrawn in place,
// only when standard error is a terminal.
#pragma once

#include <cstdint>

// Starts the clock of the bar. `expectedTicks`: the ticks the capture should
// take, 0 when not known; `estimated`: that number is the song's reckoning
// (shown with a "~"), not a bound the user gave.
void progressStart(uint64_t expectedTicks, bool estimated);

// `ticksDone` ticks are captured; redraws at most ten times a second.
void progressTick(uint64_t ticksDone);

// Clears the bar's line.
void progressEnd();

