// Whole frames of the show's two objects: the textured blob covers the disc it
// should, and the edge-line object draws lines only.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/shapes.h"
#include "tests/engine/enginetest.h"

namespace {

std::vector<uint32_t> brightNoise(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> picture(65536);
  for (auto& p : picture) p = (random() & 0x00FFFFFF) | 0x00010101;  // never black
  return picture;
}

// Distance of pixel i from the screen centre (160, 120).
double distanceFromCentre(int i) { return std::hypot(i % frameWidth - 160, i / frameWidth - 120); }

class RenderTest : public OneMeshSceneTest {
 protected:
  // The show's sphere on a black frame: built, given the material, placed at
  // depth 500, waved at time 0 (no deformation yet) and turned.
  std::unique_ptr<FrameBuffer> render(float radius) {
    Mesh& mesh = scene.meshes[0];
    makeSphere(mesh, radius, 16, 8, 32, 16);
    material.cullLimit = 0.0f;
    meshSetMaterial(mesh, &material);
    meshSetPosition(mesh, 0, 0, 500.0f);
    makeBlob(mesh, radius, 32, 16, 0.0f, 3, 3, 80, 50);
    meshSetRotation(mesh, 0, 111, 74);
    auto frame = std::make_unique<FrameBuffer>();
    frame->fill(0);
    sceneRender(scene, *frame, 160, 120);
    return frame;
  }
};

// The sphere's outline seen from 500 lies 256 R / sqrt(500^2 - R^2) pixels out;
// the fillers' inclusive right ends may reach a pixel past it.
TEST_F(RenderTest, TexturedBlobCoversItsDisc) {
  const auto texture = brightNoise(1), environment = brightNoise(2);
  material.kind = MAT_TEXTURE_ENVMAP;
  material.blendTable = blendAdd;
  material.texture = texture.data();
  material.envMap = environment.data();
  const auto frame = render(180);
  const double outline = 256 * 180 / std::sqrt(500.0 * 500.0 - 180.0 * 180.0);  // 98.8
  int inside = 0, insideCovered = 0, outsideCovered = 0;
  for (int i = 0; i < framePixels; ++i) {
    const double r = distanceFromCentre(i);
    const bool covered = (*frame)[i] != 0;
    if (r < outline - 3) {
      ++inside;
      insideCovered += covered;
    }
    if (r > outline + 2) outsideCovered += covered;
  }
  EXPECT_GE(insideCovered, inside * 995 / 1000);
  EXPECT_EQ(outsideCovered, 0);
}

TEST_F(RenderTest, EdgeMaskSixDrawsLinesOnly) {
  material.kind = MAT_LINES;
  material.edgeMask = 6;
  const auto frame = render(200);
  const double outline = 256 * 200 / std::sqrt(500.0 * 500.0 - 200.0 * 200.0);  // 111.7
  int disc = 0, lit = 0;
  for (int i = 0; i < framePixels; ++i) {
    const uint32_t p = (*frame)[i];
    const double r = distanceFromCentre(i);
    if (r < outline) ++disc;
    if (p == 0) continue;
    ++lit;
    // White lines blended over black: grey, and only near the object.
    ASSERT_EQ(p >> 16, p & 255) << i;
    ASSERT_EQ((p >> 8) & 255, p & 255) << i;
    ASSERT_LT(r, outline + 2) << i;
  }
  EXPECT_GT(lit, disc / 10);
  EXPECT_LT(lit, disc / 2);
}

}  // namespace
