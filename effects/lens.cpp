// The lens: two source tables built in double, then four in-place passes.
#include "effects/lens.h"

#include <algorithm>
#include <cassert>

#include "effects/lens_avx512.h"
#include "effects/lensmix.h"
#include "platform/cpu.h"

namespace {

constexpr int lastColumn = frameWidth - 1;
constexpr int lastRow = frameHeight - 1;

// trunc((centre - i) * strength + i), clamped to 0..last. The clamp comes
// before the conversion, in double, so no finite strength can hand an
// out-of-range value to it; a NaN (from an infinite strength) reads 0.
int32_t sourceCoordinate(float centre, float strength, int i, int last) {
  const double position = (static_cast<double>(centre) - i) * static_cast<double>(strength) + i;
  if (!(position >= 0.0)) return 0;
  if (position >= last) return last;
  return static_cast<int32_t>(position);
}

void buildTables(Lens& lens, float strength, float centreX, float centreY) {
  for (int y = 0; y <= lastRow; ++y) {
    lens.rowOffset[y] = sourceCoordinate(centreY, strength, y, lastRow) * frameWidth;
  }
  for (int x = 0; x <= lastColumn; ++x) {
    lens.columnSource[x] = sourceCoordinate(centreX, strength, x, lastColumn);
  }
}

uint32_t mixChannel(uint32_t own, uint32_t source, int shift) {
  const uint32_t mixed = (64 * ((own >> shift) & 255) + 90 * ((source >> shift) & 255)) >> 7;
  return std::min(mixed, 255u) << shift;
}

uint32_t mixPixel(uint32_t own, uint32_t source) {
  return mixChannel(own, source, 16) | mixChannel(own, source, 8) | mixChannel(own, source, 0);
}

// One row of a quarter, from column first outward to column 0 or to column
// 319. Each source is read at the moment of its pixel's turn: it may be a
// pixel this very loop has just written.
template <uint32_t (*mix)(uint32_t, uint32_t)>
void mixRowLeftward(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  for (int x = first; x >= 0; --x) row[x] = mix(row[x], sourceRow[lens.columnSource[x]]);
}

template <uint32_t (*mix)(uint32_t, uint32_t)>
void mixRowRightward(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  for (int x = first; x <= lastColumn; ++x) row[x] = mix(row[x], sourceRow[lens.columnSource[x]]);
}

// count rows from row from, step (1 or -1) apart, each walked from column
// first outward.
using QuarterWalk = void (*)(const Lens& lens, uint32_t* frame, int from, int step, int count, int first);

template <void (*walkRow)(const Lens&, uint32_t*, int, int)>
void eachRow(const Lens& lens, uint32_t* frame, int from, int step, int count, int first) {
  for (int i = 0; i < count; ++i) walkRow(lens, frame, from + i * step, first);
}

// The four quarters, each from the centre outward, in their fixed order.
template <QuarterWalk leftward, QuarterWalk rightward>
void drawQuarters(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY) {
  assert(centreX >= 0 && centreX < frameWidth && centreY >= 0 && centreY < frameHeight);
  assert(lens.columnSource.size() == frameWidth && lens.rowOffset.size() == frameWidth);
  buildTables(lens, strength, centreX, centreY);
  // For centres in range the second pair is always the first plus one.
  const int x0 = static_cast<int>(centreX);
  const int y0 = static_cast<int>(centreY);
  const int x1 = static_cast<int>(centreX + 1);
  const int y1 = static_cast<int>(centreY + 1);
  uint32_t* pixels = frame.data();
  leftward(lens, pixels, y0, -1, y0 + 1, x0);
  rightward(lens, pixels, y0, -1, y0 + 1, x1);
  leftward(lens, pixels, y1, 1, lastRow + 1 - y1, x0);
  rightward(lens, pixels, y1, 1, lastRow + 1 - y1, x1);
}

}  // namespace

void lensCreate(Lens& lens) {
  lens.columnSource.assign(frameWidth, 0);
  lens.rowOffset.assign(frameWidth, 0);
}

void lensDraw(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY) {
#if DEMO_X86_64
  const CpuLevel level = cpuLevel();
  if (level >= CpuLevel::avx512) {
    drawQuarters<lensQuarterLeftwardAvx512, lensQuarterRightwardAvx512>(lens, frame, strength, centreX, centreY);
  } else if (level >= CpuLevel::sse2) {
    drawQuarters<eachRow<mixRowLeftward<lensMixPixel>>, eachRow<mixRowRightward<lensMixPixel>>>(lens, frame, strength,
                                                                                               centreX, centreY);
  } else {
    lensDrawReference(lens, frame, strength, centreX, centreY);
  }
#else
  lensDrawReference(lens, frame, strength, centreX, centreY);
#endif
}

void lensDrawReference(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY) {
  drawQuarters<eachRow<mixRowLeftward<mixPixel>>, eachRow<mixRowRightward<mixPixel>>>(lens, frame, strength, centreX,
                                                                                       centreY);
}
