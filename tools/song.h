// The show's song, "vexortrk.xm": instruments synthesised here, arranged
// so each section of the music lands on the scene it accompanies.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xmwriter.h"

XmSong makeSong();

// makeSong written as the file's bytes.
std::vector<uint8_t> makeSongFile();
