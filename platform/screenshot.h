// Screenshots of the window: the screen as shown, saved as a PNG file in the
// user's pictures directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"

// Where screenshots go: the pictures directory of the user's desktop settings
// (XDG_PICTURES_DIR in user-dirs.dirs under $XDG_CONFIG_HOME, else
// ~/.config), else ~/Pictures, else the current directory; the first of them
// that is a directory.
std::string screenshotDirectory();

// Writes frame, widened as displayScreenToRgb widens it, into
// screenshotDirectory() as demo-tickNNNNNN.png (the tick it was presented
// in, six digits at least), or demo-tickNNNNNN-2.png, -3... when that name is
// taken: never over an existing file. True with the file's path in `said`;
// false with the reason.
bool screenshotSave(const DisplayMode& frame, uint64_t tick, std::string& said);
