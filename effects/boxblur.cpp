// Box blur: a plain running-sum version and a fast one that gives the same
// bits. The fast one splits the row into the two ends, where the window is cut
// off and its size changes, and the middle, where it always holds 2 * radius
// pixels, so every division there is by one constant and becomes a multiply.
#include "effects/boxblur.h"

#include <algorithm>

#include "platform/cpu.h"

#if DEMO_X86_64
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

struct WindowSums {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t count = 0;
};

void windowAdd(WindowSums& window, uint32_t pixel) {
  window.red += (pixel >> 16) & 255;
  window.green += (pixel >> 8) & 255;
  window.blue += pixel & 255;
  window.count += 1;
}

void windowRemove(WindowSums& window, uint32_t pixel) {
  window.red -= (pixel >> 16) & 255;
  window.green -= (pixel >> 8) & 255;
  window.blue -= pixel & 255;
  window.count -= 1;
}

// An empty window counts as one pixel, so its average is 0.
uint32_t windowAverage(WindowSums& window) {
  if (window.count == 0) window.count = 1;
  return static_cast<uint32_t>((window.red / window.count) << 16) +
         static_cast<uint32_t>((window.green / window.count) << 8) +
         static_cast<uint32_t>(window.blue / window.count);
}

// One output pixel of the plain algorithm.
void blurStep(const uint32_t* source, uint32_t* destination, int radius, int count,
              WindowSums& window, int j) {
  if (j + radius < count) windowAdd(window, source[j + radius]);
  if (j - radius >= 0) windowRemove(window, source[j - radius]);
  destination[j] = windowAverage(window);
}

#if DEMO_X86_64 || defined(__wasm_simd128__)
// floor(s / n) == (s * multiplier) >> (16 + shift) for every 0 <= s <= 255 * n.
// With multiplier = floor(2^k / n) + 1, k = 16 + shift, the product exceeds
// s / n by less than s / 2^k, and a remainder is at most (n - 1) / n, so the
// floor is exact whenever s / 2^k < 1 / n, that is when 255 * n^2 < 2^k. The
// multiplier must also fit the 16-bit lane. Found for every n up to 128.
struct Reciprocal16 {
  bool exact = false;
  uint16_t multiplier = 0;
  int shift = 0;
};

Reciprocal16 reciprocalOf(int n) {
  for (int shift = 0; shift < 16; ++shift) {
    const int64_t scale = int64_t{1} << (16 + shift);
    const int64_t multiplier = scale / n + 1;
    if (multiplier <= 65535 && int64_t{255} * n * n < scale) {
      return {true, static_cast<uint16_t>(multiplier), shift};
    }
  }
  return {};
}

// The window's sums as a vector loop leaves them: red and blue as the two
// 16-bit fields of one lane, green in a lane of its own.
void keepSums(WindowSums& window, int32_t redBlue, int32_t green) {
  window.red = static_cast<int32_t>(static_cast<uint32_t>(redBlue) >> 16);
  window.blue = redBlue & 0xFFFF;
  window.green = green;
}
#endif

#if DEMO_X86_64
// The middle of the row, eight pixels per step. Red and blue travel as two
// 16-bit fields of one 32-bit lane, green in a lane of its own; the window
// sums advance by a prefix sum of (pixel entering - pixel leaving) across the
// eight lanes, carried on from the last lane of the previous step. Sums never
// exceed 255 * 128 < 2^16, so 16-bit field arithmetic is exact. Returns the
// first index it did not write.
__attribute__((target("avx2"))) __m256i prefixSum8(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
  const __m256i lowHalfTotal = _mm256_shuffle_epi32(x, 0xFF);
  return _mm256_add_epi16(x, _mm256_permute2x128_si256(lowHalfTotal, lowHalfTotal, 0x08));
}

__attribute__((target("avx2"))) int blurMiddleAvx2(const uint32_t* source, uint32_t* destination,
                                                   int radius, int j, int end, WindowSums& window,
                                                   const Reciprocal16& reciprocal) {
  const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
  const __m256i green = _mm256_set1_epi32(0x000000FF);
  const __m256i lastLane = _mm256_set1_epi32(7);
  const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(reciprocal.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  __m256i carryRedBlue = _mm256_set1_epi32(window.red << 16 | window.blue);
  __m256i carryGreen = _mm256_set1_epi32(window.green);
  for (; j + 8 <= end; j += 8) {
    const __m256i entering = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + j + radius));
    const __m256i leaving = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + j - radius));
    __m256i sumsRedBlue = _mm256_sub_epi16(_mm256_and_si256(entering, redBlue), _mm256_and_si256(leaving, redBlue));
    __m256i sumsGreen = _mm256_sub_epi16(_mm256_and_si256(_mm256_srli_epi32(entering, 8), green),
                                         _mm256_and_si256(_mm256_srli_epi32(leaving, 8), green));
    sumsRedBlue = _mm256_add_epi16(prefixSum8(sumsRedBlue), carryRedBlue);
    sumsGreen = _mm256_add_epi16(prefixSum8(sumsGreen), carryGreen);
    carryRedBlue = _mm256_permutevar8x32_epi32(sumsRedBlue, lastLane);
    carryGreen = _mm256_permutevar8x32_epi32(sumsGreen, lastLane);
    const __m256i averageRedBlue = _mm256_srl_epi16(_mm256_mulhi_epu16(sumsRedBlue, multiplier), shift);
    const __m256i averageGreen = _mm256_srl_epi16(_mm256_mulhi_epu16(sumsGreen, multiplier), shift);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + j),
                        _mm256_or_si256(averageRedBlue, _mm256_slli_epi32(averageGreen, 8)));
  }
  keepSums(window, _mm256_cvtsi256_si32(carryRedBlue), _mm256_cvtsi256_si32(carryGreen));
  return j;
}

// GCC 12 takes the deliberately undefined merge source inside its 512-bit
// shift and permute intrinsics for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same sixteen pixels per step. Within each 128-bit block the prefix sum
// takes two byte shifts; each block's total then reaches the blocks after it
// in two masked lane broadcasts.
__attribute__((target("avx512f,avx512bw"))) __m512i prefixSum16(__m512i x) {
  x = _mm512_add_epi16(x, _mm512_bslli_epi128(x, 4));
  x = _mm512_add_epi16(x, _mm512_bslli_epi128(x, 8));
  const __m512i blockEnds = _mm512_setr_epi32(0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0, 11, 11, 11, 11);
  x = _mm512_add_epi16(x, _mm512_maskz_permutexvar_epi32(0xF0F0, blockEnds, x));
  return _mm512_add_epi16(x, _mm512_maskz_permutexvar_epi32(0xFF00, _mm512_set1_epi32(7), x));
}

__attribute__((target("avx512f,avx512bw"))) int blurMiddleAvx512(const uint32_t* source, uint32_t* destination,
                                                               int radius, int j, int end, WindowSums& window,
                                                               const Reciprocal16& reciprocal) {
  const __m512i redBlue = _mm512_set1_epi32(0x00FF00FF);
  const __m512i green = _mm512_set1_epi32(0x000000FF);
  const __m512i lastLane = _mm512_set1_epi32(15);
  const __m512i multiplier = _mm512_set1_epi16(static_cast<int16_t>(reciprocal.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(reciprocal.shift);
  __m512i carryRedBlue = _mm512_set1_epi32(window.red << 16 | window.blue);
  __m512i carryGreen = _mm512_set1_epi32(window.green);
  for (; j + 16 <= end; j += 16) {
    const __m512i entering = _mm512_loadu_si512(source + j + radius);
    const __m512i leaving = _mm512_loadu_si512(source + j - radius);
    __m512i sumsRedBlue = _mm512_sub_epi16(_mm512_and_si512(entering, redBlue), _mm512_and_si512(leaving, redBlue));
    __m512i sumsGreen = _mm512_sub_epi16(_mm512_and_si512(_mm512_srli_epi32(entering, 8), green),
                                         _mm512_and_si512(_mm512_srli_epi32(leaving, 8), green));
    sumsRedBlue = _mm512_add_epi16(prefixSum16(sumsRedBlue), carryRedBlue);
    sumsGreen = _mm512_add_epi16(prefixSum16(sumsGreen), carryGreen);
    carryRedBlue = _mm512_permutexvar_epi32(lastLane, sumsRedBlue);
    carryGreen = _mm512_permutexvar_epi32(lastLane, sumsGreen);
    const __m512i averageRedBlue = _mm512_srl_epi16(_mm512_mulhi_epu16(sumsRedBlue, multiplier), shift);
    const __m512i averageGreen = _mm512_srl_epi16(_mm512_mulhi_epu16(sumsGreen, multiplier), shift);
    _mm512_storeu_si512(destination + j, _mm512_or_si512(averageRedBlue, _mm512_slli_epi32(averageGreen, 8)));
  }
  keepSums(window, _mm512_cvtsi512_si32(carryRedBlue), _mm512_cvtsi512_si32(carryGreen));
  return j;
}

#pragma GCC diagnostic pop
#endif

#if defined(__wasm_simd128__)
// The same four pixels per step, in WebAssembly's 128-bit vectors. These have
// no multiply that keeps the high half, so the sums are multiplied in 32-bit
// lanes (red and blue widened to a lane each) and shifted down by 16 + shift:
// sums and multiplier are both below 2^16, so every product fits.
v128_t prefixSum4(v128_t x) {
  const v128_t zero = wasm_i32x4_splat(0);
  x = wasm_i16x8_add(x, wasm_i32x4_shuffle(zero, x, 0, 4, 5, 6));
  return wasm_i16x8_add(x, wasm_i32x4_shuffle(zero, x, 0, 1, 4, 5));
}

int blurMiddleSimd128(const uint32_t* source, uint32_t* destination, int radius, int j, int end,
                      WindowSums& window, const Reciprocal16& reciprocal) {
  const v128_t redBlue = wasm_i32x4_splat(0x00FF00FF);
  const v128_t green = wasm_i32x4_splat(0x000000FF);
  const v128_t multiplier = wasm_i16x8_splat(static_cast<int16_t>(reciprocal.multiplier));
  const v128_t greenMultiplier = wasm_i32x4_splat(reciprocal.multiplier);
  const uint32_t shift = 16 + static_cast<uint32_t>(reciprocal.shift);
  v128_t carryRedBlue = wasm_i32x4_splat(window.red << 16 | window.blue);
  v128_t carryGreen = wasm_i32x4_splat(window.green);
  for (; j + 4 <= end; j += 4) {
    const v128_t entering = wasm_v128_load(source + j + radius);
    const v128_t leaving = wasm_v128_load(source + j - radius);
    v128_t sumsRedBlue = wasm_i16x8_sub(wasm_v128_and(entering, redBlue), wasm_v128_and(leaving, redBlue));
    v128_t sumsGreen = wasm_i16x8_sub(wasm_v128_and(wasm_u32x4_shr(entering, 8), green),
                                      wasm_v128_and(wasm_u32x4_shr(leaving, 8), green));
    sumsRedBlue = wasm_i16x8_add(prefixSum4(sumsRedBlue), carryRedBlue);
    sumsGreen = wasm_i16x8_add(prefixSum4(sumsGreen), carryGreen);
    carryRedBlue = wasm_i32x4_shuffle(sumsRedBlue, sumsRedBlue, 3, 3, 3, 3);
    carryGreen = wasm_i32x4_shuffle(sumsGreen, sumsGreen, 3, 3, 3, 3);
    const v128_t averageLow = wasm_u32x4_shr(wasm_u32x4_extmul_low_u16x8(sumsRedBlue, multiplier), shift);
    const v128_t averageHigh = wasm_u32x4_shr(wasm_u32x4_extmul_high_u16x8(sumsRedBlue, multiplier), shift);
    const v128_t averageRedBlue = wasm_u16x8_narrow_i32x4(averageLow, averageHigh);
    const v128_t averageGreen = wasm_u32x4_shr(wasm_i32x4_mul(sumsGreen, greenMultiplier), shift);
    wasm_v128_store(destination + j, wasm_v128_or(averageRedBlue, wasm_i32x4_shl(averageGreen, 8)));
  }
  keepSums(window, wasm_i32x4_extract_lane(carryRedBlue, 0), wasm_i32x4_extract_lane(carryGreen, 0));
  return j;
}
#endif

}  // namespace

void boxBlurReference(const uint32_t* source, uint32_t* destination, int radius, int count) {
  WindowSums window;
  for (int i = 0; i < radius; ++i) windowAdd(window, source[i]);
  for (int j = 0; j < count; ++j) blurStep(source, destination, radius, count, window, j);
}

void boxBlur(const uint32_t* source, uint32_t* destination, int radius, int count) {
  WindowSums window;
  for (int i = 0; i < radius; ++i) windowAdd(window, source[i]);
  // The middle is where j - radius >= 0 and j + radius < count: the window
  // holds exactly 2 * radius pixels there.
  const int middleBegin = std::min(radius, count);
#if DEMO_X86_64 || defined(__wasm_simd128__)
  const int middleEnd = count - radius;
#endif
  int j = 0;
  for (; j < middleBegin; ++j) blurStep(source, destination, radius, count, window, j);
#if DEMO_X86_64
  if (radius > 0 && j < middleEnd) {
    const Reciprocal16 reciprocal = reciprocalOf(2 * radius);
    const CpuLevel level = cpuLevel();
    if (reciprocal.exact && level >= CpuLevel::avx512) {
      j = blurMiddleAvx512(source, destination, radius, j, middleEnd, window, reciprocal);
    }
    // The AVX2 loop also takes the last whole group of eight after the wider one.
    if (reciprocal.exact && level >= CpuLevel::avx2) {
      j = blurMiddleAvx2(source, destination, radius, j, middleEnd, window, reciprocal);
    }
  }
#elif defined(__wasm_simd128__)
  if (radius > 0 && j < middleEnd) {
    const Reciprocal16 reciprocal = reciprocalOf(2 * radius);
    if (reciprocal.exact) j = blurMiddleSimd128(source, destination, radius, j, middleEnd, window, reciprocal);
  }
#endif
  for (; j < count; ++j) blurStep(source, destination, radius, count, window, j);
}
