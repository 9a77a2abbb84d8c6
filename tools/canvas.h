// Float pictures for the asset generator: colour arithmetic, seeded noise,
// distance-field shapes, and the raw and PNG files they end up in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Linear colour, each channel nominally 0..1 (values above 1 clip when stored).
struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, float t);
// 0xRRGGBB as a colour.
Rgb hex(uint32_t rgb);

float clamp01(float x);
float smoothstep(float edge0, float edge1, float x);
float mixf(float a, float b, float t);

// A picture being made. alpha is coverage, 0..1: only the pictures with a
// transparent background (stored with zero pixels) use it; it starts at 1.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  std::vector<float> alpha;

  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  float& alphaAt(int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; }
};

Image imageCreate(int width, int height, Rgb fill = {});

// Lays colour over the pixel with opacity `amount` (0..1), raising its alpha.
void paint(Image& image, int x, int y, Rgb colour, float amount);

// Seeded lattice noise, smooth, 0..1. A nonzero period makes it repeat every
// `period` units along that axis, so pictures can wrap seamlessly.
float valueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
// Sum of `octaves` noises, each twice the frequency and half the weight of the
// one before, scaled back to 0..1. Periods double with the frequency.
float fbm(float x, float y, int octaves, uint32_t seed, int periodX = 0, int periodY = 0);
// A well-mixed 32-bit hash, for per-object random choices.
uint32_t hash32(uint32_t value);
// hash32 mapped to 0..1.
float hashUnit(uint32_t value);

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
float segmentDistance(float px, float py, float ax, float ay, float bx, float by);

// A closed outline as a polygon: signed distance, negative inside.
struct Outline {
  std::vector<float> xs;
  std::vector<float> ys;
};
float outlineDistance(const Outline& outline, float px, float py);
// A smooth closed curve through the control points (Catmull-Rom), `perSpan`
// polygon points between two of them.
Outline smoothOutline(const std::vector<float>& controlXs, const std::vector<float>& controlYs, int perSpan);

enum class ChannelOrder { redFirst, blueFirst };

// The picture as raw 24-bit bytes, rows top to bottom, in `order`, rounded and
// clipped to 0..255, zero-padded up to `byteCount`. With `keyed`, a pixel whose
// alpha is below one half is stored as 0 (transparent) and every other pixel
// is kept away from 0 so it cannot turn transparent by rounding.
std::vector<uint8_t> rawBytes(const Image& image, ChannelOrder order, size_t byteCount, bool keyed);

// 8-bit RGB rows to a PNG file. Returns false when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// The picture with its alpha as an 8-bit RGBA PNG file (colours not
// premultiplied). Returns false when the file cannot be written.
bool writePngRgba(const std::string& path, const Image& image);
