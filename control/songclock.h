// The song clock: the refresh-tick counter that paces frames and scrolls the
// strip, the song's order position read once per frame, and the Esc test.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/soundkit.h"

// Refresh ticks since the timer callbacks were installed; wraps modulo 2^32.
// Written only by onRefreshTick (on the sound kit's timer thread), read by the
// frame loop.
extern std::atomic<uint32_t> frameTicks;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// The record the sound kit's play status fills: position, pattern, row,
// sync, loopCount.
using PlayStatus = SoundPlayStatus;

// Copies of the first four PlayStatus fields taken by the last
// pollSongPosition; all 0 before the first. The timeline reads songPosition.
extern uint32_t songPosition;
extern uint32_t songPattern;
extern uint32_t songRow;
extern int32_t songSync;
// The song's wraps to its restart position, copied by the same poll: the
// timeline ends the show when a song wraps before reaching its last scene.
extern uint32_t songLoopCount;

// The playing song's handle, set when the song starts.
extern uint32_t songPlayHandle;

// The timer callback: adds 1 to frameTicks.
void onRefreshTick();

// Busy-waits until frameTicks differs from its value at the call.
void waitTick();

// Reads the play status of songPlayHandle into the song values; a
// failing query takes soundFatal and does not return.
void pollSongPosition();

// Reads one waiting key code, if any: true for Esc (27), false for any other
// code (used up) and, at once, when none waits.
bool escPressed();

// A clock of the program's own in place of the refresh ticks and the sound
// kit's play status, for rendering the show offline. With it, waitTick moves
// the clock one tick on; pollSongPosition first moves it one tick on when it
// has not moved since the previous poll (the very first poll excepted), so
// every pass of a frame loop lasts at least one tick, then reads the song's
// place at the tick it stands on.
struct VirtualClock {
  // Called as frameTicks is about to move from `tick` to tick + 1: the screen
  // memory as it stands is what the screen showed during `tick`.
  void (*tickEnds)(uint32_t tick);
  // The song's place at `tick`.
  PlayStatus (*statusAt)(uint32_t tick);
};

// Drives the song clock by `clock` from now on, with frameTicks at 0 and no
// poll yet (the song values 0); nullptr returns it to real time. The clock must outlive its use.
void songClockUseVirtual(const VirtualClock* clock);
