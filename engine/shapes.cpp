// The sphere and blob generators on their shared meridian-by-ring grid.
#include "engine/shapes.h"

#include "engine/numeric.h"
#include "engine/tables.h"

namespace {

// The point at polar angle `polar` and longitude `longitude` (table indices)
// and radius r, each coordinate a float product taken left to right.
void setGridPosition(Vertex& vertex, int32_t polar, int32_t longitude, float r) {
  vertexSetPosition(vertex, sinTable[polar] * sinTable[longitude] * r, cosTable[polar] * r,
                    sinTable[polar] * cosTable[longitude] * r);
}

// The texture coordinates of the cell at ring r and meridian s: u on the
// cell's two rings, v on its two meridians, each truncated.
struct CellCoordinates {
  int32_t u0, u1, v0, v1;
};

CellCoordinates cellCoordinates(int32_t r, int32_t s, float uStep, float vStep) {
  const float u = r * uStep, v = s * vStep;
  return {truncToInt32(u), truncToInt32(u + uStep), truncToInt32(v), truncToInt32(v + vStep)};
}

// Faces below the north cap, rings 1 .. T - 1; the last ring closes on the
// south pole and the last meridian on meridian 0.
Face* buildFirstFamily(Face* face, int32_t meridians, int32_t rings, int32_t southPole, float uStep,
                       float vStep) {
  for (int32_t r = 1; r < rings; ++r) {
    for (int32_t s = 0; s < meridians; ++s, ++face) {
      const int32_t a = s * rings + r;
      const int32_t b = r == rings - 1 ? southPole : s * rings + r + 1;
      const int32_t c = s == meridians - 1 ? r : (s + 1) * rings + r;
      faceSetVertices(*face, c, b, a);
      const CellCoordinates t = cellCoordinates(r, s, uStep, vStep);
      faceSetTexCoords(*face, t.u0, t.v1, t.u1, t.v0, t.u0, t.v0);
    }
  }
  return face;
}

// Faces above the south cap, rings 0 .. T - 2; ring 0 uses vertex 0 as the
// north pole.
Face* buildSecondFamily(Face* face, int32_t meridians, int32_t rings, float uStep, float vStep) {
  for (int32_t r = 0; r <= rings - 2; ++r) {
    for (int32_t s = 0; s < meridians; ++s, ++face) {
      const int32_t next = s == meridians - 1 ? 0 : (s + 1) * rings;
      const int32_t a = next + r + 1;
      const int32_t b = r == 0 ? 0 : next + r;
      const int32_t c = s * rings + r + 1;
      faceSetVertices(*face, c, b, a);
      const CellCoordinates t = cellCoordinates(r, s, uStep, vStep);
      faceSetTexCoords(*face, t.u1, t.v0, t.u0, t.v1, t.u1, t.v1);
    }
  }
  return face;
}

}  // namespace

void makeSphere(Mesh& mesh, float radius, float uStep, float vStep, float meridians, float rings) {
  const int32_t step = truncToInt32(1024.0 / meridians);
  const int32_t lCount = truncToInt32(meridians), tCount = truncToInt32(rings);
  Vertex* vertex = mesh.vertices;
  for (int32_t i = 0; i < lCount; ++i) {
    for (int32_t j = 0; j < tCount; ++j) setGridPosition(*vertex++, j * step, i * step, radius);
  }
  vertexSetPosition(*vertex++, 0.0f, -radius, 0.0f);
  mesh.vertexCount = static_cast<int32_t>(vertex - mesh.vertices);

  Face* face = buildFirstFamily(mesh.faces, lCount, tCount, mesh.vertexCount - 1, uStep, vStep);
  face = buildSecondFamily(face, lCount, tCount, uStep, vStep);
  mesh.faceCount = static_cast<int32_t>(face - mesh.faces);
}

void makeBlob(Mesh& mesh, float baseRadius, int32_t meridians, int32_t rings, float time, int32_t freqA,
              int32_t freqB, int32_t ampA, int32_t ampB) {
  // Only the phases' low 10 bits are read, so a time too large for a 32-bit
  // phase keeps waving instead of being undefined.
  const float swingA = ampA * sinTable[truncLow32(time * 12.0) & 1023];
  const float swingB = ampB * sinTable[truncLow32(time * 17.0) & 1023];
  const int32_t step = 1024 / meridians;
  // The wave indices are reduced to the table; unsigned products keep the
  // low bits of the exact product without overflow.
  const uint32_t waveStepA = static_cast<uint32_t>(freqA) * static_cast<uint32_t>(step);
  const uint32_t waveStepB = static_cast<uint32_t>(freqB) * static_cast<uint32_t>(step);
  Vertex* vertex = mesh.vertices;
  for (int32_t i = 0; i < meridians; ++i) {
    const float w1 = swingA * sinTable[(waveStepA * i) & 1023] + baseRadius;
    for (int32_t j = 0; j < rings; ++j) {
      const float w2 = swingB * cosTable[(waveStepB * j) & 1023];
      // Float, not double: a tiny table entry must round away (180 - 1.6e-8
      // is 180, not 179 after truncation). The radius is a whole number.
      const float r = static_cast<float>(truncToInt32(w1 - w2));
      setGridPosition(*vertex++, j * step, i * step, r);
    }
  }
  vertexSetPosition(*vertex++, 0.0f, -baseRadius, 0.0f);
  mesh.vertexCount = static_cast<int32_t>(vertex - mesh.vertices);
}
