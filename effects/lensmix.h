// The lens's mix of one pixel with its source, shared by the scalar and the
// vector row walks; SSE2, so x86-64 only.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

#if DEMO_X86_64
#include <emmintrin.h>

// min(255, (64 * own + 90 * source) >> 7) per channel, all three channels at
// once in 16-bit lanes: 64 * 255 + 90 * 255 still fits an unsigned lane, the
// shift brings every lane below 2^9, and the unsigned saturation of the pack
// is the clamp to 255. The top lane's weights are 0, so bits 24-31 come out 0.
inline uint32_t lensMixPixel(uint32_t own, uint32_t source) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ownWeight = _mm_setr_epi16(64, 64, 64, 0, 0, 0, 0, 0);
  const __m128i sourceWeight = _mm_setr_epi16(90, 90, 90, 0, 0, 0, 0, 0);
  const __m128i ownLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(own)), zero);
  const __m128i sourceLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(ownLanes, ownWeight), _mm_mullo_epi16(sourceLanes, sourceWeight));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 7), zero)));
}
#endif
