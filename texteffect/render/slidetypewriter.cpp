// Slide, fade and typewriter effects: the caption slides in from an edge
// (or out towards one), fades in, or is typed out behind a blinking caret.
#include <atomic>
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

enum class Fill { Caption, Ramp };

// Which caret, if any, a typewriter member blinks. Each caret's counter is
// shared by every caption, preview and timeline drawing that member, and
// only decides whether the caret shows in a call: 5 calls of every 8.
enum class Caret { Without, Typed, FadeTyped };
std::atomic<uint32_t> g_typedCaret{0};
std::atomic<uint32_t> g_fadeTypedCaret{0};

bool CaretShows(Caret caret) {
  if (caret == Caret::Without) return false;
  std::atomic<uint32_t>& counter = caret == Caret::Typed ? g_typedCaret : g_fadeTypedCaret;
  // One atomic step per call; the cycle 0..7 is the counter's low bits, so
  // wrapping past the top keeps it.
  return counter.fetch_add(1, std::memory_order_relaxed) % 8 < 5;
}

// Draws the first n units of the caption by the entrance slide (n measured
// on its own, so a centred caption re-centres as it grows), with the
// caption brush or the alpha ramp, and the caret behind it.
int DrawEntering(const tagVideoFrame& frame, const CTextEffectBase& base, const WCHAR* caption, int n,
                 const tagOrvoFont* font, float p, Fill kind, Caret caret) {
  TextStage stage(frame, font);
  const CaptionPlace place = stage.Place(base, caption, n);
  const Gdiplus::PointF at = place.EntranceSlide(base.GetTextDirection(), p);
  const Gdiplus::SolidBrush brush(kind == Fill::Ramp ? AlphaRamp(stage.color(), p) : stage.color());
  stage.Draw(caption, n, at, brush);
  if (CaretShows(caret)) {
    const Gdiplus::Pen pen(Gdiplus::Color(0xFF000000u), 1.0f);
    const float x = at.X + place.bx + place.w - 3;
    stage.Check(stage.graphics().DrawLine(&pen, x, at.Y + place.by, x, at.Y + place.by + place.h));
  }
  return stage.Result();
}

int Slide(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
          int64_t dur, Fill kind) {
  if (NothingToDraw(caption, dur)) return 1;
  return DrawEntering(frame, *base, caption, static_cast<int>(win32::StrLen(caption)), font, Progress(t, dur), kind,
                      Caret::Without);
}

int SlideIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return Slide(frame, base, caption, font, t, dur, Fill::Caption);
}

// No duration of its own to test: at dur 0 the ramp would come from 0 / 0,
// so it draws nothing then, as the others do.
int FadeIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  return Slide(frame, base, caption, font, t, dur, Fill::Ramp);
}

int SlideOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
             int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const int n = static_cast<int>(win32::StrLen(caption));
  const CaptionPlace place = stage.Place(*base, caption, n);
  const TextDirection direction = base->GetTextDirection();
  const bool named = direction == TextDirection::Top || direction == TextDirection::Right ||
                     direction == TextDirection::Bottom;
  // Without a named edge the caption leaves to the left.
  const Gdiplus::PointF at = place.ExitSlide(named ? direction : TextDirection::Left, Progress(t, dur));
  const Gdiplus::SolidBrush brush(stage.color());
  stage.Draw(caption, n, at, brush);
  return stage.Result();
}

int Typewriter(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
               int64_t dur, Fill kind, Caret caret) {
  if (NothingToDraw(caption, dur)) return 1;
  const int64_t len = static_cast<int64_t>(win32::StrLen(caption));
  // The first character shows from the start, the whole caption only at
  // the end. The product is formed in 128 bits so no time can wrap it.
  __int128 shown = static_cast<__int128>(len) * t / dur + 1;
  if (shown > len) shown = len;
  if (shown <= 0) return 1;
  return DrawEntering(frame, *base, caption, static_cast<int>(shown), font, Progress(t, dur), kind, caret);
}

int LiterallyIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                int64_t t, int64_t dur) {
  return Typewriter(frame, base, caption, font, t, dur, Fill::Caption, Caret::Typed);
}

int FadeLiterallyIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                    int64_t t, int64_t dur) {
  return Typewriter(frame, base, caption, font, t, dur, Fill::Ramp, Caret::FadeTyped);
}

int LiterallyIn2(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                 int64_t t, int64_t dur) {
  return Typewriter(frame, base, caption, font, t, dur, Fill::Caption, Caret::Without);
}

int FadeLiterallyIn2(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                     int64_t t, int64_t dur) {
  return Typewriter(frame, base, caption, font, t, dur, Fill::Ramp, Caret::Without);
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 1, SlideIn},
    {TextEffectPhase::Exit, 1, SlideOut},
    {TextEffectPhase::Entrance, 2, FadeIn},
    {TextEffectPhase::Entrance, 3, LiterallyIn},
    {TextEffectPhase::Entrance, 4, FadeLiterallyIn},
    {TextEffectPhase::Entrance, 5, LiterallyIn2},
    {TextEffectPhase::Entrance, 6, FadeLiterallyIn2},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
