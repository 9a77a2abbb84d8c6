// The face dispatch: each kind's primitive with the truncated corners, the fixed
// order, skipped kinds, the light level and the sprite size.
#include "raster/drawfaces.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "raster/flatfill.h"
#include "raster/lineaa.h"
#include "raster/sprite.h"
#include "raster/texturefill.h"
#include "tests/engine/enginetest.h"

namespace {

using Picture = std::vector<uint32_t>;

// The first pixel where two frames differ, or -1.
int firstDifference(const FrameBuffer& a, const FrameBuffer& b) {
  // Walks every index up to framePixels in order, so a non-negative result is the lowest differing
  // pixel, which the failure messages can point at.
  for (int i = 0; i < framePixels; ++i) {
    if (a[i] != b[i]) return i;
  }
  return -1;
}

// Seeded, so one seed always gives the same picture; the texture and environment use different
// seeds, so a primitive fed the wrong one draws other pixels. The top byte is cleared in every
// texel.
Picture noisePicture(uint32_t seed) {
  std::mt19937 random(seed);
  Picture picture(65536);
  for (auto& p : picture) p = random() & 0x00FFFFFF;
  return picture;
}

// One corner's view-space position with its texture and environment coordinates, copied into a
// vertex and a face by listFace.
struct CornerSetup {
  float viewX, viewY, viewZ, u, v, envU, envV;
};

// Corner 0 projects to (-0.7, 10.6) and corner 1 to (319.9, 50.2) at depth
// 256; corner 2 to (100.5, 200.9) at depth 512. Handed over as (0, 10),
// (319, 50), (100, 200), the coordinates truncated likewise.
const CornerSetup corners[3] = {
    {-160.7f, -109.4f, 256, 10.9f, 0.5f, 24, 232},
    {159.9f, -69.8f, 256, 200.2f, 100.99f, 128.7f, 128},
    {-119, 161.8f, 512, 255, 30, 232, 24},
};

class DrawFacesTest : public OneMeshSceneTest {
 protected:
  // The background is seeded noise rather than one colour, so a write of any colour, or a missing
  // one, shows up against it. The colour 200, 100, 50 is the one the line and flat cases expect.
  void SetUp() override {
    OneMeshSceneTest::SetUp();
    material.texture = texture.data();
    material.envMap = environment.data();
    material.edgeMask = 7;
    materialSetColor(material, 200, 100, 50);
    std::mt19937 random(3);
    for (auto& p : *background) p = random() & 0x00FFFFFF;
  }

  // Appends a face with the corners above to the visible list.
  Face& listFace(Material& faceMaterial, float nz = 1.0f) {
    // Mesh counts are never reset, so each call adds a face and three fresh vertices; tests reset
    // only the visible list, which is all drawFaces draws.
    Mesh& mesh = scene.meshes[0];
    Face& face = mesh.faces[mesh.faceCount++];
    for (int k = 0; k < 3; ++k) {
      Vertex& vertex = mesh.vertices[mesh.vertexCount++];
      vertex.viewX = corners[k].viewX;
      vertex.viewY = corners[k].viewY;
      vertex.viewZ = corners[k].viewZ;
      face.corner[k] = &vertex;
      face.u[k] = corners[k].u;
      face.v[k] = corners[k].v;
      face.envU[k] = corners[k].envU;
      face.envV[k] = corners[k].envV;
    }
    face.nz = nz;
    face.material = &faceMaterial;
    // Faces are drawn in the order they are appended here, which SkippedKindsDoNotStopTheList
    // relies on.
    scene.visible[scene.visibleCount++] = SortEntry{0, &face};
    return face;
  }

  std::unique_ptr<FrameBuffer> drawn() {
    auto frame = std::make_unique<FrameBuffer>(*background);
    // The centre (160, 120) is what the corner comment's numbers use: 160 + 256 × -160.7 / 256 =
    // -0.7, truncated to 0.
    drawFaces(scene, *frame, 160.0f, 120.0f);
    return frame;
  }

  std::unique_ptr<FrameBuffer> expected(const std::function<void(FrameBuffer&)>& draw) {
    // Same background as drawn(), so any difference comes from the primitives alone.
    auto frame = std::make_unique<FrameBuffer>(*background);
    draw(*frame);
    return frame;
  }

  // Members are initialised before SetUp runs, so the material's pointers into these pictures are
  // valid.
  const Picture texture = noisePicture(1);
  const Picture environment = noisePicture(2);
  std::unique_ptr<FrameBuffer> background = std::make_unique<FrameBuffer>();
};

TEST_F(DrawFacesTest, EachKindCallsItsPrimitives) {
  const uint32_t* tex = texture.data();
  const uint32_t* env = environment.data();
  const int32_t* filter = lineFilterTable;
  auto lines = [filter](FrameBuffer& f) {
    drawLineAA(0, 10, 319, 50, f, 200, 100, 50, filter);
    drawLineAA(319, 50, 100, 200, f, 200, 100, 50, filter);
    drawLineAA(100, 200, 0, 10, f, 200, 100, 50, filter);
  };
  // spriteScale 8000 / depth 256 = 31.25: size 31 at corner 0.
  auto sprite = [env](FrameBuffer& f) { drawSprite(0, 10, 31, env, f, *blendScreen); };
  struct Case {
    uint32_t kind;
    std::function<void(FrameBuffer&)> draw;
  };
  // Texture coordinates are truncated like positions: 10.9 → 10, 0.5 → 0, 200.2 → 200, 100.99 →
  // 100.
  const Case cases[] = {
      {MAT_TEXTURE, [tex](FrameBuffer& f) { fillTriangleTexture(0, 10, 10, 0, 319, 50, 200, 100, 100, 200, 255, 30, f, tex); }},
      {MAT_ENVMAP, [env](FrameBuffer& f) { fillTriangleTexture(0, 10, 24, 232, 319, 50, 128, 128, 100, 200, 232, 24, f, env); }},
      {MAT_LINES, lines},
      {MAT_FLAT_SHADED, [](FrameBuffer& f) { fillTriangleFlat(0, 10, 319, 50, 100, 200, 0xFFFFFF, f); }},
      {MAT_TEXTURE_SHADED,
       [tex](FrameBuffer& f) {
         // 255 is the light level of nz 1.0, listFace's default.
         fillTriangleTextureShaded(0, 10, 10, 0, 319, 50, 200, 100, 100, 200, 255, 30, f, tex, *blendAdd, 255);
       }},
      {MAT_SPRITE, sprite},
      {MAT_TEXTURE_ENVMAP,
       [tex, env](FrameBuffer& f) {
         fillTriangleTextureEnvmap(0, 10, 10, 0, 24, 232, 319, 50, 200, 100, 128, 128, 100, 200, 255, 30, 232, 24, f,
                                   tex, *blendAdd, env);
       }},
      {MAT_LINES_SPRITE,
       [&](FrameBuffer& f) {
         lines(f);
         sprite(f);
       }},
      {0, [](FrameBuffer&) {}},
      {9, [](FrameBuffer&) {}},
  };
  // Only the visible list is cleared, so each case draws exactly one face.
  for (const Case& c : cases) {
    material.kind = c.kind;
    scene.visibleCount = 0;
    listFace(material);
    ASSERT_EQ(firstDifference(*drawn(), *expected(c.draw)), -1) << "kind " << c.kind;
    const bool draws = c.kind >= 1 && c.kind <= 8;
    // Checks that the expected picture itself differs from the background for kinds 1 to 8 only,
    // so an empty expectation cannot pass by drawing nothing.
    ASSERT_EQ(firstDifference(*expected(c.draw), *background) != -1, draws) << "kind " << c.kind;
  }
  // The order of kind 8 shows: the sprite first would give other pixels.
  ASSERT_NE(firstDifference(*drawn(), *expected([&](FrameBuffer& f) {
              sprite(f);
              lines(f);
            })),
            -1);
}

TEST_F(DrawFacesTest, SkippedKindsDoNotStopTheList) {
  // Copies differ from the textured material only in kind.
  Material skipped0 = material, skipped9 = material;
  skipped0.kind = 0;
  skipped9.kind = 9;
  material.kind = MAT_TEXTURE;
  listFace(skipped0);
  listFace(skipped9);
  listFace(material);
  const uint32_t* tex = texture.data();
  EXPECT_EQ(firstDifference(*drawn(), *expected([tex](FrameBuffer& f) {
              fillTriangleTexture(0, 10, 10, 0, 319, 50, 200, 100, 100, 200, 255, 30, f, tex);
            })),
            -1);
}

// With blendSecond the flat colour shows the light level in every channel;
// with blendFirst it shows the material's channels in their places.
TEST_F(DrawFacesTest, LightLevelAndShadedColour) {
  struct Case {
    const BlendTable* table;
    float nz;
    uint32_t colour;
  };
  // The level is nz × 255 truncated, negatives giving 0: 0.5 gives 127 (0x7F), 0.999 gives 254
  // (0xFE). With blendMultiply each channel becomes (c × 255) >> 8: 200 → 199 (0xC7), 100 → 99, 50
  // → 49.
  const Case cases[] = {
      {blendSecond, -0.5f, 0x000000}, {blendSecond, 0.0f, 0x000000}, {blendSecond, 0.5f, 0x7F7F7F},
      {blendSecond, 0.999f, 0xFEFEFE}, {blendSecond, 1.0f, 0xFFFFFF}, {blendFirst, 0.3f, 0xC86432},
      {blendMultiply, 1.0f, 0xC76331},
  };
  material.kind = MAT_FLAT_SHADED;
  for (const Case& c : cases) {
    material.blendTable = c.table;
    scene.visibleCount = 0;
    listFace(material, c.nz);
    const auto flat = [&c](FrameBuffer& f) { fillTriangleFlat(0, 10, 319, 50, 100, 200, c.colour, f); };
    EXPECT_EQ(firstDifference(*drawn(), *expected(flat)), -1) << "nz " << c.nz;
  }
}

// Size = trunc(spriteScale / depth of corner 0) limited to 0..255 first.
TEST_F(DrawFacesTest, SpriteSizeIsLimited) {
  struct Case {
    float spriteScale;
    int32_t size;
  };
  // At depth 256: 300 × 256 gives 300, limited to 255; 0.9 × 256 gives 0.9, truncated to 0; -5000
  // gives 0; 1e38 gives 255 because the limit comes before the conversion to an integer.
  const Case cases[] = {{300 * 256, 255}, {0.9f * 256, 0}, {-5000, 0}, {31.99f * 256, 31}, {1e38f, 255}};
  material.kind = MAT_SPRITE;
  const uint32_t* env = environment.data();
  for (const Case& c : cases) {
    material.spriteScale = c.spriteScale;
    scene.visibleCount = 0;
    listFace(material);
    // The sprite stands at corner 0's truncated position (0, 10).
    const auto sprite = [&](FrameBuffer& f) { drawSprite(0, 10, c.size, env, f, *blendScreen); };
    EXPECT_EQ(firstDifference(*drawn(), *expected(sprite)), -1) << "scale " << c.spriteScale;
  }
}

// 160 + 256 x -63.0000038 / 256 is 96.9999962 in double, 97 once held as a
// float: the sprite stands at column 97, not 96.
TEST_F(DrawFacesTest, ProjectionIsHeldAsAFloatBeforeTruncation) {
  material.kind = MAT_SPRITE;
  Face& face = listFace(material);
  face.corner[0]->viewX = -63.0000038f;
  // viewY 0 puts the sprite on the centre row, 120.
  face.corner[0]->viewY = 0.0f;
  const uint32_t* env = environment.data();
  const auto sprite = [env](FrameBuffer& f) { drawSprite(97, 120, 31, env, f, *blendScreen); };
  EXPECT_EQ(firstDifference(*drawn(), *expected(sprite)), -1);
}

}  // namespace
