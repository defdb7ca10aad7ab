// Path and spin exits: after the exit slide the whole caption follows a
// path of its own: it bounces and sinks behind a floor line, runs off to
// the right, swings left and down, spirals out, or turns once about its
// centre while it fades.
#include <cmath>
#include <cstdint>
#include <memory>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

constexpr int kItalic = 2;

// Where the member's path starts: the caption measured with the member's
// font, placed and slid out by the phase's direction.
using Leaving = EnteringCaption;

Leaving Start(TextStage& stage, const CTextEffectBase& base, const WCHAR* caption, const Gdiplus::Font& font, int64_t t,
              int64_t dur) {
  Leaving l;
  l.n = static_cast<int>(win32::StrLen(caption));
  l.place = stage.Place(base, caption, l.n, font);
  l.p = Progress(t, dur);
  l.at = l.place.ExitSlide(base.GetTextDirection(), l.p);
  return l;
}

Gdiplus::ARGB CaptionColor(uint32_t color, float) { return color; }
Gdiplus::ARGB Opaque(uint32_t color, float) { return WithAlpha(color, 255); }
Gdiplus::ARGB FadeOut(uint32_t color, float p) { return AlphaRamp(color, 1 - p); }

// Where an italic member draws, from its start, and its brush colour from
// the font colour and p.
using Path = Gdiplus::PointF (*)(const Leaving&);
using Fill = Gdiplus::ARGB (*)(uint32_t, float);

// The italic members: the caption's face and size, italic alone whatever
// the record's style, drawn at the point along the member's path.
template <Path path, Fill fill>
int DrawItalicAlong(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                    int64_t t, int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const std::unique_ptr<Gdiplus::Font> italic = MemberFont(font, font ? static_cast<float>(font->size) : 0.0f, kItalic);
  const Leaving l = Start(stage, *base, caption, *italic, t, dur);
  const Gdiplus::SolidBrush brush(fill(stage.color(), l.p));
  stage.Draw(caption, l.n, path(l), brush, *italic);
  return stage.Result();
}

// "Bounce": in the first half the caption falls two text heights along a
// parabola and bounces twice (to h/4, then h/8) as it drifts right by h x
// p; in the second half it sinks through a window on the floor line that
// closes from below, gone from three quarters on.
int Bounce(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const float p = e.p, w = e.place.w, h = e.place.h;
    const Gdiplus::SolidBrush brush(stage.color());
    if (p < 0.5f) {
      constexpr float k6 = 1.0f / 6, k3 = 1.0f / 3;
      float b = 2 * h * (0.5f - p) * 9 * (p - k3);
      if (p <= 1.0 / 6)
        b = 72 * h * (k6 - p) * (p + k6);
      else if (p <= 1.0 / 3)
        b = 2 * h * (k3 - p) * 18 * (p - k6);
      stage.Draw(caption, e.n, {e.at.X + h * p, e.at.Y + 2 * h - b}, brush);
      return;
    }
    const float x = e.at.X + h, y = e.at.Y + 2 * h;
    stage.ClipToBox(x, x + w, y, y + h * (2 - 2 * p));
    stage.Check(stage.graphics().TranslateTransform(0, (2 * p - 1) * h, Gdiplus::MatrixOrderPrepend));
    stage.Draw(caption, e.n, {x, y}, brush);
  });
}

// "Speed Out": straight to the right-hand edge.
Gdiplus::PointF SpeedOutPath(const Leaving& l) { return {l.at.X + (l.place.W - l.at.X) * l.p, l.at.Y}; }

// "Curve" and "Curve Fade": left by up to a twelfth of the frame at half
// time and back, while the caption's bottom goes down to the frame's.
Gdiplus::PointF CurvePath(const Leaving& l) {
  const float p = l.p;
  return {l.at.X + p * (p - 1) * l.place.W / 3, l.at.Y + (l.place.H - l.at.Y - l.place.h) * p};
}

// "Spin out" and "Spin Fade Out": a widening spiral, one turn over the
// phase, whose radius reaches the distance from the rest line to the
// frame's bottom edge.
Gdiplus::PointF SpinOutPath(const Leaving& l) {
  const double r = (static_cast<double>(l.place.H) - l.at.Y) * l.p;
  const float a = (1 - l.p) * 2 * 3.1415926f;
  return {static_cast<float>(l.at.X + std::sin(a) * r), static_cast<float>(l.at.Y + std::cos(a) * r)};
}

// Each pair shares one renderer but for the fade.
template <Fill fill>
constexpr TextEffectRenderer RenderTextCurve = DrawItalicAlong<CurvePath, fill>;
template <Fill fill>
constexpr TextEffectRenderer RenderTextSpinOut = DrawItalicAlong<SpinOutPath, fill>;

// "Rotate Fade Out": one full turn counter-clockwise about the text box's
// centre while the brush fades out. Without a duration there is no turn to
// divide, so it draws nothing, as the other exits do.
int RotateFadeOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
                  int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    stage.TurnAbout(-360 * e.p, {e.at.X + e.place.w / 2, e.at.Y + e.place.h / 2});
    const Gdiplus::SolidBrush brush(FadeOut(stage.color(), e.p));
    stage.Draw(caption, e.n, e.at, brush);
  });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 20, Bounce},
    {TextEffectPhase::Exit, 39, RotateFadeOut},
    {TextEffectPhase::Exit, 50, DrawItalicAlong<SpeedOutPath, CaptionColor>},  // "Speed Out"
    {TextEffectPhase::Exit, 51, RenderTextCurve<Opaque>},                      // "Curve"
    {TextEffectPhase::Exit, 52, RenderTextCurve<FadeOut>},                     // "Curve Fade"
    {TextEffectPhase::Exit, 53, RenderTextSpinOut<Opaque>},                    // "Spin out"
    {TextEffectPhase::Exit, 54, RenderTextSpinOut<FadeOut>},                   // "Spin Fade Out"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
