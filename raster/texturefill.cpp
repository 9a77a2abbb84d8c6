// Textured triangles: the three fillers over the shared row walk, and their
// spans, each a plain pixel loop and an AVX2 loop of eight pixels per step
// taken instead when the processor has AVX2.
#include "raster/texturefill.h"

#include <immintrin.h>

#include <algorithm>

#include "raster/blendpixel.h"
#include "raster/trianglewalk.h"

namespace {

using trianglewalk::walkTexturedTriangle;

// One pair of attributes in 20.12 and their steps per column, unsigned so that
// stepping wraps modulo 2^32 instead of overflowing. Every fetch reads only
// bits 12..27, which the wrap leaves as they are.
struct Texcoord {
  uint32_t u = 0;
  uint32_t v = 0;
  uint32_t du = 0;
  uint32_t dv = 0;
};

Texcoord texcoordAfter(int32_t u, int32_t v, int32_t du, int32_t dv, uint32_t columns) {
  const auto stepU = static_cast<uint32_t>(du);
  const auto stepV = static_cast<uint32_t>(dv);
  return {static_cast<uint32_t>(u) + columns * stepU, static_cast<uint32_t>(v) + columns * stepV, stepU, stepV};
}

void texcoordStep(Texcoord& t) {
  t.u += t.du;
  t.v += t.dv;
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

uint32_t* rowOf(FrameBuffer& frame, int32_t y) { return frame.data() + y * frameWidth; }

bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

void textureRun(uint32_t* row, int32_t x, int32_t past, Texcoord t, const uint32_t* picture) {
  for (; x < past; ++x) {
    row[x] = picture[wrappedIndex(t.u, t.v)];
    texcoordStep(t);
  }
}

void shadedRun(uint32_t* row, int32_t x, int32_t past, Texcoord t, const uint32_t* picture,
               const BlendTable& table, uint32_t grey) {
  for (; x < past; ++x) {
    row[x] = blendPixel(table, picture[runningIndex(t.u, t.v)], grey);
    texcoordStep(t);
  }
}

void envmapRun(uint32_t* row, int32_t x, int32_t past, Texcoord t, Texcoord e, const uint32_t* texture,
               const BlendTable& table, const uint32_t* environment) {
  for (; x < past; ++x) {
    row[x] = blendPixel(table, texture[runningIndex(t.u, t.v)], environment[runningIndex(e.u, e.v)]);
    texcoordStep(t);
    texcoordStep(e);
  }
}

// The vector loops: lane k holds column x + k; eight columns per step, the
// last step's store masked to the columns left. Lanes past the span's end
// still fetch, harmlessly: every index is kept inside its picture or table.
#pragma GCC push_options
#pragma GCC target("avx2")

struct Lanes {
  __m256i u;
  __m256i v;
  __m256i du8;  // the steps over eight columns
  __m256i dv8;
};

__m256i laneNumbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// value + k * step in lane k.
__m256i laneValues(uint32_t value, uint32_t step) {
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(value)),
                          _mm256_mullo_epi32(laneNumbers(), _mm256_set1_epi32(static_cast<int32_t>(step))));
}

Lanes lanesOf(const Texcoord& t) {
  return {laneValues(t.u, t.du), laneValues(t.v, t.dv), _mm256_set1_epi32(static_cast<int32_t>(t.du * 8)),
          _mm256_set1_epi32(static_cast<int32_t>(t.dv * 8))};
}

void lanesStep(Lanes& lanes) {
  lanes.u = _mm256_add_epi32(lanes.u, lanes.du8);
  lanes.v = _mm256_add_epi32(lanes.v, lanes.dv8);
}

__m256i wrappedIndex8(const Lanes& t) {
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(t.v, 4), _mm256_set1_epi32(0xFF00)),
                         _mm256_and_si256(_mm256_srli_epi32(t.u, 12), _mm256_set1_epi32(0xFF)));
}

__m256i runningIndex8(const Lanes& t) {
  const __m256i row = _mm256_and_si256(_mm256_srli_epi32(t.v, 4), _mm256_set1_epi32(0xFF00));
  return _mm256_and_si256(_mm256_add_epi32(row, _mm256_srli_epi32(t.u, 12)), _mm256_set1_epi32(0xFFFF));
}

// A gather merges into its destination register, so it waits for whatever
// last wrote that register: left to itself the compiler reuses one from the
// previous group of eight and chains every group to the one before. A zero
// source breaks the chain; the compiler drops it when it can see the mask is
// all ones, so the mask is hidden from it.
__m256i gather8(const int32_t* base, __m256i index) {
  __m256i everyLane = _mm256_set1_epi32(-1);
  asm("" : "+x"(everyLane));
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, everyLane, 4);
}

__m256i fetch8(const uint32_t* picture, __m256i index) {
  return gather8(reinterpret_cast<const int32_t*>(picture), index);
}

// blendPixel on eight pixel pairs.
__m256i blendPixels8(const BlendTable& table, __m256i first, __m256i second) {
  const __m256i high = _mm256_set1_epi32(0xFF00);
  const __m256i low = _mm256_set1_epi32(0xFF);
  const auto entries = [&](__m256i firstChannel, __m256i secondChannel) {
    const __m256i index = _mm256_or_si256(_mm256_and_si256(firstChannel, high), _mm256_and_si256(secondChannel, low));
    return gather8(table.data(), index);
  };
  const __m256i red = entries(_mm256_srli_epi32(first, 8), _mm256_srli_epi32(second, 16));
  const __m256i green = entries(first, _mm256_srli_epi32(second, 8));
  const __m256i blue = entries(_mm256_slli_epi32(first, 8), second);
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
}

// Stores next() (the next eight columns' pixels on each call) over columns
// x .. past - 1.
template <class NextPixels>
void writeGroups(uint32_t* row, int32_t x, int32_t past, NextPixels&& next) {
  for (; past - x >= 8; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), next());
  if (x < past) {
    const __m256i left = _mm256_cmpgt_epi32(_mm256_set1_epi32(past - x), laneNumbers());
    _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), left, next());
  }
}

void textureRunAvx2(uint32_t* row, int32_t x, int32_t past, const Texcoord& t, const uint32_t* picture) {
  Lanes lanes = lanesOf(t);
  writeGroups(row, x, past, [&] {
    const __m256i pixels = fetch8(picture, wrappedIndex8(lanes));
    lanesStep(lanes);
    return pixels;
  });
}

void shadedRunAvx2(uint32_t* row, int32_t x, int32_t past, const Texcoord& t, const uint32_t* picture,
                   const BlendTable& table, uint32_t grey) {
  const __m256i light = _mm256_set1_epi32(static_cast<int32_t>(grey));
  Lanes lanes = lanesOf(t);
  writeGroups(row, x, past, [&] {
    const __m256i pixels = blendPixels8(table, fetch8(picture, runningIndex8(lanes)), light);
    lanesStep(lanes);
    return pixels;
  });
}

void envmapRunAvx2(uint32_t* row, int32_t x, int32_t past, const Texcoord& t, const Texcoord& e,
                   const uint32_t* texture, const BlendTable& table, const uint32_t* environment) {
  Lanes textureLanes = lanesOf(t);
  Lanes environmentLanes = lanesOf(e);
  writeGroups(row, x, past, [&] {
    const __m256i texel = fetch8(texture, runningIndex8(textureLanes));
    const __m256i environmentTexel = fetch8(environment, runningIndex8(environmentLanes));
    lanesStep(textureLanes);
    lanesStep(environmentLanes);
    return blendPixels8(table, texel, environmentTexel);
  });
}

#pragma GCC pop_options

template <bool vectorised>
void textureSpan(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y, const uint32_t* picture,
                 FrameBuffer& frame, int32_t du, int32_t dv) {
  const SpanColumns columns = clipSpan(start, end, y, false);
  if (columns.first >= columns.past) return;
  const Texcoord t = texcoordAfter(u, v, du, dv, columns.skipped);
  uint32_t* row = rowOf(frame, y);
  if (vectorised && cpuHasAvx2()) {
    textureRunAvx2(row, columns.first, columns.past, t, picture);
  } else {
    textureRun(row, columns.first, columns.past, t, picture);
  }
}

template <bool vectorised>
void shadedSpan(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y, const uint32_t* picture,
                FrameBuffer& frame, int32_t du, int32_t dv, const BlendTable& table, int32_t light) {
  const SpanColumns columns = clipSpan(start, end, y, true);
  if (columns.first >= columns.past) return;
  const Texcoord t = texcoordAfter(u, v, du, dv, columns.skipped);
  uint32_t* row = rowOf(frame, y);
  const uint32_t grey = greyPixel(light);
  if (vectorised && cpuHasAvx2()) {
    shadedRunAvx2(row, columns.first, columns.past, t, picture, table, grey);
  } else {
    shadedRun(row, columns.first, columns.past, t, picture, table, grey);
  }
}

template <bool vectorised>
void envmapSpan(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end, int32_t y,
                const uint32_t* texture, FrameBuffer& frame, int32_t du, int32_t dv, int32_t deu, int32_t dev,
                const BlendTable& table, const uint32_t* environment) {
  const SpanColumns columns = clipSpan(start, end, y, true);
  if (columns.first >= columns.past) return;
  const Texcoord t = texcoordAfter(u, v, du, dv, columns.skipped);
  const Texcoord e = texcoordAfter(eu, ev, deu, dev, columns.skipped);
  uint32_t* row = rowOf(frame, y);
  if (vectorised && cpuHasAvx2()) {
    envmapRunAvx2(row, columns.first, columns.past, t, e, texture, table, environment);
  } else {
    envmapRun(row, columns.first, columns.past, t, e, texture, table, environment);
  }
}

}  // namespace

void fillSpanTexture(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y, const uint32_t* picture,
                     FrameBuffer& frame, int32_t du, int32_t dv) {
  textureSpan<true>(start, u, v, end, y, picture, frame, du, dv);
}

void fillSpanTextureReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                              const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv) {
  textureSpan<false>(start, u, v, end, y, picture, frame, du, dv);
}

void fillSpanTextureShaded(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                           const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                           const BlendTable& table, int32_t light) {
  shadedSpan<true>(start, u, v, end, y, picture, frame, du, dv, table, light);
}

void fillSpanTextureShadedReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                                    const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                                    const BlendTable& table, int32_t light) {
  shadedSpan<false>(start, u, v, end, y, picture, frame, du, dv, table, light);
}

void fillSpanTextureEnvmap(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                           int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du, int32_t dv,
                           int32_t deu, int32_t dev, const BlendTable& table, const uint32_t* environment) {
  envmapSpan<true>(start, u, v, eu, ev, end, y, texture, frame, du, dv, deu, dev, table, environment);
}

void fillSpanTextureEnvmapReference(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                                    int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du,
                                    int32_t dv, int32_t deu, int32_t dev, const BlendTable& table,
                                    const uint32_t* environment) {
  envmapSpan<false>(start, u, v, eu, ev, end, y, texture, frame, du, dv, deu, dev, table, environment);
}

void fillTriangleTexture(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                         int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                         int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                         FrameBuffer& frame, const uint32_t* picture) {
  walkTexturedTriangle<2>({x0, y0, {u0, v0}}, {x1, y1, {u1, v1}}, {x2, y2, {u2, v2}},
                          [&](int32_t start, const std::array<int32_t, 2>& a, int32_t end, int32_t y,
                              const std::array<int32_t, 2>& gradient) {
                            fillSpanTexture(start, a[0], a[1], end, y, picture, frame, gradient[0], gradient[1]);
                          });
}

void fillTriangleTextureShaded(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                               FrameBuffer& frame, const uint32_t* picture,
                               const BlendTable& table, int32_t light) {
  walkTexturedTriangle<2>({x0, y0, {u0, v0}}, {x1, y1, {u1, v1}}, {x2, y2, {u2, v2}},
                          [&](int32_t start, const std::array<int32_t, 2>& a, int32_t end, int32_t y,
                              const std::array<int32_t, 2>& gradient) {
                            fillSpanTextureShaded(start, a[0], a[1], end, y, picture, frame, gradient[0],
                                                  gradient[1], table, light);
                          });
}

void fillTriangleTextureEnvmap(int32_t x0, int32_t y0, int32_t u0, int32_t v0, int32_t eu0, int32_t ev0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t eu1, int32_t ev1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2, int32_t eu2, int32_t ev2,
                               FrameBuffer& frame, const uint32_t* texture,
                               const BlendTable& table, const uint32_t* environment) {
  walkTexturedTriangle<4>({x0, y0, {u0, v0, eu0, ev0}}, {x1, y1, {u1, v1, eu1, ev1}},
                          {x2, y2, {u2, v2, eu2, ev2}},
                          [&](int32_t start, const std::array<int32_t, 4>& a, int32_t end, int32_t y,
                              const std::array<int32_t, 4>& gradient) {
                            fillSpanTextureEnvmap(start, a[0], a[1], a[2], a[3], end, y, texture, frame,
                                                  gradient[0], gradient[1], gradient[2], gradient[3], table,
                                                  environment);
                          });
}
