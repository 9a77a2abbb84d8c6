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
