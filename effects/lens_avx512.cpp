// The lens's rows sixteen pixels at a time: the sources gathered, the sixteen
// mixes done together, the results stored; rows that read themselves walked
// four abreast.
//
// A row only ever changes itself, so when its source row is another one every
// source stays as it was for the whole row, and any sixteen pixels may be
// mixed together. When a row reads itself, a pixel may read one that the walk
// has just mixed: what earlier blocks wrote is already stored, and what the
// walk has not reached yet is read unchanged either way; only a block with a
// pixel that reads one mixed earlier in the same block goes pixel by pixel.
#include "effects/lens_avx512.h"

// Nothing to compile for other processors.
#if DEMO_X86_64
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

// The pixels of the block whose source is a pixel of the same block that
// the walk mixes before them: one beyond them in its direction, which
// rightward gives.
__mmask16 readsMixedInBlock(__m512i columns, int first, bool rightward) {
  const __m512i own = _mm512_add_epi32(_mm512_set1_epi32(first),
                                       _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __mmask16 inBlock = _mm512_cmpge_epi32_mask(columns, _mm512_set1_epi32(first)) &
                            _mm512_cmple_epi32_mask(columns, _mm512_set1_epi32(first + blockWidth - 1));
  const __mmask16 mixedEarlier =
      rightward ? _mm512_cmplt_epi32_mask(columns, own) : _mm512_cmpgt_epi32_mask(columns, own);
  return inBlock & mixedEarlier;
}

// Mixes columns first .. first + 15 of row, none of which reads a pixel the
// others mix.
void mixBlock(const Lens& lens, uint32_t* row, const uint32_t* sourceRow, int first) {
  const __m512i columns = _mm512_loadu_si512(lens.columnSource.data() + first);
  const __m512i sources = _mm512_i32gather_epi32(columns, sourceRow, 4);
  _mm512_storeu_si512(row + first, mixSixteen(_mm512_loadu_si512(row + first), sources));
}

// Rows walked side by side: either one row, or up to four that each read only
// themselves. Such rows never read each other, so walking them column by
// column together gives what walking them one after the other gives, and
// their pixel-by-pixel stretches (each pixel reading the one just mixed, a
// chain of dependent steps) overlap in the processor instead of waiting.
constexpr int groupLimit = 4;

struct RowGroup {
  uint32_t* rows[groupLimit];
  const uint32_t* sources[groupLimit];
  int count = 0;
};

bool readsItself(const Lens& lens, int y) { return lens.rowOffset[y] == y * frameWidth; }

void addRow(RowGroup& group, const Lens& lens, uint32_t* frame, int y) {
  group.rows[group.count] = frame + y * frameWidth;
  group.sources[group.count] = frame + lens.rowOffset[y];
  ++group.count;
}

void mixColumn(const Lens& lens, const RowGroup& group, int x) {
  const int32_t column = lens.columnSource[x];
  for (int r = 0; r < group.count; ++r) group.rows[r][x] = lensMixPixel(group.rows[r][x], group.sources[r][column]);
}

// The block of columns first .. first + 15 in every row of the group: at once
// where no pixel reads one the block mixes before it, else column by column
// in the walk's order. The columns read are the same in every row.
template <bool rightward>
void mixGroupBlock(const Lens& lens, const RowGroup& group, int first) {
  const bool ownRows = group.rows[0] == group.sources[0];
  const __m512i columns = _mm512_loadu_si512(lens.columnSource.data() + first);
  if (!ownRows || readsMixedInBlock(columns, first, rightward) == 0) {
    for (int r = 0; r < group.count; ++r) mixBlock(lens, group.rows[r], group.sources[r], first);
  } else if (rightward) {
    for (int x = first; x < first + blockWidth; ++x) mixColumn(lens, group, x);
  } else {
    for (int x = first + blockWidth - 1; x >= first; --x) mixColumn(lens, group, x);
  }
}

template <bool rightward>
void walkGroup(const Lens& lens, const RowGroup& group, int first) {
  int x = first;
  if (rightward) {
    for (; x + blockWidth - 1 <= lastColumn; x += blockWidth) mixGroupBlock<true>(lens, group, x);
    for (; x <= lastColumn; ++x) mixColumn(lens, group, x);
  } else {
    for (; x >= blockWidth - 1; x -= blockWidth) mixGroupBlock<false>(lens, group, x - blockWidth + 1);
    for (; x >= 0; --x) mixColumn(lens, group, x);
  }
}

template <bool rightward>
void walkQuarter(const Lens& lens, uint32_t* frame, int from, int step, int count, int first) {
  for (int i = 0; i < count;) {
    RowGroup group;
    const int y = from + i++ * step;
    addRow(group, lens, frame, y);
    if (readsItself(lens, y)) {
      while (group.count < groupLimit && i < count && readsItself(lens, from + i * step)) {
        addRow(group, lens, frame, from + i++ * step);
      }
    }
    walkGroup<rightward>(lens, group, first);
  }
}

}  // namespace

void lensQuarterLeftwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first) {
  walkQuarter<false>(lens, frame, from, step, count, first);
}

void lensQuarterRightwardAvx512(const Lens& lens, uint32_t* frame, int from, int step, int count, int first) {
  walkQuarter<true>(lens, frame, from, step, count, first);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
