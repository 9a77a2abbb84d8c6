// The show rendered offline on a virtual clock: every tick's frame, the
// song's place and its audio, written as files or encoded as a video; and the
// timedemo, the same run writing nothing.
#pragma once

#include <cstdint>
#include <string>

#include "control/offline.h"

struct CaptureOptions {
  std::string directory;       // where the files go; empty: the timedemo, nothing written
  int depth = 32;              // the screen's bits per pixel: 32, 24 or 16
  int32_t rate = 70;           // ticks per second, 1..1000
  uint32_t first = 0;          // the first tick whose frame is written
  uint32_t last = UINT32_MAX;  // the last tick captured; the show's end comes first by default
  uint32_t every = 1;          // a frame every `every` ticks from `first`, at least 1
  std::string videoFile;       // set: the frames and audio encoded into this MP4, no PNG files
  int scale = 4;               // the video's nearest-neighbour scale, at least 1
  std::string song;            // set: the module played in place of the pack's song
};

// Checks the options a user can get wrong together; the text of the first
// fault, empty when there is none.
std::string captureOptionsFault(const CaptureOptions& options);

// Runs the whole show from the current directory as start-up builds it, with
// no dialog, window, sound device or key input, on a clock that moves one
// tick per pass of a frame loop at least. Writes, under options.directory,
// timeline.tsv (the song's order and row at each tick), the frames chosen
// (frames/NNNNNN.png, or options.videoFile) and audio.wav; prints a one-line
// summary. The timedemo instead ends with "bench: N frames in S s, F frames/s,
// R x real time". An earlier capture's files in the directory are removed
// first. Returns the exit status: 0; 1 when the directory or a file cannot
// be written, before or on the way (the failing file named), when encoding
// fails, when no frame was captured, or when the summary cannot be written;
// 130 when interrupted (Ctrl+C, SIGTERM), with what was captured till then
// complete, a second interrupt giving the video up; 255 when the show's
// start-up fails (the song, a picture). A run that fails before its first
// tick leaves none of the files and folders it made.
int runCapture(const CaptureOptions& options);
