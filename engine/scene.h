// A scene: meshes drawn together, their facing faces sorted far to near by a radix sort.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "video/framebuffer.h"

struct SortEntry {
  uint32_t key;  // low 32 bits of trunc(1280000 - depth of the farthest corner)
  Face* face;    // not owned
};

struct Scene {
  Mesh* meshes;  // owned; each record set up by meshCreate
  int32_t meshCount;
  int32_t meshCapacity;
  SortEntry* visible;  // owned; this frame's facing faces, far to near after the sort
  int32_t visibleCount;
  int32_t visibleCapacity;
};

// Allocates meshCapacity mesh records (not cleared) and visibleCapacity list
// entries; both counts 0. The caller then runs meshCreate on each mesh it uses
// and sets meshCount. Ends the program with "out of memory" if an array cannot
// be had.
void sceneCreate(Scene& scene, int32_t meshCapacity, int32_t visibleCapacity);

// Frees both arrays and zeroes counts and capacities; run meshDestroy on the
// meshes first.
void sceneDestroy(Scene& scene);

// Transforms every mesh, collects its facing faces, sorts them far to near and
// paints them over the frame (not cleared) around the centre (cx, cy). The
// visible list must hold the faceCount of all meshes; every listed corner must
// lie in front of the camera (viewZ > 0).
void sceneRender(Scene& scene, FrameBuffer& frame, int32_t cx, int32_t cy);

// Rebuilds the visible list: each face, meshes and faces in order, whose nz is
// at least its material's cullLimit (NaN fails), keyed by its farthest corner.
void sceneBuildVisibleList(Scene& scene);

// Sorts the visible list by key with radixSortEntries.
void sceneSortFaces(Scene& scene);

// Stable LSD radix sort by key as unsigned, a byte per pass: key ascending, the
// farthest corner first; equal keys keep list order. Takes a temporary array
// of count entries for the sort ("out of memory" if it cannot be had); none
// when count is 0.
void radixSortEntries(SortEntry* entries, int32_t count);

// One stable counting pass on the digit (key >> shift) & 255, from source to
// destination.
void radixPass(int shift, int32_t count, const SortEntry* source, SortEntry* destination);

// a, then b if greater, then c if greater than that.
float maxOf3(float a, float b, float c);
