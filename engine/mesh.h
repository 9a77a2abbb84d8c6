// Meshes, their vertices and triangular faces, and the materials faces are drawn with.
#pragma once

#include <cstdint>

#include "engine/blendtable.h"
#include "engine/matrix.h"

// Positions are floats in one unit of length. Camera space: camera at the
// origin looking along +z, x right, y down; a point projects to
// (cx + 256 x / z, cy + 256 y / z).
struct Vertex {
  float x, y, z;              // object space; vertexSetPosition
  float viewX, viewY, viewZ;  // camera space, every frame; viewZ is the depth
  float nx, ny, nz;           // camera-space mean of the unit normals of the faces using it (length <= 1)
  int32_t shareCount;         // faces using the vertex, counted every frame
};

struct Material;

struct Face {
  Vertex* corner[3];       // re-pointed from vertexIndex every frame
  float u[3];              // texture column of each corner, texels
  float v[3];              // texture row of each corner, texels
  float envU[3];           // environment-map column, whole numbers 24..232
  float envV[3];           // environment-map row
  float nx, ny, nz;        // camera-space unit normal; nz is the facing value
  int32_t vertexIndex[3];  // the corners as indices into the mesh's vertices
  Material* material;      // not owned
};

struct Mesh {
  Vertex* vertices;  // owned, vertexCapacity records
  int32_t vertexCount;
  int32_t vertexCapacity;
  Face* faces;  // owned, faceCapacity records
  int32_t faceCount;
  int32_t faceCapacity;
  int32_t angleX, angleY, angleZ;  // steps of 1/1024 turn, always 0..1023
  float posX, posY, posZ;          // the object's origin in camera space
  Matrix matrix;                   // object to camera, rebuilt every frame
  int32_t recomputeNormals;        // 1: normals and environment coordinates every frame
};

// Which filler draws a material's faces; any other value draws nothing.
enum MaterialKind : uint32_t {
  MAT_TEXTURE = 1,          // texture with u, v
  MAT_ENVMAP = 2,           // envMap with envU, envV
  MAT_LINES = 3,            // the edges in edgeMask, anti-aliased, in red, green, blue
  MAT_FLAT_SHADED = 4,      // one colour, each channel through blendTable with the light level
  MAT_TEXTURE_SHADED = 5,   // texture through blendTable with the light level
  MAT_SPRITE = 6,           // envMap as a square sprite at corner 0, through blendScreen
  MAT_TEXTURE_ENVMAP = 7,   // texture and envMap combined through blendTable
  MAT_LINES_SPRITE = 8,     // the edges of MAT_LINES, then the sprite of MAT_SPRITE
};

// Pictures are 256 x 256 pixels 0x00RRGGBB, pixel (row, column) at row * 256 + column.
struct Material {
  uint32_t kind;            // a MaterialKind
  const uint32_t* texture;  // picture read with u, v
  const uint32_t* envMap;   // environment map, and the sprite picture
  int32_t edgeMask;         // bit 0: corner 0 to 1, bit 1: 1 to 2, bit 2: 2 to 0
  float cullLimit;          // drawn only when the face's nz >= cullLimit
  int32_t red, green, blue;  // 0..255, the line and flat colour
  float spriteScale;        // sprite side = spriteScale / viewZ of corner 0, limited to 0..255
  const BlendTable* blendTable;
};

// Fills in an existing record: allocates vertexCapacity vertices and
// faceCapacity faces (not cleared), counts 0, position and angles 0,
// recomputeNormals 1, the identity matrix. Ends the program with "out of
// memory" if an array cannot be had.
void meshCreate(Mesh& mesh, int32_t vertexCapacity, int32_t faceCapacity);

// Counts and capacities 0; frees the faces, then the vertices. Materials stay.
void meshDestroy(Mesh& mesh);

// Stores each angle reduced to 0..1023 (its low 10 bits: -1 becomes 1023).
void meshSetRotation(Mesh& mesh, int32_t ax, int32_t ay, int32_t az);

void meshSetPosition(Mesh& mesh, float x, float y, float z);

// Points faces 0 .. faceCount - 1 at the material; call after the generator.
void meshSetMaterial(Mesh& mesh, Material* material);

// The defaults: MAT_LINES, no pictures, edgeMask 1, cullLimit -0.4, white,
// spriteScale 8000, blendAdd. Needs engineInit.
void materialInit(Material& material);

// Stores the three channels unchanged (each should be 0..255).
void materialSetColor(Material& material, int32_t red, int32_t green, int32_t blue);

void vertexSetPosition(Vertex& vertex, float x, float y, float z);

// Stores the corner indices and resets the texture coordinates to
// (0, 0), (255, 0), (255, 255).
void faceSetVertices(Face& face, int32_t i0, int32_t i1, int32_t i2);

// Stores u and v of corners 0, 1, 2; a value above 255 becomes 255, there is
// no lower limit.
void faceSetTexCoords(Face& face, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2);
