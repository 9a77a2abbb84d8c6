// The pictures' one lettering style: a geometric stroke font whose letters are
// polylines, drawn as distance fields so any weight, bevel or glow follows.
#pragma once

#include <string>
#include <vector>

struct Segment {
  float ax, ay, bx, by;
};

// Glyph box: 4 units wide, 6 tall, y down; the next letter starts 5 units on.
inline constexpr float glyphWidth = 4.0f;
inline constexpr float glyphHeight = 6.0f;

// The strokes of `text` (blanks and the letters the pictures spell: A B C D E
// K L M N O R S U V X Z, either case) with the top left of the first
// glyph at (x, y), `scale` pixels a unit and `advance` units from one glyph to
// the next. Throws std::invalid_argument for a character the font lacks.
std::vector<Segment> textSegments(const std::string& text, float x, float y, float scale, float advance = 5.0f);

// Width in pixels of `text` laid out as textSegments does.
float textWidth(const std::string& text, float scale, float advance = 5.0f);

// Distance from (px, py) to the nearest segment.
float segmentsDistance(const std::vector<Segment>& segments, float px, float py);
