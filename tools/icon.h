// The program's icon for the desktop's menus and launchers.
#pragma once

#include "tools/canvas.h"

// A blue sphere ringed in the strip's magenta and cyan on a dark rounded
// tile, `size` x `size` (at least 16), anti-aliased, with a transparent
// ground: alpha is each pixel's coverage.
Image makeIcon(int size);
