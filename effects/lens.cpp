// The lens: two source tables built in double, then four in-place passes.
#include "effects/lens.h"

#include <emmintrin.h>

#include <algorithm>
#include <cassert>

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

// The same mix for all three channels at once, in 16-bit lanes: 64 * 255 +
// 90 * 255 still fits an unsigned lane, the shift brings every lane below
// 2^9, and the unsigned saturation of the pack is the clamp to 255. The top
// lane's weights are 0, so bits 24-31 come out 0.
uint32_t mixPixelSse2(uint32_t own, uint32_t source) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ownWeight = _mm_setr_epi16(64, 64, 64, 0, 0, 0, 0, 0);
  const __m128i sourceWeight = _mm_setr_epi16(90, 90, 90, 0, 0, 0, 0, 0);
  const __m128i ownLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(own)), zero);
  const __m128i sourceLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(ownLanes, ownWeight), _mm_mullo_epi16(sourceLanes, sourceWeight));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 7), zero)));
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

// The four quarters, each from the centre outward, in their fixed order.
template <uint32_t (*mix)(uint32_t, uint32_t)>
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
  for (int y = y0; y >= 0; --y) mixRowLeftward<mix>(lens, pixels, y, x0);
  for (int y = y0; y >= 0; --y) mixRowRightward<mix>(lens, pixels, y, x1);
  for (int y = y1; y <= lastRow; ++y) mixRowLeftward<mix>(lens, pixels, y, x0);
  for (int y = y1; y <= lastRow; ++y) mixRowRightward<mix>(lens, pixels, y, x1);
}

}  // namespace

void lensCreate(Lens& lens) {
  lens.columnSource.assign(frameWidth, 0);
  lens.rowOffset.assign(frameWidth, 0);
}

void lensDraw(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY) {
  drawQuarters<mixPixelSse2>(lens, frame, strength, centreX, centreY);
}

void lensDrawReference(Lens& lens, FrameBuffer& frame, float strength, float centreX, float centreY) {
  drawQuarters<mixPixel>(lens, frame, strength, centreX, centreY);
}
