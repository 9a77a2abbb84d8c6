// Face dispatch: projection, light level, sprite size, and the primitive each kind calls.
#include "raster/drawfaces.h"

#include "engine/numeric.h"
#include "engine/tables.h"
#include "platform/cpu.h"
#include "raster/faceprojection.h"
#include "raster/flatfill.h"
#include "raster/lineaa.h"
#include "raster/sprite.h"
#include "raster/texturefill.h"

namespace {

// trunc(255 nz), 0 when negative; a unit normal keeps it at most 255.
int32_t lightLevel(const Face& face) {
  const int32_t level = truncToInt32(face.nz * 255.0);
  return level < 0 ? 0 : level;
}

// Each material channel combined with the light level through its table.
uint32_t shadedColour(const Material& material, int32_t level) {
  const BlendTable& table = *material.blendTable;
  return static_cast<uint32_t>((table[material.red * 256 + level] << 16) +
                               (table[material.green * 256 + level] << 8) + table[material.blue * 256 + level]);
}

// spriteScale / viewZ of corner 0 limited to 0..255 before the truncation; a
// NaN quotient draws nothing.
int32_t spriteSize(const Material& material, const Face& face) {
  float size = material.spriteScale / face.corner[0]->viewZ;
  if (size < 0) size = 0;
  if (size > 255.0) size = 255.0f;
  return truncToInt32(size);
}

// Edges 0 to 1, 1 to 2 and 2 to 0, each when its bit of edgeMask is set, each
// drawn from its first corner to its second.
void drawEdges(const Material& material, const FaceCorners& c, FrameBuffer& frame) {
  for (int edge = 0; edge < 3; ++edge) {
    if ((material.edgeMask & (1 << edge)) == 0) continue;
    const int from = edge, to = (edge + 1) % 3;
    drawLineAA(c.x[from], c.y[from], c.x[to], c.y[to], frame, material.red, material.green, material.blue,
               lineFilterTable);
  }
}

using Projection = FaceCorners (*)(const Face& face, float centreX, float centreY);

void drawFace(const Face& face, FrameBuffer& frame, float centreX, float centreY, Projection project) {
  const Material& m = *face.material;
  const FaceCorners c = project(face, centreX, centreY);
  const int32_t(&x)[3] = c.x, (&y)[3] = c.y, (&u)[3] = c.u, (&v)[3] = c.v, (&eu)[3] = c.eu, (&ev)[3] = c.ev;
  // Each test stands alone, in this order; only MAT_LINES_SPRITE passes two.
  const uint32_t kind = m.kind;
  if (kind == MAT_TEXTURE_ENVMAP) {
    fillTriangleTextureEnvmap(x[0], y[0], u[0], v[0], eu[0], ev[0], x[1], y[1], u[1], v[1], eu[1], ev[1], x[2], y[2],
                              u[2], v[2], eu[2], ev[2], frame, m.texture, *m.blendTable, m.envMap);
  }
  if (kind == MAT_FLAT_SHADED) {
    fillTriangleFlat(x[0], y[0], x[1], y[1], x[2], y[2], shadedColour(m, lightLevel(face)), frame);
  }
  if (kind == MAT_TEXTURE_SHADED) {
    fillTriangleTextureShaded(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], frame,
                              m.texture, *m.blendTable, lightLevel(face));
  }
  if (kind == MAT_TEXTURE) {
    fillTriangleTexture(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], frame, m.texture);
  }
  if (kind == MAT_ENVMAP) {
    fillTriangleTexture(x[0], y[0], eu[0], ev[0], x[1], y[1], eu[1], ev[1], x[2], y[2], eu[2], ev[2], frame, m.envMap);
  }
  if (kind == MAT_LINES || kind == MAT_LINES_SPRITE) drawEdges(m, c, frame);
  if (kind == MAT_SPRITE || kind == MAT_LINES_SPRITE) {
    drawSprite(x[0], y[0], spriteSize(m, face), m.envMap, frame, *blendScreen);
  }
}

}  // namespace

// The list is in depth order, so the faces' records are read in no order the
// processor can foresee: each is fetched two faces ahead, its corners one
// ahead, while a face draws.
void drawFaces(const Scene& scene, FrameBuffer& frame, float centreX, float centreY) {
  // Chosen once for the list: a check in each call would cost a fifth of it.
#if DEMO_X86_64
  const Projection project = cpuLevel() >= CpuLevel::sse2 ? projectFace : projectFaceReference;
#else
  const Projection project = projectFaceReference;
#endif
  for (int32_t i = 0; i < scene.visibleCount; ++i) {
    if (i + 2 < scene.visibleCount) {
      const auto* ahead = reinterpret_cast<const char*>(scene.visible[i + 2].face);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    if (i + 1 < scene.visibleCount) {
      for (const Vertex* corner : scene.visible[i + 1].face->corner) __builtin_prefetch(corner);
    }
    drawFace(*scene.visible[i].face, frame, centreX, centreY, project);
  }
}
