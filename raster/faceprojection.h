// A face's corners as the face dispatch hands them to the primitives: the
// projected screen positions and the truncated texture and environment
// coordinates.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "platform/cpu.h"

struct FaceCorners {
  int32_t x[3], y[3];    // screen column and row, whole pixels
  int32_t u[3], v[3];    // texture coordinates, texels
  int32_t eu[3], ev[3];  // environment-map coordinates, texels
};

#if DEMO_X86_64
// Corner k at (centreX + 256 viewX / viewZ, centreY + 256 viewY / viewZ): the
// product before the division, in double, held as a float, then truncated
// toward zero; u, v, envU and envV truncated. Truncation as truncToInt32
// (saturating, NaN to 0). Two coordinates per division and four truncations
// per conversion (SSE2); drawFaces uses it from that level up, the reference
// below it.
FaceCorners projectFace(const Face& face, float centreX, float centreY);
#endif

// The same one value at a time: the oracle for projectFace.
FaceCorners projectFaceReference(const Face& face, float centreX, float centreY);
