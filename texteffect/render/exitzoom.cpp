// Zoom exits: the caption leaves by changing its em size, growing while it
// fades, shrinking to nothing, or growing as it drops to the frame's bottom
// edge and fades there.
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

// "Zoom In", "Zoom Out" and "Zoom Fade Out" place no measured box: the
// caption's top-left corner is the point, so it grows or shrinks away from
// it and a centred caption starts at the frame's middle whatever its width.
Gdiplus::PointF CornerOfUnmeasured(TextStage& stage, const CTextEffectBase& base, float p) {
  CaptionPlace corner;
  corner.W = stage.width();
  corner.H = stage.height();
  const Gdiplus::PointF rest = RestPosition(base, corner.W, corner.H, 0, 0);
  corner.ax = rest.X;
  corner.ay = rest.Y;
  return corner.ExitSlide(base.GetTextDirection(), p);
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
  stage.Draw(caption, CaptionLength(caption), CornerOfUnmeasured(stage, *base, p), brush, *grown);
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
  stage.Draw(caption, CaptionLength(caption), CornerOfUnmeasured(stage, *base, p), brush, *shrunk);
  return stage.Result();
}

// "Zoom Out1": in the first half the caption doubles in size, opaque, while
// it drops from one text height above its rest line until its bottom lies
// on the frame's bottom edge; in the second half, at twice the size, it
// rises back from just below the frame to that line while it fades.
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
  const float y = dropping ? at.Y + (place.H - at.Y) * q - place.h : at.Y + (place.H - at.Y) - (q - 1) * place.h;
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
