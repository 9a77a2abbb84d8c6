// The line filter table and the anti-aliased line walk.
#include "raster/lineaa.h"

#include <cmath>
#include <cstdlib>

namespace {

struct LineColour {
  int32_t red;
  int32_t green;
  int32_t blue;
};

int32_t mixChannel(uint32_t screen, int32_t line, int32_t weight) {
  return (static_cast<int32_t>(screen) * (255 - weight) + line * weight) >> 8;
}

// Coordinates are 64-bit: the walk and a pixel's neighbours can step past
// the 32-bit range from corners near its ends.
void blendLinePixel(FrameBuffer& frame, int64_t x, int64_t y, const LineColour& colour, int32_t weight) {
  if (x < 0 || x >= frameWidth || y < 0 || y >= frameHeight) return;
  uint32_t& pixel = frame[static_cast<size_t>(y * frameWidth + x)];
  const int32_t red = mixChannel((pixel >> 16) & 255, colour.red, weight);
  const int32_t green = mixChannel((pixel >> 8) & 255, colour.green, weight);
  const int32_t blue = mixChannel(pixel & 255, colour.blue, weight);
  pixel = static_cast<uint32_t>((red << 16) + (green << 8) + blue);
}

// The table index of a pixel at a perpendicular offset (in pixels) from the
// line: the offset in 1/128 pixel, truncated. The walk keeps every offset
// below 1.5 pixel, so the index below 192; only rounding on a line tens of
// millions of pixels long could make it 192, still inside the table.
int32_t filterIndex(double offset) { return static_cast<int32_t>(std::fabs(offset) * 128.0); }

}  // namespace

void buildLineFilter(int32_t width, int32_t* table) {
  const double sigma = (width - 1.0) * 20.0;
  for (int32_t i = 0; i < 192; ++i) {
    const double scaled = i / sigma;
    table[i] = static_cast<int32_t>(255.0 * std::exp(-(scaled * scaled)));
  }
}

void drawLineAA(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                int32_t red, int32_t green, int32_t blue, const int32_t* table) {
  const LineColour colour{red, green, blue};
  const int64_t dx = std::llabs(int64_t{x1} - x0);
  const int64_t dy = std::llabs(int64_t{y1} - y0);
  const int64_t sx = x1 >= x0 ? 1 : -1;
  const int64_t sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = !(dy > dx);
  const int64_t major = xMajor ? dx : dy;
  const int64_t minor = xMajor ? dy : dx;
  // One step along each axis, as a move in x and y.
  const int64_t majorX = xMajor ? sx : 0, majorY = xMajor ? 0 : sy;
  const int64_t minorX = xMajor ? 0 : sx, minorY = xMajor ? sy : 0;

  int64_t decision = 2 * minor - major;
  int64_t offsetNumerator = 0;  // the centre pixel's signed offset times 2 * length
  const double inverse = 1.0 / (2.0 * std::sqrt(static_cast<double>(major) * major + static_cast<double>(minor) * minor));
  // The offset of a pixel one step across from a centre pixel on the line.
  const double across = 2.0 * major * inverse;
  int64_t x = x0, y = y0;
  for (int64_t count = major; count > 0; --count) {
    const double offset = offsetNumerator * inverse;
    blendLinePixel(frame, x, y, colour, table[filterIndex(offset)]);
    blendLinePixel(frame, x + minorX, y + minorY, colour, table[filterIndex(across - offset)]);
    blendLinePixel(frame, x - minorX, y - minorY, colour, table[filterIndex(across + offset)]);
    if (decision <= 0) {
      offsetNumerator = decision + major;
      decision += 2 * minor;
    } else {
      offsetNumerator = decision - major;
      decision += 2 * minor - 2 * major;
      x += minorX;
      y += minorY;
    }
    x += majorX;
    y += majorY;
  }
}
