// The engine's 4x4 matrix: rotations, translation, products, the point transform.
#pragma once

#include <array>

struct Vertex;

// Row-major, element (r, c) at r * 4 + c. Points are rows (x, y, z, 1)
// multiplied on the left, so row 3 holds the translation and in A * B the
// transformation of A applies first. Column 3 is never read by the transform.
using Matrix = std::array<float, 16>;

// All elements 0.0, the diagonal 1.0.
void matIdentity(Matrix& m);

// a = a * b, every element the float sum of its four products, left to right.
void matMultiply(Matrix& a, const Matrix& b);

// Identity with the translation (x, y, z) in row 3.
void matTranslation(float x, float y, float z, Matrix& m);

// Rotations about x, y and z by angle steps of 1/1024 turn; angle must lie in
// 0..1023 (it is not reduced). Need engineInit for the sine tables.
void matRotationX(Matrix& m, int angle);
void matRotationY(Matrix& m, int angle);
void matRotationZ(Matrix& m, int angle);

// The vertex's camera-space position (viewX, viewY, viewZ) becomes its
// object-space position (x, y, z, 1) times m, each a float sum left to right.
void vertexTransform(Vertex& vertex, const Matrix& m);
