// What the textured fillers' plain, AVX2 and AVX-512 versions share: the span
// kinds, what a span reads, and (on x86-64) the eight-lane fetches and blends.
#pragma once

#include <array>
#include <cstdint>

#include "engine/blendtable.h"
#include "platform/cpu.h"
#include "raster/trianglewalk.h"

#if DEMO_X86_64
#include <immintrin.h>
#endif

namespace texturespans {

enum class SpanKind { Texture, Shaded, Envmap };

// u, v (and eu, ev for the environment map) in 20.12.
template <SpanKind kind>
constexpr int attributeCount = kind == SpanKind::Envmap ? 4 : 2;

template <SpanKind kind>
using Attributes = std::array<int32_t, attributeCount<kind>>;

template <SpanKind kind>
using Corner = trianglewalk::TriangleCorner<attributeCount<kind>>;

// What a span reads besides its attributes.
struct Sources {
  const uint32_t* texture = nullptr;
  const uint32_t* environment = nullptr;
  const BlendTable* table = nullptr;
  uint32_t grey = 0;            // the light level in every channel
  bool saturatingAdd = false;   // table holds min(a + b, 255): the engine's blendAdd
};

#if DEMO_X86_64
#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i laneNumbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

inline __m256i broadcast(uint32_t value) { return _mm256_set1_epi32(static_cast<int32_t>(value)); }

// A gather merges into its destination register, so it waits for whatever
// last wrote that register: left to itself the compiler reuses one from the
// previous group of eight and chains every group to the one before. A zero
// source breaks the chain; the compiler drops it when it can see the mask is
// all ones, so the mask is hidden from it.
inline __m256i gather8(const int32_t* base, __m256i index) {
  __m256i everyLane = _mm256_set1_epi32(-1);
  asm("" : "+x"(everyLane));
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, index, everyLane, 4);
}

inline __m256i fetch8(const uint32_t* picture, __m256i index) {
  return gather8(reinterpret_cast<const int32_t*>(picture), index);
}

// blendPixel on eight pixel pairs.
inline __m256i blendPixels8(const BlendTable& table, __m256i first, __m256i second) {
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

#pragma GCC pop_options
#endif

}  // namespace texturespans
