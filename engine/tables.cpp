// Builds and frees the engine's lookup tables.
#include "engine/tables.h"

#include <algorithm>

#include "engine/allocate.h"
#include "engine/exactmath.h"
#include "raster/lineaa.h"

float sinTable[1024];
float cosTable[1024];

EngineTables engineTables;

namespace {

// Entry a * 256 + b of each table combines a and b; for a = 200, b = 100: multiply 20000 >> 8 =
// 78, add 255, screen (155 * 200 + 25500) >> 8 = 220.
void fillBlendTables() {
  for (int32_t a = 0; a < 256; ++a) {
    for (int32_t b = 0; b < 256; ++b) {
      const int32_t index = a * 256 + b;
      (*blendMultiply)[index] = (a * b) >> 8;
      (*blendAdd)[index] = std::min(a + b, 255);
      (*blendScreen)[index] = ((255 - b) * a + 255 * b) >> 8;
      (*blendFirst)[index] = a;
      (*blendSecond)[index] = b;
    }
  }
}

void fillSineTables() {
  for (int i = 0; i < 1024; ++i) {
    const double angle = i * 3.141592654 * 0.001953125;
    sinTable[i] = static_cast<float>(exactSin(angle));
    cosTable[i] = static_cast<float>(exactCos(angle));
  }
}

}  // namespace

void engineInit() {
  // On the first call every pointer is still null, and the deletes there do nothing.
  engineShutdown();
  blendMultiply = engineAllocate<BlendTable>(1);
  blendAdd = engineAllocate<BlendTable>(1);
  blendScreen = engineAllocate<BlendTable>(1);
  blendFirst = engineAllocate<BlendTable>(1);
  blendSecond = engineAllocate<BlendTable>(1);
  // This comes only after all five tables exist, since the fill writes each of them.
  fillBlendTables();
  lineFilterTable = engineAllocate<int32_t>(256);
  buildLineFilter(5, lineFilterTable);
  fillSineTables();
}

void engineShutdown() {
  for (BlendTable* table : {blendMultiply, blendAdd, blendFirst, blendSecond, blendScreen}) delete[] table;
  delete[] lineFilterTable;
  // Nulls every pointer, so a second call deletes nothing.
  engineTables = EngineTables{};
}
