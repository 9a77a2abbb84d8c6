// The program's start-up, its two shut-downs and the credits.
#pragma once

// Runs the whole program from the current directory: the video dialog and
// mode set-up, the engine, the sound kit and its set-up screen, the song,
// the pictures and objects, the show, then the shut-down that matches how
// the show ended. Returns the exit status (0); fatal paths end the program
// with 255 themselves.
int runShow();
