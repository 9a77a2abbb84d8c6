// The icon, drawn as shapes in a square from -1 to 1 (y down), each pixel
// the average of a grid of samples so that every size gets smooth edges.
#include "tools/icon.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

constexpr int samplesAcross = 4;  // a pixel's samples: 4 x 4
constexpr float sphereY = 0.04f;  // the sphere's and the ring's centre
constexpr float sphereRadius = 0.5f;
constexpr float ringTilt = -0.35f;  // radians, the ring's long axis from the horizontal
// A flat band seen at a slant: an ellipse's axes, and the band's half-width
// as a fraction of them (wide at the sides, thin in front and behind).
constexpr float ringLong = 0.84f, ringShort = 0.25f, ringHalfWidth = 0.1f;

struct Sample {
  Rgb colour;
  bool covered = false;
};

// A rounded square of half-side 0.94 and corner radius 0.3.
bool onTile(float x, float y) {
  constexpr float half = 0.94f, corner = 0.3f;
  const float qx = std::max(std::abs(x) - (half - corner), 0.0f);
  const float qy = std::max(std::abs(y) - (half - corner), 0.0f);
  return qx * qx + qy * qy <= corner * corner;
}

// Night blue, lighter behind the sphere.
Rgb tileColour(float x, float y) {
  const Rgb ground = mix(hex(0x141c48), hex(0x05071a), (y + 1.0f) * 0.5f);
  const float glow = 1.0f - smoothstep(0.0f, 0.95f, std::hypot(x, y - sphereY));
  return ground + hex(0x2a3a9a) * (0.6f * glow);
}

// The ring: where it passes, its colour, and whether it is the half in
// front of the sphere (the lower one).
bool onRing(float x, float y, Rgb& colour, bool& inFront) {
  const float c = std::cos(ringTilt), s = std::sin(ringTilt);
  const float along = c * x + s * (y - sphereY), across = -s * x + c * (y - sphereY);
  const float u = along / ringLong, v = across / ringShort;
  if (std::abs(std::sqrt(u * u + v * v) - 1.0f) > ringHalfWidth) return false;
  colour = mix(hex(0xff2bd6), hex(0x22e6ff), smoothstep(-0.9f, 0.9f, u));
  inFront = across > 0.0f;
  return true;
}

// A lit sphere: deep blue, a key light from the upper left, a white
// highlight, a cyan rim on the shadow side.
bool onSphere(float x, float y, Rgb& colour) {
  const float nx = x / sphereRadius, ny = (y - sphereY) / sphereRadius;
  const float r2 = nx * nx + ny * ny;
  if (r2 > 1.0f) return false;
  const float nz = std::sqrt(1.0f - r2);
  const float key = std::max(0.0f, -0.5f * nx - 0.55f * ny + 0.67f * nz);
  const float highlight = std::pow(std::max(0.0f, -0.3f * nx - 0.34f * ny + 0.89f * nz), 48.0f);
  const float rim = std::pow(1.0f - nz, 3.0f) * clamp01(0.6f * nx + 0.5f * ny + 0.4f);
  colour = hex(0x0a1660) + hex(0x2f5cff) * key + hex(0xffffff) * highlight + hex(0x22e6ff) * (0.8f * rim);
  return true;
}

Sample sampleAt(float x, float y) {
  if (!onTile(x, y)) return {};
  Sample sample{tileColour(x, y), true};
  Rgb ring;
  bool ringInFront = false;
  const bool ringHere = onRing(x, y, ring, ringInFront);
  if (ringHere && !ringInFront) sample.colour = ring;
  onSphere(x, y, sample.colour);
  if (ringHere && ringInFront) sample.colour = ring;
  return sample;
}

}  // namespace

Image makeIcon(int size) {
  assert(size >= 16);
  Image icon = imageCreate(size, size);
  const float step = 2.0f / static_cast<float>(size * samplesAcross);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgb sum;
      int covered = 0;
      for (int sy = 0; sy < samplesAcross; ++sy) {
        for (int sx = 0; sx < samplesAcross; ++sx) {
          const float x = -1.0f + (static_cast<float>(px * samplesAcross + sx) + 0.5f) * step;
          const float y = -1.0f + (static_cast<float>(py * samplesAcross + sy) + 0.5f) * step;
          const Sample sample = sampleAt(x, y);
          if (!sample.covered) continue;
          sum = sum + sample.colour;
          ++covered;
        }
      }
      icon.at(px, py) = covered > 0 ? sum * (1.0f / static_cast<float>(covered)) : Rgb{};
      icon.alphaAt(px, py) = static_cast<float>(covered) / (samplesAcross * samplesAcross);
    }
  }
  return icon;
}
