// The song clock's tick counter, the frame loop's wait for the next tick and
// the per-frame read of the song's place.
#include "control/songclock.h"

#include "control/soundfatal.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"

SongClock songClock;

namespace {

void copyStatus(const PlayStatus& status) {
  songPosition = status.position;
  songPattern = status.pattern;
  songRow = status.row;
  songSync = status.sync;
  songLoopCount = status.loopCount;
}

// Interrupt 2Fh, AX 1680h: the DPMI host's "release current virtual machine
// time-slice", as a well-behaved protected-mode program calls it while it
// has nothing to do.
void releaseTimeSlice() {
  CpuRegisters registers{};
  registers.eax = 0x1680;
  protectedModeInterrupt(0x2F, registers);
}

}  // namespace

void songClockReset() {
  frameTicks.store(0, std::memory_order_relaxed);
  copyStatus(PlayStatus{});
  songPlayHandle = 0;
  songClock.polled = false;
  songClock.ticksAtPoll = 0;
}

void onRefreshTick() { frameTicks.fetch_add(1, std::memory_order_relaxed); }

// The frame after it should be drawn the moment the tick comes; the idle
// call returns at the tick (or moves the virtual clock there).
void waitTick() {
  const uint32_t start = frameTicks.load(std::memory_order_relaxed);
  while (frameTicks.load(std::memory_order_relaxed) == start) releaseTimeSlice();
}

bool escPressed() { return keyboardKeyWaiting() && keyboardReadKey() == 27; }

void pollSongPosition() {
  if (songClock.polled && frameTicks.load(std::memory_order_relaxed) == songClock.ticksAtPoll) waitTick();
  PlayStatus status{};
  if (!soundGetPlayStatus(songPlayHandle, &status)) soundFatal();
  copyStatus(status);
  songClock.polled = true;
  songClock.ticksAtPoll = frameTicks.load(std::memory_order_relaxed);
}
