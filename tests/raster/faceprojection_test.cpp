// The face dispatch's projection: the vector version against the plain one,
// field for field, over ordinary, huge, tiny, infinite and NaN values and the
// edges of the 32-bit range.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "raster/faceprojection.h"

namespace {

#if DEMO_X86_64
TEST(FaceProjection, VectorMatchesThePlainOne) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values the conversion cannot hold or cannot tell from the lowest integer,
  // and their neighbours.
  const float special[] = {0.0f, -0.0f, 0.5f, -0.99f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
                           -2147483904.0f, 1e30f, -1e30f, infinity, -infinity, nan, 1e-30f};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> screen(-400.0f, 400.0f), depth(1.0f, 2000.0f), texel(-300.0f, 600.0f);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(special)) - 1), odds(0, 9);
  const auto value = [&](std::uniform_real_distribution<float>& usual) {
    return odds(random) == 0 ? special[pick(random)] : usual(random);
  };
  Vertex vertices[3];
  Face face{};
  for (int n = 0; n < 20000; ++n) {
    for (int k = 0; k < 3; ++k) {
      Vertex& vertex = vertices[k];
      vertex.viewX = value(screen);
      vertex.viewY = value(screen);
      // Depths are positive; a tiny one sends the corner past the 32-bit range.
      vertex.viewZ = odds(random) == 0 ? 1e-30f : depth(random);
      face.corner[k] = &vertex;
      face.u[k] = value(texel);
      face.v[k] = value(texel);
      face.envU[k] = value(texel);
      face.envV[k] = value(texel);
    }
    const float centreX = odds(random) == 0 ? 2147483520.0f : 160.0f, centreY = 120.0f;
    const FaceCorners fast = projectFace(face, centreX, centreY), plain = projectFaceReference(face, centreX, centreY);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(fast.x[k], plain.x[k]) << "face " << n << " corner " << k;
      ASSERT_EQ(fast.y[k], plain.y[k]) << "face " << n << " corner " << k;
      ASSERT_EQ(fast.u[k], plain.u[k]) << "face " << n << " corner " << k;
      ASSERT_EQ(fast.v[k], plain.v[k]) << "face " << n << " corner " << k;
      ASSERT_EQ(fast.eu[k], plain.eu[k]) << "face " << n << " corner " << k;
      ASSERT_EQ(fast.ev[k], plain.ev[k]) << "face " << n << " corner " << k;
    }
  }
}
#endif

}  // namespace
