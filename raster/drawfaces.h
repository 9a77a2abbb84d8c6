// The face dispatch: each listed face projected and handed to its material's primitive.
#pragma once

#include "engine/scene.h"
#include "video/framebuffer.h"

// Paints visible[0 .. visibleCount - 1] in list order (painter's order, no
// depth test) over the frame, each corner projected to
// (centreX + 256 x / z, centreY + 256 y / z) and truncated. Every listed
// corner must have viewZ > 0, and each material must carry the pictures and
// table its kind reads. Kinds outside 1..8 draw nothing. Needs engineInit.
void drawFaces(const Scene& scene, FrameBuffer& frame, float centreX, float centreY);
