// The program's start-up, its two shut-downs and the credits: one sequence
// for every use, the machine's configuration (machine.h) making the
// difference between the show on a desktop, its capture and the tests.
#pragma once

#include <functional>

#include "control/show.h"
#include "control/timeline.h"

// Runs the whole program from the current directory: the video dialog and
// mode set-up, the engine, the sound kit and its set-up screen, the song,
// the pictures and objects, the show (`play`: the timeline, or what a
// benchmark or a test puts in its place), then the shut-down that matches how
// it ended. Returns the exit status (0); fatal paths end the program with 255
// through the machine's exit, and so does the set-up screen left, with 0.
// Whatever way it ends, everything it built is freed, so it can run again in
// the same process.
int runShow(const std::function<TimelineOutcome(Show&)>& play = runTimeline);

// Starts the show again from its first scene, as the start-up left it: the
// song from its start, the objects, the blur radii and the song clock afresh,
// no questions asked. Only from inside runShow's `play`.
void restartShow(Show& show);

// A `play` for runShow: the timeline, again from its first scene each time
// the song ends it, until Esc or a quit request.
TimelineOutcome playLooped(Show& show);
