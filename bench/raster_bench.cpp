// The rasterization primitives: the four triangle fillers on one
// 256-pixel-wide triangle, the envmap filler on a disc of small triangles,
// anti-aliased lines and a 64-pixel sprite. Each
// counts the pixels it writes, so the closing table shows pixels per second.
// The textured fillers run on noise (every table read a new place: the worst
// case for the caches) and on smooth pictures like the show's.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "raster/flatfill.h"
#include "raster/lineaa.h"
#include "raster/sprite.h"
#include "raster/texturefill.h"

namespace {

// Slow waves and ramps in each channel.
std::vector<uint32_t> smoothPicture(int32_t phase) {
  std::vector<uint32_t> picture(65536);
  for (int32_t row = 0; row < 256; ++row) {
    for (int32_t column = 0; column < 256; ++column) {
      const auto red = static_cast<uint32_t>(128 + 127 * std::sin((row + phase) * 0.05));
      const auto green = static_cast<uint32_t>(128 + 127 * std::cos((column - phase) * 0.04));
      const auto blue = static_cast<uint32_t>((row + column) / 2);
      picture[row * 256 + column] = red << 16 | green << 8 | blue;
    }
  }
  return picture;
}

std::vector<uint32_t> noisePicture(int32_t seed) {
  std::mt19937 random(static_cast<uint32_t>(seed));
  std::vector<uint32_t> picture(65536);
  for (auto& p : picture) p = random() & 0x00FFFFFF;
  return picture;
}

// Argument 0: noise, 1: smooth.
std::vector<uint32_t> benchPicture(const benchmark::State& state, int32_t seed) {
  return state.range(0) == 0 ? noisePicture(seed) : smoothPicture(seed * 40);
}

// T[a][b] = min(a + b, 255), the table the show's textured objects use.
std::unique_ptr<BlendTable> saturatingAddTable() {
  auto table = std::make_unique<BlendTable>();
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) (*table)[a * 256 + b] = std::min(a + b, 255);
  }
  return table;
}

// Corners (32, 8), (288, 8), (160, 232): 256 pixels wide, the texture
// stretched over it once, the environment map turned across it.
constexpr int32_t cornerX[3] = {32, 288, 160}, cornerY[3] = {8, 8, 232};
constexpr int32_t cornerU[3] = {0, 255, 128}, cornerV[3] = {0, 0, 255};
constexpr int32_t cornerEU[3] = {255, 0, 40}, cornerEV[3] = {30, 220, 128};

// Pixels a draw writes: the frame is filled with a value no draw produces.
int64_t pixelsWritten(const std::function<void(FrameBuffer&)>& draw) {
  auto frame = std::make_unique<FrameBuffer>();
  frame->fill(0xFF000000);
  draw(*frame);
  return std::count_if(frame->begin(), frame->end(), [](uint32_t p) { return p != 0xFF000000; });
}

void runDraw(benchmark::State& state, const std::function<void(FrameBuffer&)>& draw) {
  const int64_t pixels = pixelsWritten(draw);
  auto frame = std::make_unique<FrameBuffer>();
  for (auto _ : state) {
    draw(*frame);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_FillTriangleTexture(benchmark::State& state) {
  const auto picture = benchPicture(state, 1);
  runDraw(state, [&](FrameBuffer& frame) {
    fillTriangleTexture(cornerX[0], cornerY[0], cornerU[0], cornerV[0], cornerX[1], cornerY[1], cornerU[1],
                        cornerV[1], cornerX[2], cornerY[2], cornerU[2], cornerV[2], frame, picture.data());
  });
}
BENCHMARK(BM_FillTriangleTexture)->ArgName("smooth")->Arg(0)->Arg(1);

void BM_FillTriangleTextureShaded(benchmark::State& state) {
  const auto picture = benchPicture(state, 2);
  const auto table = saturatingAddTable();
  runDraw(state, [&](FrameBuffer& frame) {
    fillTriangleTextureShaded(cornerX[0], cornerY[0], cornerU[0], cornerV[0], cornerX[1], cornerY[1],
                              cornerU[1], cornerV[1], cornerX[2], cornerY[2], cornerU[2], cornerV[2], frame,
                              picture.data(), *table, 100);
  });
}
BENCHMARK(BM_FillTriangleTextureShaded)->ArgName("smooth")->Arg(0)->Arg(1);

void BM_FillTriangleTextureEnvmap(benchmark::State& state) {
  const auto texture = benchPicture(state, 3);
  const auto environment = benchPicture(state, 4);
  const auto table = saturatingAddTable();
  runDraw(state, [&](FrameBuffer& frame) {
    fillTriangleTextureEnvmap(cornerX[0], cornerY[0], cornerU[0], cornerV[0], cornerEU[0], cornerEV[0],
                              cornerX[1], cornerY[1], cornerU[1], cornerV[1], cornerEU[1], cornerEV[1],
                              cornerX[2], cornerY[2], cornerU[2], cornerV[2], cornerEU[2], cornerEV[2], frame,
                              texture.data(), *table, environment.data());
  });
}
BENCHMARK(BM_FillTriangleTextureEnvmap)->ArgName("smooth")->Arg(0)->Arg(1);

// The shape of the show's textured objects on the screen: a disc of radius
// 92 cut into 8 rings of 15 sectors, 240 small triangles with short rows, as
// many as a sphere turns towards the viewer. Mostly set-up and row overhead.
void BM_FillTriangleTextureEnvmapDisc(benchmark::State& state) {
  const auto texture = benchPicture(state, 5);
  const auto environment = benchPicture(state, 6);
  const auto table = saturatingAddTable();
  struct Point {
    int32_t x, y;
  };
  const auto pointAt = [](int ring, int sector) {
    const double angle = sector * 2 * M_PI / 15, radius = 92.0 * ring / 8;
    return Point{static_cast<int32_t>(160 + radius * std::cos(angle)), static_cast<int32_t>(120 + radius * std::sin(angle))};
  };
  std::vector<std::array<Point, 3>> triangles;
  for (int ring = 0; ring < 8; ++ring) {
    for (int sector = 0; sector < 15; ++sector) {
      const Point inner = pointAt(ring, sector), outer = pointAt(ring + 1, sector);
      triangles.push_back({inner, outer, pointAt(ring + 1, sector + 1)});
      triangles.push_back({inner, pointAt(ring, sector + 1), pointAt(ring + 1, sector + 1)});
    }
  }
  runDraw(state, [&](FrameBuffer& frame) {
    for (const auto& t : triangles) {
      // Texture and environment coordinates follow the screen, as on a sphere.
      fillTriangleTextureEnvmap(t[0].x, t[0].y, t[0].x, t[0].y, t[0].x - 30, t[0].y + 10, t[1].x, t[1].y, t[1].x,
                                t[1].y, t[1].x - 30, t[1].y + 10, t[2].x, t[2].y, t[2].x, t[2].y, t[2].x - 30,
                                t[2].y + 10, frame, texture.data(), *table, environment.data());
    }
  });
}
BENCHMARK(BM_FillTriangleTextureEnvmapDisc)->ArgName("smooth")->Arg(1);

void BM_FillTriangleFlat(benchmark::State& state) {
  runDraw(state, [&](FrameBuffer& frame) {
    fillTriangleFlat(cornerX[0], cornerY[0], cornerX[1], cornerY[1], cornerX[2], cornerY[2], 0x00336699, frame);
  });
}
BENCHMARK(BM_FillTriangleFlat);

// 64 lines of length 100 fanning out from the centre in every direction; each
// step blends three pixels.
void BM_DrawLineAA(benchmark::State& state) {
  std::vector<int32_t> filter(256);
  buildLineFilter(5, filter.data());
  std::vector<std::pair<int32_t, int32_t>> ends;
  int64_t steps = 0;
  for (int k = 0; k < 64; ++k) {
    const double angle = k * 2 * M_PI / 64;
    const auto x = static_cast<int32_t>(160 + 100 * std::cos(angle));
    const auto y = static_cast<int32_t>(120 + 100 * std::sin(angle));
    ends.emplace_back(x, y);
    steps += std::max(std::abs(x - 160), std::abs(y - 120));
  }
  auto frame = std::make_unique<FrameBuffer>();
  for (auto _ : state) {
    for (const auto& [x, y] : ends) drawLineAA(160, 120, x, y, *frame, 255, 200, 100, filter.data());
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * steps * 3);
}
BENCHMARK(BM_DrawLineAA);

void BM_DrawSprite(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  const auto picture = noisePicture(5);
  const auto table = saturatingAddTable();
  auto frame = std::make_unique<FrameBuffer>();
  for (auto _ : state) {
    drawSprite(160, 120, size, picture.data(), *frame, *table);
    benchmark::DoNotOptimize(frame->data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_DrawSprite)->ArgName("size")->Arg(64);

}  // namespace
