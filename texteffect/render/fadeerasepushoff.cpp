// Fade, erase and push-off exits: the caption fades where it stands, is
// erased from its last character back, drops characters off behind its own
// right end, or slides out of a window that closes on it. Each may also
// leave by the exit slide of the phase's direction.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "VideoFrame.h"
#include "textframe.h"

namespace texteffect {
namespace {

enum class Fill { Caption, FadeOut };

Gdiplus::ARGB BrushColor(Fill fill, uint32_t color, float p) {
  return fill == Fill::FadeOut ? AlphaRamp(color, 1 - p) : color;
}

// "Fade Out": the caption with a brush going from opaque to transparent.
int FadeOut(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const Gdiplus::SolidBrush brush(BrushColor(Fill::FadeOut, stage.color(), e.p));
    stage.Draw(caption, e.n, e.at, brush);
  });
}

// "Literally Out", "Erasing" and their fading twins: the last k characters
// become spaces while the box stays that of the whole caption, so the
// characters still shown keep their places.
template <Fill fill>
int EraseFromEnd(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                 int64_t t, int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    // A time outside the phase erases nothing or everything, never a
    // character outside the caption.
    const double erased = static_cast<double>(e.n) * static_cast<double>(t) / static_cast<double>(dur);
    const int k = std::clamp(Trunc(erased), 0, e.n);
    std::vector<WCHAR> copy(caption, caption + e.n + 1);
    std::fill(copy.end() - 1 - k, copy.end() - 1, static_cast<WCHAR>(u' '));
    const Gdiplus::SolidBrush brush(BrushColor(fill, stage.color(), e.p));
    stage.Draw(copy.data(), e.n, e.at, brush);
  });
}

// "Push Off": characters drop off the end while the head that remains is
// set so its right end stays where the whole caption's was (for a Near or
// Custom position; a centred or far caption re-anchors on the head).
int PushOff(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
            int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& whole) {
    const int m = std::min(whole.n - Trunc(whole.n * whole.p), whole.n);
    if (m <= 0) return;
    const CaptionPlace head = stage.Place(*base, caption, m);
    const Gdiplus::PointF at = head.ExitSlide(base->GetTextDirection(), whole.p);
    const Gdiplus::SolidBrush brush(stage.color());
    stage.Draw(caption, m, {at.X + whole.place.w - head.w, at.Y}, brush);
  });
}

// The closing windows: a clip over the caption's box whose one edge moves
// toward the far end while the caption moves the other way by the same
// amount, so what is seen shrinks from both sides and is gone at half time.
struct Window {
  float left, right, top, bottom;  // clip box
  float dx, dy;                    // translation of the caption
};

// "Push Right To Left": the edge moves in from the left, the caption left.
Window RightToLeft(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x + e.p * w, x + w, y, y + h, -e.p * w, 0};
}

// "Push Up To Down": the edge moves up from the bottom, the caption down.
Window UpToDown(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x, x + w, y, y + (1 - e.p) * h, 0, e.p * h};
}

// "Push Down To Up": the edge moves down from the top, the caption up.
Window DownToUp(const EnteringCaption& e) {
  const float x = e.at.X, y = e.at.Y, w = e.place.w, h = e.place.h;
  return {x, x + w, y + e.p * h, y + h, 0, -e.p * h};
}

template <Window (*layout)(const EnteringCaption&)>
int ClosingWindow(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font,
                  int64_t t, int64_t dur) {
  return DrawLeaving(frame, *base, caption, font, t, dur, [&](TextStage& stage, const EnteringCaption& e) {
    const Window window = layout(e);
    stage.ClipToBox(window.left, window.right, window.top, window.bottom);
    // Appended after the clip is set, so only the caption moves.
    stage.Check(stage.graphics().TranslateTransform(window.dx, window.dy, Gdiplus::MatrixOrderAppend));
    const Gdiplus::SolidBrush brush(stage.color());
    stage.Draw(caption, e.n, e.at, brush);
  });
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Exit, 2, FadeOut},
    {TextEffectPhase::Exit, 3, EraseFromEnd<Fill::Caption>},   // "Literally Out"
    {TextEffectPhase::Exit, 4, EraseFromEnd<Fill::FadeOut>},   // "Literally Fade Out"
    {TextEffectPhase::Exit, 5, EraseFromEnd<Fill::Caption>},   // "Erasing"
    {TextEffectPhase::Exit, 6, EraseFromEnd<Fill::FadeOut>},   // "Fade Erasing"
    {TextEffectPhase::Exit, 7, PushOff},
    {TextEffectPhase::Exit, 8, ClosingWindow<RightToLeft>},
    {TextEffectPhase::Exit, 9, ClosingWindow<UpToDown>},
    {TextEffectPhase::Exit, 10, ClosingWindow<DownToUp>},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
