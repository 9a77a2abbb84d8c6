// Creating, configuring and freeing meshes and materials.
#include "engine/mesh.h"

#include <algorithm>

#include "engine/allocate.h"
#include "engine/tables.h"

// The setters run even here, so the zero angles pass through the same 1023 mask as later calls;
// the vertex and face arrays stay uncleared until a generator fills them and sets the counts.
void meshCreate(Mesh& mesh, int32_t vertexCapacity, int32_t faceCapacity) {
  mesh.vertices = engineAllocate<Vertex>(vertexCapacity);
  mesh.faces = engineAllocate<Face>(faceCapacity);
  mesh.vertexCount = 0;
  mesh.vertexCapacity = vertexCapacity;
  mesh.faceCount = 0;
  mesh.faceCapacity = faceCapacity;
  meshSetPosition(mesh, 0.0f, 0.0f, 0.0f);
  meshSetRotation(mesh, 0, 0, 0);
  mesh.recomputeNormals = 1;
  matIdentity(mesh.matrix);
}

// Both pointers are nulled after delete[], so a second call deletes only null pointers, which does
// nothing.
void meshDestroy(Mesh& mesh) {
  mesh.vertexCapacity = 0;
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
  mesh.faceCapacity = 0;
  delete[] mesh.faces;
  mesh.faces = nullptr;
  delete[] mesh.vertices;
  mesh.vertices = nullptr;
}

void meshSetRotation(Mesh& mesh, int32_t ax, int32_t ay, int32_t az) {
  // The mask keeps the low 10 bits of the two's-complement value, so 1030 becomes 6 and -2 becomes
  // 1022.
  mesh.angleX = ax & 1023;
  mesh.angleY = ay & 1023;
  mesh.angleZ = az & 1023;
}

void meshSetPosition(Mesh& mesh, float x, float y, float z) {
  mesh.posX = x;
  mesh.posY = y;
  mesh.posZ = z;
}

void meshSetMaterial(Mesh& mesh, Material* material) {
  // Faces at or beyond faceCount keep whatever material pointer they had.
  for (int32_t i = 0; i < mesh.faceCount; ++i) mesh.faces[i].material = material;
}

void materialInit(Material& material) {
  material.kind = MAT_LINES;
  material.texture = nullptr;
  material.envMap = nullptr;
  material.edgeMask = 1;
  // Faces with nz between -0.4 and 0, turned slightly away, still pass the scene's facing test.
  material.cullLimit = -0.4f;
  materialSetColor(material, 255, 255, 255);
  material.spriteScale = 8000.0f;
  material.blendTable = blendAdd;
}

void materialSetColor(Material& material, int32_t red, int32_t green, int32_t blue) {
  material.red = red;
  material.green = green;
  material.blue = blue;
}

void vertexSetPosition(Vertex& vertex, float x, float y, float z) {
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
}

void faceSetVertices(Face& face, int32_t i0, int32_t i1, int32_t i2) {
  face.vertexIndex[0] = i0;
  face.vertexIndex[1] = i1;
  face.vertexIndex[2] = i2;
  faceSetTexCoords(face, 0, 0, 255, 0, 255, 255);
}

void faceSetTexCoords(Face& face, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2) {
  const int32_t coordinates[6] = {u0, v0, u1, v1, u2, v2};
  for (int k = 0; k < 3; ++k) {
    // Only the upper end is limited: 300 becomes 255.0f, -5 stays -5.0f.
    face.u[k] = static_cast<float>(std::min(coordinates[2 * k], 255));
    face.v[k] = static_cast<float>(std::min(coordinates[2 * k + 1], 255));
  }
}
