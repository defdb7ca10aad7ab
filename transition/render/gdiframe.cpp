#include "render/gdiframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/pixelframe.h"

using Gdiplus::Bitmap;
using Gdiplus::Graphics;
using Gdiplus::Ok;

bool RunGdiTransition(const tagTransitionFrames* frames, int64_t duration, int64_t position,
                      const std::function<void(GdiScene&)>& draw) {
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
  for (int y = 0; y < out.height; ++y)
    std::memset(out.bits + static_cast<ptrdiff_t>(y) * out.pitch, 0, static_cast<size_t>(out.width) * 4);
  // Positions outside the transition are taken as its nearer end, as p is.
  const int64_t within = std::clamp<int64_t>(position, 0, std::max<int64_t>(duration, 0));
  GdiScene scene{canvas, from, to, a.width, a.height, duration, within, TransitionProgress(duration, position)};
  draw(scene);
  return true;
}

void DrawImageAt(GdiScene& scene, Bitmap& image, int x, int y) { scene.canvas.DrawImage(&image, x, y); }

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
