// The textured triangle fillers and their span routines: affine mapping in
// 20.12 fixed point, no perspective, no sub-pixel correction, both windings.
#pragma once

#include <cstdint>

#include "engine/blendtable.h"
#include "video/framebuffer.h"

// Pictures are 256 x 256 pixels 0x00RRGGBB, texel (row, column) at
// row * 256 + column; v chooses the row and u the column.

// Copies texels. Corners: screen x, y and texture u, v in texel units. Draws
// the rows y0 .. y2 - 1 of the corners ordered by row, clipped to the screen.
void fillTriangleTexture(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                         int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                         int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                         FrameBuffer& frame, const uint32_t* picture);

// Each texel channel through table with one light level (0..255): channel c
// becomes T[texel.c][light].
void fillTriangleTextureShaded(int32_t x0, int32_t y0, int32_t u0, int32_t v0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2,
                               FrameBuffer& frame, const uint32_t* picture,
                               const BlendTable& table, int32_t light);

// A texel (u, v) and an environment texel (eu, ev) combined per channel:
// T[texel.c][environment.c].
void fillTriangleTextureEnvmap(int32_t x0, int32_t y0, int32_t u0, int32_t v0, int32_t eu0, int32_t ev0,
                               int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t eu1, int32_t ev1,
                               int32_t x2, int32_t y2, int32_t u2, int32_t v2, int32_t eu2, int32_t ev2,
                               FrameBuffer& frame, const uint32_t* texture,
                               const BlendTable& table, const uint32_t* environment);

// The spans write one row y from column start on; u, v, eu, ev are the
// attributes at the start column and du, dv, deu, dev their steps per
// column, all 20.12 (taken modulo 2^32). Rows outside 0..239, starts at 320
// or beyond and ends below 0 draw nothing; a negative start moves the
// attributes on by -start steps and starts at column 0. None allocates.

// Columns start .. end - 1 (end lowered to 320). Texel row (v >> 12) & 255,
// column (u >> 12) & 255.
void fillSpanTexture(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                     const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv);

// Columns start .. end, both included (end lowered to 319). The texel index is
// ((v >> 12) & 255) * 256 + (u >> 12): the column is not reduced and runs on
// into the neighbouring rows; past either end of the picture the index wraps
// around it (taken modulo 65,536). light is 0..255.
void fillSpanTextureShaded(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                           const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                           const BlendTable& table, int32_t light);

// Columns start .. end as in the shaded span; both pictures are fetched as
// the shaded span fetches.
void fillSpanTextureEnvmap(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                           int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du, int32_t dv,
                           int32_t deu, int32_t dev, const BlendTable& table, const uint32_t* environment);

// The same three spans one pixel at a time, as plainly as possible: the
// oracles for the vector loops above, which must give the same bits.
void fillSpanTextureReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                              const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv);
void fillSpanTextureShadedReference(int32_t start, int32_t u, int32_t v, int32_t end, int32_t y,
                                    const uint32_t* picture, FrameBuffer& frame, int32_t du, int32_t dv,
                                    const BlendTable& table, int32_t light);
void fillSpanTextureEnvmapReference(int32_t start, int32_t u, int32_t v, int32_t eu, int32_t ev, int32_t end,
                                    int32_t y, const uint32_t* texture, FrameBuffer& frame, int32_t du,
                                    int32_t dv, int32_t deu, int32_t dev, const BlendTable& table,
                                    const uint32_t* environment);
