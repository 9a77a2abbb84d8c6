// The textured fillers' AVX-512 walk for triangles near the screen (x86-64
// only).
#pragma once

#include "platform/cpu.h"
#include "raster/texturespans.h"
#include "video/framebuffer.h"

#if DEMO_X86_64
namespace texturespans {

// Fills the triangle exactly as the plain walk and spans would, when every
// corner value (x, y and each attribute) lies in -2^18 .. 2^18 - 1, and
// returns true; returns false, drawing nothing, otherwise. Corners in any
// order. Needs cpuLevel() at avx512. Allocates nothing.
template <SpanKind kind>
bool fillNearTriangleAvx512(const Corner<kind>& c0, const Corner<kind>& c1, const Corner<kind>& c2,
                            FrameBuffer& frame, const Sources& in);

extern template bool fillNearTriangleAvx512<SpanKind::Texture>(const Corner<SpanKind::Texture>&,
                                                               const Corner<SpanKind::Texture>&,
                                                               const Corner<SpanKind::Texture>&, FrameBuffer&,
                                                               const Sources&);
extern template bool fillNearTriangleAvx512<SpanKind::Shaded>(const Corner<SpanKind::Shaded>&,
                                                              const Corner<SpanKind::Shaded>&,
                                                              const Corner<SpanKind::Shaded>&, FrameBuffer&,
                                                              const Sources&);
extern template bool fillNearTriangleAvx512<SpanKind::Envmap>(const Corner<SpanKind::Envmap>&,
                                                              const Corner<SpanKind::Envmap>&,
                                                              const Corner<SpanKind::Envmap>&, FrameBuffer&,
                                                              const Sources&);

}  // namespace texturespans
#endif
