// The show on the virtual clock, what every offline run shares: capture and
// the timedemo on the desktop and in a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

// The machine a run on the virtual clock needs at `depth` and `rate` ticks a
// second: the memory display, the card retracing at `rate`, no keys but the
// depth's, answered as the dialog asks it, the sound set-up taken as it is,
// the console's lines on standard error (standard output is the run's own).
MachineConfig offlineMachineConfig(int depth, int32_t rate);

// The timeline's first line, naming its columns.
inline constexpr std::string_view timelineHeading = "tick\torder\trow\n";

// The timeline's line for `tick` (tick, order, row, tab-separated, with its
// line end) into line; its length.
size_t timelineLine(char (&line)[48], uint32_t tick, const SoundPlayStatus& heard);

// Whether the frame of `tick` is captured: from `first` to `last`, every
// `every` ticks from `first`.
inline bool isCapturedTick(uint32_t tick, uint32_t first, uint32_t last, uint32_t every) {
  return tick >= first && tick <= last && (tick - first) % every == 0;
}

// Prints the timedemo's figure, "bench: N frames in S s, F frames/s, R x real
// time", on standard output for `ticks` ticks at `rate` rendered in
// `seconds`.
void printBenchLine(uint64_t ticks, double seconds, int32_t rate);
