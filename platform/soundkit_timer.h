// The sound kit's refresh-tick timer: a thread that calls the tick callbacks
// on absolute deadlines.
#pragma once

#include <cstdint>

#include "platform/soundkit.h"

using TimerCallback = void (*)();

// Starts the thread: every 1000 / rateMilliHertz seconds it calls the
// non-null callbacks in order. False with `error` set when it cannot.
bool timerStart(int32_t rateMilliHertz, TimerCallback first, TimerCallback second, TimerCallback third,
                SoundError& error);

// Stops the thread; no callback runs after it returns. Harmless when none runs.
void timerStop();

bool timerRunning();
