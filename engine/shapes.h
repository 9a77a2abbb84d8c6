// The shape generators: a textured sphere, and the blob that waves its radius with time.
#pragma once

#include <cstdint>

#include "engine/mesh.h"

// Builds a sphere of radius `radius` on a grid of `meridians` (L) by `rings`
// (T), both whole numbers, L >= 1, T >= 1, (T - 1) * trunc(1024 / L) <= 1023:
// vertex i * T + j lies on meridian i and ring j (ring 0 the north pole at
// (0, radius, 0), L copies), then the south pole; L * T + 1 vertices and
// 2 * (T - 1) * L faces, which the capacities must hold. The faces' normals
// point inwards. u runs uStep per ring, v vStep per meridian, each truncated
// and limited to 255. Face materials are left as they were. Needs engineInit.
void makeSphere(Mesh& mesh, float radius, float uStep, float vStep, float meridians, float rings);

// Rewrites the L * T + 1 vertices of a mesh that makeSphere built with the same
// L and T, the radius of each grid vertex waving with time (quantised to whole
// units); the south pole stays at (0, -baseRadius, 0). Faces are untouched.
// Needs engineInit; meridians >= 1.
void makeBlob(Mesh& mesh, float baseRadius, int32_t meridians, int32_t rings, float time, int32_t freqA,
              int32_t freqB, int32_t ampA, int32_t ampB);
