// The sound kit offline: the song rendered on the machine's virtual clock,
// which moves one tick per idle call, and what the clock tells the machine's
// offline hooks as each tick ends.
#pragma once

#include <cstdint>

#include "platform/soundkit_song.h"

// Forgets any song and puts the virtual clock at tick 0.
void offlineReset();

// Plays `song` from its start (the caller keeps it) at the clock's tick.
void offlinePlay(Song* song, bool loop);

// The song's place at the clock's tick: the song rendered through the frame
// sounding then (tick x 48000 / rate), or the configuration's script. Past
// the last tick recorded (or once the hooks said stop), the place of the last
// one, wrapped: the show ends as it does when a short song wraps.
SongPlace offlineHeardPlace();

// The tick ends: reported to the hooks, the clock moves on and the timer's
// callbacks run.
void offlineStepClock();

// The program is done with the screen (the mode changes): the tick the clock
// stands in is reported with the screen as it is, and nothing after it.
void offlineScreenLeaves();

// The song stops: the tick it stops in is reported, then the song is rendered
// to that tick's end (and the configured tail past it) and let go. A song
// played later is placed from the tick it starts in.
void offlineStop();
