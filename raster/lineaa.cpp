// The line filter table and the anti-aliased line walk, plain and dispatched.
#include "raster/lineaa.h"

#include "engine/exactmath.h"
#include "platform/cpu.h"
#include "raster/lineaa_avx512.h"
#include "raster/linewalk.h"

namespace {

struct LineColour {
  int32_t red;
  int32_t green;
  int32_t blue;
};

// A weight of 0 still darkens: a screen channel of 255 gives 255 * 255 >> 8 = 254.
int32_t mixChannel(uint32_t screen, int32_t line, int32_t weight) {
  return (static_cast<int32_t>(screen) * (255 - weight) + line * weight) >> 8;
}

void blendLinePixel(FrameBuffer& frame, int64_t x, int64_t y, const LineColour& colour, int32_t weight) {
  // Each of a step's three pixels is clipped on its own, in 64 bits, since neighbours can step
  // past the 32-bit range.
  if (x < 0 || x >= frameWidth || y < 0 || y >= frameHeight) return;
  uint32_t& pixel = frame[static_cast<size_t>(y * frameWidth + x)];
  const int32_t red = mixChannel((pixel >> 16) & 255, colour.red, weight);
  const int32_t green = mixChannel((pixel >> 8) & 255, colour.green, weight);
  const int32_t blue = mixChannel(pixel & 255, colour.blue, weight);
  // Each mixed channel is at most 65,025 >> 8 = 254, so none carries into its neighbour.
  pixel = static_cast<uint32_t>((red << 16) + (green << 8) + blue);
}

}  // namespace

void buildLineFilter(int32_t width, int32_t* table) {
  const double sigma = (width - 1.0) * 20.0;
  for (int32_t i = 0; i < 192; ++i) {
    const double scaled = i / sigma;
    // With the width of 5, sigma is 80, so entry 80 is trunc(255 * e^-1) = 93.
    table[i] = static_cast<int32_t>(255.0 * exactExp(-(scaled * scaled)));
  }
}

void drawLineAA(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                int32_t red, int32_t green, int32_t blue, const int32_t* table) {
#if DEMO_X86_64
  // Lines far off the screen make the vector walk return false, so the plain walk still draws
  // them.
  if (cpuLevel() >= CpuLevel::avx512 && drawNearLineAvx512(x0, y0, x1, y1, frame, red, green, blue, table)) return;
#endif
  drawLineAAReference(x0, y0, x1, y1, frame, red, green, blue, table);
}

void drawLineAAReference(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                         int32_t red, int32_t green, int32_t blue, const int32_t* table) {
  const LineColour colour{red, green, blue};
  const LineWalk walk = lineWalkOf(x0, y0, x1, y1);
  const int64_t major = walk.major, minor = walk.minor;
  int64_t decision = 2 * minor - major;
  int64_t offsetNumerator = 0;  // the centre pixel's signed offset times 2 * length
  int64_t x = x0, y = y0;
  // One step per unit of major length, so a zero-length line draws nothing.
  for (int64_t count = major; count > 0; --count) {
    // For major 4 and minor 2 the second step has numerator 4 and inverse 1 / (2 sqrt 20), giving
    // 0.447, the true distance of pixel (1, 0) from the line.
    const double offset = offsetNumerator * walk.inverse;
    blendLinePixel(frame, x, y, colour, table[filterIndex(offset)]);
    blendLinePixel(frame, x + walk.minorX, y + walk.minorY, colour, table[filterIndex(walk.across - offset)]);
    blendLinePixel(frame, x - walk.minorX, y - walk.minorY, colour, table[filterIndex(walk.across + offset)]);
    // The offset numerator is taken from the decision before it moves, which is why it is set
    // first.
    if (decision <= 0) {
      offsetNumerator = decision + major;
      decision += 2 * minor;
    } else {
      offsetNumerator = decision - major;
      decision += 2 * minor - 2 * major;
      x += walk.minorX;
      y += walk.minorY;
    }
    x += walk.majorX;
    y += walk.majorY;
  }
}
