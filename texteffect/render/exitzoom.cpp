// Zoom exits: the caption leaves by changing its em size, growing while it
// fades, shrinking to nothing, or growing as it drops to the frame's bottom
// edge and fades there.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

int CaptionLength(const WCHAR* caption) { return static_cast<int>(win32::StrLen(caption)); }

float RecordSize(const tagOrvoFont* font) { return font ? static_cast<float>(font->size) : 0.0f; }
int RecordStyle(const tagOrvoFont* font) { return font ? font->style : 0; }

// "Zoom In", "Zoom Out" and "Zoom Fade Out" start from the caption as the
// phase before left it: measured with the caption font and at its rest
// position. The zoomed caption keeps the point of that box its alignment
// names in place (its near edge, middle or far edge; the middle for a
// custom position), so a caption at an edge grows inwards; one that stood
// inside the frame is kept inside it where the zoomed box fits. The exit
// slide then moves it as it moves the resting caption. Returns where the
// zoomed caption is drawn.
Gdiplus::PointF ZoomedCorner(TextStage& stage, const CTextEffectBase& base, const WCHAR* caption, int n,
                             const Gdiplus::Font& zoomed, float p) {
  const CaptionPlace rest = stage.Place(base, caption, n);
  const Gdiplus::RectF box = stage.Measure(caption, n, zoomed);
  auto along = [](TextPosition anchor, float start, float size, float zoomedSize, float extent) {
    float from = start + (size - zoomedSize) * 0.5f;
    if (anchor == TextPosition::Near) from = start;
    if (anchor == TextPosition::Far) from = start + size - zoomedSize;
    const bool stoodInside = start >= 0 && start + size <= extent;
    if (stoodInside && zoomedSize <= extent) from = std::clamp(from, 0.0f, extent - zoomedSize);
    return from;
  };
  const float left = along(base.GetAlignment(), rest.ax + rest.bx, rest.w, box.Width, rest.W);
  const float top = along(base.GetLineAlignment(), rest.ay + rest.by, rest.h, box.Height, rest.H);
  const Gdiplus::PointF slid = rest.ExitSlide(base.GetTextDirection(), p);
  return {left - box.X + (slid.X - rest.ax), top - box.Y + (slid.Y - rest.ay)};
}

// "Zoom In": up to twice the size while the brush fades out.
int ZoomIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  const float p = Progress(t, dur);
  TextStage stage(frame, font);
  const std::unique_ptr<Gdiplus::Font> grown =
      MemberFont(font, static_cast<float>(Trunc((1 + p) * RecordSize(font))), RecordStyle(font));
  const Gdiplus::SolidBrush brush(AlphaRamp(stage.color(), 1 - p));
  const int n = CaptionLength(caption);
  stage.Draw(caption, n, ZoomedCorner(stage, *base, caption, n, *grown, p), brush, *grown);
  return stage.Result();
}

// "Zoom Out" and "Zoom Fade Out": down to nothing; under one point the
// caption is gone.
template <bool fade>
int ZoomOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  const float p = Progress(t, dur);
  const float s = (1 - p) * RecordSize(font);
  if (s < 1) return 1;
  TextStage stage(frame, font);
  const std::unique_ptr<Gdiplus::Font> shrunk = MemberFont(font, static_cast<float>(Trunc(s)), RecordStyle(font));
  const Gdiplus::SolidBrush brush(fade ? AlphaRamp(stage.color(), 1 - p) : stage.color());
  const int n = CaptionLength(caption);
  stage.Draw(caption, n, ZoomedCorner(stage, *base, caption, n, *shrunk, p), brush, *shrunk);
  return stage.Result();
}

// "Zoom Out1": in the first half the caption doubles in size, opaque, while
// it drops from where it rests until its bottom lies on the frame's bottom
// edge (starting a text height higher would make it jump as the exit
// begins); in the second half, at twice the size, it rises back from just
// below the frame to that line while it fades.
int ZoomOutDrop(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
                int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  const float p = Progress(t, dur);
  const float q = 2 * p;
  const bool dropping = p <= 0.5f;
  TextStage stage(frame, font);
  const float size = RecordSize(font) * (dropping ? q + 1 : 2.0f);
  const std::unique_ptr<Gdiplus::Font> grown = MemberFont(font, static_cast<float>(Trunc(size)), RecordStyle(font));
  const int n = CaptionLength(caption);
  const CaptionPlace place = stage.Place(*base, caption, n, *grown);
  const Gdiplus::PointF at = place.ExitSlide(base->GetTextDirection(), p);
  const float y = dropping ? at.Y + (place.H - place.h - at.Y) * q : place.H - (q - 1) * place.h;
  const Gdiplus::SolidBrush brush(WithAlpha(stage.color(), dropping ? 255 : Trunc((2 - q) * 255)));
  stage.Draw(caption, n, {at.X, y}, brush, *grown);
  return stage.Result();
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 15, ZoomIn},
    {TextEffectPhase::Exit, 16, ZoomOut<false>},  // "Zoom Out"
    {TextEffectPhase::Exit, 17, ZoomOut<true>},   // "Zoom Fade Out"
    {TextEffectPhase::Exit, 47, ZoomOutDrop},     // "Zoom Out1"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
