// Float pictures: colour helpers, integer-hashed noise (the same bits on every
// run), distance fields, and storage as raw bytes or PNG.
#include "tools/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

Rgb mix(Rgb a, Rgb b, float t) { return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)}; }

Rgb hex(uint32_t rgb) {
  // Example: 0xff8000 becomes (1, about 0.502, 0).
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
          static_cast<float>(rgb & 255) / 255.0f};
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float smoothstep(float edge0, float edge1, float x) {
  const float t = clamp01((x - edge0) / (edge1 - edge0));
  // Cubic ease, 0 below edge0 and 1 above edge1, with zero slope at both ends.
  return t * t * (3.0f - 2.0f * t);
}

float mixf(float a, float b, float t) { return a + (b - a) * t; }

Image imageCreate(int width, int height, Rgb fill) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  return Image{width, height, std::vector<Rgb>(count, fill), std::vector<float>(count, 1.0f)};
}

void paint(Image& image, int x, int y, Rgb colour, float amount) {
  // Pixels outside the picture and non-positive amounts are ignored, so callers may paint past the
  // edges.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height || amount <= 0.0f) return;
  amount = std::min(amount, 1.0f);
  image.at(x, y) = mix(image.at(x, y), colour, amount);
  float& alpha = image.alphaAt(x, y);
  // Coverage combines as in "over" compositing: alpha 0.5 painted with amount 0.5 becomes 0.75,
  // and it never goes above 1.
  alpha = alpha + (1.0f - alpha) * amount;
}

uint32_t hash32(uint32_t value) {
  // Alternating xor-shifts and odd multiplications, so nearby inputs give unrelated outputs and
  // the result depends only on the input.
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  value ^= value >> 16;
  return value;
}

// The top 24 bits over 2^24 give a value in [0, 1) that a float holds exactly.
float hashUnit(uint32_t value) { return static_cast<float>(hash32(value) >> 8) / 16777216.0f; }

namespace {

int wrapIndex(int index, int period) {
  if (period <= 0) return index;
  const int r = index % period;
  // C++ % keeps the sign of the dividend, so a negative remainder is shifted up: wrapIndex(-1, 4)
  // is 3. A period of zero or less leaves the index as it is.
  return r < 0 ? r + period : r;
}

float latticeValue(int x, int y, uint32_t seed) {
  // Each coordinate and the seed get their own odd multiplier before hashing, so swapping x and y
  // gives different values.
  return hashUnit(static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu);
}

// Quintic 6t^5 - 15t^4 + 10t^3: its first and second derivatives are zero at 0 and 1, so cells
// join without visible creases.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

}  // namespace

float valueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
  // floor rather than truncation, so -0.5 falls in the cell starting at -1.
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  const float tx = fade(x - fx);
  const float ty = fade(y - fy);
  // Both corners are wrapped, so with period 4 and x = 3.5 the cell blends lattice columns 3 and 0
  // and the noise repeats seamlessly.
  const int xa = wrapIndex(x0, periodX), xb = wrapIndex(x0 + 1, periodX);
  const int ya = wrapIndex(y0, periodY), yb = wrapIndex(y0 + 1, periodY);
  const float top = mixf(latticeValue(xa, ya, seed), latticeValue(xb, ya, seed), tx);
  const float bottom = mixf(latticeValue(xa, yb, seed), latticeValue(xb, yb, seed), tx);
  return mixf(top, bottom, ty);
}

float fbm(float x, float y, int octaves, uint32_t seed, int periodX, int periodY) {
  float sum = 0.0f;
  float weight = 0.5f;
  float total = 0.0f;
  for (int octave = 0; octave < octaves; ++octave) {
    // Each octave gets its own seed, offset by 101.
    sum += weight * valueNoise(x, y, seed + static_cast<uint32_t>(octave) * 101u, periodX, periodY);
    total += weight;
    x *= 2.0f;
    y *= 2.0f;
    // Coordinates double each octave, so periods double too and the sum still repeats at the first
    // octave's period; a period of zero stays zero.
    periodX *= 2;
    periodY *= 2;
    weight *= 0.5f;
  }
  // Dividing by the summed weights restores the 0..1 range: three octaves give total 0.875.
  return sum / total;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float lengthSquared = dx * dx + dy * dy;
  float t = lengthSquared > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0.0f;
  // Clamping the projection makes points beyond either end measure to that endpoint; a zero-length
  // segment measures to (ax, ay).
  t = clamp01(t);
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

float outlineDistance(const Outline& outline, float px, float py) {
  const size_t count = outline.xs.size();
  float best = 1e30f;
  bool inside = false;
  // j starts at the last vertex, so the closing edge from the last point back to the first is
  // included.
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const float xi = outline.xs[i], yi = outline.ys[i], xj = outline.xs[j], yj = outline.ys[j];
    best = std::min(best, segmentDistance(px, py, xj, yj, xi, yi));
    // Even-odd ray cast toward +x: each edge straddling py that crosses to the right of the point
    // flips `inside`. The division happens only when the straddle test passes, so yi and yj
    // differ.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -best : best;
}

Outline smoothOutline(const std::vector<float>& controlXs, const std::vector<float>& controlYs, int perSpan) {
  Outline outline;
  const int count = static_cast<int>(controlXs.size());
  for (int i = 0; i < count; ++i) {
    // Neighbour indices wrap around, which closes the curve.
    const int i0 = (i + count - 1) % count, i2 = (i + 1) % count, i3 = (i + 2) % count;
    for (int step = 0; step < perSpan; ++step) {
      // t runs from 0 to just below 1, so each span stops short of the next control point, which
      // begins the next span; the outline has count * perSpan points.
      const float t = static_cast<float>(step) / static_cast<float>(perSpan);
      const float t2 = t * t, t3 = t2 * t;
      auto spline = [&](const std::vector<float>& p) {
        // Uniform Catmull-Rom: at t = 0 this returns p[i], so the curve passes through every
        // control point.
        return 0.5f * (2.0f * p[i] + (-p[i0] + p[i2]) * t + (2.0f * p[i0] - 5.0f * p[i] + 4.0f * p[i2] - p[i3]) * t2 +
                       (-p[i0] + 3.0f * p[i] - 3.0f * p[i2] + p[i3]) * t3);
      };
      outline.xs.push_back(spline(controlXs));
      outline.ys.push_back(spline(controlYs));
    }
  }
  return outline;
}

namespace {

uint8_t toByte(float value) {
  // lround rounds halves away from zero: 0.5 maps to 127.5 and then to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::vector<uint8_t> rawBytes(const Image& image, ChannelOrder order, size_t byteCount, bool keyed) {
  std::vector<uint8_t> bytes;
  bytes.reserve(byteCount);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint8_t r = toByte(image.pixels[i].r), g = toByte(image.pixels[i].g), b = toByte(image.pixels[i].b);
    if (keyed && image.alpha[i] < 0.5f) {
      r = g = b = 0;
    } else if (keyed && r == 0 && g == 0 && b == 0) {
      b = 1;
    }
    if (order == ChannelOrder::redFirst) {
      bytes.insert(bytes.end(), {r, g, b});
    } else {
      bytes.insert(bytes.end(), {b, g, r});
    }
  }
  // Pads with zero bytes when the file is longer than the pixels, and truncates when it is
  // shorter.
  bytes.resize(byteCount, 0);
  return bytes;
}

namespace {

// Rows of `channels` bytes a pixel (3: RGB, 4: RGBA), 8 bits each.
bool writePngRows(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On a libpng error, control returns here through longjmp and the partly written file is closed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Each row is width * channels bytes, so `bytes` must hold at least height rows.
    png_write_row(png, bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * channels);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return writePngRows(path, width, height, 3, rgb);
}

bool writePngRgba(const std::string& path, const Image& image) {
  std::vector<uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb& p = image.pixels[i];
    // Alpha goes through the same rounding and clipping as the colour channels.
    rgba.insert(rgba.end(), {toByte(p.r), toByte(p.g), toByte(p.b), toByte(image.alpha[i])});
  }
  return writePngRows(path, image.width, image.height, 4, rgba);
}
