#include "render/gdiframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RowSlices.h"
#include "gdiplus/pixels.h"
#include "render/pixelframe.h"

using Gdiplus::Bitmap;
using Gdiplus::Graphics;
using Gdiplus::Ok;

bool RunGdiTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position,
                      const std::function<void(GdiScene&)>& draw, PixelClear clear) {
  if (!frames || !CheckTransitionFrames(*frames, duration)) return false;
  if (duration == 0) return true;
  const tagVideoFrame &a = *frames->from, &b = *frames->to, &out = *frames->out;
  // Wrapped before the result is cleared, so a frame the layer refuses
  // leaves the result as it was.
  Bitmap result(out.width, out.height, out.pitch, Gdiplus::PixelFormat32bppARGB, out.bits);
  Bitmap from(a.width, a.height, a.pitch, Gdiplus::PixelFormat32bppARGB, a.bits);
  Bitmap to(b.width, b.height, b.pitch, Gdiplus::PixelFormat32bppARGB, b.bits);
  if (result.GetLastStatus() != Ok || from.GetLastStatus() != Ok || to.GetLastStatus() != Ok) return false;
  Graphics canvas(&result);
  if (canvas.GetLastStatus() != Ok) return false;
  if (clear == PixelClear::Cleared) ClearFrame(out);
  // Positions outside the transition are taken as its nearer end, as p is.
  const int64_t within = std::clamp<int64_t>(position, 0, std::max<int64_t>(duration, 0));
  GdiScene scene{canvas,   from,   to, a.width, a.height, duration, within, TransitionProgress(duration, position),
                 *frames};
  draw(scene);
  return true;
}

void DrawImageAt(GdiScene& scene, Bitmap& image, int x, int y) { scene.canvas.DrawImage(&image, x, y); }

namespace {

const tagVideoFrame& FrameOf(const GdiScene& scene, const Bitmap& image) {
  return &image == &scene.a ? *scene.frames.from : *scene.frames.to;
}

bool Overlap(const tagVideoFrame& x, const tagVideoFrame& y) {
  const uint8_t* xEnd = x.bits + static_cast<ptrdiff_t>(x.height) * x.pitch;
  const uint8_t* yEnd = y.bits + static_cast<ptrdiff_t>(y.height) * y.pitch;
  return x.bits < yEnd && y.bits < xEnd;
}

// The pixels of row y of a placed image that fall on the result, as the
// result's columns [x0, x1); null when none do.
const Gdiplus::ARGB* PlacedRow(const tagVideoFrame& f, const PlacedImage& placed, int width, int y, int* x0, int* x1) {
  const int row = y - placed.y;
  if (row < 0 || row >= f.height) return nullptr;
  *x0 = std::max(0, placed.x);
  *x1 = std::min(width, placed.x + f.width);
  if (*x0 >= *x1) return nullptr;
  return reinterpret_cast<const Gdiplus::ARGB*>(f.bits + static_cast<ptrdiff_t>(row) * f.pitch) + (*x0 - placed.x);
}

// The result written whole as transparent black, base laid over it and then
// top (when there is one).
void Compose(GdiScene& scene, PlacedImage base, const PlacedImage* top) {
  const tagVideoFrame &out = *scene.frames.out, &under = FrameOf(scene, base.image);
  const tagVideoFrame* over = top ? &FrameOf(scene, top->image) : nullptr;
  if (Overlap(out, under) || (over && Overlap(out, *over))) {
    // The result is one of the pictures: the draws read what they write.
    ClearFrame(out);
    DrawImageAt(scene, base.image, base.x, base.y);
    if (top) DrawImageAt(scene, top->image, top->x, top->y);
    return;
  }
  const int w = out.width;
  rowslices::ForEachBand(out.height, static_cast<size_t>(w) * (top ? 12 : 8), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      auto* d = reinterpret_cast<Gdiplus::ARGB*>(out.bits + static_cast<ptrdiff_t>(y) * out.pitch);
      int b0 = 0, b1 = 0, t0 = 0, t1 = 0;
      const Gdiplus::ARGB* b = PlacedRow(under, base, w, y, &b0, &b1);
      const Gdiplus::ARGB* t = top ? PlacedRow(*over, *top, w, y, &t0, &t1) : nullptr;
      // Columns [x0, x1) of base over transparent black.
      auto lower = [&](int x0, int x1) {
        if (x0 >= x1) return;
        const int from = std::max(x0, b0), to = std::min(x1, b1);
        if (!b || from >= to) {
          std::memset(d + x0, 0, static_cast<size_t>(x1 - x0) * 4);
          return;
        }
        std::memset(d + x0, 0, static_cast<size_t>(from - x0) * 4);
        std::memset(d + to, 0, static_cast<size_t>(x1 - to) * 4);
        Gdiplus::LayPixelsOverClear(d + from, b + (from - b0), to - from);
      };
      if (!t) {
        lower(0, w);
        continue;
      }
      lower(0, t0);
      lower(t1, w);
      // Where the top is opaque it hides what lies under it (rows of a
      // picture of another shape than the frame's are opaque in part).
      constexpr int kPiece = 128;
      for (int x = t0; x < t1; x += kPiece) {
        const int n = std::min(kPiece, t1 - x);
        const Gdiplus::ARGB* s = t + (x - t0);
        if (Gdiplus::AllOpaque(s, n)) {
          std::memcpy(d + x, s, static_cast<size_t>(n) * 4);
          continue;
        }
        lower(x, x + n);
        Gdiplus::BlendPixelsOver(d + x, s, n);
      }
    }
  });
}

}  // namespace

void ComposeUnscaled(GdiScene& scene, PlacedImage base, PlacedImage top) { Compose(scene, base, &top); }

void DrawBaseImage(GdiScene& scene, Bitmap& image) { Compose(scene, {image, 0, 0}, nullptr); }

void DrawImageScaled(GdiScene& scene, Bitmap& image, float sx, float sy, float dx, float dy) {
  scene.canvas.ScaleTransform(sx, sy, Gdiplus::MatrixOrderPrepend);
  scene.canvas.TranslateTransform(dx, dy, Gdiplus::MatrixOrderAppend);
  scene.canvas.DrawImage(&image, 0, 0);
  scene.canvas.ResetTransform();
}

void DrawImageFaded(GdiScene& scene, Bitmap& image, float alpha) {
  Gdiplus::ColorMatrix fade{};
  for (int i = 0; i < 5; ++i) fade.m[i][i] = 1;
  fade.m[3][3] = alpha;
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&fade, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
  scene.canvas.DrawImage(&image, Gdiplus::Rect(0, 0, scene.width, scene.height), 0, 0, scene.width, scene.height,
                         Gdiplus::UnitPixel, &attributes);
}

void DrawImageClipped(GdiScene& scene, Bitmap& image, const Gdiplus::Region& region) {
  scene.canvas.SetClip(&region, Gdiplus::CombineModeReplace);
  scene.canvas.DrawImage(&image, 0, 0);
  scene.canvas.ResetClip();
}

int RoundedDiagonal(const GdiScene& scene) {
  const float sum = static_cast<float>(scene.width * scene.width + scene.height * scene.height);
  return Trunc(std::sqrt(sum) + 0.5);
}

Gdiplus::Rect CentredSquare(const GdiScene& scene, int size) {
  return Gdiplus::Rect((scene.width - size) / 2, (scene.height - size) / 2, size, size);
}

Gdiplus::Region PieRegion(const Gdiplus::Rect& bounds, float start, float sweep) {
  Gdiplus::GraphicsPath path;
  path.AddPie(bounds, start, sweep);
  return Gdiplus::Region(&path);
}
