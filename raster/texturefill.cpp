// Textured triangles: the three fillers over the shared row walk, and their
// spans. Each kind of span has one row routine written twice, a plain pixel
// loop and an AVX2 loop of eight pixels per step, picked once per triangle
// (or per call of a span) by cpuLevel(). Triangles near the screen take the
// AVX-512 walk at that level.
#include "raster/texturefill.h"

#include <algorithm>
#include <array>

#include "engine/tables.h"
#include "platform/cpu.h"
#include "raster/blendpixel.h"
#include "raster/texturefill_avx512.h"
#include "raster/texturespans.h"
#include "raster/trianglewalk.h"

#if DEMO_X86_64
#include <immintrin.h>
#endif

namespace {

using trianglewalk::TriangleCorner;
using trianglewalk::walkTexturedTriangle;

using namespace texturespans;

// Attributes as the loops step them: unsigned, so that stepping wraps modulo
// 2^32 instead of overflowing. Every fetch reads only bits 12..27, which the
// wrap leaves as they are.
template <SpanKind kind>
using Stepped = std::array<uint32_t, attributeCount<kind>>;

// The columns of a span left after clipping: first .. past - 1, and how many
// columns the start moved right.
struct SpanColumns {
  int32_t first = 0;
  int32_t past = 0;
  uint32_t skipped = 0;
};

// An empty result (first == past) when the row is off the screen.
SpanColumns clipSpan(int32_t start, int32_t end, int32_t y, bool endIncluded) {
  if (y < 0 || y >= frameHeight || start >= frameWidth || end < 0) return {};
  SpanColumns columns;
  columns.past = endIncluded ? std::min(end, frameWidth - 1) + 1 : std::min(end, frameWidth);
  if (start < 0) {
    columns.skipped = 0u - static_cast<uint32_t>(start);
    start = 0;
  }
  columns.first = start;
  return columns;
}

// The attributes moved on by `columns` steps.
template <SpanKind kind>
Stepped<kind> attributesAfter(const Attributes<kind>& value, const Attributes<kind>& step, uint32_t columns) {
  Stepped<kind> moved;
  for (int k = 0; k < attributeCount<kind>; ++k) {
    moved[k] = static_cast<uint32_t>(value[k]) + columns * static_cast<uint32_t>(step[k]);
  }
  return moved;
}

// Row (v >> 12) & 255, column (u >> 12) & 255.
uint32_t wrappedIndex(uint32_t u, uint32_t v) {
  return ((v >> 4) & 0xFF00) | ((u >> 12) & 0xFF);
}

// Row (v >> 12) & 255 times 256 plus the whole integer part of u, kept inside
// the picture modulo 65,536. Bits 0..15 of u >> 12 are bits 12..27 of u
// whether the shift is read as signed or not.
uint32_t runningIndex(uint32_t u, uint32_t v) {
  return (((v >> 4) & 0xFF00) + (u >> 12)) & 0xFFFF;
}

template <SpanKind kind>
uint32_t pixelOf(const Stepped<kind>& a, const Sources& in) {
  if constexpr (kind == SpanKind::Texture) {
    return in.texture[wrappedIndex(a[0], a[1])];
  } else if constexpr (kind == SpanKind::Shaded) {
    return blendPixel(*in.table, in.texture[runningIndex(a[0], a[1])], in.grey);
  } else {
    return blendPixel(*in.table, in.texture[runningIndex(a[0], a[1])], in.environment[runningIndex(a[2], a[3])]);
  }
}

// One span: row y from column start to end (excluded for the plain texture,
// included for the blended kinds), clipped, value the attributes at start
// and step their change per column.
template <SpanKind kind>
using RowRoutine = void (*)(FrameBuffer& frame, int32_t start, int32_t end, int32_t y,
                            const Attributes<kind>& value, const Attributes<kind>& step, const Sources& in);

template <SpanKind kind>
void rowPlain(FrameBuffer& frame, int32_t start, int32_t end, int32_t y, const Attributes<kind>& value,
              const Attributes<kind>& step, const Sources& in) {
  const SpanColumns columns = clipSpan(start, end, y, kind != SpanKind::Texture);
  if (columns.first >= columns.past) return;
  Stepped<kind> a = attributesAfter<kind>(value, step, columns.skipped);
  uint32_t* row = frame.data() + y * frameWidth;
  for (int32_t x = columns.first; x < columns.past; ++x) {
    row[x] = pixelOf<kind>(a, in);
    for (int k = 0; k < attributeCount<kind>; ++k) a[k] += static_cast<uint32_t>(step[k]);
  }
}

#if DEMO_X86_64
// The vector loop: lane k holds column x + k; eight columns per step, the
// last step's store masked to the columns left. Lanes past the span's end
// still fetch, harmlessly: every index is kept inside its picture or table.
#pragma GCC push_options
#pragma GCC target("avx2")

__m256i wrappedIndex8(__m256i u, __m256i v) {
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 4), _mm256_set1_epi32(0xFF00)),
                         _mm256_and_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xFF)));
}

__m256i runningIndex8(__m256i u, __m256i v) {
  const __m256i row = _mm256_and_si256(_mm256_srli_epi32(v, 4), _mm256_set1_epi32(0xFF00));
  return _mm256_and_si256(_mm256_add_epi32(row, _mm256_srli_epi32(u, 12)), _mm256_set1_epi32(0xFFFF));
}

// Each attribute for eight consecutive columns.
template <SpanKind kind>
struct Lanes {
  __m256i attribute[attributeCount<kind>];
};

template <SpanKind kind>
__m256i pixelsOf(const Lanes<kind>& lanes, const Sources& in) {
  const __m256i* a = lanes.attribute;
  if constexpr (kind == SpanKind::Texture) {
    return fetch8(in.texture, wrappedIndex8(a[0], a[1]));
  } else if constexpr (kind == SpanKind::Shaded) {
    return blendPixels8(*in.table, fetch8(in.texture, runningIndex8(a[0], a[1])), broadcast(in.grey));
  } else {
    const __m256i texel = fetch8(in.texture, runningIndex8(a[0], a[1]));
    return blendPixels8(*in.table, texel, fetch8(in.environment, runningIndex8(a[2], a[3])));
  }
}

template <SpanKind kind>
void rowAvx2(FrameBuffer& frame, int32_t start, int32_t end, int32_t y, const Attributes<kind>& value,
             const Attributes<kind>& step, const Sources& in) {
  const SpanColumns columns = clipSpan(start, end, y, kind != SpanKind::Texture);
  if (columns.first >= columns.past) return;
  // Lane j starts skipped + j steps on. Each attribute is read on its own:
  // one wide read of values just written one by one would stall.
  const __m256i stepsOn = _mm256_add_epi32(laneNumbers(), broadcast(columns.skipped));
  Lanes<kind> lanes, stepOfEight;
  for (int k = 0; k < attributeCount<kind>; ++k) {
    const __m256i perColumn = broadcast(static_cast<uint32_t>(step[k]));
    lanes.attribute[k] = _mm256_add_epi32(broadcast(static_cast<uint32_t>(value[k])),
                                          _mm256_mullo_epi32(stepsOn, perColumn));
    stepOfEight.attribute[k] = _mm256_slli_epi32(perColumn, 3);
  }
  const auto nextEight = [&] {
    const __m256i pixels = pixelsOf<kind>(lanes, in);
    for (int k = 0; k < attributeCount<kind>; ++k) {
      lanes.attribute[k] = _mm256_add_epi32(lanes.attribute[k], stepOfEight.attribute[k]);
    }
    return pixels;
  };
  uint32_t* row = frame.data() + y * frameWidth;
  int32_t x = columns.first;
  for (; columns.past - x >= 8; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), nextEight());
  if (x < columns.past) {
    const __m256i left = _mm256_cmpgt_epi32(_mm256_set1_epi32(columns.past - x), laneNumbers());
    _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), left, nextEight());
  }
}

#pragma GCC pop_options
#endif

template <SpanKind kind>
RowRoutine<kind> fastestRow() {
#if DEMO_X86_64
  return cpuLevel() >= CpuLevel::avx2 ? rowAvx2<kind> : rowPlain<kind>;
#else
  return rowPlain<kind>;
#endif
}

// The textured triangle with every row drawn by `row`.
template <SpanKind kind, RowRoutine<kind> row>
void fillTriangleWith(const TriangleCorner<attributeCount<kind>>& c0, const TriangleCorner<attributeCount<kind>>& c1,
                      const TriangleCorner<attributeCount<kind>>& c2, FrameBuffer& frame, const Sources& in) {
  walkTexturedTriangle(c0, c1, c2,
                       [&](int32_t start, const Attributes<kind>& value, int32_t end, int32_t y,
                           const Attributes<kind>& step) { row(frame, start, end, y, value, step, in); });
}

#if DEMO_X86_64
// The same with the vector rows, compiled into one piece so that no row goes
// through a call: about a tenth off a sphere's worth of small triangles.
template <SpanKind kind>
__attribute__((target("avx2"), flatten)) void fillTriangleAvx2(const TriangleCorner<attributeCount<kind>>& c0,
                                                             const TriangleCorner<attributeCount<kind>>& c1,
                                                             const TriangleCorner<attributeCount<kind>>& c2,
                                                             FrameBuffer& frame, const Sources& in) {
  fillTriangleWith<kind, rowAvx2<kind>>(c0, c1, c2, frame, in);
}
#endif

template <SpanKind kind>
void fillTriangle(const TriangleCorner<attributeCount<kind>>& c0, const TriangleCorner<attributeCount<kind>>& c1,
                  const TriangleCorner<attributeCount<kind>>& c2, FrameBuffer& frame, const Sources& in) {
#if DEMO_X86_64
  const CpuLevel level = cpuLevel();
  if (level >= CpuLevel::avx512 && fillNearTriangleAvx512<kind>(c0, c1, c2, frame, in)) return;
  if (level >= CpuLevel::avx2) {
    fillTriangleAvx2<kind>(c0, c1, c2, frame, in);
  } else {
    fillTriangleWith<kind, rowPlain<kind>>(c0, c1, c2, frame, in);
  }
#else
  fillTriangleWith<kind, rowPlain<kind>>(c0, c1, c2, frame, in);
#endif
}

}  // namespace

void fillSpanTexture(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y, const uint32_t* picture,
                     FrameBuffer& frame, int32_t du, int32_t dv) {
  fastestRow<SpanKind::Texture>()(frame, start, end, y, {u, v}, {du, dv}, {picture});
}

void fillSpanTextureReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                              const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv) {
  rowPlain<SpanKind::Texture>(frame, start, end, y, {u, v}, {du, dv}, {picture});
}

void fillSpanTextureShaded(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                           const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                           const BlendTable& table, int32_t light) {
  fastestRow<SpanKind::Shaded>()(frame, start, end, y, {u, v}, {du, dv}, {picture, nullptr, &table, greyPixel(light)});
}

void fillSpanTextureShadedReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                                    const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                                    const BlendTable& table, int32_t light) {
  rowPlain<SpanKind::Shaded>(frame, start, end, y, {u, v}, {du, dv}, {picture, nullptr, &table, greyPixel(light)});
}

void fillSpanTextureEnvmap(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                           int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du, int32_t dv,
                           int32_t deu, int32_t dev, const BlendTable& table, const uint32_t* environment) {
  fastestRow<SpanKind::Envmap>()(frame, start, end, y, {u, v, eu, ev}, {du, dv, deu, dev},
                                 {texture, environment, &table});
}

void fillSpanTextureEnvmapReference(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                                    int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du,
                                    int32_t dv, int32_t deu, int32_t dev, const BlendTable& table,
                                    const uint32_t* environment) {
  rowPlain<SpanKind::Envmap>(frame, start, end, y, {u, v, eu, ev}, {du, dv, deu, dev},
                             {texture, environment, &table});
}

void fillTriangleTexture(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                         int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                         int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                         FrameBuffer& frame, const uint32_t* picture) {
  fillTriangle<SpanKind::Texture>({x0, y0, {u0, v0}}, {x1, y1, {u1, v1}}, {x2, y2, {u2, v2}}, frame, {picture});
}

void fillTriangleTextureShaded(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                               FrameBuffer& frame, const uint32_t* picture,
                               const BlendTable& table, int32_t light) {
  fillTriangle<SpanKind::Shaded>({x0, y0, {u0, v0}}, {x1, y1, {u1, v1}}, {x2, y2, {u2, v2}}, frame,
                                 {picture, nullptr, &table, greyPixel(light)});
}

void fillTriangleTextureEnvmap(int32_t x0, int32_t y0, int32_t u0, int32_t v0, int32_t eu0, int32_t ev0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t eu1, int32_t ev1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2, int32_t eu2, int32_t ev2,
                               FrameBuffer& frame, const uint32_t* texture,
                               const BlendTable& table, const uint32_t* environment) {
  fillTriangle<SpanKind::Envmap>({x0, y0, {u0, v0, eu0, ev0}}, {x1, y1, {u1, v1, eu1, ev1}},
                                 {x2, y2, {u2, v2, eu2, ev2}}, frame,
                                 {texture, environment, &table, 0, &table == blendAdd});
}
