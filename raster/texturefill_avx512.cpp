// The textured fillers for triangles near the screen, with AVX-512: the same
// pixels as the plain walk and spans, drawn with 32-bit values where those
// cannot overflow, the set-up's divisions done in double, and masked rows.
//
// Near means every corner value in -2^18 .. 2^18 - 1. Then every 20.12 value
// of the walk fits 32 bits: shifted values stay within 2^30, shifted
// differences below 2^31, and an edge's position stays between its corners'.
// The gradient plane's cross products stay below 2^39 and their shifted
// values below 2^51, exact in double. Attributes are only ever read modulo
// 2^32, so they are stepped modulo 2^32.
#include "raster/texturefill_avx512.h"

// Nothing to compile for other processors.
#if DEMO_X86_64
#include <immintrin.h>

#include <algorithm>
#include <type_traits>

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw,bmi2")

namespace texturespans {

namespace {

constexpr int32_t nearReach = 1 << 18;

// Lanes x, y, attribute 0 .. N - 1, zeros.
template <int N>
__m256i cornerLanes(const trianglewalk::TriangleCorner<N>& c) {
  if constexpr (N == 4) {
    return _mm256_setr_epi32(c.x, c.y, c.attribute[0], c.attribute[1], c.attribute[2], c.attribute[3], 0, 0);
  } else {
    return _mm256_setr_epi32(c.x, c.y, c.attribute[0], c.attribute[1], 0, 0, 0, 0);
  }
}

bool allNear(__m256i c0, __m256i c1, __m256i c2) {
  const __m256i reach = _mm256_set1_epi32(nearReach);
  const __m256i spread = _mm256_or_si256(_mm256_or_si256(_mm256_add_epi32(c0, reach), _mm256_add_epi32(c1, reach)),
                                         _mm256_add_epi32(c2, reach));
  return _mm256_cmpge_epu32_mask(spread, _mm256_set1_epi32(2 * nearReach)) == 0;
}

// Swaps a and b with their rows when a lies lower, without a branch.
void orderPair(__m256i& a, int32_t& rowA, __m256i& b, int32_t& rowB) {
  const bool swap = rowA > rowB;
  const auto lanes = static_cast<__mmask8>(-static_cast<int32_t>(swap));
  const __m256i upper = _mm256_mask_blend_epi32(lanes, a, b), lower = _mm256_mask_blend_epi32(lanes, b, a);
  const int32_t upperRow = swap ? rowB : rowA, lowerRow = swap ? rowA : rowB;
  a = upper;
  b = lower;
  rowA = upperRow;
  rowB = lowerRow;
}

// The gradient plane: (((a0 - a2)(y1 - y2) - (a1 - a2)(y0 - y2)) << 12) / D
// for the four attribute lanes, modulo 2^32. In double the products, their
// difference and the shift are exact; a quotient of numbers below 2^53 never
// rounds across a whole number, so its truncation is exact too; adding
// 1.5 * 2^52 then leaves the whole quotient (below 2^51) in the low bits.
__m128i planeGradients(__m256i c0, __m256i c1, __m256i c2) {
  const __m256i d02 = _mm256_sub_epi32(c0, c2), d12 = _mm256_sub_epi32(c1, c2);
  const __m256d rows02 = _mm256_set1_pd(_mm256_extract_epi32(d02, 1));
  const __m256d rows12 = _mm256_set1_pd(_mm256_extract_epi32(d12, 1));
  const auto cross = [&](__m128i a02, __m128i a12) {
    return _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(a02), rows12), _mm256_mul_pd(_mm256_cvtepi32_pd(a12), rows02));
  };
  const __m256d xAndY = cross(_mm256_castsi256_si128(d02), _mm256_castsi256_si128(d12));
  const __m256d upper = cross(_mm256_extracti128_si256(d02, 1), _mm256_extracti128_si256(d12, 1));
  double determinant = _mm256_cvtsd_f64(xAndY);
  if (determinant == 0) determinant = 1;
  const __m256d numerators = _mm256_mul_pd(_mm256_permute2f128_pd(xAndY, upper, 0x21), _mm256_set1_pd(4096.0));
  const __m256d quotients = _mm256_round_pd(_mm256_div_pd(numerators, _mm256_set1_pd(determinant)),
                                            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(quotients, _mm256_set1_pd(0x1.8p52)));
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

// trunc(n / h) per lane for |n| < 2^31 and 1 <= h < 2^19, given r, the double
// nearest 1 / h: n * r lies within |n / h| * 2^-52 < 2^-21 of n / h. A whole
// quotient may come out just short of itself, so every product is nudged
// 2^-20 away from zero (rounded within 2^-22); a quotient that is not whole
// lies at least 1 / h > 2^-19 from the next whole number either way, which the
// nudge does not reach.
__m128i quotientsByReciprocal(__m128i numerators, __m256d reciprocal) {
  const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(numerators), reciprocal);
  const __m256d nudge = _mm256_or_pd(_mm256_and_pd(product, _mm256_set1_pd(-0.0)), _mm256_set1_pd(0x1p-20));
  return _mm256_cvttpd_epi32(_mm256_add_pd(product, nudge));
}

// Attribute lanes as the rows read them, each shifted left so that the bits a
// fetch reads lie at the top of the lane: u-like ones by 4 (bits 12..27 into
// 16..31), v-like ones by 12 (bits 12..19 into 24..31). A shift is a
// multiplication modulo 2^32, so stepping shifted values steps those bits
// exactly.
__m256i fetchShifts() { return _mm256_setr_epi32(0, 0, 4, 12, 4, 12, 0, 0); }

// An edge: lanes as cornerLanes, x in 20.12, attributes in 20.12 shifted by
// fetchShifts, as they stand on row `origin`, and their steps per row.
struct NearEdge {
  __m256i value;
  __m256i step;
  int32_t origin;

  // The edge on a later row of its own run: the 32-bit product is exact for x
  // (it stays within the edge's run) and correct modulo 2^32 for the rest.
  __m256i valueAt(int32_t row) const {
    if (row == origin) return value;
    return _mm256_add_epi32(value, _mm256_mullo_epi32(step, _mm256_set1_epi32(row - origin)));
  }
  int32_t xStep() const { return _mm256_cvtsi256_si32(step); }
};

NearEdge nearEdge(__m256i from, __m256i to, __m256d reciprocalOfRows, int32_t origin) {
  const __m256i start = _mm256_slli_epi32(from, 12);
  const __m256i difference = _mm256_sub_epi32(_mm256_slli_epi32(to, 12), start);
  const __m128i low = quotientsByReciprocal(_mm256_castsi256_si128(difference), reciprocalOfRows);
  const __m128i high = quotientsByReciprocal(_mm256_extracti128_si256(difference, 1), reciprocalOfRows);
  const __m256i step = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  return {_mm256_sllv_epi32(start, fetchShifts()), _mm256_sllv_epi32(step, fetchShifts()), origin};
}

// Each attribute, shifted, for eight consecutive columns.
struct LaneSet {
  __m256i u, v, eu, ev;
};

LaneSet operator+(const LaneSet& a, const LaneSet& b) {
  return {_mm256_add_epi32(a.u, b.u), _mm256_add_epi32(a.v, b.v), _mm256_add_epi32(a.eu, b.eu),
          _mm256_add_epi32(a.ev, b.ev)};
}

LaneSet shiftedLanes(__m256i u, __m256i v, __m256i eu, __m256i ev) {
  return {_mm256_slli_epi32(u, 4), _mm256_slli_epi32(v, 12), _mm256_slli_epi32(eu, 4), _mm256_slli_epi32(ev, 12)};
}

// Each shifted attribute of an edge in every lane, broadcast from memory.
LaneSet attributesOf(__m256i edge) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), edge);
  return {_mm256_set1_epi32(lanes[2]), _mm256_set1_epi32(lanes[3]), _mm256_set1_epi32(lanes[4]),
          _mm256_set1_epi32(lanes[5])};
}

// The gradients as the rows add them: lane j of laneOffset is j gradients,
// stepOfEight eight of them, all shifted.
struct Plane {
  uint32_t gradient[4];
  LaneSet laneOffset;
  LaneSet stepOfEight;
};

Plane planeOf(__m128i gradients) {
  Plane plane;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(plane.gradient), gradients);
  const auto each = [&](int k) { return broadcast(plane.gradient[k]); };
  const LaneSet perColumn = shiftedLanes(each(0), each(1), each(2), each(3));
  const auto byLane = [&](__m256i g) { return _mm256_mullo_epi32(g, laneNumbers()); };
  const auto byEight = [&](__m256i g) { return _mm256_slli_epi32(g, 3); };
  plane.laneOffset = {byLane(perColumn.u), byLane(perColumn.v), byLane(perColumn.eu), byLane(perColumn.ev)};
  plane.stepOfEight = {byEight(perColumn.u), byEight(perColumn.v), byEight(perColumn.eu), byEight(perColumn.ev)};
  return plane;
}

// Row (v >> 12) & 255 times 256 plus (u >> 12), modulo 65,536, from shifted
// lanes: the 16-bit add carries nothing into the top half.
__m256i runningIndex(__m256i u, __m256i v) {
  const __m256i rowBits = _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000)));
  return _mm256_srli_epi32(_mm256_add_epi16(u, rowBits), 16);
}

// Row (v >> 12) & 255, column (u >> 12) & 255, from shifted lanes.
__m256i wrappedIndex(__m256i u, __m256i v) {
  const __m256i rowBits = _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000)));
  return _mm256_srli_epi32(_mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi32(0x00FF0000)), rowBits), 16);
}

__m256i fetchLanes(const uint32_t* picture, __m256i index, __mmask8 lanes) {
  return _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), lanes, index, picture, 4);
}

// The pixels of eight columns; only the given lanes fetch. With the engine's
// saturating add table each channel's min(t + e, 255) is one saturating byte
// add, the top byte cleared.
template <SpanKind kind, bool saturatingAdd>
__m256i pixelsOf(const LaneSet& a, const Sources& in, __mmask8 lanes) {
  if constexpr (kind == SpanKind::Texture) {
    return fetchLanes(in.texture, wrappedIndex(a.u, a.v), lanes);
  } else if constexpr (kind == SpanKind::Shaded) {
    return blendPixels8(*in.table, fetchLanes(in.texture, runningIndex(a.u, a.v), lanes), broadcast(in.grey));
  } else {
    const __m256i texel = fetchLanes(in.texture, runningIndex(a.u, a.v), lanes);
    const __m256i environment = fetchLanes(in.environment, runningIndex(a.eu, a.ev), lanes);
    if constexpr (saturatingAdd) {
      return _mm256_and_si256(_mm256_adds_epu8(texel, environment), _mm256_set1_epi32(0x00FFFFFF));
    } else {
      return blendPixels8(*in.table, texel, environment);
    }
  }
}

// Lanes 0 .. n - 1 for n below 256 (bzhi reads the low byte of its count).
__mmask8 firstLanes(int32_t n) { return static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<uint32_t>(n))); }

// The columns after the first eight of a row `width` > 8 columns wide.
template <SpanKind kind, bool saturatingAdd>
void drawMoreColumns(uint32_t* pixel, int32_t width, LaneSet a, const Plane& plane, const Sources& in) {
  do {
    width -= 8;
    pixel += 8;
    a = a + plane.stepOfEight;
    const __mmask8 lanes = firstLanes(std::min(width, 8));
    _mm256_mask_storeu_epi32(pixel, lanes, pixelsOf<kind, saturatingAdd>(a, in, lanes));
  } while (width > 8);
}

// width >= 0 columns from `pixel` on, below 256 unless anyWidth.
template <SpanKind kind, bool saturatingAdd, bool anyWidth = false>
void drawColumns(uint32_t* pixel, int32_t width, const LaneSet& a, const Plane& plane, const Sources& in) {
  const __mmask8 lanes = firstLanes(anyWidth ? std::min(width, 8) : width);
  _mm256_mask_storeu_epi32(pixel, lanes, pixelsOf<kind, saturatingAdd>(a, in, lanes));
  if (width > 8) drawMoreColumns<kind, saturatingAdd>(pixel, width, a, plane, in);
}

// A triangle whose columns all lie on the screen, less than 255 apart: no
// clipping, and no row wider than a mask's count can say.
struct OnScreen {};
// Any other near triangle.
struct Clipped {};

// One row from column start to end (the end excluded for the plain texture),
// the attributes at start in a.
template <SpanKind kind, bool saturatingAdd, class Columns>
void drawRow(uint32_t* row, int32_t start, int32_t end, const LaneSet& a, const Plane& plane, const Sources& in) {
  const int32_t past = kind == SpanKind::Texture ? end : end + 1;
  if constexpr (std::is_same_v<Columns, OnScreen>) {
    drawColumns<kind, saturatingAdd>(row + start, past - start, a, plane, in);
  } else {
    const int32_t clippedPast = std::min(past, frameWidth);
    if (start >= 0) {
      if (clippedPast > start) drawColumns<kind, saturatingAdd, true>(row + start, clippedPast - start, a, plane, in);
      return;
    }
    const uint32_t skipped = 0u - static_cast<uint32_t>(start);
    const LaneSet moved = a + shiftedLanes(broadcast(skipped * plane.gradient[0]), broadcast(skipped * plane.gradient[1]),
                                           broadcast(skipped * plane.gradient[2]), broadcast(skipped * plane.gradient[3]));
    if (clippedPast > 0) drawColumns<kind, saturatingAdd, true>(row, clippedPast, moved, plane, in);
  }
}

// Rows y .. last - 1 with the left edge fixed, the left edge's attributes
// stepped in lanes. With `checked`, stops at the first row where that edge is
// no longer the one the row rule picks and returns that row: the short edge
// is picked only while strictly left, so with `tie` 1 (the short edge left)
// the run ends where the edges meet, with 0 (the long one) where they cross.
template <SpanKind kind, bool saturatingAdd, class Columns, bool checked>
int32_t drawRun(const Plane& plane, __m256i leftValue, __m256i leftStep, __m256i rightValue, __m256i rightStep,
                int32_t tie, int32_t y, int32_t last, FrameBuffer& frame, const Sources& in) {
  int32_t leftX = _mm256_cvtsi256_si32(leftValue), rightX = _mm256_cvtsi256_si32(rightValue);
  const int32_t leftXStep = _mm256_cvtsi256_si32(leftStep), rightXStep = _mm256_cvtsi256_si32(rightStep);
  LaneSet lanes = attributesOf(leftValue) + plane.laneOffset;
  const LaneSet rowStep = attributesOf(leftStep);
  const Sources local = in;  // kept in registers: no store into the frame can change it
  uint32_t* row = frame.data() + y * frameWidth;
  for (; y < last; ++y, row += frameWidth) {
    if (checked && leftX > rightX - tie) break;
    drawRow<kind, saturatingAdd, Columns>(row, leftX >> 12, rightX >> 12, lanes, plane, local);
    leftX += leftXStep;
    rightX += rightXStep;
    lanes = lanes + rowStep;
  }
  return y;
}

// The edges are put in place by blends rather than a branch: which side the
// short edge takes is a coin toss from one triangle to the next.
template <SpanKind kind, bool saturatingAdd, class Columns, bool checked>
int32_t drawRunFrom(const Plane& plane, const NearEdge& longEdge, const NearEdge& shortEdge, bool shortIsLeft,
                    int32_t y, int32_t last, FrameBuffer& frame, const Sources& in) {
  const __m256i longValue = longEdge.valueAt(y), shortValue = shortEdge.valueAt(y);
  const auto shortLanes = static_cast<__mmask8>(-static_cast<int32_t>(shortIsLeft));
  const __m256i leftValue = _mm256_mask_blend_epi32(shortLanes, longValue, shortValue);
  const __m256i rightValue = _mm256_mask_blend_epi32(shortLanes, shortValue, longValue);
  const __m256i leftStep = _mm256_mask_blend_epi32(shortLanes, longEdge.step, shortEdge.step);
  const __m256i rightStep = _mm256_mask_blend_epi32(shortLanes, shortEdge.step, longEdge.step);
  return drawRun<kind, saturatingAdd, Columns, checked>(plane, leftValue, leftStep, rightValue, rightStep,
                                                        static_cast<int32_t>(shortIsLeft), y, last, frame, in);
}

// The upper part. Both edges leave corner 0 together, so on every row after
// the first the short edge lies left exactly when it steps left faster, and
// on the first both give the same span of one column.
template <SpanKind kind, bool saturatingAdd, class Columns>
void drawUpperPart(const Plane& plane, const NearEdge& longEdge, const NearEdge& shortEdge, int32_t yFrom,
                   int32_t yTo, FrameBuffer& frame, const Sources& in) {
  const int32_t y = std::max(yFrom, 0), last = std::min(yTo, frameHeight);
  if (y >= last) return;
  const bool shortIsLeft = shortEdge.xStep() < longEdge.xStep();
  drawRunFrom<kind, saturatingAdd, Columns, false>(plane, longEdge, shortEdge, shortIsLeft, y, last, frame, in);
}

// The lower part. The edges meet at corner 2 and, their steps being
// truncated, may cross on the way; the distance between them changes by the
// same amount every row, so the left one changes at most once.
template <SpanKind kind, bool saturatingAdd, class Columns>
void drawLowerPart(const Plane& plane, const NearEdge& longEdge, const NearEdge& shortEdge, int32_t yFrom,
                   int32_t yTo, FrameBuffer& frame, const Sources& in) {
  int32_t y = std::max(yFrom, 0);
  const int32_t last = std::min(yTo, frameHeight);
  while (y < last) {
    const bool shortIsLeft = _mm256_cvtsi256_si32(shortEdge.valueAt(y)) < _mm256_cvtsi256_si32(longEdge.valueAt(y));
    y = drawRunFrom<kind, saturatingAdd, Columns, true>(plane, longEdge, shortEdge, shortIsLeft, y, last, frame, in);
  }
}

// Corners ordered by row. Rows above the screen are never visited (the edges
// are placed on the first screen row by one multiplication) and the walk ends
// at the last screen row.
template <SpanKind kind, bool saturatingAdd, class Columns>
void drawTriangle(__m256i c0, __m256i c1, __m256i c2, int32_t y0, int32_t y1, int32_t y2, FrameBuffer& frame,
                  const Sources& in) {
  const Plane plane = planeOf(planeGradients(c0, c1, c2));
  const auto rows = [](int32_t top, int32_t bottom) { return bottom == top ? 1.0 : bottom - top; };
  const __m256d reciprocals = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_setr_pd(rows(y0, y2), rows(y0, y1), rows(y1, y2), 1));
  const NearEdge longEdge = nearEdge(c0, c2, _mm256_permute4x64_pd(reciprocals, 0x00), y0);
  const NearEdge upperEdge = nearEdge(c0, c1, _mm256_permute4x64_pd(reciprocals, 0x55), y0);
  const NearEdge lowerEdge = nearEdge(c1, c2, _mm256_permute4x64_pd(reciprocals, 0xAA), y1);
  drawUpperPart<kind, saturatingAdd, Columns>(plane, longEdge, upperEdge, y0, y1, frame, in);
  drawLowerPart<kind, saturatingAdd, Columns>(plane, longEdge, lowerEdge, y1, y2, frame, in);
}

template <SpanKind kind, bool saturatingAdd>
bool fillNear(const Corner<kind>& c0, const Corner<kind>& c1, const Corner<kind>& c2, FrameBuffer& frame,
              const Sources& in) {
  __m256i v0 = cornerLanes(c0), v1 = cornerLanes(c1), v2 = cornerLanes(c2);
  if (!allNear(v0, v1, v2)) return false;
  int32_t y0 = c0.y, y1 = c1.y, y2 = c2.y;
  orderPair(v0, y0, v1, y1);
  orderPair(v1, y1, v2, y2);
  orderPair(v0, y0, v1, y1);
  if (y2 < 0 || y0 > frameHeight - 1) return true;
  // In lanes, as compare-and-branch code would guess wrong half the time.
  const int32_t left = _mm256_cvtsi256_si32(_mm256_min_epi32(_mm256_min_epi32(v0, v1), v2));
  const int32_t right = _mm256_cvtsi256_si32(_mm256_max_epi32(_mm256_max_epi32(v0, v1), v2));
  if (left >= 0 && right < frameWidth && right - left < 255) {
    drawTriangle<kind, saturatingAdd, OnScreen>(v0, v1, v2, y0, y1, y2, frame, in);
  } else {
    drawTriangle<kind, saturatingAdd, Clipped>(v0, v1, v2, y0, y1, y2, frame, in);
  }
  return true;
}

// Each kind compiled as one piece, so that no row goes through a call.
template <SpanKind kind, bool saturatingAdd>
__attribute__((flatten)) bool fillNearAs(const Corner<kind>& c0, const Corner<kind>& c1, const Corner<kind>& c2,
                                         FrameBuffer& frame, const Sources& in) {
  return fillNear<kind, saturatingAdd>(c0, c1, c2, frame, in);
}

}  // namespace

template <SpanKind kind>
bool fillNearTriangleAvx512(const Corner<kind>& c0, const Corner<kind>& c1, const Corner<kind>& c2,
                            FrameBuffer& frame, const Sources& in) {
  if (kind == SpanKind::Envmap && in.saturatingAdd) return fillNearAs<kind, true>(c0, c1, c2, frame, in);
  return fillNearAs<kind, false>(c0, c1, c2, frame, in);
}

template bool fillNearTriangleAvx512<SpanKind::Texture>(const Corner<SpanKind::Texture>&,
                                                        const Corner<SpanKind::Texture>&,
                                                        const Corner<SpanKind::Texture>&, FrameBuffer&,
                                                        const Sources&);
template bool fillNearTriangleAvx512<SpanKind::Shaded>(const Corner<SpanKind::Shaded>&,
                                                       const Corner<SpanKind::Shaded>&,
                                                       const Corner<SpanKind::Shaded>&, FrameBuffer&, const Sources&);
template bool fillNearTriangleAvx512<SpanKind::Envmap>(const Corner<SpanKind::Envmap>&,
                                                       const Corner<SpanKind::Envmap>&,
                                                       const Corner<SpanKind::Envmap>&, FrameBuffer&, const Sources&);

}  // namespace texturespans

#pragma GCC pop_options
#endif
