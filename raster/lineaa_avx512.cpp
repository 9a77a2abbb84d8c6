// The anti-aliased line eight steps at a time with AVX-512: the same weights
// and blends as the plain walk, every pixel of eight steps gathered, blended
// and scattered together.
//
// The steps may be done together because no two pixels of one line are the
// same: the three pixels of a step share its coordinate along the major axis
// and differ across it, and each step has its own major coordinate. Each
// pixel is read and written once, so reading all of a block's pixels before
// writing any gives what the walk gives one pixel at a time.
//
// Step k's place needs no walk. The walk's decision value stays in
// (2 minor - 2 major, 2 minor], so the minor moves made before step k number
// m = ceil((2 minor k - major) / (2 major)) = (2 minor k + major - 1) div
// (2 major), and the centre's offset numerator is t = 2 minor k - 2 major m.
// Near the screen (ends within 2^13) every such number stays below 2^30, so
// the doubles below hold them exactly; and (n + 0.5) * (1 / d), d < 2^16,
// lies at least 0.5 / d from any whole number while its rounding moves it by
// less than 2^-21, so its truncation is n div d exactly.
#include "raster/lineaa_avx512.h"

// Nothing to compile for other processors.
#if DEMO_X86_64
#include <immintrin.h>

#include "raster/linewalk.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw")
// GCC 12 takes the deliberately undefined merge source inside its 512-bit
// conversion intrinsics for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

constexpr int32_t nearReach = 1 << 13;

bool isNear(int32_t value) { return value >= -nearReach && value <= nearReach; }

// filterIndex of eight offsets.
__m256i filterIndices(__m512d offsets) {
  return _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_abs_pd(offsets), _mm512_set1_pd(128.0)));
}

// c' = (c * (255 - w) + k * w) >> 8 for each channel of eight pixels, in
// 16-bit lanes: the sum stays below 2^16. The top channel's own weight is 0
// and its colour 0, so bits 24-31 come out 0. colour holds k per channel
// lane, blue, green, red, 0, for every pixel.
__m256i blendEight(__m256i pixels, __m256i weights, __m512i colour) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,
                                          0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const __m512i weight = _mm512_cvtepu8_epi16(_mm256_shuffle_epi8(weights, spread));
  const __m512i own = _mm512_and_si512(_mm512_sub_epi16(_mm512_set1_epi16(255), weight),
                                       _mm512_set1_epi64(0x0000FFFFFFFFFFFF));
  const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_cvtepu8_epi16(pixels), own),
                                       _mm512_mullo_epi16(colour, weight));
  return _mm512_cvtepi16_epi8(_mm512_srli_epi16(sum, 8));
}

void blendAt(uint32_t* frame, __mmask8 on, __m256i at, __m256i weights, __m512i colour) {
  const __m256i pixels = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), on, at, frame, 4);
  _mm256_mask_i32scatter_epi32(frame, on, at, blendEight(pixels, weights, colour), 4);
}

__m256i weightsAt(const int32_t* table, __mmask8 live, __m256i index) {
  return _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), live, index, table, 4);
}

}  // namespace

bool drawNearLineAvx512(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FrameBuffer& frame,
                        int32_t red, int32_t green, int32_t blue, const int32_t* table) {
  if (!(isNear(x0) && isNear(y0) && isNear(x1) && isNear(y1))) return false;
  const LineWalk walk = lineWalkOf(x0, y0, x1, y1);
  const auto major = static_cast<int32_t>(walk.major);
  const auto minor = static_cast<int32_t>(walk.minor);
  // Along the axes: the major one counts the steps, the minor one the moves.
  const bool xMajor = walk.majorX != 0;
  const __m256i majorStart = _mm256_set1_epi32(xMajor ? x0 : y0);
  const __m256i minorStart = _mm256_set1_epi32(xMajor ? y0 : x0);
  const __m256i majorStep = _mm256_set1_epi32(static_cast<int32_t>(walk.majorX + walk.majorY));
  const auto minorStep = static_cast<int32_t>(walk.minorX + walk.minorY);
  const __m256i majorLimit = _mm256_set1_epi32(xMajor ? frameWidth : frameHeight);
  const __m256i minorLimit = _mm256_set1_epi32(xMajor ? frameHeight : frameWidth);
  const __m256i majorStride = _mm256_set1_epi32(xMajor ? 1 : frameWidth);
  const __m256i minorStride = _mm256_set1_epi32(xMajor ? frameWidth : 1);
  const __m256i across = _mm256_set1_epi32(minorStep * (xMajor ? frameWidth : 1));

  const __m512d twoMinor = _mm512_set1_pd(2.0 * minor), twoMajor = _mm512_set1_pd(2.0 * major);
  const __m512d moveBias = _mm512_set1_pd(major - 1 + 0.5);
  const __m512d moveScale = _mm512_set1_pd(1.0 / (2.0 * major));
  const __m512d inverse = _mm512_set1_pd(walk.inverse), acrossOffset = _mm512_set1_pd(walk.across);
  const __m512i colour = _mm512_set1_epi64(blue | green << 16 | int64_t{red} << 32);
  uint32_t* pixels = frame.data();

  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t first = 0; first < major; first += 8) {
    const __m256i step = _mm256_add_epi32(_mm256_set1_epi32(first), lanes);
    const __mmask8 live = _mm256_cmplt_epi32_mask(step, _mm256_set1_epi32(major));
    const __m512d k = _mm512_cvtepi32_pd(step);
    const __m512d kMinor = _mm512_mul_pd(k, twoMinor);
    const __m512d moves =
        _mm512_roundscale_pd(_mm512_mul_pd(_mm512_add_pd(kMinor, moveBias), moveScale), _MM_FROUND_TO_ZERO);
    const __m512d offset = _mm512_mul_pd(_mm512_sub_pd(kMinor, _mm512_mul_pd(moves, twoMajor)), inverse);
    const __m256i centreWeight = weightsAt(table, live, filterIndices(offset));
    const __m256i plusWeight = weightsAt(table, live, filterIndices(_mm512_sub_pd(acrossOffset, offset)));
    const __m256i minusWeight = weightsAt(table, live, filterIndices(_mm512_add_pd(acrossOffset, offset)));

    const __m256i majorAt = _mm256_add_epi32(majorStart, _mm256_sign_epi32(step, majorStep));
    const __m256i minorAt =
        _mm256_add_epi32(minorStart, _mm256_sign_epi32(_mm512_cvttpd_epi32(moves), _mm256_set1_epi32(minorStep)));
    const __mmask8 majorOn = _mm256_mask_cmplt_epu32_mask(live, majorAt, majorLimit);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(majorAt, majorStride), _mm256_mullo_epi32(minorAt, minorStride));
    const __m256i one = _mm256_set1_epi32(minorStep);
    blendAt(pixels, _mm256_mask_cmplt_epu32_mask(majorOn, minorAt, minorLimit), at, centreWeight, colour);
    blendAt(pixels, _mm256_mask_cmplt_epu32_mask(majorOn, _mm256_add_epi32(minorAt, one), minorLimit),
            _mm256_add_epi32(at, across), plusWeight, colour);
    blendAt(pixels, _mm256_mask_cmplt_epu32_mask(majorOn, _mm256_sub_epi32(minorAt, one), minorLimit),
            _mm256_sub_epi32(at, across), minusWeight, colour);
  }
  return true;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
