// The lens's rows sixteen pixels at a time: the sources gathered, the sixteen
// mixes done together, the results stored.
//
// A row only ever changes itself, so when its source row is another one every
// source stays as it was for the whole row, and any sixteen pixels may be
// mixed together. When a row reads itself, a pixel may read one that the walk
// has just mixed. A block is then still done at once if none of its pixels
// reads a pixel that an earlier pixel of the same block writes: what earlier
// blocks wrote is already stored, and what the walk has not reached yet is
// read unchanged either way. Otherwise the block goes one pixel at a time.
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

// Per pixel, the lens mix of sixteen pixels in 16-bit lanes (see
// lensMixPixel): the saturating narrowing is the clamp to 255.
__m512i mixSixteen(__m512i own, __m512i source) {
  const __m512i ownWeight = _mm512_set1_epi64(0x0000004000400040);
  const __m512i sourceWeight = _mm512_set1_epi64(0x0000005A005A005A);
  auto half = [&](int which) {
    const __m512i ownLanes =
        _mm512_cvtepu8_epi16(which ? _mm512_extracti64x4_epi64(own, 1) : _mm512_castsi512_si256(own));
    const __m512i sourceLanes =
        _mm512_cvtepu8_epi16(which ? _mm512_extracti64x4_epi64(source, 1) : _mm512_castsi512_si256(source));
    const __m512i sum =
        _mm512_add_epi16(_mm512_mullo_epi16(ownLanes, ownWeight), _mm512_mullo_epi16(sourceLanes, sourceWeight));
    return _mm512_cvtusepi16_epi8(_mm512_srli_epi16(sum, 7));
  };
  return _mm512_inserti64x4(_mm512_castsi256_si512(half(0)), half(1), 1);
}

// Mixes columns first .. first + 15 of row, reading sourceRow at the columns
// the table names for them.
void mixBlock(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int first) {
  const __m512i columns = _mm512_loadu_si512(lens.columnSource.data() + first);
  const __m512i sources = _mm512_i32gather_epi32(columns, sourceRow, 4);
  _mm512_storeu_si512(row + first, mixSixteen(_mm512_loadu_si512(row + first), sources));
}

void mixPixel(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int x) {
  row[x] = lensMixPixel(row[x], sourceRow[lens.columnSource[x]]);
}

// True when a pixel of the block first .. first + 15 reads a column of the
// block that an earlier pixel of the block has mixed: one beyond it in the
// walk's direction, which rightward gives.
bool readsOwnBlock(const Lens& lens, int first, bool rightward) {
  const __m512i columns = _mm512_loadu_si512(lens.columnSource.data() + first);
  const __m512i own = _mm512_add_epi32(_mm512_set1_epi32(first),
                                       _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __mmask16 inBlock = _mm512_cmpge_epi32_mask(columns, _mm512_set1_epi32(first)) &
                            _mm512_cmple_epi32_mask(columns, _mm512_set1_epi32(first + blockWidth - 1));
  const __mmask16 mixedEarlier =
      rightward ? _mm512_cmplt_epi32_mask(columns, own) : _mm512_cmpgt_epi32_mask(columns, own);
  return (inBlock & mixedEarlier) != 0;
}

void mixBlockInOrder(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int first, bool rightward) {
  if (row != sourceRow || !readsOwnBlock(lens, first, rightward)) {
    mixBlock(lens, row, sourceRow, first);
  } else if (rightward) {
    for (int x = first; x < first + blockWidth; ++x) mixPixel(lens, row, sourceRow, x);
  } else {
    for (int x = first + blockWidth - 1; x >= first; --x) mixPixel(lens, row, sourceRow, x);
  }
}

}  // namespace

void lensRowLeftwardAvx512(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  int x = first;
  for (; x >= blockWidth - 1; x -= blockWidth) mixBlockInOrder(lens, row, sourceRow, x - blockWidth + 1, false);
  for (; x >= 0; --x) mixPixel(lens, row, sourceRow, x);
}

void lensRowRightwardAvx512(const Lens& lens, uint32_t* frame, int y, int first) {
  uint32_t* row = frame + y * frameWidth;
  const uint32_t* sourceRow = frame + lens.rowOffset[y];
  int x = first;
  for (; x + blockWidth - 1 <= lastColumn; x += blockWidth) mixBlockInOrder(lens, row, sourceRow, x, true);
  for (; x <= lastColumn; ++x) mixPixel(lens, row, sourceRow, x);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
