// Transform and lighting: the mesh matrix, face and vertex normals, environment coordinates.
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/shapes.h"
#include "engine/transform.h"
#include "tests/engine/enginetest.h"

namespace {

struct Point {
  float x, y, z;
};

class TransformTest : public EngineTest {
 protected:
  void TearDown() override {
    if (created) meshDestroy(mesh);
    EngineTest::TearDown();
  }

  // A mesh at the origin with no rotation (so camera space = object space)
  // holding the given points and faces, brought into camera space.
  void buildFaces(const std::vector<Point>& points, const std::vector<std::vector<int32_t>>& faces) {
    meshCreate(mesh, 16, 16);
    created = true;
    for (const Point& p : points) vertexSetPosition(mesh.vertices[mesh.vertexCount++], p.x, p.y, p.z);
    for (const auto& f : faces) faceSetVertices(mesh.faces[mesh.faceCount++], f[0], f[1], f[2]);
    transformAll();
  }

  void transformAll() {
    meshResolveFaces(mesh);
    meshBuildMatrix(mesh);
    meshTransform(mesh);
    meshComputeNormals(mesh);
  }

  Mesh mesh;
  bool created = false;
};

TEST_F(TransformTest, MeshMatrixRotatesXThenYThenZThenMoves) {
  struct Case {
    const char* name;
    int ax, ay, az;
    Point in, out;
  };
  const Case cases[] = {
      {"no rotation", 0, 0, 0, {1, 2, 3}, {1, 2, 503}},
      {"y 90 degrees", 0, 256, 0, {100, 0, 0}, {0, 0, 400}},
      {"x before y", 256, 256, 0, {0, 1, 0}, {1, 0, 500}},
      {"y before z", 0, 256, 256, {0, 0, 1}, {0, 1, 500}},
  };
  for (const Case& c : cases) {
    buildFaces({c.in}, {});
    meshSetPosition(mesh, 0, 0, 500.0f);
    meshSetRotation(mesh, c.ax, c.ay, c.az);
    transformAll();
    const Vertex& v = mesh.vertices[0];
    EXPECT_NEAR(v.viewX, c.out.x, 1e-4) << c.name;
    EXPECT_NEAR(v.viewY, c.out.y, 1e-4) << c.name;
    EXPECT_NEAR(v.viewZ, c.out.z, 1e-4) << c.name;
    meshDestroy(mesh);
    created = false;
  }
}

// Corner k's environment coordinates come from the mean normal of its vertex:
// (1, 0, 0) gives (232, 128), (0, -1, 0) gives (128, 24), zero gives (128, 128).
TEST_F(TransformTest, NormalsAndEnvironmentCoordinates) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
    Point normal;
    float envU, envV;
  };
  const Case cases[] = {
      {"facing +x", {{5, 0, 10}, {5, 1, 10}, {5, 0, 11}}, {1, 0, 0}, 232, 128},
      {"facing -y", {{0, 3, 10}, {1, 3, 10}, {0, 3, 11}}, {0, -1, 0}, 128, 24},
      {"facing +z", {{0, 0, 10}, {2, 0, 10}, {0, 2, 10}}, {0, 0, 1}, 128, 128},
      {"collinear", {{0, 0, 10}, {1, 1, 11}, {2, 2, 12}}, {0, 0, 0}, 128, 128},
      // 4097 * 4097 - 4096 * 4098 = 1, but the first product rounds to the
      // second in float: the face is collinear in float arithmetic.
      {"cross product rounds to 0", {{0, 0, 500}, {4097, 4096, 500}, {4098, 4097, 500}}, {0, 0, 0}, 128, 128},
  };
  for (const Case& c : cases) {
    buildFaces(c.corners, {{0, 1, 2}});
    const Face& face = mesh.faces[0];
    EXPECT_EQ(face.nx, c.normal.x) << c.name;
    EXPECT_EQ(face.ny, c.normal.y) << c.name;
    EXPECT_EQ(face.nz, c.normal.z) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(face.corner[k], &mesh.vertices[k]) << c.name;
      EXPECT_EQ(face.corner[k]->shareCount, 1) << c.name;
      EXPECT_EQ(face.envU[k], c.envU) << c.name << " corner " << k;
      EXPECT_EQ(face.envV[k], c.envV) << c.name << " corner " << k;
    }
    meshDestroy(mesh);
    created = false;
  }
}

// A collinear face still counts at its corners and pulls their means to 0;
// a vertex no face uses keeps a zero normal.
TEST_F(TransformTest, VertexNormalsAreMeansOverSharingFaces) {
  buildFaces({{0, 0, 10}, {0, 2, 10}, {2, 0, 10}, {4, 0, 10}, {9, 9, 9}}, {{0, 1, 2}, {0, 2, 3}});
  EXPECT_EQ(mesh.faces[1].nz, 0.0f);
  const Vertex& shared = mesh.vertices[0];
  EXPECT_EQ(shared.shareCount, 2);
  EXPECT_EQ(shared.nz, -0.5f);
  EXPECT_EQ(mesh.vertices[1].nz, -1.0f);
  const Vertex& unused = mesh.vertices[4];
  EXPECT_EQ(unused.shareCount, 0);
  EXPECT_EQ(unused.nx, 0.0f);
  EXPECT_EQ(unused.ny, 0.0f);
  EXPECT_EQ(unused.nz, 0.0f);
}

// The sphere seen from the front: faces towards the camera have nz near +1,
// the poles' spare copies are unused, and the pole vertices share a fan.
TEST_F(TransformTest, SphereNormalsPointInwards) {
  meshCreate(mesh, 1024, 1024);
  created = true;
  makeSphere(mesh, 180, 16, 8, 32, 16);
  meshSetPosition(mesh, 0, 0, 500.0f);
  transformAll();
  float nearest = 1e9f, farthest = -1e9f;
  float nearestNz = 0, farthestNz = 0;
  for (int f = 0; f < mesh.faceCount; ++f) {
    const Face& face = mesh.faces[f];
    const float depth = face.corner[0]->viewZ + face.corner[1]->viewZ + face.corner[2]->viewZ;
    if (depth < nearest) nearest = depth, nearestNz = face.nz;
    if (depth > farthest) farthest = depth, farthestNz = face.nz;
  }
  EXPECT_GT(nearestNz, 0.98f);
  EXPECT_LT(farthestNz, -0.98f);
  EXPECT_EQ(mesh.vertices[0].shareCount, 32);
  EXPECT_EQ(mesh.vertices[512].shareCount, 32);
  for (int i = 1; i < 32; ++i) {
    const Vertex& copy = mesh.vertices[i * 16];
    ASSERT_EQ(copy.shareCount, 0) << i;
    ASSERT_EQ(copy.nx, 0.0f);
    ASSERT_EQ(copy.ny, 0.0f);
    ASSERT_EQ(copy.nz, 0.0f);
  }
  for (int f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(mesh.faces[f].envU[k], 24.0f);
      ASSERT_LE(mesh.faces[f].envU[k], 232.0f);
    }
  }
}

#if DEMO_X86_64
// The vector environment coordinates against the plain ones, bit for bit:
// unit normals, components far outside -1..1 (saturating), infinities and NaN.
TEST(EnvironmentCoordinates, VectorMatchesThePlainOne) {
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0e7f, -2.0e7f, 3.0e38f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(9);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(special)) - 1), odds(0, 9);
  Vertex vertices[3] = {};
  Face fast{}, plain{};
  for (int n = 0; n < 20000; ++n) {
    for (int k = 0; k < 3; ++k) {
      vertices[k].nx = odds(random) == 0 ? special[pick(random)] : unit(random);
      vertices[k].ny = odds(random) == 0 ? special[pick(random)] : unit(random);
      fast.corner[k] = plain.corner[k] = &vertices[k];
    }
    faceSetEnvironmentCoordinates(fast);
    faceSetEnvironmentCoordinatesReference(plain);
    ASSERT_EQ(std::memcmp(fast.envU, plain.envU, sizeof fast.envU), 0) << "face " << n;
    ASSERT_EQ(std::memcmp(fast.envV, plain.envV, sizeof fast.envV), 0) << "face " << n;
  }
}
#endif

}  // namespace
