// The pictures laid into the screen as they are: the strokes, the title, the
// two credits faces, the panorama and the scrolling strip.
#include <algorithm>
#include <cmath>
#include <string>

#include "pack/credits.h"
#include "tools/font.h"
#include "tools/pictures.h"

namespace {

constexpr float pi = 3.14159265f;
// The 320 x 200 band size is shared by the strokes, the title series and the two face pictures,
// and the panorama takes bandHeight for its height.
constexpr int bandWidth = 320;
constexpr int bandHeight = 200;

// Brush strokes.

// A cubic curve painted with a bristle brush: thick where it starts, thinning
// and drying out towards its tail.
struct Brush {
  // Control points of the cubic, in order. The stroke is thickest near xs[0], ys[0] and thins
  // towards xs[3], ys[3].
  float xs[4];
  float ys[4];
  float width;  // half-width at its widest, pixels
  Rgb colour;
  // Feeds valueNoise, so each stroke gets its own pattern of bristle streaks.
  uint32_t seed;
};

// Evaluates the cubic Bezier at t with the Bernstein weights w and their derivatives d, giving the
// point in x, y and the unit tangent in tx, ty. At t = 0 the weights are 1, 0, 0, 0, so the point
// is the first control point, and d = -3, 3, 0, 0 points the tangent towards the second.
void bezierAt(const Brush& brush, float t, float& x, float& y, float& tx, float& ty) {
  const float u = 1.0f - t;
  const float w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
  const float d[4] = {-3 * u * u, 3 * u * u - 6 * u * t, 6 * u * t - 3 * t * t, 3 * t * t};
  x = y = tx = ty = 0.0f;
  for (int i = 0; i < 4; ++i) {
    x += w[i] * brush.xs[i];
    y += w[i] * brush.ys[i];
    tx += d[i] * brush.xs[i];
    ty += d[i] * brush.ys[i];
  }
  // The 1e-6 floor keeps the division finite where the derivative vanishes, for example when
  // neighbouring control points coincide.
  const float length = std::max(1e-6f, std::sqrt(tx * tx + ty * ty));
  tx /= length;
  ty /= length;
}

// Samples the curve 901 times. Around each sample it measures nearby pixels in the stroke's own
// frame: across is the offset normal to the tangent in half-widths, and along is the offset along
// the tangent in pixels. Coverage is kept as a per-pixel maximum in its own buffer and blended
// into the image once at the end, so the many overlapping samples never build up extra paint.
void drawBrush(Image& image, const Brush& brush) {
  std::vector<float> cover(image.pixels.size(), 0.0f);
  constexpr int samples = 900;
  for (int i = 0; i <= samples; ++i) {
    const float t = static_cast<float>(i) / samples;
    float x, y, tx, ty;
    bezierAt(brush, t, x, y, tx, ty);
    // Half-width swells from 0.6 at t = 0 to full by t = 0.08, then tapers to a quarter by the
    // tail. For width 21 at t = 1 it is 21 * 0.25 + 0.6 = 5.85.
    const float halfWidth = brush.width * smoothstep(0.0f, 0.08f, t) * (1.0f - 0.75f * smoothstep(0.4f, 1.0f, t)) + 0.6f;
    // Two pixels of slack cover the soft edge and the truncation of x and y to ints.
    const int reach = static_cast<int>(halfWidth) + 2;
    for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py) {
      for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        const float ox = static_cast<float>(px) + 0.5f - x, oy = static_cast<float>(py) + 0.5f - y;
        const float across = (ox * -ty + oy * tx) / halfWidth;
        const float along = ox * tx + oy * ty;
        // Each sample paints only a slab about two pixels thick across the curve, and the samples
        // stack these slabs along it.
        if (std::fabs(along) > 1.0f) continue;
        // across is normalised, so multiplying back by halfWidth lets the edge fade over the last
        // pixel in real pixels.
        const float edge = 1.0f - smoothstep(halfWidth - 1.0f, halfWidth, std::fabs(across) * halfWidth);
        // Noise is read along the stroke with t and across it with the normalised offset, so the
        // streaks follow the curve.
        const float bristles = valueNoise(t * 18.0f, across * 7.0f + 20.0f, brush.seed);
        // The threshold rises from 0.15 to 0.6 over the second half of the stroke, so more of the
        // bristle noise falls below it and the tail breaks up dry.
        const float dryness = 0.15f + 0.45f * smoothstep(0.5f, 1.0f, t);
        const float ink = edge * smoothstep(dryness, dryness + 0.15f, bristles);
        float& c = cover[static_cast<size_t>(py) * image.width + px];
        // Max rather than a sum, because many samples reach the same pixel.
        c = std::max(c, ink);
      }
    }
  }
  // One blend per pixel, weighted by coverage. Pixels that no sample reached keep a cover of 0.
  for (size_t i = 0; i < cover.size(); ++i) image.pixels[i] = mix(image.pixels[i], brush.colour, cover[i]);
}

// A thin straight line, anti-aliased, `half` pixels either side of its axis.
void drawHairline(Image& image, float ax, float ay, float bx, float by, float half, Rgb colour, float strength) {
  // Every pixel of the image is tested against the segment, so each call is a full pass whatever
  // the segment's length.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const float d = segmentDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, ax, ay, bx, by);
      // Strength is full within `half` of the axis and fades to nothing one pixel further out.
      if (d < half + 1.0f) image.at(x, y) = mix(image.at(x, y), colour, strength * (1.0f - smoothstep(half, half + 1.0f, d)));
    }
  }
}

// Lettering.

// Chrome lettering: sky above the middle line, earth below, a bevel lit from
// the upper left, a dark outline and a short glow.
struct Lettering {
  // The glyphs' strokes in image pixels, as textSegments returns them.
  std::vector<Segment> segments;
  // top and height map a row to 0..1 for chrome: top is the glyph's first row and height its full
  // height.
  float top;
  float height;
  float halfWidth;  // stroke half-width, pixels
  float glow;       // glow reach beyond the outline, pixels
};

// Blue rises to near white at 0.52, then jumps to dark brown rising to gold, so a hard horizon
// line cuts each letter just below its middle.
Rgb chrome(float t) {
  if (t < 0.52f) return mix(hex(0x2850C0), hex(0xF0F4FF), smoothstep(0.0f, 0.52f, t));
  return mix(hex(0x3A2010), hex(0xFFB850), smoothstep(0.52f, 1.0f, t));
}

// The lettering's colour at a point and how much of the point it covers.
float letteringAt(const Lettering& lettering, float px, float py, Rgb glowColour, Rgb& colour) {
  // d is measured from the stroke's edge: below 0 inside the stroke, above 0 outside.
  const float d = segmentsDistance(lettering.segments, px, py) - lettering.halfWidth;
  // Past the outline and the glow the point is not covered, and colour is left unset.
  if (d > 1.5f + lettering.glow) return 0.0f;
  // Between the 1.5-pixel outline and the glow's reach, the glow fades linearly from 0.6. With
  // glow 2.5, d = 2.75 gives 0.6 * (1 - 1.25 / 2.5) = 0.3.
  if (d > 1.5f) {
    colour = glowColour;
    return 0.6f * (1.0f - (d - 1.5f) / lettering.glow);
  }
  // Slope of the distance field gives the bevel's facing.
  const float gx = segmentsDistance(lettering.segments, px + 1.0f, py) - segmentsDistance(lettering.segments, px - 1.0f, py);
  const float gy = segmentsDistance(lettering.segments, px, py + 1.0f) - segmentsDistance(lettering.segments, px, py - 1.0f);
  // depth is 0 at the edge and 1 at half-width inside, where the (1 - depth) factor flattens the
  // bevel.
  const float depth = clamp01(-d / lettering.halfWidth);
  // Facing is brightest where the slope points up and left (gx and gy negative), so the upper-left
  // flank of each stroke catches the light. At depth 1 it is a flat 0.5.
  const float facing = clamp01(0.5f - 0.35f * (gx * 0.7f + gy * 0.7f) * (1.0f - depth));
  Rgb body = chrome(clamp01((py - lettering.top) / lettering.height)) * (0.55f + 0.8f * facing);
  // The sixth power keeps the white highlight to facing near 1. At 0.5 it adds about 0.008, at 1
  // it adds 0.5.
  body = body + hex(0xFFFFFF) * (0.5f * std::pow(facing, 6.0f));
  // The body turns to the dark outline between one pixel inside the edge and half a pixel outside.
  colour = mix(body, hex(0x060818), smoothstep(-1.0f, 0.5f, d));
  // Coverage is full up to half a pixel past the edge and reaches none at 1.5, where the glow
  // branch above takes over.
  return 1.0f - smoothstep(0.5f, 1.5f, d);
}

// Plain lettering for names: a filled stroke with a dark outline.
void paintName(Image& image, const std::vector<Segment>& segments, float halfWidth, Rgb fill, int x0, int y0, int x1,
               int y1) {
  // The x0..x1, y0..y1 box limits the work and clips the name to its corner. The box itself is
  // clamped to the image.
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
      const float d = segmentsDistance(segments, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - halfWidth;
      // Fill inside the stroke, the dark outline across its edge, then coverage fading out between
      // 1.5 and 2.5 pixels outside.
      if (d < 2.5f) {
        const Rgb colour = mix(fill, hex(0x040408), smoothstep(-0.5f, 0.5f, d));
        paint(image, x, y, colour, 1.0f - smoothstep(1.5f, 2.5f, d));
      }
    }
  }
}

// Faces.

// A head in profile looking right, in a 125 x 190 box; mirrored for the left.
Outline profile(float left, float top, bool lookLeft) {
  // Points of the head traced from the neck up over the crown, down the face on the high-x side
  // and back to the neck. The last point, at 196, dips below the 190 box floor.
  static const float xs[] = {14, 24, 8, 3, 12, 40, 74, 97, 104, 100, 107, 121, 106, 108, 103, 106, 98, 101, 88, 74, 72, 40};
  static const float ys[] = {190, 150, 118, 80, 40, 12, 8, 28, 54, 67, 79, 96, 103, 112, 118, 125, 136, 150, 160, 164, 190, 196};
  std::vector<float> px, py;
  for (size_t i = 0; i < std::size(xs); ++i) {
    // Mirroring flips x inside the 125-wide box, so the same points give a head that looks left.
    px.push_back(lookLeft ? left + 125.0f - xs[i] : left + xs[i]);
    py.push_back(top + ys[i]);
  }
  return smoothOutline(px, py, 8);
}

// Palette for paintFace. makeCodeAuthorPicture passes cyan tones and makeMusicianPicture pinks.
struct FaceStyle {
  Rgb deep;    // back of the head
  Rgb front;   // towards the face
  Rgb rim;     // light along the profile
  Rgb eye;
};

// Paints the head: a gradient towards the face, scan lines, a rim light on the
// side it looks to, and an eye.
void paintFace(Image& image, const Outline& outline, bool lookLeft, float eyeX, float eyeY, const FaceStyle& style) {
  // The outline's horizontal extent bounds the column loop, with a 3-pixel margin, and sets the
  // 0..1 gradient across the head.
  float minX = 1e9f, maxX = -1e9f;
  for (float x : outline.xs) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = std::max(0, static_cast<int>(minX) - 3); x < std::min(image.width, static_cast<int>(maxX) + 3); ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float d = outlineDistance(outline, px, py);
      // Only pixels within one pixel outside are painted. Coverage below is full where d <= 0 and
      // fades to none at d = 1.
      if (d > 1.0f) continue;
      // The slope is positive near the outline's right side, where stepping right moves outward.
      // towardsFace flips it for a left-looking head, so the rim lands on the profile side either
      // way.
      const float slope = outlineDistance(outline, px + 1.0f, py) - outlineDistance(outline, px - 1.0f, py);
      const float towardsFace = lookLeft ? -slope : slope;
      const float across = clamp01((px - minX) / (maxX - minX));
      Rgb colour = mix(style.deep, style.front, lookLeft ? 1.0f - across : across);
      // Every third row drops to 55%, which gives the scan lines.
      if (y % 3 == 0) colour = colour * 0.55f;
      // The exp term is 1 at d = 0 and falls off inward. The 0.15 gives every edge a faint rim,
      // and the rim grows with towardsFace up to 1.
      const float rim = std::exp(d / 2.5f) * clamp01(towardsFace * 0.6f + 0.15f);
      colour = colour + style.rim * rim;
      // An ellipse 7 pixels wide and 3 tall each way about the eye point, softened on its squared
      // radius.
      const float ex = (px - eyeX) / 7.0f, ey = (py - eyeY) / 3.0f;
      const float eye = 1.0f - smoothstep(0.8f, 1.1f, ex * ex + ey * ey);
      colour = mix(colour, style.eye, eye);
      paint(image, x, y, colour, 1.0f - smoothstep(0.0f, 1.0f, d));
    }
  }
}

// Panorama pieces.

constexpr int panoramaWidth = 612;
// Sky and land lie above row 136. Below it the panorama is water that reflects skyAt.
constexpr float horizon = 136.0f;
// The swing lingers at its ends, columns 6..325 and 286..605: the sun frames
// the first view, the ringed planet the second, and the middle passes between.
constexpr float sunX = 220.0f, sunY = 116.0f, sunRadius = 28.0f;
constexpr float planetX = 400.0f, planetY = 48.0f, planetRadius = 20.0f;

// Sky colour without the sun disc or the planet, which sunAt and planetAt layer over it. The water
// also samples it at mirrored rows.
Rgb skyAt(float x, float y) {
  Rgb sky = mix(hex(0x04030E), hex(0x2A0C40), smoothstep(0.0f, 80.0f, y));
  sky = mix(sky, hex(0xE06030), smoothstep(70.0f, horizon, y));
  const float dx = (x - sunX) / 140.0f, dy = (y - sunY) / 60.0f;
  // A broad warm glow around the sun, falling off over 140 columns and 60 rows.
  sky = sky + hex(0xFF8040) * (0.45f * std::exp(-(dx * dx + dy * dy) * 2.0f));
  // Thin cloud strata, lit from below.
  const float cloud = smoothstep(0.55f, 0.8f, fbm(x / 90.0f, y / 5.0f, 4, 61u)) * smoothstep(40.0f, 70.0f, y) *
                      (1.0f - smoothstep(110.0f, 128.0f, y));
  sky = mix(sky, mix(hex(0x6A2A70), hex(0xFFA060), smoothstep(70.0f, 120.0f, y)), 0.7f * cloud);
  // The hash mixes x and y, so each pixel gets its own value. Pixels above 0.996 become stars,
  // which fade out between rows 10 and 90.
  const uint32_t cell = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
  if (hashUnit(cell) > 0.996f) sky = sky + hex(0xD0D8FF) * (0.9f * (1.0f - smoothstep(10.0f, 90.0f, y)));
  return sky;
}

Rgb sunAt(float x, float y, Rgb behind) {
  const float d = std::hypot(x - sunX, y - sunY);
  if (d > sunRadius + 1.0f) return behind;
  // Bands cut through the lower half, widening towards the horizon.
  const float below = (y - (sunY - 4.0f)) / sunRadius;
  const float gap = below > 0.0f && std::fmod(y - sunY + 40.0f, 7.0f) < 1.0f + 3.0f * below;
  if (gap) return behind;
  // Pale yellow at the disc's top row shading to orange at its bottom.
  const Rgb disc = mix(hex(0xFFF0B0), hex(0xFF6A30), clamp01((y - (sunY - sunRadius)) / (2.0f * sunRadius)));
  return mix(disc, behind, smoothstep(sunRadius - 1.0f, sunRadius + 1.0f, d));
}

Rgb planetAt(float x, float y, Rgb behind) {
  // Offsets in planet radii.
  const float dx = (x - planetX) / planetRadius, dy = (y - planetY) / planetRadius;
  // A ring tilted across the planet: in front below the middle, behind above.
  const float rx = dx * 0.94f + dy * 0.34f, ry = (-dx * 0.34f + dy * 0.94f) * 4.2f;
  const float ringR = std::sqrt(rx * rx + ry * ry);
  // Two ringlets at 1.75 and 1.45 radii; the outer one is stronger, 0.8 against 0.5.
  const float ring = (1.0f - smoothstep(0.02f, 0.1f, std::fabs(ringR - 1.75f))) * 0.8f +
                     (1.0f - smoothstep(0.02f, 0.08f, std::fabs(ringR - 1.45f))) * 0.5f;
  const float r2 = dx * dx + dy * dy;
  Rgb colour = behind;
  // The half with ry < 0 is painted before the disc, so the planet covers it. The other half is
  // painted after, across the disc.
  if (ry < 0.0f) colour = mix(colour, hex(0xC8B090), ring);
  if (r2 < 1.0f) {
    // Lit from the upper left and the front, with 0.2 ambient, then clamped.
    const float light = clamp01(0.2f + 0.9f * (-dx * 0.6f + std::sqrt(1.0f - r2) * 0.6f + dy * 0.3f));
    const float stripes = 0.5f + 0.5f * std::sin(dy * 9.0f + 2.0f * fbm(dx * 2.0f, dy * 6.0f, 2, 71u));
    // The disc's edge softens between r2 = 0.9 and 1.
    colour = mix(colour, mix(hex(0x3A4A7A), hex(0x90B0D8), stripes) * light, 1.0f - smoothstep(0.9f, 1.0f, r2));
  }
  if (ry >= 0.0f) colour = mix(colour, hex(0xC8B090), ring);
  return colour;
}

// Height of a ridge line above the horizon at column x.
float ridge(float x, float scale, float amplitude, uint32_t seed) {
  // fbm at a fixed second coordinate gives a profile along x. The returned row falls as n grows: n
  // = 0.5 with amplitude 40 gives 136 - 6 - 16 = 114.
  const float n = fbm(x / scale, 0.5f, 5, seed);
  return horizon - 6.0f - amplitude * n * n * 1.6f;
}

// Foreground silhouettes: spires and rocks standing on the shore.
float foregroundTop(float x) {
  struct Spire {
    float x, halfWidth, height;
  };
  // At a spire's centre its top is row 200 - height - 8, and it meets row 200 at its half-width.
  // The first spire tops at row 72; at x = 40.5 (t = 0.5) it is at 200 - 60 - 6 = 134.
  static const Spire spires[] = {{36, 9, 120}, {54, 6, 84}, {70, 11, 60}, {262, 5, 46}, {272, 7, 70},
                                 {480, 14, 52}, {500, 8, 88}, {516, 6, 40}, {574, 10, 110}, {592, 7, 66}};
  float top = 1e9f;
  for (const Spire& s : spires) {
    const float t = std::fabs(x - s.x) / s.halfWidth;
    if (t < 1.0f) top = std::min(top, 200.0f - s.height * (1.0f - t) - 8.0f * (1.0f - t * t));
  }
  // Low rocks run the whole width, their top 14 * fbm rows above 186. The smaller row, rock or
  // spire, is the silhouette's top.
  const float rocks = 186.0f - 14.0f * fbm(x / 24.0f, 3.5f, 4, 83u);
  return std::min(top, rocks);
}

// Strip.

constexpr int stripWidth = 120;
constexpr int stripHeight = 600;
constexpr float helixPeriod = 200.0f;  // rows per turn; three turns wrap exactly
// 600 / 20 gives 30 balls per strand, 10 per turn.
constexpr float ballSpacing = 20.0f;
// Neon colours with one channel low: dimmed by the lens they stay purple and
// teal rather than brown, brightened they saturate without turning white, and
// the two mixed by the blur give violet, not grey.
const Rgb strandMagenta = hex(0xFF2C9C);
const Rgb strandCyan = hex(0x22C4FF);

// Row distance on the wrapping strip, -300..300.
float wrapRows(float dy) {
  // fmod keeps the sign of dy, and the two corrections bring it into -300..300 the short way
  // round. dy = 550 becomes -50.
  dy = std::fmod(dy, static_cast<float>(stripHeight));
  if (dy > stripHeight / 2.0f) dy -= stripHeight;
  if (dy < -stripHeight / 2.0f) dy += stripHeight;
  return dy;
}

// x, y is the centre and z the depth from -1 (far) to 1 (near). z also sets the radius and the
// draw order.
struct Ball {
  float x, y, z, radius;
  Rgb colour;
};

}  // namespace

// Layers in paint order: a dark mottled ground, the hairlines and ruler, the four brush strokes,
// then the flecks, so later marks cover earlier ones.
Image makeStrokes() {
  Image image = imageCreate(bandWidth, bandHeight);
  for (int y = 0; y < bandHeight; ++y) {
    for (int x = 0; x < bandWidth; ++x) image.at(x, y) = hex(0x07060A) * (0.6f + 0.4f * fbm(x / 40.0f, y / 40.0f, 3, 5u));
  }
  drawHairline(image, -10, 168, 330, 28, 0.35f, hex(0xC8A060), 0.7f);
  drawHairline(image, 40, 200, 230, -5, 0.35f, hex(0x8090B0), 0.6f);
  // A rule at row 152 with 15 ticks every 20 columns. Every fifth tick runs up to row 140, the
  // others to row 145.
  drawHairline(image, 18, 152, 302, 152, 0.4f, hex(0x707070), 0.6f);
  for (int tick = 0; tick < 15; ++tick) {
    const float x = 24.0f + 20.0f * tick;
    drawHairline(image, x, 148, x, tick % 5 == 0 ? 140.0f : 145.0f, 0.35f, hex(0x909090), 0.7f);
  }
  // Each entry gives control-point xs and ys, half-width, colour and seed. The widest stroke runs
  // from (22, 176) to (304, 74), beside where the flecks land.
  const Brush brushes[] = {
      {{22, 95, 205, 304}, {176, 40, 14, 74}, 21.0f, hex(0xD8301C), 101u},
      {{36, 140, 230, 312}, {64, 124, 156, 132}, 11.0f, hex(0xE8E0D0), 202u},
      {{206, 228, 262, 290}, {98, 78, 84, 112}, 15.0f, hex(0x2448B0), 303u},
      {{146, 168, 192, 222}, {186, 160, 150, 150}, 5.0f, hex(0xF04828), 404u},
  };
  for (const Brush& brush : brushes) drawBrush(image, brush);
  // Ink flecks thrown off the end of the big stroke.
  for (uint32_t i = 0; i < 14; ++i) {
    // Each fleck takes three consecutive hash indices, 3i+1..3i+3, for its column offset from 270
    // (scaled by 45), its row offset from 40 (scaled by 50) and its radius from 0.8 (scaled by
    // 2.2).
    const float fx = 270.0f + 45.0f * hashUnit(i * 3 + 1), fy = 40.0f + 50.0f * hashUnit(i * 3 + 2);
    const float r = 0.8f + 2.2f * hashUnit(i * 3 + 3);
    for (int y = static_cast<int>(fy - r - 1); y <= static_cast<int>(fy + r + 1); ++y) {
      for (int x = static_cast<int>(fx - r - 1); x <= static_cast<int>(fx + r + 1); ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f - fx, static_cast<float>(y) + 0.5f - fy);
        // The bounds test is inside the loop because a fleck's box can reach past column 319.
        if (x >= 0 && y >= 0 && x < bandWidth && y < bandHeight) {
          image.at(x, y) = mix(image.at(x, y), hex(0xD8301C), 1.0f - smoothstep(r - 0.5f, r + 0.5f, d));
        }
      }
    }
  }
  return image;
}

// The background is drawn once, then letters are painted one at a time onto a running image. A
// copy is pushed after each letter, so picture k holds letters 0..k.
std::vector<Image> makeTitleSeries() {
  const std::string title = "VEXOR";
  // Margins either side, so the blur does not smear the word into the edges.
  constexpr float scale = 10.0f, advance = 5.9f;
  // Centred: left is half the width that textWidth leaves free.
  const float left = (static_cast<float>(bandWidth) - textWidth(title, scale, advance)) / 2.0f;
  // Letters start at row 46. Row 124 is the floor line they are mirrored in.
  constexpr float top = 46.0f, floorY = 124.0f;
  Image background = imageCreate(bandWidth, bandHeight);
  for (int y = 0; y < bandHeight; ++y) {
    for (int x = 0; x < bandWidth; ++x) {
      const float fy = static_cast<float>(y);
      Rgb colour = mix(hex(0x020210), hex(0x0C1438), smoothstep(0.0f, floorY, fy));
      // A blue glow a few rows either side of the floor line.
      colour = colour + hex(0x3050A0) * (0.5f * std::exp(-std::fabs(fy - floorY) / 3.0f));
      if (fy > floorY) {
        // A floor grid running to the horizon.
        const float depth = (fy - floorY) / (bandHeight - floorY);
        const float column = (static_cast<float>(x) - 160.0f) / (depth + 0.05f);
        const float lines = std::max(1.0f - smoothstep(0.0f, 1.5f, std::fabs(std::fmod(column + 2000.0f, 40.0f) - 20.0f) * depth),
                                     1.0f - smoothstep(0.0f, 0.8f, std::fabs(std::fmod(1.0f / (depth + 0.05f), 1.2f) - 0.6f)));
        colour = colour + hex(0x182860) * (0.6f * lines * depth);
      }
      background.at(x, y) = colour;
    }
  }
  std::vector<Image> series;
  Image current = background;
  for (size_t letter = 0; letter < title.size(); ++letter) {
    const float x0 = left + static_cast<float>(letter) * advance * scale;
    // Each letter is laid out alone at its own x0, so its box matches the column range below. 5.5
    // is the stroke half-width and 2.5 the glow reach.
    Lettering lettering{textSegments(title.substr(letter, 1), x0, top, scale), top, glyphHeight * scale, 5.5f, 2.5f};
    // The reflection: the same letter mirrored in the floor, fading with depth.
    Lettering mirrored = lettering;
    for (Segment& segment : mirrored.segments) {
      // Reflection in the floor: y becomes 2 * 124 - y, so row 100 lands on 148.
      segment.ay = 2.0f * floorY - segment.ay;
      segment.by = 2.0f * floorY - segment.by;
    }
    // Moves top to the reflected glyph's upper row, so (py - top) / height again runs 0..1 over
    // it.
    mirrored.top = 2.0f * floorY - top - lettering.height;
    const Rgb glow = hex(0x2060FF);
    // Only columns within 9 pixels of the glyph box are visited.
    const int cellLeft = static_cast<int>(std::floor(x0 - 9.0f));
    const int cellRight = static_cast<int>(std::ceil(x0 + glyphWidth * scale + 9.0f));
    for (int y = 0; y < bandHeight; ++y) {
      for (int x = std::max(0, cellLeft); x < std::min(bandWidth, cellRight); ++x) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        Rgb colour;
        // Above the floor the letter is painted as is. Below it the reflection is painted at 35%,
        // fading out over 50 rows.
        if (py < floorY) {
          paint(current, x, y, colour, letteringAt(lettering, px, py, glow, colour));
        } else {
          const float amount = letteringAt(mirrored, px, py, glow, colour);
          paint(current, x, y, colour, amount * 0.35f * (1.0f - smoothstep(floorY, floorY + 50.0f, py)));
        }
      }
    }
    // Copies the image so far, so later letters leave earlier pictures unchanged.
    series.push_back(current);
  }
  return series;
}

Image makeCodeAuthorPicture() {
  Image image = imageCreate(bandWidth, bandHeight);
  // Alpha is cleared to 0 first. Everything visible in this keyed picture is then laid in through
  // paint.
  std::fill(image.alpha.begin(), image.alpha.end(), 0.0f);
  // Lines of code on the right: indented rows of tokens.
  for (int line = 0; line < 18; ++line) {
    // 18 lines, 9 rows apart from row 22, each token 4 rows tall.
    const int y = 22 + line * 9;
    const uint32_t seed = static_cast<uint32_t>(line) * 977u;
    // Indent (0 to 3 steps of 12), token count 1..5, widths 6..35 and colours all come from hashes
    // of line * 977 plus fixed offsets.
    int x = 170 + 12 * static_cast<int>(hash32(seed) % 4);
    const int tokens = 1 + static_cast<int>(hash32(seed + 1) % 5);
    // No token starts at or past column 306, and the inner loop clips the last one there.
    for (int token = 0; token < tokens && x < 306; ++token) {
      const int width = 6 + static_cast<int>(hash32(seed + 2 + token) % 30);
      const Rgb colour = mix(hex(0x1A6A50), hex(0x40B0A0), hashUnit(seed + 40 + token)) *
                         (hash32(seed + 70 + token) % 5 == 0 ? 1.6f : 1.0f);
      for (int row = y; row < y + 4; ++row) {
        for (int col = x; col < std::min(306, x + width); ++col) paint(image, col, row, colour, 1.0f);
      }
      x += width + 5;
    }
  }
  // Head box at (18, 40), looking right towards the code, with the eye at (88, 60) inside the box.
  const Outline head = profile(18.0f, 40.0f, false);
  paintFace(image, head, false, 18.0f + 88.0f, 40.0f + 60.0f,
            {hex(0x04121E), hex(0x0E3448), hex(0x50E0FF), hex(0xC0F8FF)});
  const std::string name = codeAuthorHandle;
  // The handle is large at the top left, clipped to columns 0..160 and rows 0..40. The smaller
  // word sits below it.
  paintName(image, textSegments(name, 12.0f, 10.0f, 3.6f), 1.6f, hex(0x80E8FF), 0, 0, 160, 40);
  paintName(image, textSegments("CODE", 14.0f, 36.0f, 1.6f), 0.8f, hex(0x40A0B0), 0, 30, 160, 50);
  return image;
}

Image makeMusicianPicture() {
  Image image = imageCreate(bandWidth, bandHeight);
  std::fill(image.alpha.begin(), image.alpha.end(), 0.0f);
  constexpr float headLeft = 182.0f, headTop = 40.0f;
  // The mouth is the mirrored profile point (106, 118): 182 + 125 - 106 = 201 across, row 158.
  const float mouthX = headLeft + 125.0f - 106.0f, mouthY = headTop + 118.0f;
  // Sound waves leaving the mouth to the left, thin so what lies behind shows.
  for (int y = 50; y < 190; ++y) {
    for (int x = 0; x < static_cast<int>(mouthX) - 10; ++x) {
      const float dx = mouthX - static_cast<float>(x), dy = static_cast<float>(y) - mouthY;
      const float r = std::hypot(dx, dy);
      // dx is positive here, so spread is the angle from straight left. Waves fill a 0.6-radian
      // cone and start 22 pixels out.
      const float spread = std::fabs(std::atan2(dy, dx));
      if (spread > 0.6f || r < 22.0f) continue;
      // ring is 7.5 at each multiple of 15 pixels from the mouth and 0 midway. Strength is full
      // within half a pixel of a multiple and none past 1.3, giving thin arcs every 15 pixels.
      const float ring = std::fabs(std::fmod(r, 15.0f) - 7.5f);
      const float strength = (1.0f - smoothstep(0.5f, 1.3f, 7.5f - ring)) * (1.0f - smoothstep(0.35f, 0.6f, spread));
      const Rgb colour = mix(hex(0xFF60B0), hex(0xFF9040), clamp01(r / 200.0f)) * (1.0f - 0.5f * clamp01(r / 220.0f));
      paint(image, x, y, colour, strength);
    }
  }
  const Outline head = profile(headLeft, headTop, true);
  paintFace(image, head, true, headLeft + 125.0f - 88.0f, headTop + 60.0f,
            {hex(0x1E0610), hex(0x48142E), hex(0xFF80C0), hex(0xFFE0F0)});
  const std::string name = musicianHandle;
  const float nameWidth = textWidth(name, 3.6f);
  // Right-aligned: the name starts nameWidth before column 308 and is clipped to the right half.
  paintName(image, textSegments(name, 308.0f - nameWidth, 10.0f, 3.6f), 1.6f, hex(0xFFA0D0), 160, 0, 320, 40);
  paintName(image, textSegments("SOUND", 306.0f - textWidth("SOUND", 1.6f), 36.0f, 1.6f), 0.8f, hex(0xC06090), 160, 30,
            320, 50);
  return image;
}

Image makePanorama() {
  Image image = imageCreate(panoramaWidth, bandHeight);
  // The ridge and shore rows depend only on x, so they are computed once per column.
  for (int x = 0; x < panoramaWidth; ++x) {
    const float fx = static_cast<float>(x) + 0.5f;
    const float far = ridge(fx, 70.0f, 40.0f, 91u), middle = ridge(fx, 45.0f, 26.0f, 92u) + 6.0f;
    const float shore = foregroundTop(fx);
    for (int y = 0; y < bandHeight; ++y) {
      const float fy = static_cast<float>(y) + 0.5f;
      Rgb colour;
      if (fy < horizon) {
        // Sky first, the sun over it, then the planet over both.
        colour = planetAt(fx, fy, sunAt(fx, fy, skyAt(fx, fy)));
        const float haze = smoothstep(90.0f, horizon, fy);
        // Each ridge replaces everything below its top row. The far ridge goes first so the middle
        // one overlaps it, and haze warms both towards the horizon.
        if (fy > far) colour = mix(hex(0x5A2850), hex(0xB05048), 0.6f * haze);
        if (fy > middle) colour = mix(hex(0x200A28), hex(0x6A2030), 0.5f * haze);
      } else {
        // Water: the sky mirrored and rippled, the sun's path broken into
        // streaks, and a faint cool one under the planet.
        const float depth = (fy - horizon) / (bandHeight - horizon);
        const float ripple = 6.0f * depth * (fbm(fx / 30.0f, fy * 0.7f, 3, 97u) - 0.5f);
        // Mirror row 2 * 136 - fy - 1: fy = 136.5 reads 134.5, and fy = 199.5 reads 71.5.
        const float mirrorY = std::max(0.0f, 2.0f * horizon - fy - 1.0f);
        colour = skyAt(fx + ripple, mirrorY) * (0.55f - 0.25f * depth);
        // A Gaussian streak under the sun, 10 wide at the horizon and 60 at the bottom in falloff
        // units. The planet's streak runs 4 to 18.
        const float path = std::exp(-std::pow((fx + ripple * 2.0f - sunX) / (10.0f + 50.0f * depth), 2.0f));
        const float glitter = smoothstep(0.45f, 0.7f, fbm(fx / 4.0f, fy * 1.3f, 2, 99u));
        const float planetPath = std::exp(-std::pow((fx + ripple * 2.0f - planetX) / (4.0f + 14.0f * depth), 2.0f));
        colour = colour + hex(0xFFB060) * (0.9f * path * glitter) + hex(0x90A8E0) * (0.35f * planetPath * glitter);
      }
      // Silhouettes cover both sky and water. Their upper edge takes an orange rim that fades
      // within a few rows and with distance from the sun's column.
      if (fy > shore) {
        const float lit = std::exp(-(fy - shore) / 2.0f) * clamp01(1.0f - std::fabs(fx - sunX) / 320.0f);
        colour = hex(0x050208) + hex(0xFF7030) * (0.6f * lit);
      }
      image.at(x, y) = colour;
    }
  }
  return image;
}

Image makeStrip() {
  Image image = imageCreate(stripWidth, stripHeight);
  // Alpha starts at 0, so only rungs and balls show in the keyed strip.
  std::fill(image.alpha.begin(), image.alpha.end(), 0.0f);
  std::vector<Ball> balls;
  // 30 rows of balls, two per row, half a turn apart.
  for (int i = 0; i < static_cast<int>(stripHeight / ballSpacing); ++i) {
    const float y = static_cast<float>(i) * ballSpacing;
    for (int strand = 0; strand < 2; ++strand) {
      // Strand 1 is offset by pi, so its x mirrors strand 0's about column 60 and its z is
      // negated.
      const float angle = 2.0f * pi * y / helixPeriod + static_cast<float>(strand) * pi;
      const float z = std::cos(angle);  // 1 nearest
      // Columns 20..100; radius 6.5 when far to 13.5 when near.
      balls.push_back({60.0f + 40.0f * std::sin(angle), y, z, 10.0f + 3.5f * z,
                       strand == 0 ? strandMagenta : strandCyan});
    }
  }
  // Copied before sorting, so pairs keeps push order: for even i, pairs[i] and pairs[i + 1] are
  // the two balls of one row.
  const std::vector<Ball> pairs = balls;  // strand 0 and strand 1 alternate
  // Far to near, so nearer balls paint over farther ones. Stable keeps push order among equal z.
  std::stable_sort(balls.begin(), balls.end(), [](const Ball& a, const Ball& b) { return a.z < b.z; });
  for (int y = 0; y < stripHeight; ++y) {
    for (int x = 0; x < stripWidth; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Rungs between the pairs, drawn behind the balls.
      for (size_t i = 0; i < pairs.size(); i += 2) {
        // wrapRows lets rungs and balls near row 0 reach across to row 599, so the strip tiles
        // vertically.
        const float dy = wrapRows(py - pairs[i].y);
        if (std::fabs(dy) > 3.0f) continue;
        const float lo = std::min(pairs[i].x, pairs[i + 1].x), hi = std::max(pairs[i].x, pairs[i + 1].x);
        if (px < lo || px > hi) continue;
        // Each rung runs from one strand's colour to the other's and darkens
        // towards the axis, where the lens centre sits: magnified there it
        // would smear into a band across the screen.
        const float across = clamp01((px - pairs[i].x) / (pairs[i + 1].x - pairs[i].x));
        // ends is 1 at either strand and 0.2 at the midpoint (across = 0.5).
        const float ends = 0.2f + 0.8f * std::pow(std::fabs(2.0f * across - 1.0f), 1.5f);
        // The helix phase also varies the rung's brightness, from 0.4 to 0.65 before ends.
        const float shade = (0.4f + 0.25f * (0.5f + 0.5f * std::sin(2.0f * pi * py / helixPeriod))) * ends;
        const float edge = 1.0f - smoothstep(0.6f, 1.6f, std::fabs(dy));
        // Alpha is 1 at the rung's core and 0.3 from 1.6 rows out to the 3-row cutoff.
        paint(image, x, y, mix(pairs[i].colour, pairs[i + 1].colour, across) * shade * (0.4f + 0.6f * edge),
              0.3f + 0.7f * edge);
      }
      // Balls from far to near.
      for (const Ball& ball : balls) {
        const float dx = px - ball.x, dy = wrapRows(py - ball.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        // Skips pixels past the ball's 1.5-pixel soft edge.
        if (d > ball.radius + 1.5f) continue;
        const float nx = dx / ball.radius, ny = dy / ball.radius;
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        // Lit from the upper left and the front.
        const float light = clamp01(-0.5f * nx - 0.6f * ny + 0.6f * nz);
        // Far balls (z = -1) sit at 60% brightness; near ones are at full.
        const float depthShade = 0.6f + 0.4f * (ball.z + 1.0f) / 2.0f;
        Rgb colour = ball.colour * (depthShade * (0.45f + 0.65f * light));
        colour = colour + hex(0xFFFFFF) * (0.6f * std::pow(light, 12.0f));
        const Rgb outline = hex(0x04040A);
        // The dark outline blends in from one pixel inside the radius. Coverage then fades over
        // the pixel beyond it.
        colour = mix(colour, outline, smoothstep(ball.radius - 1.0f, ball.radius + 0.5f, d));
        paint(image, x, y, colour, 1.0f - smoothstep(ball.radius + 0.5f, ball.radius + 1.5f, d));
      }
    }
  }
  return image;
}
