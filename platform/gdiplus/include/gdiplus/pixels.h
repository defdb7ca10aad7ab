#pragma once
// The graphics' own rule for laying pixels over others, for callers that
// compose whole frames themselves and must match what the graphics draws.
#include "gdiplus/types.h"

namespace Gdiplus {

// Lays n straight-alpha pixels of src over those of dst, source-over at the
// opacity (0..1), exactly as the graphics draws an image unscaled, at whole
// pixels, without a clip: at full opacity an opaque pixel replaces the one
// under it, and over transparent black every pixel comes out as it is,
// except those of alpha 0, which leave it. src and dst do not overlap.
QV_API void BlendPixelsOver(ARGB* dst, const ARGB* src, int n, double opacity = 1);

// The same laid over transparent black at full opacity, whatever dst held:
// each pixel as it is, those of alpha 0 transparent black. Whether every
// pixel was opaque.
QV_API bool LayPixelsOverClear(ARGB* dst, const ARGB* src, int n);

// Whether every one of the n pixels is opaque.
QV_API bool AllOpaque(const ARGB* pixels, int n);

// Copies n pixels and tells whether every one of them is opaque, reading
// each once (a check and then a copy would read them twice).
QV_API bool CopyOpaque(ARGB* dst, const ARGB* src, int n);

}  // namespace Gdiplus
