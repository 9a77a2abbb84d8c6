// The video mode set-up and the console: the start-up dialog, the mode
// search, the frame buffer mapping, entering and leaving the mode, and the
// fatal-error exit.
#pragma once

#include <cstdint>

// From the state videoReset leaves: the dialog, the mode search and the
// mapping; returns only with videoDepth, videoMode and videoMemory set,
// otherwise ends in fatalError. The screen stays in text mode. When the
// input ends (or a quit is requested) before a depth is chosen, ends in
// fatalError too.
void videoSetup();

// The key that picks `depth` (32, 24 or 16) in the dialog.
char videoDialogKey(int depth);

// The first mode of the list that is width x height in depth (16: red, green
// and blue mask sizes adding up to 16; 32 and 24: BitsPerPixel), its
// information left in modeBlock; -1 when none is. Needs the controller
// information.
int findVideoMode(int width, int height, int depth);

// The linear address of the whole video memory (TotalMemory * 64 KiB from the
// found mode's PhysBasePtr), remembered for vbeRelease; -1 when the
// controller is older than VBE 2.0 or the mapping is refused. Reads the
// modeBlock that a successful findVideoMode left.
int64_t mapVideoMemory();

// Allocates videoBuffer (not cleared) and enters videoMode with its linear
// frame buffer; when the display cannot show it, fatalError with the reason.
void videoStart();

// Releases the mapping and both blocks, then text mode; videoBuffer stays.
void videoRestoreText();

// Frees videoBuffer, prints the closing line, and reads and drops every key
// that is waiting.
void videoShutdown();

// The video output's state as at program start: videoBuffer freed, the
// depth, mode, screen memory, blocks and mapping forgotten (neither block
// nor mapping is handed back to the host: vbeRelease does that).
void videoReset();

// videoRestoreText, videoShutdown, "Error: " and the message, then the
// machine's exit with status 255: the machine's fatal exit, whose hook
// videoSetup adds so that any fatal exit after it closes the video the same
// way first.
[[noreturn]] void fatalError(const char* message);
