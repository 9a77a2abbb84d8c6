// One frame of the show's 3D scenes with the show's own sphere maps: makeBlob
// and sceneRender of the one-blob scene and of the two-object scene (textured
// blob and edge-line blob).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/scene.h"
#include "engine/shapes.h"
#include "engine/tables.h"
#include "tools/canvas.h"
#include "tools/pictures.h"

namespace {

// One of the show's sphere maps as the program holds it: 256 x 256 pixels 0x00RRGGBB.
std::vector<uint32_t> showMap(const Image& image) {
  const std::vector<uint8_t> bytes = rawBytes(image, ChannelOrder::redFirst, 65536 * 3, false);
  std::vector<uint32_t> picture(65536);
  for (size_t i = 0; i < picture.size(); ++i) {
    picture[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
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

  const std::vector<uint32_t> texture = showMap(makeTexture()), environment = showMap(makeEnvMap());
  Scene scene;
  Material mapped, lines;
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
};

// Every run draws the frames at times 1..512, a frame apart, so every figure
// averages the same run of shapes.
constexpr int framesPerRun = 512;

void drawFrames(benchmark::State& state, ShowScene& show, int32_t freqA, int32_t freqB) {
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f;
    show.frameAt(time, freqA, freqB);
    benchmark::DoNotOptimize(show.frame->data());
    benchmark::ClobberMemory();
  }
}

// The blob of the scenes with one object.
void BM_OneBlobFrame(benchmark::State& state) {
  ShowScene show(1, 1);
  drawFrames(state, show, 3, 3);
}
BENCHMARK(BM_OneBlobFrame)->Iterations(framesPerRun)->Unit(benchmark::kMicrosecond);

// Argument: the edge mask of the line object (1 and 6, as the show sets it).
void BM_TwoObjectFrame(benchmark::State& state) {
  ShowScene show(2, static_cast<int32_t>(state.range(0)));
  drawFrames(state, show, 1, 100);
}
BENCHMARK(BM_TwoObjectFrame)->Arg(1)->Arg(6)->Iterations(framesPerRun)->Unit(benchmark::kMicrosecond);

}  // namespace
