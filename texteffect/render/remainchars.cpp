// Remain effects that run a mark along the caption: the characters up to a
// point moving from the first to the last are drawn in another weight or
// size, or one character is emphasised as the mark passes it. The caption
// is cut into a head, an optional marked character and a tail, drawn side
// by side, each with its own font and brush.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "VideoFrame.h"
#include "textframe.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

constexpr int kRegular = 0;
constexpr int kBold = 1;
constexpr int kBoldItalic = 3;

struct RunStyle {
  float size = 0;  // points
  int style = kRegular;
  Gdiplus::ARGB color = 0;
};

// Where a member cuts the caption at one progress, and how each piece is
// drawn: the head (the first `head` units), the marked character (`marked`
// units, 0 or 1) and the tail (the rest).
struct Cut {
  int head = 0;
  int marked = 0;
  RunStyle head_style, marked_style, tail_style;
};

RunStyle CaptionStyle(const tagOrvoFont& font) {
  return {static_cast<float>(font.size), font.style, font.color};
}

// A count of characters passed, kept inside the caption.
int Passed(int value, int n) { return std::clamp(value, 0, n); }

// The shared steps: the head measured with its font places the whole line
// (so a centred caption keeps its head centred), and each run stands right
// after the one before it.
template <Cut (*cut)(const tagOrvoFont& font, int n, float p)>
int Marked(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
           int64_t dur) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const float p = Progress(t, dur);
  const int n = static_cast<int>(win32::StrLen(caption));
  const Cut c = cut(font ? *font : tagOrvoFont{}, n, p);
  struct Run {
    int from, count;
    RunStyle style;
  };
  const Run runs[] = {{0, c.head, c.head_style},
                      {c.head, c.marked, c.marked_style},
                      {c.head + c.marked, n - c.head - c.marked, c.tail_style}};

  std::unique_ptr<Gdiplus::Font> headFont = MemberFont(font, c.head_style.size, c.head_style.style);
  const CaptionPlace head = stage.Place(*base, caption, c.head, *headFont);
  const Gdiplus::PointF at = head.EntranceSlide(base->GetTextDirection(), p);
  float x = at.X;
  for (size_t r = 0; r < std::size(runs); ++r) {
    const Run& run = runs[r];
    if (run.count <= 0) continue;
    const std::unique_ptr<Gdiplus::Font> runFont =
        r == 0 ? std::move(headFont) : MemberFont(font, run.style.size, run.style.style);
    const Gdiplus::SolidBrush brush(run.style.color);
    stage.Draw(caption + run.from, run.count, {x, at.Y}, brush, *runFont);
    x += r == 0 ? head.w : stage.Measure(caption + run.from, run.count, *runFont).Width;
  }
  return stage.Result();
}

// Head and tail members: one character passed at the start, a new one each
// time n x p passes a whole number.
int HeadLength(int n, float p) { return Passed(Trunc(static_cast<float>(n) * p + 1), n); }

// "Strike": the passed characters in the weight opposite to the caption's
// (bold on a regular caption, regular on any other style).
Cut Strike(const tagOrvoFont& font, int n, float p) {
  Cut c;
  c.head = HeadLength(n, p);
  c.head_style = {static_cast<float>(font.size), font.style == kRegular ? kBold : kRegular, font.color};
  c.tail_style = CaptionStyle(font);
  return c;
}

Cut StrikeFade(const tagOrvoFont& font, int n, float p) {
  Cut c = Strike(font, n, p);
  c.head_style.color = c.tail_style.color = AlphaRamp(font.color, p);
  return c;
}

Cut SizeOut(const tagOrvoFont& font, int n, float p) {
  Cut c;
  c.head = HeadLength(n, p);
  c.head_style = CaptionStyle(font);
  c.head_style.size *= 2;
  c.tail_style = CaptionStyle(font);
  return c;
}

// Marked-character members: the passed characters plain, the one at the
// mark emphasised, the rest after it; at the end (mark past the last
// character) the caption is plain.
Cut MarkAt(const tagOrvoFont& font, int n, int mark) {
  Cut c;
  c.head = Passed(mark, n);
  c.marked = c.head < n ? 1 : 0;
  c.head_style = c.marked_style = c.tail_style = CaptionStyle(font);
  return c;
}

// "Literally": the character after the passed ones at twice the size.
Cut Literally(const tagOrvoFont& font, int n, float p) {
  Cut c = MarkAt(font, n, Trunc(static_cast<float>(n) * p) + 1);
  c.marked_style.size *= 2;
  return c;
}

// "Literally speed": the character at the mark bold italic.
Cut LiterallySpeed(const tagOrvoFont& font, int n, float p) {
  Cut c = MarkAt(font, n, Trunc(static_cast<float>(n) * p));
  c.marked_style.style = kBoldItalic;
  return c;
}

// "LiterallyTransparent": as "Literally speed", the characters not yet
// reached at half opacity.
Cut LiterallyTransparent(const tagOrvoFont& font, int n, float p) {
  Cut c = LiterallySpeed(font, n, p);
  c.tail_style.color = WithAlpha(font.color, 127);
  return c;
}

const TextEffectRegistration kRows[] = {
    {TextEffectPhase::Remain, 8, Marked<Strike>},
    {TextEffectPhase::Remain, 9, Marked<StrikeFade>},
    {TextEffectPhase::Remain, 13, Marked<SizeOut>},
    {TextEffectPhase::Remain, 16, Marked<Literally>},
    {TextEffectPhase::Remain, 17, Marked<LiterallySpeed>},
    {TextEffectPhase::Remain, 19, Marked<LiterallyTransparent>},
};
const TextEffectFamily kFamily(kRows);

}  // namespace
}  // namespace texteffect
