// Remain effects that keep the whole caption on screen and change, call by
// call, its size, its alpha, its weight, its place (a swing down to the
// frame's bottom and back, a jitter), whether it shows at all, or a line
// growing under it.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

constexpr int kRegular = 0;
constexpr int kBold = 1;
constexpr int kBoldItalic = 3;

// The members that alternate their look keep one call counter each, shared
// by every caption, preview and timeline drawing that member: 0 to 5, one
// step per call. A compare-and-swap keeps the cycle exact however many
// calls the process makes.
std::atomic<int> g_flashCalls{0};
std::atomic<int> g_strikeOutCalls{0};
std::atomic<int> g_leanCalls{0};
std::atomic<int> g_ditheringCalls{0};

// True for the three calls of every six that show the alternate look.
bool AlternateCall(std::atomic<int>& counter) {
  int c = counter.load(std::memory_order_relaxed);
  while (!counter.compare_exchange_weak(c, c + 1 >= 6 ? 0 : c + 1, std::memory_order_relaxed)) {
  }
  return c > 2;
}

// How the caption moves away from its slide position.
enum class Motion { Still, Swing, Jitter };

// A member's look in one call.
struct Look {
  float size = 0;             // member font, points
  int style = kRegular;
  Gdiplus::ARGB color = 0;    // brush (and underline pen)
  Motion motion = Motion::Still;
  bool shown = true;
  bool underline = false;
};

// A look with the caption's own size and style and the given colour.
Look Plain(const tagOrvoFont& font, Gdiplus::ARGB color) {
  Look look;
  look.size = static_cast<float>(font.size);
  look.style = font.style;
  look.color = color;
  return look;
}

// The loop below the caption's place: out to the lower left, straight
// below with its bottom on the frame's bottom edge at the middle of the
// phase, back from the lower right. The decimal constants are the ones the
// motion was tuned with.
Gdiplus::PointF Swing(Gdiplus::PointF at, float h, float H, float p) {
  const float u = p <= 0.5f ? 2 * p : 2 - 2 * p;
  const float radius = u * (H - at.Y - h);
  const float th = static_cast<float>(1.5707963 - (1 - p) * 3.1415926);
  const float sin = static_cast<float>(std::sin(static_cast<double>(th)));
  const float cos = static_cast<float>(std::cos(static_cast<double>(th)));
  return {at.X + sin * radius, at.Y + cos * radius};
}

// The shared steps: the member font and brush, the box measured with that
// font, the slide position, the member's motion, the caption, the line.
template <Look (*look)(const tagOrvoFont& font, float p)>
int Remain(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const float p = Progress(t, dur);
  const Look l = look(font ? *font : tagOrvoFont{}, p);
  const std::unique_ptr<Gdiplus::Font> memberFont = MemberFont(font, l.size, l.style);
  const Gdiplus::SolidBrush brush(l.color);
  const int n = static_cast<int>(win32::StrLen(caption));
  const CaptionPlace place = stage.Place(*base, caption, n, *memberFont);
  Gdiplus::PointF at = place.EntranceSlide(base->GetTextDirection(), p);
  if (l.motion == Motion::Swing) at = Swing(at, place.h, place.H, p);
  if (l.motion == Motion::Jitter) at = {at.X + place.h, at.Y + place.h};
  if (l.shown) stage.Draw(caption, n, at, brush, *memberFont);
  if (l.underline) {
    // From a thirtieth of the box inside its left end to a thirtieth short
    // of the growing end, on the box's bottom edge.
    const Gdiplus::Pen pen(Gdiplus::Color(l.color), 1.0f, Gdiplus::UnitWorld);
    const float y = at.Y + place.by + place.h;
    stage.Check(stage.graphics().DrawLine(&pen, at.X + place.w / 30, y, at.X + p * place.w - place.w / 30, y));
  }
  return stage.Result();
}

// "Zoom Out": to twice the size at the middle, then from about 1.5 times
// back to the caption's size.
float ZoomOutSize(const tagOrvoFont& font, float p) {
  const float s = p <= 0.5f ? 1 + 2 * p : 2 - p;
  return static_cast<float>(Trunc(s * static_cast<float>(font.size)));
}

// "Zoom Out1": steadily to twice the size.
float SteadyZoomSize(const tagOrvoFont& font, float p) {
  return static_cast<float>(Trunc((1 + p) * static_cast<float>(font.size)));
}

// A look at another size in points.
Look Sized(const tagOrvoFont& font, float size, Gdiplus::ARGB color) {
  Look l = Plain(font, color);
  l.size = size;
  return l;
}

Look ZoomOut(const tagOrvoFont& font, float p) { return Sized(font, ZoomOutSize(font, p), font.color); }

Look ZoomOutFade(const tagOrvoFont& font, float p) {
  return Sized(font, ZoomOutSize(font, p), AlphaRamp(font.color, p));
}

Look Translucent(const tagOrvoFont& font, float p) {
  return Plain(font, WithAlpha(font.color, Trunc(255 * (2 - p) * 0.5f)));
}

Look Underline(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  l.underline = true;
  return l;
}

Look UnderlineFade(const tagOrvoFont& font, float p) {
  Look l = Plain(font, AlphaRamp(font.color, p));
  l.underline = true;
  return l;
}

// Out to transparent at the middle and back.
Look Spangle(const tagOrvoFont& font, float p) {
  return Plain(font, WithAlpha(font.color, Trunc(p <= 0.5f ? 255 * (1 - 2 * p) : 255 * (2 * p - 1))));
}

Look Flash(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  l.shown = AlternateCall(g_flashCalls);
  return l;
}

Look SpinBack(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  l.motion = Motion::Swing;
  return l;
}

// From half to full opacity over the phase.
Gdiplus::ARGB RisingHalfToFull(uint32_t color, float p) { return WithAlpha(color, Trunc(255 * (1 + p) * 0.5f)); }

Look SpinBackFadeIn(const tagOrvoFont& font, float p) {
  Look l = Plain(font, RisingHalfToFull(font.color, p));
  l.motion = Motion::Swing;
  return l;
}

// The caption's own style is replaced, not combined.
Look StrikeOut(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  l.style = AlternateCall(g_strikeOutCalls) ? kBold : kRegular;
  return l;
}

Look Lean(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  l.style = AlternateCall(g_leanCalls) ? kBoldItalic : kRegular;
  return l;
}

Look Dithering(const tagOrvoFont& font, float) {
  Look l = Plain(font, font.color);
  if (AlternateCall(g_ditheringCalls)) l.motion = Motion::Jitter;
  return l;
}

Look SteadyZoom(const tagOrvoFont& font, float p) { return Sized(font, SteadyZoomSize(font, p), font.color); }

Look TransparentZoom(const tagOrvoFont& font, float p) {
  return Sized(font, SteadyZoomSize(font, p), RisingHalfToFull(font.color, p));
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Remain, 1, Remain<ZoomOut>},
    {TextEffectPhase::Remain, 2, Remain<ZoomOutFade>},
    {TextEffectPhase::Remain, 3, Remain<Translucent>},
    {TextEffectPhase::Remain, 4, Remain<Underline>},
    {TextEffectPhase::Remain, 5, Remain<UnderlineFade>},
    {TextEffectPhase::Remain, 6, Remain<Spangle>},
    {TextEffectPhase::Remain, 7, Remain<Flash>},
    {TextEffectPhase::Remain, 11, Remain<SpinBack>},
    {TextEffectPhase::Remain, 12, Remain<SpinBackFadeIn>},
    {TextEffectPhase::Remain, 14, Remain<StrikeOut>},
    {TextEffectPhase::Remain, 15, Remain<Lean>},
    {TextEffectPhase::Remain, 18, Remain<Dithering>},
    {TextEffectPhase::Remain, 20, Remain<SteadyZoom>},          // "Zoom Out1"
    {TextEffectPhase::Remain, 21, Remain<TransparentZoom>},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
