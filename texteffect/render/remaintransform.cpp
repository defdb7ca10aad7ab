// Remain effects that turn the caption about its corner or its centre,
// draw translucent copies of it beside it (a block edge, a streak, a blur,
// a shadow, an engraved edge), or sweep a boundary across it that dims one
// side.
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

Gdiplus::PointF Centre(const EnteringCaption& e) { return {e.at.X + e.place.w / 2, e.at.Y + e.place.h / 2}; }

// The font colour's alpha a quarter as strong (0 to 63): the peak of most
// echoes.
int QuarterAlpha(uint32_t color) { return static_cast<int>(color >> 24) >> 2; }

// Copies that are invisible at both ends of the phase and peak at its
// middle.
Gdiplus::ARGB EchoColor(uint32_t color, int peak, float p) {
  return WithAlpha(color, Trunc(p < 0.5f ? 2 * p * peak : (2 - 2 * p) * peak));
}

// Half intensity, half transparent.
Gdiplus::ARGB Dimmed(uint32_t color) { return 0x7F000000u | ((color >> 1) & 0x007F7F7Fu); }

void DrawCaption(TextStage& stage, const EnteringCaption& e, const WCHAR* caption, Gdiplus::ARGB color) {
  stage.Draw(caption, e.n, e.at, Gdiplus::SolidBrush(color));
}

// "Circle": one full counter-clockwise turn about the top-left corner.
void Circle(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  stage.TurnAbout(-360 * e.p, e.at);
  DrawCaption(stage, e, caption, stage.color());
}

// "Rotate": one turn about the centre, slow at first, fast at the end.
void Rotate(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  stage.TurnAbout(-360 * e.p * e.p, Centre(e));
  DrawCaption(stage, e, caption, stage.color());
}

// "Fade Rotate": a steady turn about the centre, dipping to half opacity
// at the middle.
void FadeRotate(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  stage.TurnAbout(-360 * e.p, Centre(e));
  DrawCaption(stage, e, caption, WithAlpha(stage.color(), Trunc(e.p <= 0.5f ? 255 * (1 - e.p) : 255 * e.p)));
}

// The copies of an echo member: i from `first` to `end` - 1, copy i at
// (x + dx0 + i x step.X, y + i x step.Y), with the echo colour of `peak`.
struct Echo {
  int first, end;
  float dx0;
  Gdiplus::PointF step;
  int peak;
};

// "Blocked": a diagonal block edge of fixed depth down and to the left.
Echo Blocked(const EnteringCaption&, uint32_t) { return {0, 5, 0, {-1, 1}, 127}; }

// "Blocked 2": the edge starts 10 pixels right and grows to 10 copies.
Echo Blocked2(const EnteringCaption& e, uint32_t color) {
  return {0, Trunc(10 * e.p), 10, {-1, 1}, QuarterAlpha(color)};
}

// "Blocked 3": the growing edge, turning with the caption.
Echo Blocked3(const EnteringCaption& e, uint32_t color) { return {0, Trunc(10 * e.p), 0, {-1, 1}, QuarterAlpha(color)}; }

// "Motion": a streak to the right growing to 15 copies.
Echo Motion(const EnteringCaption& e, uint32_t color) { return {0, Trunc(15 * e.p), 0, {1, 0}, QuarterAlpha(color)}; }

// "Blur": a smear down and to the right, widest at both ends of the phase
// and gone around its middle.
Echo Blur(const EnteringCaption& e, uint32_t color) {
  const int count = Trunc(e.p < 0.5f ? 10 * (1 - 2 * e.p) : 10 * (2 * e.p - 1));
  return {1, count, 0, {1, 1}, QuarterAlpha(color)};
}

// The caption, then its copies over it (the copy at the caption's own
// place tints it); a turning member turns both.
template <Echo (*echo)(const EnteringCaption&, uint32_t), bool turning>
void Echoes(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  if (turning) stage.TurnAbout(-360 * e.p, Centre(e));
  DrawCaption(stage, e, caption, stage.color());
  const Echo copies = echo(e, stage.color());
  const Gdiplus::SolidBrush brush(EchoColor(stage.color(), copies.peak, e.p));
  for (int i = copies.first; i < copies.end; ++i)
    stage.Draw(caption, e.n, {e.at.X + copies.dx0 + i * copies.step.X, e.at.Y + i * copies.step.Y}, brush);
}

// "Shadowed": a shadow moving out from under the caption to a third of its
// height down and right while it fades from 127 to nothing.
void Shadowed(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  DrawCaption(stage, e, caption, stage.color());
  const float d = e.p * e.place.h / 3;
  stage.Draw(caption, e.n, {e.at.X + d, e.at.Y + d}, Gdiplus::SolidBrush(WithAlpha(stage.color(), Trunc(127 * (1 - e.p)))));
}

// "Engraved": a dimmed edge up and to the left.
void Engraved(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  DrawCaption(stage, e, caption, stage.color());
  stage.Draw(caption, e.n, {e.at.X - 1, e.at.Y - 1}, Gdiplus::SolidBrush(Dimmed(stage.color())));
}

// "Fade": a boundary sweeps from the caption's left end to its right end
// (at p = 0.7071) and back; left of it the caption is dimmed.
void Fade(TextStage& stage, const EnteringCaption& e, const WCHAR* caption) {
  const float w = e.place.w, h = e.place.h, x = e.at.X, y = e.at.Y;
  float s = 2 * e.p * e.p * w;
  if (s >= w) s = 2 * w - s;
  Gdiplus::GraphicsPath right;
  AddBox(right, x + s, x + w, y, y + h);
  stage.ClipToPath(right);
  DrawCaption(stage, e, caption, stage.color());
  stage.Check(stage.graphics().ResetClip());
  const Gdiplus::Region rightPart(&right);  // everything but it
  stage.Check(stage.graphics().SetClip(&rightPart, Gdiplus::CombineModeExclude));
  DrawCaption(stage, e, caption, Dimmed(stage.color()));
}

// A member's renderer: the whole caption measured and slid in over the
// phase, then the member's drawing. A remain phase is never chosen with no
// duration, and the progress could not be divided then: nothing is drawn.
template <void (*member)(TextStage&, const EnteringCaption&, const WCHAR*)>
int Remain(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  return DrawSliding<Slide::In>(frame, *base, caption, font, t, dur,
                                [caption](TextStage& stage, const EnteringCaption& e) { member(stage, e, caption); });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Remain, 22, Remain<Circle>},
    {TextEffectPhase::Remain, 23, Remain<Rotate>},
    {TextEffectPhase::Remain, 24, Remain<FadeRotate>},
    {TextEffectPhase::Remain, 25, Remain<Echoes<Blocked, false>>},
    {TextEffectPhase::Remain, 26, Remain<Echoes<Blocked2, false>>},
    {TextEffectPhase::Remain, 27, Remain<Echoes<Blocked3, true>>},
    {TextEffectPhase::Remain, 28, Remain<Echoes<Motion, false>>},
    {TextEffectPhase::Remain, 29, Remain<Echoes<Blur, false>>},
    {TextEffectPhase::Remain, 30, Remain<Shadowed>},
    {TextEffectPhase::Remain, 31, Remain<Engraved>},
    {TextEffectPhase::Remain, 32, Remain<Fade>},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
