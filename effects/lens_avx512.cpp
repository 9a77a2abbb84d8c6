// The lens's rows sixteen pixels at a time: the sources gathered, the sixteen
// mixes done together, the results stored.
//
// A row only ever changes itself, so when its source row is another one every
// source stays as it was for the whole row, and any sixteen pixels may be
// mixed together. When a row reads itself, a pixel may read one that the walk
// has just mixed: what earlier blocks wrote is already stored, and what the
// walk has not reached yet is read unchanged either way; only reads of
// pixels mixed earlier in the same block need more (see mixBlock).
#include "effects/lens_avx512.h"

#include <immintrin.h>

#include "effects/lensmix.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
// GCC 12 takes the deliberately undefined merge source inside its 512-bit
// conversion intrinsics for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

constexpr int blockWidth = 16;
constexpr int lastColumn = frameWidth - 1;

// The lens mix of sixteen pixels, as lensMixPixel gives it: (64 o + 90 s)
// >> 7 is (32 o + 45 s) >> 6, and 32 * 255 + 45 * 255 fits a signed 16-bit
// lane, so each channel is one multiply-add of its own and its source byte
// side by side; the unsigned saturation of the pack is the clamp to 255. The
// top channel's weights are 0, so bits 24-31 come out 0.
__m512i mixSixteen(__m512i own, __m512i source) {
  const __m512i weights = _mm512_set1_epi64(0x00002D202D202D20);
  const __m512i low = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(own, source), weights);
  const __m512i high = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(own, source), weights);
  return _mm512_packus_epi16(_mm512_srli_epi16(low, 6), _mm512_srli_epi16(high, 6));
}

// Lanes 0 .. 15 as columns first .. first + 15.
__m512i blockColumns(int first) {
  return _mm512_add_epi32(_mm512_set1_epi32(first),
                          _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The pixels of the block whose source is a pixel of the same block that
// the walk mixes before them: one beyond them in its direction, which
// rightward gives.
__mmask16 readsMixedInBlock(__m512i columns, int first, bool rightward) {
  const __m512i own = blockColumns(first);
  const __mmask16 inBlock = _mm512_cmpge_epi32_mask(columns, _mm512_set1_epi32(first)) &
                            _mm512_cmple_epi32_mask(columns, _mm512_set1_epi32(first + blockWidth - 1));
  const __mmask16 mixedEarlier =
      rightward ? _mm512_cmplt_epi32_mask(columns, own) : _mm512_cmpgt_epi32_mask(columns, own);
  return inBlock & mixedEarlier;
}

// Mixes columns first .. first + 15 of row as the walk would, pixel after
// pixel in its direction. Every pixel is first mixed with its source as it
// stands before the block. The pixels that read one the block mixes earlier
// then take that pixel's result, and are mixed again, until nothing changes:
// those reads only ever point the walk's way back, so the results settle,
// one link of the longest chain per round, on the walk's own.
void mixBlock(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int first, bool rightward) {
  const __m512i columns = _mm512_loadu_si512(lens.columnSource.data() + first);
  const __m512i own = _mm512_loadu_si512(row + first);
  const __m512i before = _mm512_i32gather_epi32(columns, sourceRow, 4);
  __m512i mixed = mixSixteen(own, before);
  const __mmask16 chained = row == sourceRow ? readsMixedInBlock(columns, first, rightward) : 0;
  if (chained != 0) {
    const __m512i lane = _mm512_sub_epi32(columns, _mm512_set1_epi32(first));
    for (int round = 1; round < blockWidth; ++round) {
      const __m512i again = mixSixteen(own, _mm512_mask_permutexvar_epi32(before, chained, lane, mixed));
      if (_mm512_cmpneq_epi32_mask(again, mixed) == 0) break;
      mixed = again;
    }
  }
  _mm512_storeu_si512(row + first, mixed);
}

void mixPixel(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int x) {
  row[x] = lensMixPixel(row[x], sourceRow[lens.columnSource[x]]);
}

}  // namespace

void lensRowLeftwardAvx512(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  int x = first;
  for (; x >= blockWidth - 1; x -= blockWidth) mixBlock(lens, row, sourceRow, x - blockWidth + 1, false);
  for (; x >= 0; --x) mixPixel(lens, row, sourceRow, x);
}

void lensRowRightwardAvx512(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  int x = first;
  for (; x + blockWidth - 1 <= lastColumn; x += blockWidth) mixBlock(lens, row, sourceRow, x, true);
  for (; x <= lastColumn; ++x) mixPixel(lens, row, sourceRow, x);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
