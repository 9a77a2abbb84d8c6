// Matrices: the rotation directions, the order of products, float sums.
#include "engine/matrix.h"
#include "engine/mesh.h"
#include "tests/engine/enginetest.h"

namespace {

using MatrixTest = EngineTest;

// Puts a point in a zeroed vertex and runs vertexTransform on it; the result is read back from
// viewX, viewY and viewZ, not from x, y and z.
Vertex transformed(float x, float y, float z, const Matrix& m) {
  Vertex vertex{};
  vertexSetPosition(vertex, x, y, z);
  vertexTransform(vertex, m);
  return vertex;
}

// Takes the builder as a function pointer, so one helper serves matRotationX, matRotationY and
// matRotationZ.
Matrix rotation(void (*build)(Matrix&, int), int angle) {
  Matrix m;
  build(m, angle);
  return m;
}

Matrix translation(float x, float y, float z) {
  Matrix m;
  matTranslation(x, y, z, m);
  return m;
}

// Takes a by value because matMultiply writes its result into its first argument; the caller's
// matrix is left as it was, and the first factor is the transform applied first.
Matrix product(Matrix a, const Matrix& b) {
  matMultiply(a, b);
  return a;
}

TEST_F(MatrixTest, RotationsAndTranslationMovePoints) {
  struct Case {
    const char* name;
    Matrix m;
    float x, y, z;
    float ex, ey, ez;
  };
  // 256 is a quarter turn: z 256 sends (1,0,0) to (0,1,0). 128 is an eighth, so (0,2,0) goes to
  // (0, 2 cos 45, 2 sin 45), which is 1.414 each. Order check: move then y 256 takes (1,0,0) to
  // (1,0,500), and y 256 then gives (500,0,-1).
  const Case cases[] = {
      {"z 256, x axis", rotation(matRotationZ, 256), 1, 0, 0, 0, 1, 0},
      {"z 256, y axis", rotation(matRotationZ, 256), 0, 1, 0, -1, 0, 0},
      {"x 256, y axis", rotation(matRotationX, 256), 0, 1, 0, 0, 0, 1},
      {"y 256, x axis", rotation(matRotationY, 256), 1, 0, 0, 0, 0, -1},
      {"x 128", rotation(matRotationX, 128), 0, 2, 0, 0, 1.41421354f, 1.41421354f},
      {"translation", translation(4, -5, 500), 1, 2, 3, 5, -3, 503},
      {"z 256 then move", product(rotation(matRotationZ, 256), translation(0, 0, 500)), 1, 0, 0, 0, 1, 500},
      {"y 256 then move", product(rotation(matRotationY, 256), translation(0, 0, 500)), 1, 0, 0, 0, 0, 499},
      {"move then y 256", product(translation(0, 0, 500), rotation(matRotationY, 256)), 1, 0, 0, 500, 0, -1},
  };
  for (const Case& c : cases) {
    const Vertex v = transformed(c.x, c.y, c.z, c.m);
    // The tolerance is needed because the table values at a quarter turn are tiny but not exactly
    // 0 or 1.
    EXPECT_NEAR(v.viewX, c.ex, 1e-4) << c.name;
    EXPECT_NEAR(v.viewY, c.ey, 1e-4) << c.name;
    EXPECT_NEAR(v.viewZ, c.ez, 1e-4) << c.name;
  }
}

TEST_F(MatrixTest, IdentityLeavesPointsExactly) {
  Matrix identity;
  matIdentity(identity);
  // Equality is exact: multiplying by 1 and adding products with 0 can round nothing, even for
  // 1e-30.
  const Vertex v = transformed(1.25f, -7.5f, 1e-30f, identity);
  EXPECT_EQ(v.viewX, 1.25f);
  EXPECT_EQ(v.viewY, -7.5f);
  EXPECT_EQ(v.viewZ, 1e-30f);
}

// Every element from the old A, whatever was written before it; B unchanged.
TEST_F(MatrixTest, MultiplyReadsTheWholeOldMatrix) {
  Matrix a, b, expected;
  // Row-major, with index r * 4 + c. The entries of a are 1 to 16, and those of b are -2 to 2, so
  // every integer sum is exact in float.
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>(i % 5 - 2);
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      int sum = 0;
      // Element (r, k) of a is r * 4 + k + 1, and element (k, c) of b is (k * 4 + c) % 5 - 2, so
      // the ordinary row-by-column product is computed apart from matMultiply.
      for (int k = 0; k < 4; ++k) sum += (r * 4 + k + 1) * ((k * 4 + c) % 5 - 2);
      expected[r * 4 + c] = static_cast<float>(sum);
    }
  }
  const Matrix bBefore = b;
  matMultiply(a, b);
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, bBefore);
}

// The four-term sums are float, rounded term by term: 1e8 + 1 is 1e8 in float,
// so the sum below is 0 where double would give 1.
TEST_F(MatrixTest, SumsAreRoundedAsFloats) {
  Matrix a, ones;
  matIdentity(a);
  a[0] = 1e8f;
  a[1] = 1.0f;
  a[2] = -1e8f;
  ones.fill(1.0f);
  // Row 0 of a is (1e8, 1, -1e8, 0), so element 0 is ((1e8 + 1) - 1e8) + 0 summed in order.
  matMultiply(a, ones);
  EXPECT_EQ(a[0], 0.0f);

  Matrix column;
  column.fill(0.0f);
  // Ones at indices 0, 4 and 8 make viewX the plain sum x + y + z. vertexTransform then meets the
  // same cancellation as matMultiply above.
  column[0] = column[4] = column[8] = 1.0f;
  EXPECT_EQ(transformed(1e8f, 1.0f, -1e8f, column).viewX, 0.0f);
}

}  // namespace
