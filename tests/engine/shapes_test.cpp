// The sphere's grid, faces and texture coordinates; the blob's waves and their precision.
#include <map>
#include <utility>
#include <vector>

#include "engine/shapes.h"
#include "tests/engine/enginetest.h"

namespace {

class ShapesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    meshCreate(mesh, 1024, 1024);
  }
  void TearDown() override {
    meshDestroy(mesh);
    EngineTest::TearDown();
  }

  std::vector<int32_t> corners(int face) const {
    const int32_t* index = mesh.faces[face].vertexIndex;
    return {index[0], index[1], index[2]};
  }

  Mesh mesh;
};

TEST_F(ShapesTest, SphereOf32By16) {
  makeSphere(mesh, 180, 16, 8, 32, 16);
  EXPECT_EQ(mesh.vertexCount, 513);
  EXPECT_EQ(mesh.faceCount, 960);
  EXPECT_EQ(corners(0), (std::vector<int32_t>{17, 2, 1}));
  EXPECT_EQ(corners(479), (std::vector<int32_t>{15, 512, 511}));
  EXPECT_EQ(corners(480), (std::vector<int32_t>{1, 0, 17}));
  EXPECT_EQ(corners(959), (std::vector<int32_t>{511, 14, 15}));

  struct Point {
    int index;
    float x, y, z;
  };
  // Vertex i * 16 + j on meridian i, ring j; ring 0 the north pole.
  const Point points[] = {
      {512, 0, -180, 0},  {0, 0, 180, 0},  {16, 0, 180, 0},
      {8 * 16 + 8, 180, 0, 0},    // polar and longitude 90 degrees
      {16 * 16 + 8, 0, 0, -180},  // longitude 180 degrees
      {0 * 16 + 8, 0, 0, 180},
  };
  for (const Point& p : points) {
    const Vertex& v = mesh.vertices[p.index];
    EXPECT_NEAR(v.x, p.x, 1e-4) << p.index;
    EXPECT_NEAR(v.y, p.y, 1e-4) << p.index;
    EXPECT_NEAR(v.z, p.z, 1e-4) << p.index;
  }
  EXPECT_EQ(mesh.vertices[512].y, -180.0f);
  EXPECT_EQ(mesh.vertices[16].y, 180.0f);
}

// Every edge of the closed sphere belongs to exactly two faces, once in each
// direction (one consistent winding).
TEST_F(ShapesTest, SphereIsClosedWithOneWinding) {
  makeSphere(mesh, 180, 16, 8, 32, 16);
  std::map<std::pair<int, int>, int> directed;
  for (int f = 0; f < mesh.faceCount; ++f) {
    const std::vector<int32_t> c = corners(f);
    for (int k = 0; k < 3; ++k) ++directed[{c[k], c[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : directed) {
    ASSERT_EQ(count, 1) << edge.first << "->" << edge.second;
    ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "->" << edge.second;
  }
}

TEST_F(ShapesTest, SmallSpheres) {
  makeSphere(mesh, 1, 16, 16, 4, 2);
  EXPECT_EQ(mesh.vertexCount, 9);
  const std::vector<std::vector<int32_t>> expected = {{3, 8, 1}, {5, 8, 3}, {7, 8, 5}, {1, 8, 7},
                                                      {1, 0, 3}, {3, 0, 5}, {5, 0, 7}, {7, 0, 1}};
  ASSERT_EQ(mesh.faceCount, 8);
  for (int f = 0; f < 8; ++f) EXPECT_EQ(corners(f), expected[f]) << "face " << f;

  makeSphere(mesh, 1, 16, 16, 5, 1);
  EXPECT_EQ(mesh.vertexCount, 6);
  EXPECT_EQ(mesh.faceCount, 0);
}

TEST_F(ShapesTest, SphereTexCoordsTruncateAndLimit) {
  struct Case {
    float uStep, vStep;
    int face;
    float u[3], v[3];
  };
  const Case cases[] = {
      {16, 8, 0, {16, 32, 16}, {8, 0, 0}},                // ring 1, meridian 0
      {16, 8, 480, {16, 0, 16}, {0, 8, 8}},               // ring 0, meridian 0
      {16, 16, 479, {240, 255, 240}, {255, 255, 255}},    // meridian 31: v = 496
      {16, 16, 14 * 32 + 16, {240, 255, 240}, {255, 255, 255}},  // meridian 16: v = 256
      {16, 16, 14 * 32 + 15, {240, 255, 240}, {255, 240, 240}},  // meridian 15: v = 240
      {2.7f, 3.9f, 1, {2, 5, 2}, {7, 3, 3}},              // ring 1, meridian 1
  };
  for (const Case& c : cases) {
    makeSphere(mesh, 180, c.uStep, c.vStep, 32, 16);
    const Face& face = mesh.faces[c.face];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(face.u[k], c.u[k]) << "face " << c.face << " corner " << k;
      EXPECT_EQ(face.v[k], c.v[k]) << "face " << c.face << " corner " << k;
    }
  }
}

TEST_F(ShapesTest, RebuildKeepsTheMaterials) {
  Material material;
  makeSphere(mesh, 180, 16, 16, 32, 16);
  meshSetMaterial(mesh, &material);
  makeSphere(mesh, 200, 16, 8, 32, 16);
  for (int f = 0; f < mesh.faceCount; ++f) ASSERT_EQ(mesh.faces[f].material, &material) << f;
}

// Without waves every grid vertex lies where makeSphere puts it for the whole
// radius, and the south pole stays at the unrounded one.
TEST_F(ShapesTest, BlobWithoutWavesIsTheWholeRadiusSphere) {
  Mesh sphere;
  meshCreate(sphere, 1024, 1024);
  makeSphere(sphere, 180, 16, 8, 32, 16);
  struct Case {
    float time;
    int32_t ampA, ampB;
  };
  const Case cases[] = {{0.0f, 80, 50}, {5.3f, 0, 0}, {2147483648.0f, 80, 50}};
  for (const Case& c : cases) {
    makeBlob(mesh, 180.7f, 32, 16, c.time, 3, 3, c.ampA, c.ampB);
    ASSERT_EQ(mesh.vertexCount, 513);
    for (int i = 0; i < 512; ++i) {
      ASSERT_EQ(mesh.vertices[i].x, sphere.vertices[i].x) << "time " << c.time << " vertex " << i;
      ASSERT_EQ(mesh.vertices[i].y, sphere.vertices[i].y) << "time " << c.time << " vertex " << i;
      ASSERT_EQ(mesh.vertices[i].z, sphere.vertices[i].z) << "time " << c.time << " vertex " << i;
    }
    EXPECT_EQ(mesh.vertices[512].y, -180.7f);
  }
  meshDestroy(sphere);
}

// Vertex (8, 8) lies at polar angle and longitude 90 degrees, so its x is its
// radius exactly; vertex (24, 8) at longitude 270 degrees has x = -radius.
TEST_F(ShapesTest, BlobWaves) {
  struct Case {
    const char* name;
    float time;
    int32_t freqA, freqB, ampA, ampB;
    int meridian;
    float x;
  };
  const Case cases[] = {
      // time 21.4: phase A 256 (sine 1); the longitude wave at its crest and trough.
      {"wave A crest", 21.4f, 1, 1, 80, 0, 8, 260},
      {"wave A trough", 21.4f, 1, 1, 80, 0, 24, -100},
      // time 15.1: phase B 256; ring 8 of freqB 2 sits at cosine -1.
      {"wave B", 15.1f, 1, 2, 0, 50, 8, 230},
      {"wave B index reduced", 15.1f, 1, 100, 0, 50, 8, 130},  // 100 * 8 * 32 AND 1023 = 0
      // 180 - 26 x 6.15e-10 (cosTable[768] is not 0) stays 180 in float;
      // double would truncate it to 179.
      {"float, not double", 15.1f, 1, 3, 0, 26, 8, 180},
      // 2^31 + 256 steps of time: phase A 12 x that (low bits 0), phase B
      // 17 x that (low bits 256). No 32-bit phase holds it.
      {"huge time", 2147483904.0f, 1, 2, 80, 50, 8, 230},
  };
  makeSphere(mesh, 180, 16, 8, 32, 16);
  for (const Case& c : cases) {
    makeBlob(mesh, 180.0f, 32, 16, c.time, c.freqA, c.freqB, c.ampA, c.ampB);
    EXPECT_EQ(mesh.vertices[c.meridian * 16 + 8].x, c.x) << c.name;
  }
}

}  // namespace
