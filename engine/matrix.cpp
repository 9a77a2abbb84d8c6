// The 4x4 matrix operations in 32-bit float, rounded after every operation.
#include "engine/matrix.h"

#include "engine/mesh.h"
#include "engine/tables.h"

namespace {

float& at(Matrix& m, int row, int column) { return m[row * 4 + column]; }
float at(const Matrix& m, int row, int column) { return m[row * 4 + column]; }

// Identity, then the rotation that turns axis i towards axis j:
// (i, i) = c, (i, j) = s, (j, i) = -s, (j, j) = c.
void planeRotation(Matrix& m, int angle, int i, int j) {
  const float s = sinTable[angle], c = cosTable[angle];
  matIdentity(m);
  at(m, i, i) = c;
  at(m, i, j) = s;
  at(m, j, i) = -s;
  at(m, j, j) = c;
}

}  // namespace

void matIdentity(Matrix& m) {
  m.fill(0.0f);
  for (int i = 0; i < 4; ++i) at(m, i, i) = 1.0f;
}

void matMultiply(Matrix& a, const Matrix& b) {
  Matrix product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      at(product, r, c) = at(a, r, 0) * at(b, 0, c) + at(a, r, 1) * at(b, 1, c) +
                          at(a, r, 2) * at(b, 2, c) + at(a, r, 3) * at(b, 3, c);
    }
  }
  a = product;
}

void matTranslation(float x, float y, float z, Matrix& m) {
  matIdentity(m);
  at(m, 3, 0) = x;
  at(m, 3, 1) = y;
  at(m, 3, 2) = z;
}

void matRotationX(Matrix& m, int angle) { planeRotation(m, angle, 1, 2); }
void matRotationY(Matrix& m, int angle) { planeRotation(m, angle, 2, 0); }
void matRotationZ(Matrix& m, int angle) { planeRotation(m, angle, 0, 1); }

void vertexTransform(Vertex& vertex, const Matrix& m) {
  const float x = vertex.x, y = vertex.y, z = vertex.z;
  vertex.viewX = x * at(m, 0, 0) + y * at(m, 1, 0) + z * at(m, 2, 0) + at(m, 3, 0);
  vertex.viewY = x * at(m, 0, 1) + y * at(m, 1, 1) + z * at(m, 2, 1) + at(m, 3, 1);
  vertex.viewZ = x * at(m, 0, 2) + y * at(m, 1, 2) + z * at(m, 2, 2) + at(m, 3, 2);
}
