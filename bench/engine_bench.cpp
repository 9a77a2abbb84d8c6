// One frame of the show's 3D scenes: makeBlob and sceneRender of the one-blob
// scene and of the two-object scene (textured blob and edge-line blob).
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/scene.h"
#include "engine/shapes.h"
#include "engine/tables.h"

namespace {

// Smooth pictures like the show's: a texture of soft colour bands and an
// environment map that is a bright spot fading out to the rim.
std::vector<uint32_t> bandTexture() {
  std::vector<uint32_t> picture(65536);
  for (uint32_t row = 0; row < 256; ++row) {
    for (uint32_t column = 0; column < 256; ++column) {
      picture[row * 256 + column] = (row / 2) << 16 | (column / 2) << 8 | ((row + column) / 4);
    }
  }
  return picture;
}

std::vector<uint32_t> spotEnvironment() {
  std::vector<uint32_t> picture(65536);
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      const int distance2 = (row - 100) * (row - 100) + (column - 100) * (column - 100);
      const uint32_t level = static_cast<uint32_t>(std::max(0, 255 - distance2 / 64));
      picture[row * 256 + column] = level * 0x010101;
    }
  }
  return picture;
}

// The show's objects and materials, as the program builds them at start-up.
struct ShowScene {
  ShowScene(int meshCount, int32_t edgeMask) {
    engineInit();
    sceneCreate(scene, meshCount, 2000 * meshCount);
    scene.meshCount = meshCount;
    materialInit(mapped);
    mapped.kind = MAT_TEXTURE_ENVMAP;
    mapped.blendTable = blendAdd;
    mapped.texture = texture.data();
    mapped.envMap = environment.data();
    mapped.cullLimit = 0.0f;
    materialInit(lines);
    lines.kind = MAT_LINES;
    lines.edgeMask = edgeMask;
    lines.envMap = environment.data();
    lines.cullLimit = 0.0f;
    for (int i = 0; i < meshCount; ++i) {
      Mesh& mesh = scene.meshes[i];
      meshCreate(mesh, 1024, 1024);
      makeSphere(mesh, radius(i), 16, 8, 32, 16);
      meshSetMaterial(mesh, i == 0 ? &mapped : &lines);
      meshSetPosition(mesh, 0, 0, 500.0f);
    }
    frame->fill(0);
  }
  ~ShowScene() {
    for (int i = 0; i < scene.meshCount; ++i) meshDestroy(scene.meshes[i]);
    sceneDestroy(scene);
    engineShutdown();
  }

  static float radius(int mesh) { return mesh == 0 ? 180.0f : 200.0f; }

  // One frame at the given time: every object waved and turned, then drawn.
  void frameAt(float time, int32_t freqA, int32_t freqB) {
    for (int i = 0; i < scene.meshCount; ++i) {
      Mesh& mesh = scene.meshes[i];
      makeBlob(mesh, radius(i), 32, 16, time, freqA, freqB, 80, 50);
      meshSetRotation(mesh, 0, static_cast<int32_t>(time * 3), static_cast<int32_t>(time * 2));
    }
    sceneRender(scene, *frame, 160, 120);
  }

  const std::vector<uint32_t> texture = bandTexture(), environment = spotEnvironment();
  Scene scene;
  Material mapped, lines;
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
};

// Times 1..512 a frame apart, over and over, so every figure averages the same
// run of shapes.
float nextTime(float time) { return time >= 512.0f ? 1.0f : time + 1.0f; }

void BM_OneBlobFrame(benchmark::State& state) {
  ShowScene show(1, 1);
  float time = 0.0f;
  for (auto _ : state) {
    time = nextTime(time);
    show.frameAt(time, 3, 3);
    benchmark::DoNotOptimize(show.frame->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OneBlobFrame)->Unit(benchmark::kMicrosecond);

// Argument: the edge mask of the line object (1 and 6, as the show sets it).
void BM_TwoObjectFrame(benchmark::State& state) {
  ShowScene show(2, static_cast<int32_t>(state.range(0)));
  float time = 0.0f;
  for (auto _ : state) {
    time = nextTime(time);
    show.frameAt(time, 1, 100);
    benchmark::DoNotOptimize(show.frame->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoObjectFrame)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
