// The engine's lookup tables: blend tables, sine and cosine, the line filter.
#pragma once

#include <cstdint>

#include "engine/blendtable.h"

// Entry i = sin (cos) of i steps of 1/1024 turn, with pi taken as 3.141592654;
// so cosTable[256] is about -2.05e-10, not 0. The engine's angle unit: an
// angle is an index 0..1023 (users mask with 1023 where they can leave it).
// Filled by engineInit; static, they outlive engineShutdown.
extern float sinTable[1024];
extern float cosTable[1024];

// The engine's allocated tables, from engineInit to engineShutdown (null
// outside); one record, which both put back as at program start. The engine
// reads it through the names below.
struct EngineTables {
  // (a * b) >> 8, min(a + b, 255), ((255 - b) * a + 255 * b) >> 8, a and b.
  BlendTable* blendMultiply = nullptr;
  BlendTable* blendAdd = nullptr;
  BlendTable* blendScreen = nullptr;
  BlendTable* blendFirst = nullptr;
  BlendTable* blendSecond = nullptr;
  // The anti-aliased line drawer's weights, 256 entries of which the filter
  // builder writes 0..191 (width 5).
  int32_t* lineFilterTable = nullptr;
};
extern EngineTables engineTables;

inline BlendTable*& blendMultiply = engineTables.blendMultiply;
inline BlendTable*& blendAdd = engineTables.blendAdd;
inline BlendTable*& blendScreen = engineTables.blendScreen;
inline BlendTable*& blendFirst = engineTables.blendFirst;
inline BlendTable*& blendSecond = engineTables.blendSecond;
inline int32_t*& lineFilterTable = engineTables.lineFilterTable;

// Builds every table, first freeing any a previous engineInit left; call
// before any other engine operation. An allocation that fails ends the
// program with "out of memory".
void engineInit();

// Frees the blend tables and the line filter and nulls their names (not the
// static sine and cosine tables); no table may be used afterwards.
void engineShutdown();
