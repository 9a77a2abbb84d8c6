// Stroke font: each glyph a few polylines on a 4 x 6 grid, curves as
// elliptic arcs broken into short segments.
#include "tools/font.h"

#include "tools/canvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {

using Polyline = std::vector<std::pair<float, float>>;

// Points of an elliptic arc, angles in degrees, 0 to the right and 90 down.
Polyline arc(float cx, float cy, float rx, float ry, float fromDegrees, float toDegrees) {
  Polyline points;
  // Roughly one segment per 10 degrees and at least 2: the C arc from 45 to 315 has 27 steps and
  // 28 points.
  const int steps = std::max(2, static_cast<int>(std::fabs(toDegrees - fromDegrees) / 10.0f));
  for (int i = 0; i <= steps; ++i) {
    const float a = (fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) / static_cast<float>(steps)) *
                    3.14159265f / 180.0f;
    // Because y grows downward, positive sine moves down, so 90 degrees is straight down.
    points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  return points;
}

Polyline join(Polyline a, const Polyline& b) {
  // Joined polylines continue without a gap: the last point of a joins the first point of b.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Polyline> glyph(char c) {
  switch (c) {
    case 'A': return {{{0, 6}, {2, 0}, {4, 6}}, {{0.8f, 3.8f}, {3.2f, 3.8f}}};
    case 'B':
      return {join(join({{0, 3}, {0, 0}, {2.4f, 0}}, arc(2.4f, 1.5f, 1.5f, 1.5f, -90, 90)),
                   join({{0, 3}, {2.6f, 3}}, join(arc(2.6f, 4.5f, 1.4f, 1.5f, -90, 90), {{0, 6}, {0, 3}})))};
    case 'C': return {arc(2, 3, 2, 3, 45, 315)};
    case 'D': return {join({{1.6f, 0}, {0, 0}, {0, 6}, {1.6f, 6}}, arc(1.6f, 3, 2.4f, 3, 90, -90))};
    case 'E': return {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    case 'K': return {{{0, 0}, {0, 6}}, {{3.8f, 0}, {0, 3.8f}}, {{1.5f, 2.5f}, {4, 6}}};
    case 'L': return {{{0, 0}, {0, 6}, {4, 6}}};
    case 'M': return {{{0, 6}, {0, 0}, {2, 3.6f}, {4, 0}, {4, 6}}};
    case 'N': return {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    case 'O': return {arc(2, 3, 2, 3, 0, 360)};
    case 'R': return {join(join({{0, 6}, {0, 0}, {2.4f, 0}}, arc(2.4f, 1.6f, 1.6f, 1.6f, -90, 90)), {{0, 3.2f}}),
                      {{2.2f, 3.2f}, {4, 6}}};
    // Angles past 360 keep sweeping, so the lower arc runs from 270 to 520, which is 160 degrees,
    // and ends on the left.
    case 'S': return {join(arc(2, 1.5f, 2, 1.5f, 340, 90), arc(2, 4.5f, 2, 1.5f, 270, 520))};
    case 'U': return {join(join({{0, 0}, {0, 4}}, arc(2, 4, 2, 2, 180, 0)), {{4, 0}})};
    case 'V': return {{{0, 0}, {2, 6}, {4, 0}}};
    case 'X': return {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}};
    case 'Z': return {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
    case ' ': return {};
    // Any character not listed here, such as a digit, makes textSegments throw.
    default: throw std::invalid_argument(std::string("font has no glyph for '") + c + "'");
  }
}

}  // namespace

std::vector<Segment> textSegments(const std::string& text, float x, float y, float scale, float advance) {
  std::vector<Segment> segments;
  float left = x;
  for (char c : text) {
    // Characters are uppercased first, so lowercase letters use the same glyphs.
    for (const Polyline& line : glyph(static_cast<char>(std::toupper(static_cast<unsigned char>(c))))) {
      // A polyline of n points gives n - 1 segments; a single point gives none.
      for (size_t i = 1; i < line.size(); ++i) {
        segments.push_back({left + line[i - 1].first * scale, y + line[i - 1].second * scale,
                            left + line[i].first * scale, y + line[i].second * scale});
      }
    }
    // Blanks advance like letters.
    left += advance * scale;
  }
  return segments;
}

float textWidth(const std::string& text, float scale, float advance) {
  if (text.empty()) return 0.0f;
  // The last glyph adds only its 4-unit width, not a full advance: "VEX" at scale 10 gives (2 * 5
  // + 4) * 10 = 140 pixels.
  return (static_cast<float>(text.size() - 1) * advance + glyphWidth) * scale;
}

float segmentsDistance(const std::vector<Segment>& segments, float px, float py) {
  float best = 1e30f;
  for (const Segment& s : segments) best = std::min(best, segmentDistance(px, py, s.ax, s.ay, s.bx, s.by));
  // With no segments the result is 1e30, far beyond any pixel distance.
  return best;
}
