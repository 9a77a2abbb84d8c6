// The exit for every failing sound-kit operation.
#pragma once

// Prints the sound-failure line with the kit's text for its last error,
// closes the kit (its result ignored) and ends the program with status 255.
// The display is left as it is.
[[noreturn]] void soundFatal();
