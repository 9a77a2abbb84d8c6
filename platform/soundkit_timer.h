// The sound kit's refresh-tick timer: a thread that calls the tick callbacks
// on absolute deadlines, or on the machine's virtual clock, calls that the
// clock makes as it moves.
#pragma once

#include <cstdint>

#include "platform/soundkit.h"

using TimerCallback = void (*)();

// Starts the thread: every 1000 / rateMilliHertz seconds it calls the
// non-null callbacks in order. On the virtual clock no thread starts: the
// callbacks wait for timerFire. False with `error` set when it cannot.
bool timerStart(int32_t rateMilliHertz, TimerCallback first, TimerCallback second, TimerCallback third,
                SoundError& error);

// Stops the thread; no callback runs after it returns. Harmless when none runs.
void timerStop();

bool timerRunning();

// The rate of the callbacks installed last, in milli-hertz.
int32_t timerRateMilliHertz();

// The virtual clock's tick: calls the installed callbacks once, in order.
void timerFire();

// Ticks since the timer started (never blocks).
uint64_t timerTickCount();

// Sleeps until the timer has ticked once more, or `longestNanoseconds` have
// passed, or timerWake is called.
void timerAwaitTick(int64_t longestNanoseconds);

// Ends every timerAwaitTick now (a quit request).
void timerWake();
