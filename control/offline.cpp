// The offline machine, the timeline's lines and the timedemo's figure.
#include "control/offline.h"

#include <cstdio>

#include "video/videomode.h"

MachineConfig offlineMachineConfig(int depth, int32_t rate) {
  MachineConfig config;
  config.display = DisplayBackend::memory;
  config.clock = MachineClock::virtualTime;
  // The board's rate is in thousandths of a hertz, so a rate of 70 becomes 70000.
  config.board.refreshMilliHertz = rate * 1000;
  config.keyboardInput = -1;
  config.typedKeys.assign(1, videoDialogKey(depth));
  config.soundAnswered = true;
  config.console = ConsoleOutput::standardError;
  return config;
}

size_t timelineLine(char (&line)[48], uint32_t tick, const SoundPlayStatus& heard) {
  // Three values of at most 10 digits each, plus three separators, fit in the 48 bytes, so the
  // count is the whole line. For example, tick 5, order 2 and row 16 give a length of 7.
  const int length = std::snprintf(line, sizeof line, "%u\t%u\t%u\n", tick, heard.position, heard.row);
  return static_cast<size_t>(length);
}

void printBenchLine(uint64_t ticks, double seconds, int32_t rate) {
  // At a rate of 70, 700 ticks are 10 s of show time; drawn in 2 s, that is 350 frames/s and 5.0 x
  // real time.
  const double showSeconds = static_cast<double>(ticks) / rate;
  std::printf("bench: %llu frames in %.2f s, %.0f frames/s, %.1f x real time\n", static_cast<unsigned long long>(ticks),
              seconds, static_cast<double>(ticks) / seconds, showSeconds / seconds);
}
