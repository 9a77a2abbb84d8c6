// The scene's per-frame pipeline: transform, the facing test, the depth sort, the drawing.
#include "engine/scene.h"

#include <algorithm>

#include "engine/allocate.h"
#include "engine/numeric.h"
#include "engine/transform.h"
#include "raster/drawfaces.h"

namespace {

// Nearer faces get larger keys. The difference is exact in double; through
// the low 32 bits a face behind the camera (negative depth) sorts after every
// face in front of it, and one beyond 1,280,000 (a negative difference) after
// those.
uint32_t depthKey(const Face& face) {
  const float farthest = maxOf3(face.corner[0]->viewZ, face.corner[1]->viewZ, face.corner[2]->viewZ);
  return truncLow32(1280000.0 - farthest);
}

}  // namespace

void sceneCreate(Scene& scene, int32_t meshCapacity, int32_t visibleCapacity) {
  scene.meshes = engineAllocate<Mesh>(meshCapacity);
  scene.visible = engineAllocate<SortEntry>(visibleCapacity);
  scene.meshCount = 0;
  scene.meshCapacity = meshCapacity;
  scene.visibleCount = 0;
  scene.visibleCapacity = visibleCapacity;
}

void sceneDestroy(Scene& scene) {
  delete[] scene.meshes;
  scene.meshes = nullptr;
  scene.meshCount = 0;
  scene.meshCapacity = 0;
  delete[] scene.visible;
  scene.visible = nullptr;
  scene.visibleCount = 0;
  scene.visibleCapacity = 0;
}

void sceneRender(Scene& scene, FrameBuffer& frame, int32_t cx, int32_t cy) {
  for (int32_t i = 0; i < scene.meshCount; ++i) {
    Mesh& mesh = scene.meshes[i];
    meshResolveFaces(mesh);
    meshBuildMatrix(mesh);
    meshTransform(mesh);
    if (mesh.recomputeNormals == 1) meshComputeNormals(mesh);
  }
  sceneBuildVisibleList(scene);
  sceneSortFaces(scene);
  drawFaces(scene, frame, static_cast<float>(cx), static_cast<float>(cy));
}

void sceneBuildVisibleList(Scene& scene) {
  scene.visibleCount = 0;
  for (int32_t i = 0; i < scene.meshCount; ++i) {
    const Mesh& mesh = scene.meshes[i];
    for (int32_t j = 0; j < mesh.faceCount; ++j) {
      Face& face = mesh.faces[j];
      if (!(face.nz >= face.material->cullLimit)) continue;
      scene.visible[scene.visibleCount++] = SortEntry{depthKey(face), &face};
    }
  }
}

void sceneSortFaces(Scene& scene) { radixSortEntries(scene.visible, scene.visibleCount); }

void radixSortEntries(SortEntry* entries, int32_t count) {
  if (count == 0) return;
  SortEntry* scratch = engineAllocate<SortEntry>(count);
  radixPass(0, count, entries, scratch);
  radixPass(8, count, scratch, entries);
  radixPass(16, count, entries, scratch);
  radixPass(24, count, scratch, entries);
  delete[] scratch;
}

void radixPass(int shift, int32_t count, const SortEntry* source, SortEntry* destination) {
  const auto digit = [shift](const SortEntry& entry) { return (entry.key >> shift) & 255; };
  // One digit for every entry (the high bytes of nearby depths): the stable
  // pass keeps the order, a plain copy.
  if (std::all_of(source, source + count, [&](const SortEntry& e) { return digit(e) == digit(source[0]); })) {
    std::copy(source, source + count, destination);
    return;
  }
  int32_t position[256] = {};
  for (int32_t i = 0; i < count; ++i) ++position[digit(source[i])];
  int32_t below = 0;
  for (int32_t& counter : position) {
    const int32_t entries = counter;
    counter = below;
    below += entries;
  }
  for (int32_t i = 0; i < count; ++i) destination[position[digit(source[i])]++] = source[i];
}

float maxOf3(float a, float b, float c) {
  float result = a;
  if (b > result) result = b;
  if (c > result) result = c;
  return result;
}
