// Mesh and material records: creation, angle masking, texture coordinate limits, defaults.
#include "engine/mesh.h"
#include "tests/engine/enginetest.h"

namespace {

using MeshTest = EngineTest;

TEST_F(MeshTest, CreateGivesAnEmptyMeshAtTheOrigin) {
  Mesh mesh;
  // The arguments are the vertex capacity, then the face capacity. Both counts start at 0.
  meshCreate(mesh, 7, 9);
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.vertexCapacity, 7);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.faceCapacity, 9);
  // The OR is zero only when all three angles are zero.
  EXPECT_EQ(mesh.angleX | mesh.angleY | mesh.angleZ, 0);
  EXPECT_EQ(mesh.posX, 0.0f);
  EXPECT_EQ(mesh.posY, 0.0f);
  EXPECT_EQ(mesh.posZ, 0.0f);
  EXPECT_EQ(mesh.recomputeNormals, 1);
  Matrix identity;
  matIdentity(identity);
  EXPECT_EQ(mesh.matrix, identity);
  mesh.vertices[6].x = 1.0f;  // both arrays hold their capacity
  mesh.faces[8].nz = 1.0f;
  meshDestroy(mesh);
  // meshDestroy clears both capacities and both counts, so a later destroy or reuse sees an empty
  // mesh.
  EXPECT_EQ(mesh.vertexCapacity | mesh.faceCapacity | mesh.vertexCount | mesh.faceCount, 0);
}

TEST_F(MeshTest, RotationKeepsTheLowTenBits) {
  struct Case {
    int32_t in[3], out[3];
  };
  // Angles are ANDed with 1023 and so wrap, not clamp. -1 becomes 1023, 2047 becomes 1023, -1025
  // becomes 1023, 3000 - 2048 gives 952, and INT32_MIN becomes 0.
  const Case cases[] = {
      {{1024, -1, 2047}, {0, 1023, 1023}},
      {{5, 1023, -1024}, {5, 1023, 0}},
      {{-1025, 3000, INT32_MIN}, {1023, 952, 0}},
  };
  Mesh mesh;
  meshCreate(mesh, 1, 1);
  for (const Case& c : cases) {
    meshSetRotation(mesh, c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(mesh.angleX, c.out[0]) << c.in[0];
    EXPECT_EQ(mesh.angleY, c.out[1]) << c.in[1];
    EXPECT_EQ(mesh.angleZ, c.out[2]) << c.in[2];
  }
  meshDestroy(mesh);
}

TEST_F(MeshTest, TexCoordsAreLimitedAboveOnly) {
  Face face;
  // The arguments are u0, v0, u1, v1, u2 and v2. Any value above 255 becomes 255 (300 and 256 do),
  // while negatives such as -5 and INT32_MIN pass through unchanged.
  faceSetTexCoords(face, 300, -5, 255, 256, 0, INT32_MIN);
  const float expectedU[3] = {255, 255, 0};
  const float expectedV[3] = {-5, 255, static_cast<float>(INT32_MIN)};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(face.u[k], expectedU[k]) << k;
    EXPECT_EQ(face.v[k], expectedV[k]) << k;
  }
  // faceSetVertices also resets the texture coordinates to (0,0), (255,0) and (255,255), which
  // overwrites those set above.
  faceSetVertices(face, 4, 5, 6);
  const float resetU[3] = {0, 255, 255}, resetV[3] = {0, 0, 255};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(face.vertexIndex[k], 4 + k);
    EXPECT_EQ(face.u[k], resetU[k]) << k;
    EXPECT_EQ(face.v[k], resetV[k]) << k;
  }
}

TEST_F(MeshTest, SetMaterialReachesTheFacesInUseOnly) {
  Material first, second;
  Mesh mesh;
  meshCreate(mesh, 1, 3);
  // Every slot up to the capacity is given first, so a face the call skips shows up.
  for (int i = 0; i < 3; ++i) mesh.faces[i].material = &first;
  meshSetMaterial(mesh, &second);  // no faces yet
  EXPECT_EQ(mesh.faces[0].material, &first);
  // Only the first faceCount faces are reached. Face 2 lies past the count and keeps first.
  mesh.faceCount = 2;
  meshSetMaterial(mesh, &second);
  EXPECT_EQ(mesh.faces[0].material, &second);
  EXPECT_EQ(mesh.faces[1].material, &second);
  EXPECT_EQ(mesh.faces[2].material, &first);
  meshDestroy(mesh);
}

TEST_F(MeshTest, MaterialDefaults) {
  Material material;
  materialInit(material);
  EXPECT_EQ(material.kind, MAT_LINES);
  EXPECT_EQ(material.texture, nullptr);
  EXPECT_EQ(material.envMap, nullptr);
  EXPECT_EQ(material.edgeMask, 1);
  EXPECT_EQ(material.cullLimit, -0.4f);
  EXPECT_EQ(material.red, 255);
  EXPECT_EQ(material.green, 255);
  EXPECT_EQ(material.blue, 255);
  EXPECT_EQ(material.spriteScale, 8000.0f);
  // blendAdd is compared as a pointer: the default shares the table and does not copy it.
  EXPECT_EQ(material.blendTable, blendAdd);
  // Colours are stored as given, with no limit to 0 to 255.
  materialSetColor(material, 1, 300, -2);
  EXPECT_EQ(material.red, 1);
  EXPECT_EQ(material.green, 300);
  EXPECT_EQ(material.blue, -2);
}

}  // namespace
