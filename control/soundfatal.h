// The exit for every failing sound-kit operation.
#pragma once

// Prints the sound-failure line with the kit's text for its last error (and
// its reason in brackets, when the kit knows one), closes the kit (its result
// ignored) and ends the program with `status`: 255, a failure of the show;
// 0 for the set-up screen left with Esc, which the kit reports as a failure
// whose text is "OK". The display is left as it is.
[[noreturn]] void soundFatal(int status = 255);
