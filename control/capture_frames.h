// Captured frames on their way out: the render thread copies each chosen
// frame's screen memory into a bounded queue, and one encoder thread turns it
// into RGB and writes it as a PNG file or hands it to the video encoder.
#pragma once

#include <cstdint>
#include <string>

#include "control/capture_ffmpeg.h"
#include "platform/display.h"

// The bytes of one frame of screen memory in `depth` bits per pixel.
size_t screenBytes(int depth);

struct FrameSinkSetup {
  int depth = 32;               // the screen's bits per pixel
  std::string framesDirectory;  // PNG files go here as NNNNNN.png (the tick, six digits or more)
  FfmpegRun* video = nullptr;   // when set, the RGB frames go to this encoder instead
};

// Starts the encoder thread.
void frameSinkStart(const FrameSinkSetup& setup);

// Queues a copy of the frame of `tick` from the screen memory `screen`
// describes, waiting while the queue is full. False once the encoder has
// failed: nothing more is taken.
bool frameSinkPush(uint32_t tick, const DisplayMode& screen);

// Whether the encoder has failed.
bool frameSinkFailed();

// Lets the encoder write what is queued and end. False with the first
// failure's reason in `error`.
bool frameSinkFinish(std::string& error);
