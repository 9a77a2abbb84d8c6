// The face dispatch's projection and truncation, plain and with SSE2.
#include "raster/faceprojection.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/numeric.h"
#include "platform/cpu.h"

#if DEMO_X86_64
#include <emmintrin.h>
#endif

// A projection beyond the float range is held as an infinity, which the
// truncation then saturates.
static_assert(std::numeric_limits<float>::is_iec559);

namespace {

int32_t projectCoordinate(float centre, float coordinate, float depth) {
  return truncToInt32(static_cast<float>(centre + 256.0 * coordinate / depth));
}

#if DEMO_X86_64
// truncToInt32 of four floats: one conversion, which gives INT32_MIN for every
// value it cannot hold and for NaN, and the plain truncation for the lanes it
// gave INT32_MIN.
__m128i truncFour(__m128 values) {
  const __m128i whole = _mm_cvttps_epi32(values);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_set1_epi32(std::numeric_limits<int32_t>::min()))) == 0) {
    return whole;
  }
  alignas(16) float value[4];
  alignas(16) int32_t result[4];
  _mm_store_ps(value, values);
  for (int k = 0; k < 4; ++k) result[k] = truncToInt32(value[k]);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(result));
}

// One corner's projected (x, y), each held as a float.
__m128 projectPair(__m128d centre, const Vertex& vertex) {
  const __m128d xy = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(vertex.viewX), _mm_set_ss(vertex.viewY)));
  const __m128d quotient = _mm_div_pd(_mm_mul_pd(_mm_set1_pd(256.0), xy), _mm_set1_pd(vertex.viewZ));
  return _mm_cvtpd_ps(_mm_add_pd(centre, quotient));
}
#endif

}  // namespace

#if DEMO_X86_64
FaceCorners projectFace(const Face& face, float centreX, float centreY) {
  const __m128d centre = _mm_setr_pd(centreX, centreY);
  alignas(16) int32_t xy[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(xy),
                  truncFour(_mm_movelh_ps(projectPair(centre, *face.corner[0]), projectPair(centre, *face.corner[1]))));
  _mm_store_si128(reinterpret_cast<__m128i*>(xy + 4), truncFour(projectPair(centre, *face.corner[2])));
  // u, v, envU and envV lie one after the other, three floats each.
  static_assert(offsetof(Face, v) == offsetof(Face, u) + 3 * sizeof(float) &&
                offsetof(Face, envU) == offsetof(Face, v) + 3 * sizeof(float) &&
                offsetof(Face, envV) == offsetof(Face, envU) + 3 * sizeof(float));
  float coordinates[12];
  std::memcpy(coordinates, reinterpret_cast<const unsigned char*>(&face) + offsetof(Face, u), sizeof coordinates);
  alignas(16) int32_t texels[12];
  for (int i = 0; i < 3; ++i) {
    _mm_store_si128(reinterpret_cast<__m128i*>(texels + 4 * i), truncFour(_mm_loadu_ps(coordinates + 4 * i)));
  }
  FaceCorners corners;
  for (int k = 0; k < 3; ++k) {
    corners.x[k] = xy[2 * k];
    corners.y[k] = xy[2 * k + 1];
    corners.u[k] = texels[k];
    corners.v[k] = texels[3 + k];
    corners.eu[k] = texels[6 + k];
    corners.ev[k] = texels[9 + k];
  }
  return corners;
}
#endif

FaceCorners projectFaceReference(const Face& face, float centreX, float centreY) {
  FaceCorners corners;
  for (int k = 0; k < 3; ++k) {
    const Vertex& vertex = *face.corner[k];
    corners.x[k] = projectCoordinate(centreX, vertex.viewX, vertex.viewZ);
    corners.y[k] = projectCoordinate(centreY, vertex.viewY, vertex.viewZ);
    corners.u[k] = truncToInt32(face.u[k]);
    corners.v[k] = truncToInt32(face.v[k]);
    corners.eu[k] = truncToInt32(face.envU[k]);
    corners.ev[k] = truncToInt32(face.envV[k]);
  }
  return corners;
}
