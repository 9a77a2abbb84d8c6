// The machine's one orderly way out: every exit that ends the program early
// (the video output's fatal error, the sound kit's) ends here, so each part
// that holds something open can close it without the others knowing of it.
#pragma once

using ExitHook = void (*)();

// Runs hook on machineExit, the last added first. Adding a hook that is
// already there changes nothing.
void machineAddExitHook(ExitHook hook);

// Takes hook off the list (for a part that has closed by itself).
void machineRemoveExitHook(ExitHook hook);

// Runs the hooks, then ends the program with status through exit(), whose
// handlers restore the terminal. Does not return.
[[noreturn]] void machineExit(int status);
