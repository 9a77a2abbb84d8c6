// The per-frame transform of a mesh into camera space, with its normals and environment coordinates.
#pragma once

#include "engine/mesh.h"
#include "platform/cpu.h"

// Corner k of faces 0 .. faceCount - 1 = vertices[vertexIndex[k]]; the indices
// must name existing vertices.
void meshResolveFaces(Mesh& mesh);

// matrix = identity * rotation x * rotation y * rotation z * translation, so a
// point turns about x, then y, then z, and moves to the mesh's position.
void meshBuildMatrix(Mesh& mesh);

// Every vertex's camera-space position = its object-space position times matrix.
void meshTransform(Mesh& mesh);

// Face normals (unit, from the camera-space corners, every step rounded to
// float), vertex normals (the mean of the face normals around a vertex, not
// renormalised) and every face corner's environment coordinates
// trunc(104 n + 128). Needs meshResolveFaces and meshTransform first.
void meshComputeNormals(Mesh& mesh);

#if DEMO_X86_64
// A face's environment coordinates from its corners' vertex normals:
// envU[k] = trunc(104 nx + 128) and envV[k] = trunc(104 ny + 128) of corner k,
// in double, saturated as truncToInt32 does, held as floats. Two per
// conversion (SSE2); meshComputeNormals uses it for every face from that
// level up, the reference below it.
void faceSetEnvironmentCoordinates(Face& face);
#endif

// The same one value at a time: the oracle for the vector version.
void faceSetEnvironmentCoordinatesReference(Face& face);
