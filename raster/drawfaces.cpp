// Face dispatch: projection, light level, sprite size, and the primitive each kind calls.
#include "raster/drawfaces.h"

#include <limits>

#include "engine/numeric.h"
#include "engine/tables.h"
#include "raster/flatfill.h"
#include "raster/lineaa.h"
#include "raster/sprite.h"
#include "raster/texturefill.h"

// A projection beyond the float range is held as an infinity, which the
// truncation then saturates.
static_assert(std::numeric_limits<float>::is_iec559);

namespace {

// A corner's position on the screen, in whole pixels.
struct ScreenCorner {
  int32_t x, y;
};

// centre + 256 coordinate / depth: the product before the division, in
// double, held as a float, then truncated toward zero.
int32_t projectCoordinate(float centre, float coordinate, float depth) {
  return truncToInt32(static_cast<float>(centre + 256.0 * coordinate / depth));
}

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
void drawEdges(const Material& material, const ScreenCorner (&corner)[3], FrameBuffer& frame) {
  for (int edge = 0; edge < 3; ++edge) {
    if ((material.edgeMask & (1 << edge)) == 0) continue;
    const ScreenCorner& from = corner[edge];
    const ScreenCorner& to = corner[(edge + 1) % 3];
    drawLineAA(from.x, from.y, to.x, to.y, frame, material.red, material.green, material.blue, lineFilterTable);
  }
}

void drawFace(const Face& face, FrameBuffer& frame, float centreX, float centreY) {
  const Material& m = *face.material;
  ScreenCorner c[3];
  int32_t u[3], v[3], eu[3], ev[3];
  for (int k = 0; k < 3; ++k) {
    const Vertex& vertex = *face.corner[k];
    c[k] = {projectCoordinate(centreX, vertex.viewX, vertex.viewZ),
            projectCoordinate(centreY, vertex.viewY, vertex.viewZ)};
    u[k] = truncToInt32(face.u[k]);
    v[k] = truncToInt32(face.v[k]);
    eu[k] = truncToInt32(face.envU[k]);
    ev[k] = truncToInt32(face.envV[k]);
  }
  // Each test stands alone, in this order; only MAT_LINES_SPRITE passes two.
  const uint32_t kind = m.kind;
  if (kind == MAT_TEXTURE_ENVMAP) {
    fillTriangleTextureEnvmap(c[0].x, c[0].y, u[0], v[0], eu[0], ev[0], c[1].x, c[1].y, u[1], v[1], eu[1], ev[1],
                              c[2].x, c[2].y, u[2], v[2], eu[2], ev[2], frame, m.texture, *m.blendTable, m.envMap);
  }
  if (kind == MAT_FLAT_SHADED) {
    fillTriangleFlat(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, shadedColour(m, lightLevel(face)), frame);
  }
  if (kind == MAT_TEXTURE_SHADED) {
    fillTriangleTextureShaded(c[0].x, c[0].y, u[0], v[0], c[1].x, c[1].y, u[1], v[1], c[2].x, c[2].y, u[2], v[2],
                              frame, m.texture, *m.blendTable, lightLevel(face));
  }
  if (kind == MAT_TEXTURE) {
    fillTriangleTexture(c[0].x, c[0].y, u[0], v[0], c[1].x, c[1].y, u[1], v[1], c[2].x, c[2].y, u[2], v[2], frame,
                        m.texture);
  }
  if (kind == MAT_ENVMAP) {
    fillTriangleTexture(c[0].x, c[0].y, eu[0], ev[0], c[1].x, c[1].y, eu[1], ev[1], c[2].x, c[2].y, eu[2], ev[2],
                        frame, m.envMap);
  }
  if (kind == MAT_LINES || kind == MAT_LINES_SPRITE) drawEdges(m, c, frame);
  if (kind == MAT_SPRITE || kind == MAT_LINES_SPRITE) {
    drawSprite(c[0].x, c[0].y, spriteSize(m, face), m.envMap, frame, *blendScreen);
  }
}

}  // namespace

void drawFaces(const Scene& scene, FrameBuffer& frame, float centreX, float centreY) {
  for (int32_t i = 0; i < scene.visibleCount; ++i) drawFace(*scene.visible[i].face, frame, centreX, centreY);
}
