// Captured frames on their way out: the render thread copies each chosen
// frame's screen memory into a bounded queue, and one encoder thread turns it
// into RGB and writes it as a PNG file or hands it to the video encoder.
#pragma once

#include <cstdint>
#include <string>

#include "control/capture_ffmpeg.h"

// The bytes of one frame of screen memory in `depth` bits per pixel.
size_t screenBytes(int depth);

// The screen memory of one 320 x 240 frame in `depth` (32: B,G,R,X; 24:
// B,G,R; 16: 5:6:5 words) as 3-byte red, green, blue pixels: 8-bit channels
// exactly, 5- and 6-bit ones widened by repeating their top bits
// (r8 = r5 << 3 | r5 >> 2, g8 = g6 << 2 | g6 >> 4).
void screenToRgb(const uint8_t* screen, int depth, uint8_t* rgb);

struct FrameSinkSetup {
  int depth = 32;               // the screen's bits per pixel
  std::string framesDirectory;  // PNG files go here as NNNNNN.png (the tick, six digits or more)
  FfmpegRun* video = nullptr;   // when set, the RGB frames go to this encoder instead
};

// Starts the encoder thread.
void frameSinkStart(const FrameSinkSetup& setup);

// Queues a copy of the frame of `tick` from `screen`, waiting while the
// queue is full. False once the encoder has failed: nothing more is taken.
bool frameSinkPush(uint32_t tick, const uint8_t* screen);

// Whether the encoder has failed.
bool frameSinkFailed();

// Lets the encoder write what is queued and end. False with the first
// failure's reason in `error`.
bool frameSinkFinish(std::string& error);
