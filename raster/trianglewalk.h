// The row walk shared by the triangle fillers: corner ordering, edges in 20.12
// fixed point, the upper and lower parts, and the textured fillers' gradient
// plane and row rule.
//
// Corners are any 32-bit values. Everything the set-up derives from them
// (shifted coordinates, edge positions and steps) is held in 64 bits and the
// gradient plane's products in 128, so every value is the exact one the
// 32-bit formulas give whenever those do not overflow, and no value ever
// overflows. The per-column attributes handed to a span are those exact
// values reduced modulo 2^32: a span only ever reads bits 12..27 of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "video/framebuffer.h"

namespace trianglewalk {

template <int N>
struct TriangleCorner {
  int32_t x = 0;                       // screen column
  int32_t y = 0;                       // screen row
  std::array<int32_t, N> attribute{};  // texel units
};

// Sorts by row with three compare-and-swaps; equal rows are never swapped, so
// corners on one row keep the order they came in.
template <int N>
void orderCornersByRow(TriangleCorner<N>& c0, TriangleCorner<N>& c1, TriangleCorner<N>& c2) {
  if (c0.y > c1.y) std::swap(c0, c1);
  if (c1.y > c2.y) std::swap(c1, c2);
  if (c0.y > c1.y) std::swap(c0, c1);
}

inline int64_t toFixed(int32_t value) { return int64_t{value} * 4096; }  // 20.12

// An edge's attributes and column in 20.12 as they stand on the current row,
// and their steps per row. The attributes come first, on a 16-byte boundary:
// the compiler steps them in pairs and the row reads them in the same pairs,
// where a read straddling two writes would wait for both to reach the cache,
// once per row.
template <int N>
struct Edge {
  alignas(16) std::array<int64_t, N> value{};
  std::array<int64_t, N> valueStep{};
  int64_t x = 0;
  int64_t xStep = 0;
};

// The edge from corner `from` towards corner `to`, its steps divided by
// `rows` (> 0) with truncation toward zero.
template <int N>
Edge<N> edgeBetween(const TriangleCorner<N>& from, const TriangleCorner<N>& to, int64_t rows) {
  Edge<N> edge;
  for (int k = 0; k < N; ++k) {
    edge.value[k] = toFixed(from.attribute[k]);
    edge.valueStep[k] = (toFixed(to.attribute[k]) - edge.value[k]) / rows;
  }
  edge.x = toFixed(from.x);
  edge.xStep = (toFixed(to.x) - edge.x) / rows;
  return edge;
}

// rows * step stays within the edge's total run (rows never exceeds the
// height the steps were divided by), so one multiply lands exactly where
// `rows` single steps would.
template <int N>
void edgeAdvance(Edge<N>& edge, int64_t rows) {
  for (int k = 0; k < N; ++k) edge.value[k] += edge.valueStep[k] * rows;
  edge.x += edge.xStep * rows;
}

// Calls row(y) for y = yFrom .. yTo - 1, stepping both edges after each row.
// Rows above the screen are stepped over in one move and the walk stops at
// the last screen row: a span rejects those rows anyway, so the pixels are
// those of the row-by-row walk, at a cost bounded by the screen's height.
// Stopping early leaves the edges short, but then no later row is on screen.
template <int N, class Row>
void walkRows(Edge<N>& longEdge, Edge<N>& shortEdge, int32_t yFrom, int32_t yTo, Row&& row) {
  int32_t y = yFrom;
  if (y < 0) {
    const int32_t firstOnScreen = std::min(yTo, 0);
    const int64_t skipped = int64_t{firstOnScreen} - y;
    edgeAdvance(longEdge, skipped);
    edgeAdvance(shortEdge, skipped);
    y = firstOnScreen;
  }
  for (; y < yTo && y < frameHeight; ++y) {
    row(y);
    edgeAdvance(longEdge, 1);
    edgeAdvance(shortEdge, 1);
  }
}

// Orders the corners by row; false when the triangle lies wholly above or
// below the screen.
template <int N>
bool orderCornersOnScreen(TriangleCorner<N>& c0, TriangleCorner<N>& c1, TriangleCorner<N>& c2) {
  orderCornersByRow(c0, c1, c2);
  return c2.y >= 0 && c0.y <= frameHeight - 1;
}

// Walks the rows y0 .. y2 - 1 of corners ordered by row: the long edge from
// corner 0 to 2, the short one from 0 to 1 and then from 1 to 2, each edge's
// steps divided by rowsOf(top, bottom) of its own rows. row(y, longEdge,
// shortEdge) draws a row from the edges as they stand on it.
template <int N, class Rows, class Row>
void walkTriangle(const TriangleCorner<N>& c0, const TriangleCorner<N>& c1, const TriangleCorner<N>& c2,
                  Rows&& rowsOf, Row&& row) {
  Edge<N> longEdge = edgeBetween(c0, c2, rowsOf(c0.y, c2.y));
  Edge<N> shortEdge = edgeBetween(c0, c1, rowsOf(c0.y, c1.y));
  const auto drawRow = [&](int32_t y) { row(y, longEdge, shortEdge); };
  walkRows(longEdge, shortEdge, c0.y, c1.y, drawRow);
  shortEdge = edgeBetween(c1, c2, rowsOf(c1.y, c2.y));
  walkRows(longEdge, shortEdge, c1.y, c2.y, drawRow);
}

// Both edges' columns lie between the corners' columns, so they fit 32 bits.
inline int32_t columnOf(int64_t x) { return static_cast<int32_t>(x >> 12); }

// n / d truncated toward zero, by a 64-bit division when both fit (every
// triangle near the screen): the 128-bit one is a library call.
inline __int128 wideQuotient(__int128 n, __int128 d) {
  const auto fits = [](__int128 value) { return value >= INT64_MIN && value <= INT64_MAX; };
  if (fits(n) && fits(d) && d != -1) return static_cast<int64_t>(n) / static_cast<int64_t>(d);
  return n / d;
}

// The plane's slope of each attribute along x, in 20.12:
// (((a0 - a2)(y1 - y2) - (a1 - a2)(y0 - y2)) << 12) / D, D the same
// determinant over x (1 when 0), truncated toward zero, reduced modulo 2^32.
template <int N>
std::array<int32_t, N> planeGradients(const TriangleCorner<N>& c0, const TriangleCorner<N>& c1,
                                      const TriangleCorner<N>& c2) {
  using Wide = __int128;
  const auto crossTerm = [&](int32_t a0, int32_t a1, int32_t a2) {
    return Wide{int64_t{a0} - a2} * (int64_t{c1.y} - c2.y) - Wide{int64_t{a1} - a2} * (int64_t{c0.y} - c2.y);
  };
  const Wide determinant = crossTerm(c0.x, c1.x, c2.x);
  const Wide denominator = determinant == 0 ? 1 : determinant;
  std::array<int32_t, N> gradient{};
  for (int k = 0; k < N; ++k) {
    const Wide numerator = crossTerm(c0.attribute[k], c1.attribute[k], c2.attribute[k]) * 4096;
    gradient[k] = static_cast<int32_t>(wideQuotient(numerator, denominator));
  }
  return gradient;
}

// The affine textured triangle. Edge heights of 0 count as 1. Each row goes to
// span(start, attributesAtStart, end, y, gradients) from the edge lying
// further left (the long one when both stand on one column) to the other,
// the attributes being that edge's as they stand on the row, uncorrected for
// the fraction of its column. Rows off the screen reach no span.
template <int N, class Span>
void walkTexturedTriangle(TriangleCorner<N> c0, TriangleCorner<N> c1, TriangleCorner<N> c2, Span&& span) {
  if (!orderCornersOnScreen(c0, c1, c2)) return;
  const std::array<int32_t, N> gradient = planeGradients(c0, c1, c2);
  const auto heightOrOne = [](int32_t top, int32_t bottom) {
    const int64_t height = int64_t{bottom} - top;
    return height == 0 ? int64_t{1} : height;
  };
  walkTriangle(c0, c1, c2, heightOrOne, [&](int32_t y, const Edge<N>& longEdge, const Edge<N>& shortEdge) {
    const bool shortIsLeft = shortEdge.x < longEdge.x;
    const Edge<N>& left = shortIsLeft ? shortEdge : longEdge;
    const Edge<N>& right = shortIsLeft ? longEdge : shortEdge;
    std::array<int32_t, N> start{};
    for (int k = 0; k < N; ++k) start[k] = static_cast<int32_t>(left.value[k]);
    span(columnOf(left.x), start, columnOf(right.x), y, gradient);
  });
}

}  // namespace trianglewalk
