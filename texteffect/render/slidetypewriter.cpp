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

// "In" and "Fade In". "Fade In" has no duration test of its own, but at
// dur 0 its ramp would come from 0 / 0, so it draws nothing then, as the
// others do.
template <Fill kind>
int SlideIn(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  return DrawEntering(frame, *base, caption, static_cast<int>(win32::StrLen(caption)), font, Progress(t, dur), kind,
                      Caret::Without);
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

template <Fill kind, Caret caret>
int Typewriter(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
               int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  const int64_t len = static_cast<int64_t>(win32::StrLen(caption));
  // The first character shows from the start, the whole caption only at
  // the end. The product is formed in 128 bits so no time can wrap it.
  __int128 shown = static_cast<__int128>(len) * t / dur + 1;
  if (shown > len) shown = len;
  if (shown <= 0) return 1;
  return DrawEntering(frame, *base, caption, static_cast<int>(shown), font, Progress(t, dur), kind, caret);
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Entrance, 1, SlideIn<Fill::Caption>},
    {TextEffectPhase::Exit, 1, SlideOut},
    {TextEffectPhase::Entrance, 2, SlideIn<Fill::Ramp>},
    {TextEffectPhase::Entrance, 3, Typewriter<Fill::Caption, Caret::Typed>},         // "Literally In"
    {TextEffectPhase::Entrance, 4, Typewriter<Fill::Ramp, Caret::FadeTyped>},        // "Fade Literally In"
    {TextEffectPhase::Entrance, 5, Typewriter<Fill::Caption, Caret::Without>},       // "Literally In 2"
    {TextEffectPhase::Entrance, 6, Typewriter<Fill::Ramp, Caret::Without>},          // "Fade Literally in 2"
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
