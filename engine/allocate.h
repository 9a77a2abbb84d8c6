// The engine's allocations: a block that cannot be had ends the show.
#pragma once

#include <cstddef>
#include <new>

#include "platform/machine.h"

// A block of count records, not cleared, for delete[]. When it cannot be had
// (a negative count included) the program ends through the machine's fatal
// exit with "out of memory"; this never returns null.
template <class T>
T* engineAllocate(ptrdiff_t count) {
  T* block = count < 0 ? nullptr : new (std::nothrow) T[static_cast<size_t>(count)];
  if (block == nullptr) machineFatalExit("out of memory");
  return block;
}
