// The 256 x 256 pictures: the environment map, the two sphere textures, the
// lens motif and the fire twirl.
#include <cmath>

#include "tools/pictures.h"

namespace {

constexpr int mapSize = 256;
constexpr float pi = 3.14159265f;

// The disc the environment coordinates fall in.
constexpr float discCentre = 128.0f;
constexpr float discRadius = 104.0f;

template <typename Shade>
Image shadeMap(Shade shade) {
  Image image = imageCreate(mapSize, mapSize);
  for (int y = 0; y < mapSize; ++y) {
    for (int x = 0; x < mapSize; ++x) image.at(x, y) = shade(static_cast<float>(x), static_cast<float>(y));
  }
  return image;
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void normalise3(float v[3]) {
  const float length = std::sqrt(dot3(v, v));
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Jittered-grid cells that repeat every 256 texels down the rows: distance to
// the nearest and second-nearest cell point, and the nearest one's id.
struct CellSample {
  float nearest = 1e9f;
  float second = 1e9f;
  uint32_t id = 0;
};

CellSample cells(float x, float y, float cellSize, uint32_t seed) {
  const int across = static_cast<int>(static_cast<float>(mapSize) / cellSize);
  const int cx = static_cast<int>(std::floor(x / cellSize));
  const int cy = static_cast<int>(std::floor(y / cellSize));
  CellSample result;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int gx = cx + dx, gy = cy + dy;
      const int wrappedY = ((gy % across) + across) % across;
      const uint32_t id = static_cast<uint32_t>(gx * 7919 + wrappedY * 104729) ^ seed;
      const float px = (static_cast<float>(gx) + 0.15f + 0.7f * hashUnit(id)) * cellSize;
      const float py = (static_cast<float>(gy) + 0.15f + 0.7f * hashUnit(id + 17u)) * cellSize;
      const float d = std::hypot(x - px, y - py);
      if (d < result.nearest) {
        result.second = result.nearest;
        result.nearest = d;
        result.id = id;
      } else if (d < result.second) {
        result.second = d;
      }
    }
  }
  return result;
}

}  // namespace

Image makeEnvMap() {
  // The coordinates follow the inward normal: (u, v) = 128 + 104 (nx, ny), so
  // the outward normal of the surface is the negated direction.
  float key[3] = {0.55f, 0.65f, 1.0f};    // the key light from the upper left
  float fill[3] = {-0.8f, -0.3f, 0.6f};   // a cool fill from the right
  float halfway[3] = {key[0], key[1], key[2] + 1.0f};
  normalise3(key);
  normalise3(fill);
  normalise3(halfway);
  return shadeMap([&](float x, float y) {
    const float nx = (x - discCentre) / discRadius, ny = (y - discCentre) / discRadius;
    const float r = std::min(1.0f, std::sqrt(nx * nx + ny * ny));
    const float n[3] = {nx, ny, std::sqrt(std::max(0.0f, 1.0f - r * r))};
    const float diffuse = std::max(0.0f, dot3(n, key));
    const float cool = std::max(0.0f, dot3(n, fill));
    const float specular = std::pow(std::max(0.0f, dot3(n, halfway)), 250.0f);
    const float sheen = std::pow(std::max(0.0f, dot3(n, halfway)), 8.0f);
    // Blue-violet where the key light falls, so texture plus map keeps one
    // channel low and brightening (the lens) deepens the colour instead of
    // burning it to white; only the small specular is white.
    Rgb colour = hex(0x04030C) + hex(0x1C2488) * (0.6f * diffuse) + hex(0x10A0B0) * (0.25f * cool * cool) +
                 hex(0xFFA050) * (0.1f * sheen) + hex(0xFFF4E0) * specular;
    const float rim = 1.0f - 0.85f * smoothstep(0.7f, 1.0f, r);
    return colour * rim;
  });
}

Image makeTexture() {
  return shadeMap([](float x, float y) {
    const CellSample c = cells(x, y, 32.0f, 0x7E57u);
    const float seam = 1.0f - smoothstep(0.5f, 2.5f, c.second - c.nearest);
    const float dome = 1.0f - clamp01(c.nearest / 22.0f);
    const float grain = fbm(x / 32.0f, y / 32.0f, 4, 11u, 8, 8);
    const float tint = hashUnit(c.id);
    Rgb base = mix(hex(0x081838), hex(0x0C3858), tint) * (0.45f + 0.5f * grain);
    base = base + hex(0x1E3C9C) * (0.3f * dome * dome);
    // Latitude bands: gold rings near the equator and the poles.
    const float band = std::max(1.0f - smoothstep(3.0f, 5.0f, std::fabs(x - 128.0f)),
                                1.0f - smoothstep(2.0f, 4.0f, std::fabs(std::fabs(x - 128.0f) - 84.0f)));
    const float stud = 0.5f + 0.5f * std::cos(y * 2.0f * pi / 16.0f);
    base = mix(base, hex(0xC06A10) * (0.6f + 0.5f * stud), band);
    return mix(base, hex(0x18B8E0), 0.75f * seam * (1.0f - band));
  });
}

Image makeBrownTexture() {
  return shadeMap([](float x, float y) {
    const float warp = fbm(x / 64.0f, y / 64.0f, 4, 23u, 4, 4);
    const float rings = 0.5f + 0.5f * std::sin(x * 0.35f + warp * 14.0f + 1.5f * std::sin(y * 2.0f * pi / 128.0f));
    const float fine = fbm(x / 6.0f, y / 32.0f, 3, 29u, 0, 8);
    Rgb wood = mix(hex(0x4A1E08), hex(0xC8742C), rings * rings * (0.7f + 0.3f * fine));
    // Bronze bands with rivets every 32 rows.
    const float bandDistance = std::fabs(std::fmod(x + 32.0f, 64.0f) - 32.0f);
    const float band = 1.0f - smoothstep(4.0f, 6.0f, bandDistance);
    const float rivetY = std::fabs(std::fmod(y, 32.0f) - 16.0f);
    const float rivet = 1.0f - smoothstep(2.0f, 3.5f, std::hypot(bandDistance, rivetY));
    const Rgb bronze = mix(hex(0x5A3A14), hex(0xC89048), 0.5f + 0.5f * std::sin(bandDistance * 0.6f));
    return mix(mix(wood, bronze, band), hex(0xF0C070), rivet);
  });
}

Image makeLensPicture() {
  return shadeMap([](float x, float y) {
    const float dx = (x - 128.0f) / 100.0f, dy = (y - 128.0f) / 100.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // Inside the glass the grid behind is magnified towards the middle.
    const float bend = r < 1.0f ? 0.55f + 0.45f * r * r : 1.0f;
    const float gx = 128.0f + (x - 128.0f) * bend, gy = 128.0f + (y - 128.0f) * bend;
    const bool check = (static_cast<int>(gx / 16.0f) + static_cast<int>(gy / 16.0f)) % 2 == 0;
    Rgb colour = check ? hex(0x1A2A50) : hex(0x0A1028);
    if (r < 1.0f) colour = colour * 1.3f + hex(0x102030) * (1.0f - r);
    const float ring = 1.0f - smoothstep(0.0f, 0.05f, std::fabs(r - 1.02f));
    colour = mix(colour, hex(0xC0C8D8) * (0.6f + 0.4f * -dy), ring);
    const float glint = std::exp(-((dx + 0.4f) * (dx + 0.4f) + (dy + 0.45f) * (dy + 0.45f)) * 60.0f);
    return colour + hex(0xFFFFFF) * glint;
  });
}

Image makeFireTwirl() {
  constexpr float centreX = 128.0f, centreY = 120.0f;
  constexpr int anglePeriod = 12;
  return shadeMap([](float x, float y) {
    const float dx = x - centreX, dy = y - centreY;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float turn = (std::atan2(dy, dx) + pi) / (2.0f * pi);  // 0..1 around
    const float twist = turn + r / 160.0f;
    const float arms = 0.5f + 0.5f * std::cos(twist * 2.0f * pi * 3.0f);
    const float a = twist * static_cast<float>(anglePeriod);
    const float turbulence = fbm(a - std::floor(a / anglePeriod) * anglePeriod, r / 18.0f, 5, 41u, anglePeriod, 0);
    float heat = arms * arms * (0.35f + 1.1f * turbulence) + 0.25f * turbulence;
    heat *= smoothstep(30.0f, 90.0f, r) * (1.0f - 0.5f * smoothstep(120.0f, 190.0f, r));
    heat = clamp01(heat);
    // Black, ember red, orange, yellow, a touch of white at the hottest.
    Rgb colour = mix(hex(0x000000), hex(0x701004), smoothstep(0.05f, 0.35f, heat));
    colour = mix(colour, hex(0xE05010), smoothstep(0.3f, 0.6f, heat));
    colour = mix(colour, hex(0xFFC040), smoothstep(0.55f, 0.85f, heat));
    return mix(colour, hex(0xFFF0D0), smoothstep(0.85f, 1.0f, heat));
  });
}
