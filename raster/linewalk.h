// The anti-aliased line's set-up, shared by the plain walk and the vector one.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Coordinates are 64-bit: the walk and a pixel's neighbours can step past the
// 32-bit range from corners near its ends.
struct LineWalk {
  int64_t major;           // steps along the longer axis (x when both are equal)
  int64_t minor;           // length along the other axis
  int64_t majorX, majorY;  // one step along the major axis, as a move in x and y
  int64_t minorX, minorY;  // one step along the minor axis
  double inverse;          // 1 / (2 * the line's length)
  double across;           // the offset of a pixel one step across from a centre pixel on the line
};

inline LineWalk lineWalkOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = std::llabs(int64_t{x1} - x0);
  const int64_t dy = std::llabs(int64_t{y1} - y0);
  const int64_t sx = x1 >= x0 ? 1 : -1;
  const int64_t sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = !(dy > dx);
  LineWalk walk;
  walk.major = xMajor ? dx : dy;
  walk.minor = xMajor ? dy : dx;
  walk.majorX = xMajor ? sx : 0;
  walk.majorY = xMajor ? 0 : sy;
  walk.minorX = xMajor ? 0 : sx;
  walk.minorY = xMajor ? sy : 0;
  const double major = static_cast<double>(walk.major), minor = static_cast<double>(walk.minor);
  walk.inverse = 1.0 / (2.0 * std::sqrt(major * major + minor * minor));
  walk.across = 2.0 * major * walk.inverse;
  return walk;
}

// The table index of a pixel at a perpendicular offset (in pixels) from the
// line: the offset in 1/128 pixel, truncated. The walk keeps every offset
// below 1.5 pixel, so the index below 192; only rounding on a line tens of
// millions of pixels long could make it 192, still inside the table.
inline int32_t filterIndex(double offset) { return static_cast<int32_t>(std::fabs(offset) * 128.0); }
