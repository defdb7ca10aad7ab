// Placing one picture in the frame: sub-pixel translation, zoom and
// rotation through the 2D layer, so slow motion moves smoothly.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "MotionInternal.h"
#include "RowSlices.h"
#include "gdiplus/gdiplus.h"

namespace motiondef {

using namespace Gdiplus;

bool DrawTransformed(Graphics& g, int width, int height, const tagVideoFrame& src, const MotionState& s) {
  if (!src.bits || src.width <= 0 || src.height <= 0) return false;
  Bitmap picture(src.width, src.height, src.pitch, PixelFormat32bppARGB, src.bits);
  if (picture.GetLastStatus() != Ok) return false;
  g.ResetTransform();
  g.TranslateTransform(REAL(width / 2.0 + s.x * width), REAL(height / 2.0 + s.y * height));
  g.RotateTransform(REAL(s.rotate));
  // The picture is src.width wide for a frame width: zoom 1 fits it.
  g.ScaleTransform(REAL(s.zoom * width / src.width), REAL(s.zoom * height / src.height));
  const Status drawn = g.DrawImage(&picture, REAL(-src.width / 2.0), REAL(-src.height / 2.0), REAL(src.width),
                                   REAL(src.height));
  g.ResetTransform();
  return drawn == Ok;
}

void ClearRows(const tagVideoFrame& f, int first, int end) {
  for (int y = first; y < end; ++y) std::memset(f.bits + size_t(y) * f.pitch, 0, size_t(f.width) * 4);
}

void Clear(const tagVideoFrame& f) {
  rowslices::ForEachBand(f.height, size_t(f.width) * 4, [&](int first, int end) { ClearRows(f, first, end); });
}

namespace {

// A band should hold at least this many pixels: fewer cost less to draw
// than to hand to another thread.
constexpr int kBandPixels = 64 * 1024;

// Whether the picture's draw gives the same pixels clipped to bands of rows
// as drawn whole. An upright, truly scaled picture is filled rectangle-wise,
// each pixel sampled from its own position alone. A turned one is
// rasterized along its edges, and an unscaled one is blended by another
// rule when unclipped, so both stay whole.
bool SameInBands(int width, int height, const Placed& p) {
  if (std::fmod(p.state.rotate, 360.0) != 0 || !p.picture->bits || p.picture->width <= 0 || p.picture->height <= 0)
    return false;
  // The factors as DrawTransformed gives them to the 2D layer.
  const REAL sx = REAL(p.state.zoom * width / p.picture->width), sy = REAL(p.state.zoom * height / p.picture->height);
  return sx > 0 && sy > 0 && (sx != 1 || sy != 1);
}

}  // namespace

bool DrawAll(const tagVideoFrame& dst, const std::vector<Placed>& pictures, bool clear) {
  if (!dst.bits || dst.width <= 0 || dst.height <= 0) return false;
  bool banded = !pictures.empty();
  for (const Placed& p : pictures) banded = banded && SameInBands(dst.width, dst.height, p);
  std::atomic<bool> any = false;
  auto draw = [&](int first, int end) {
    if (pictures.empty()) return;
    Bitmap target(dst.width, dst.height, dst.pitch, PixelFormat32bppARGB, dst.bits);
    Graphics g(&target);
    if (g.GetLastStatus() != Ok) return;
    // Each band keeps the whole frame's coordinates, so every picture is
    // sampled exactly as when drawn whole; only the clip tells the rows.
    if (first > 0 || end < dst.height) g.SetClip(Rect(0, first, dst.width, end - first));
    bool drawn = false;
    for (const Placed& p : pictures) drawn = DrawTransformed(g, dst.width, dst.height, *p.picture, p.state) || drawn;
    if (drawn) any = true;
  };
  if (banded) {
    const int minRows = std::max(16, kBandPixels / dst.width);
    // A band clears its own rows just before drawing over them.
    auto band = [&](int first, int end) {
      if (clear) ClearRows(dst, first, end);
      draw(first, end);
    };
    // The caller takes bands too, rather than wait on a loaded machine for
    // the slowest pool thread; in pieces small enough that neither the
    // sampler nor the painter hands them to the pool again. Given the whole
    // frame (no split), it draws it whole.
    const int piece = std::min(minRows, 64);
    rowslices::ForEachPainterBand(dst.height, minRows, band, [&](int first, int end) {
      if (first == 0 && end == dst.height) return band(first, end);
      for (int y = first; y < end; y += piece) band(y, std::min(end, y + piece));
    });
  } else {
    if (clear) Clear(dst);
    draw(0, dst.height);
  }
  return any;
}

bool DrawTransformed(const tagVideoFrame& dst, const tagVideoFrame& src, const MotionState& s) {
  if (!dst.bits || dst.width <= 0 || dst.height <= 0) return false;
  Bitmap target(dst.width, dst.height, dst.pitch, PixelFormat32bppARGB, dst.bits);
  Graphics g(&target);
  return g.GetLastStatus() == Ok && DrawTransformed(g, dst.width, dst.height, src, s);
}

}  // namespace motiondef
