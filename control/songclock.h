// The song clock: the refresh-tick counter that paces frames and scrolls the
// strip, the song's order position read once per frame, and the Esc test.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/soundkit.h"

// The record the sound kit's play status fills: position, pattern, row,
// sync, loopCount.
using PlayStatus = SoundPlayStatus;

// The song clock's state, one record reset by songClockReset; the program
// reads it through the names below.
struct SongClock {
  // Refresh ticks since the timer callbacks were installed; wraps modulo
  // 2^32. Written only by onRefreshTick (on the sound kit's timer thread),
  // read by the frame loop.
  std::atomic<uint32_t> frameTicks{0};
  // Copies of the first four PlayStatus fields taken by the last
  // pollSongPosition; all 0 before the first. The timeline reads
  // songPosition.
  uint32_t songPosition = 0;
  uint32_t songPattern = 0;
  uint32_t songRow = 0;
  int32_t songSync = 0;
  // The song's wraps to its restart position, copied by the same poll: the
  // timeline ends the show when a song wraps before reaching its last scene.
  uint32_t songLoopCount = 0;
  // The playing song's handle, set when the song starts.
  uint32_t songPlayHandle = 0;
  bool polled = false;       // a poll has happened since the reset
  uint32_t ticksAtPoll = 0;  // frameTicks as the last poll read the song
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);
extern SongClock songClock;

inline std::atomic<uint32_t>& frameTicks = songClock.frameTicks;
inline uint32_t& songPosition = songClock.songPosition;
inline uint32_t& songPattern = songClock.songPattern;
inline uint32_t& songRow = songClock.songRow;
inline int32_t& songSync = songClock.songSync;
inline uint32_t& songLoopCount = songClock.songLoopCount;
inline uint32_t& songPlayHandle = songClock.songPlayHandle;

// frameTicks at 0, no poll yet, the song values 0.
void songClockReset();

// The timer callback: adds 1 to frameTicks.
void onRefreshTick();

// Waits until frameTicks differs from its value at the call, giving the
// machine its time meanwhile (the DPMI host's release time-slice call).
void waitTick();

// Reads the play status of songPlayHandle into the song values; a
// failing query takes soundFatal and does not return. A poll made when no
// tick has passed since the previous one first waits for the next tick (the
// very first poll excepted), so every pass of a frame loop lasts a tick at
// least.
void pollSongPosition();

// Reads one waiting key code, if any: true for Esc (27), false for any other
// code (used up) and, at once, when none waits.
bool escPressed();
