// Transform and lighting: corner pointers, the object-to-camera matrix, camera-space
// positions, normals and environment-map coordinates.
#include "engine/transform.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/numeric.h"
#include "platform/cpu.h"

#if DEMO_X86_64
#include <emmintrin.h>
#endif

namespace {

void clearVertexNormals(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    Vertex& vertex = mesh.vertices[i];
    vertex.nx = vertex.ny = vertex.nz = 0.0f;
    vertex.shareCount = 0;
  }
}

// The unit normal (corner 1 - corner 0) x (corner 2 - corner 0), or the plain
// cross product when its length is 0, added to each corner.
void computeFaceNormal(Face& face) {
  const Vertex& p0 = *face.corner[0];
  const Vertex& p1 = *face.corner[1];
  const Vertex& p2 = *face.corner[2];
  const float e1x = p1.viewX - p0.viewX, e1y = p1.viewY - p0.viewY, e1z = p1.viewZ - p0.viewZ;
  const float e2x = p2.viewX - p0.viewX, e2y = p2.viewY - p0.viewY, e2z = p2.viewZ - p0.viewZ;
  float nx = e1y * e2z - e1z * e2y;
  float ny = e1z * e2x - e1x * e2z;
  float nz = e1x * e2y - e1y * e2x;
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length != 0.0f) {
    nx = nx / length;
    ny = ny / length;
    nz = nz / length;
  }
  face.nx = nx;
  face.ny = ny;
  face.nz = nz;
  for (Vertex* corner : face.corner) {
    corner->nx += nx;
    corner->ny += ny;
    corner->nz += nz;
    ++corner->shareCount;
  }
}

void averageVertexNormals(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    Vertex& vertex = mesh.vertices[i];
    if (vertex.shareCount == 0) continue;
    vertex.nx = vertex.nx / vertex.shareCount;
    vertex.ny = vertex.ny / vertex.shareCount;
    vertex.nz = vertex.nz / vertex.shareCount;
  }
}

// A normal component in -1..1 as an environment-map texel 24..232, a whole number.
float environmentCoordinate(float component) {
  return static_cast<float>(truncToInt32(104.0 * component + 128.0));
}

#if DEMO_X86_64
// environmentCoordinate of two components at once: a conversion gives
// INT32_MIN for every value it cannot hold and for NaN, and those take the
// plain way.
__m128i environmentPair(float first, float second) {
  const __m128d components = _mm_setr_pd(first, second);
  return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(104.0), components), _mm_set1_pd(128.0)));
}
#endif

}  // namespace

#if DEMO_X86_64
// envU and envV lie one after the other, so the six coordinates are worked
// out in the order they are stored: two per conversion.
void faceSetEnvironmentCoordinates(Face& face) {
  static_assert(offsetof(Face, envV) == offsetof(Face, envU) + 3 * sizeof(float));
  const Vertex& c0 = *face.corner[0];
  const Vertex& c1 = *face.corner[1];
  const Vertex& c2 = *face.corner[2];
  const __m128i first = _mm_unpacklo_epi64(environmentPair(c0.nx, c1.nx), environmentPair(c2.nx, c0.ny));
  const __m128i last = environmentPair(c1.ny, c2.ny);
  const __m128i lowest = _mm_set1_epi32(std::numeric_limits<int32_t>::min());
  if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(first, lowest), _mm_cmpeq_epi32(last, lowest))) != 0) {
    faceSetEnvironmentCoordinatesReference(face);
    return;
  }
  float coordinates[6];
  _mm_storeu_ps(coordinates, _mm_cvtepi32_ps(first));
  _mm_storel_pi(reinterpret_cast<__m64*>(coordinates + 4), _mm_cvtepi32_ps(last));
  std::memcpy(reinterpret_cast<unsigned char*>(&face) + offsetof(Face, envU), coordinates, sizeof coordinates);
}
#endif

void faceSetEnvironmentCoordinatesReference(Face& face) {
  for (int k = 0; k < 3; ++k) {
    face.envU[k] = environmentCoordinate(face.corner[k]->nx);
    face.envV[k] = environmentCoordinate(face.corner[k]->ny);
  }
}

void meshResolveFaces(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.faceCount; ++i) {
    Face& face = mesh.faces[i];
    for (int k = 0; k < 3; ++k) face.corner[k] = &mesh.vertices[face.vertexIndex[k]];
  }
}

void meshBuildMatrix(Mesh& mesh) {
  Matrix step;
  matIdentity(mesh.matrix);
  matRotationX(step, mesh.angleX);
  matMultiply(mesh.matrix, step);
  matRotationY(step, mesh.angleY);
  matMultiply(mesh.matrix, step);
  matRotationZ(step, mesh.angleZ);
  matMultiply(mesh.matrix, step);
  matTranslation(mesh.posX, mesh.posY, mesh.posZ, step);
  matMultiply(mesh.matrix, step);
}

void meshTransform(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) vertexTransform(mesh.vertices[i], mesh.matrix);
}

void meshComputeNormals(Mesh& mesh) {
  clearVertexNormals(mesh);
  for (int32_t i = 0; i < mesh.faceCount; ++i) computeFaceNormal(mesh.faces[i]);
  averageVertexNormals(mesh);
  // Chosen once for the mesh: a check in each call would cost a quarter of it.
#if DEMO_X86_64
  const auto setEnvironment =
      cpuLevel() >= CpuLevel::sse2 ? faceSetEnvironmentCoordinates : faceSetEnvironmentCoordinatesReference;
#else
  const auto setEnvironment = faceSetEnvironmentCoordinatesReference;
#endif
  for (int32_t i = 0; i < mesh.faceCount; ++i) setEnvironment(mesh.faces[i]);
}
