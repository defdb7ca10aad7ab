// The renderer frame shared by every text effect family, and the None row.
#include "textframe.h"

#include <array>
#include <cmath>
#include <limits>

#include "VideoFrame.h"
#include "win32/wstring.h"

namespace texteffect {
namespace {

// Gap in pixels between the caption's box and the frame edge for Near and Far; Center and Custom
// ignore it.
constexpr float kMargin = 20.0f;

// The face name as a string that surely ends inside its 32 units (a
// record read from a file need not carry the NUL).
std::array<WCHAR, 32> FaceOf(const tagOrvoFont* font) {
  std::array<WCHAR, 32> face{};
  for (size_t i = 0; font && i + 1 < face.size() && font->face[i]; ++i) face[i] = font->face[i];
  return face;
}

}  // namespace

// Converting a NaN or an out-of-range double to int is undefined behaviour, so NaN becomes 0 and
// the rest is clamped before the cast. The cast rounds toward zero: 127.5 gives 127 and -0.5 gives
// 0.
int Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool CaptionIsEmpty(const WCHAR* caption) { return !caption || caption[0] == 0; }

// The duration must not be zero, which callers ensure by testing NothingToDraw first. The result
// is not clamped: a time past the duration gives more than 1.
float Progress(int64_t t, int64_t dur) { return static_cast<float>(static_cast<double>(t) / static_cast<double>(dur)); }

bool NothingToDraw(const WCHAR* caption, int64_t dur) { return CaptionIsEmpty(caption) || dur <= 0; }

// Replaces the colour's own alpha rather than scaling it. Only the low eight bits of the new alpha
// count, so 256 becomes 0 and -1 becomes 255.
Gdiplus::ARGB WithAlpha(uint32_t color, int alpha) {
  return (static_cast<Gdiplus::ARGB>(alpha & 0xFF) << 24) | (color & 0x00FFFFFFu);
}

// At p = 0.5 the alpha is 127. Beyond 1 it wraps instead of staying opaque: p = 1.01 gives 257,
// which is masked to 1.
Gdiplus::ARGB AlphaRamp(uint32_t color, float p) { return WithAlpha(color, Trunc(255.0f * p)); }

// Each axis is resolved alone. In a frame 1920 wide, a caption 400 wide starts at 20 for Near, 760
// for Center and 1500 for Far; Custom with a fraction of 0.25 puts its left edge at 480, whatever
// its width.
Gdiplus::PointF RestPosition(const CTextEffectBase& base, float W, float H, float w, float h) {
  const OrvoPoint custom = base.GetCustomPosition();
  auto along = [](TextPosition position, float extent, float size, double fraction) -> float {
    switch (position) {
      case TextPosition::Near: return kMargin;
      case TextPosition::Center: return (extent - size) * 0.5f;
      case TextPosition::Far: return extent - size - kMargin;
      case TextPosition::Custom: return static_cast<float>(fraction * extent);
    }
    return 0.0f;
  };
  return {along(base.GetAlignment(), W, w, custom.x), along(base.GetLineAlignment(), H, h, custom.y)};
}

// Moves from just outside the named edge at p = 0 to the rest position at p = 1. From the left
// with ax = 100 and w = 300, x is -300, then -100 at half time, then 100. Arriving at rest relies
// on the rest position lying on the inner side of that edge, because the distance is taken as an
// absolute value.
Gdiplus::PointF CaptionPlace::EntranceSlide(TextDirection direction, float p) const {
  switch (direction) {
    case TextDirection::Left: return {-w + std::fabs(ax + w) * p, ay};
    case TextDirection::Top: return {ax, -h + std::fabs(ay + h) * p};
    case TextDirection::Right: return {W - std::fabs(ax - W) * p, ay};
    case TextDirection::Bottom: return {ax, H - std::fabs(ay - H) * p};
    case TextDirection::None: break;
  }
  // Without a direction p is ignored, and while ax + w is not negative this comes to ax, so the
  // caption stands at rest.
  return {-w + std::fabs(ax + w), ay};
}

// The entrance run backwards: at rest at p = 0, just past the named edge at p = 1. To the right, x
// ends at W.
Gdiplus::PointF CaptionPlace::ExitSlide(TextDirection direction, float p) const {
  switch (direction) {
    case TextDirection::Left: return {ax - std::fabs(ax + w) * p, ay};
    case TextDirection::Top: return {ax, ay - std::fabs(ay + h) * p};
    case TextDirection::Right: return {ax + std::fabs(ax - W) * p, ay};
    case TextDirection::Bottom: return {ax, ay + std::fabs(ay - H) * p};
    case TextDirection::None: break;
  }
  return {ax, ay};
}

// The temporary face array lives until the whole expression ends, so its pointer stays valid while
// the font is constructed.
std::unique_ptr<Gdiplus::Font> MemberFont(const tagOrvoFont* font, float size, int style) {
  return std::make_unique<Gdiplus::Font>(FaceOf(font).data(), size, style, Gdiplus::UnitPoint);
}

TextStage::TextStage(const tagVideoFrame& frame, const tagOrvoFont* font)
    // A frame without pixels must not become a bitmap of its own: width 0
    // makes the wrapper fail instead.
    : bitmap_(frame.bits ? frame.width : 0, frame.height, frame.pitch, Gdiplus::PixelFormat32bppARGB, frame.bits),
      graphics_(&bitmap_),
      font_(FaceOf(font).data(), font ? static_cast<Gdiplus::REAL>(font->size) : 0.0f,
            font ? font->style : 0, Gdiplus::UnitPoint),
      color_(font ? font->color : 0) {
  // A null font counts as a failure, yet construction completes with size 0 and colour 0, so
  // callers need no early exit.
  if (bitmap_.GetLastStatus() != Gdiplus::Ok || graphics_.GetLastStatus() != Gdiplus::Ok || !font) failed_ = true;
  width_ = static_cast<float>(bitmap_.GetWidth());
  height_ = static_cast<float>(bitmap_.GetHeight());
}

// Failure is sticky: a later success does not clear it. The status is handed back so that a caller
// such as Measure can act on it at once.
Gdiplus::Status TextStage::Check(Gdiplus::Status s) {
  if (s != Gdiplus::Ok) failed_ = true;
  return s;
}

CaptionPlace TextStage::Place(const CTextEffectBase& base, const WCHAR* text, int n) {
  return Place(base, text, n, font_);
}

// The box has to be measured before the rest position is worked out, since Center and Far depend
// on its size.
CaptionPlace TextStage::Place(const CTextEffectBase& base, const WCHAR* text, int n, const Gdiplus::Font& font) {
  CaptionPlace place;
  place.W = width_;
  place.H = height_;
  const Gdiplus::RectF box = Measure(text, n, font);
  place.bx = box.X;
  place.by = box.Y;
  place.w = box.Width;
  place.h = box.Height;
  const Gdiplus::PointF rest = RestPosition(base, place.W, place.H, place.w, place.h);
  place.ax = rest.X;
  place.ay = rest.Y;
  return place;
}

// Measured at the origin, so the box's X and Y are offsets from wherever the text is later drawn.
// On failure the box is empty and the caller carries on with zero sizes.
Gdiplus::RectF TextStage::Measure(const WCHAR* text, int n, const Gdiplus::Font& font) {
  Gdiplus::RectF box;
  if (Check(graphics_.MeasureString(text, n, &font, Gdiplus::PointF(0, 0), &box)) != Gdiplus::Ok) return {};
  return box;
}

EnteringCaption TextStage::Enter(const CTextEffectBase& base, const WCHAR* caption, int64_t t, int64_t dur) {
  EnteringCaption e;
  e.n = static_cast<int>(win32::StrLen(caption));
  e.place = Place(base, caption, e.n);
  e.p = Progress(t, dur);
  e.at = e.place.EntranceSlide(base.GetTextDirection(), e.p);
  return e;
}

// Enter supplies the measurements and progress; only its slide position is replaced.
EnteringCaption TextStage::Leave(const CTextEffectBase& base, const WCHAR* caption, int64_t t, int64_t dur) {
  EnteringCaption e = Enter(base, caption, t, dur);
  e.at = e.place.ExitSlide(base.GetTextDirection(), e.p);
  return e;
}

void TextStage::Draw(const WCHAR* text, int n, Gdiplus::PointF at, const Gdiplus::Brush& brush) {
  Draw(text, n, at, brush, font_);
}

void TextStage::Draw(const WCHAR* text, int n, Gdiplus::PointF at, const Gdiplus::Brush& brush,
                     const Gdiplus::Font& font) {
  // A layout rectangle of zero width and height sets no limits, so the text is neither wrapped nor
  // cut and starts at the given point.
  Check(graphics_.DrawString(text, n, &font, Gdiplus::RectF(at.X, at.Y, 0, 0), nullptr, &brush));
}

void AddBox(Gdiplus::GraphicsPath& path, float left, float right, float top, float bottom) {
  const Gdiplus::PointF corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  path.AddPolygon(corners, 4);
}

void TextStage::ClipToBox(float left, float right, float top, float bottom) {
  Gdiplus::GraphicsPath path;
  AddBox(path, left, right, top, bottom);
  ClipToPath(path);
}

void TextStage::ClipToPath(const Gdiplus::GraphicsPath& path) { ClipToRegion(Gdiplus::Region(&path)); }

// Replaces the previous clip instead of narrowing it, so successive calls do not intersect.
void TextStage::ClipToRegion(const Gdiplus::Region& region) {
  Check(graphics_.SetClip(&region, Gdiplus::CombineModeReplace));
}

// Sets the whole world transform, discarding an earlier one, so two calls do not add up. It
// affects only what is drawn afterwards; positive degrees turn clockwise on the frame.
void TextStage::TurnAbout(float degrees, Gdiplus::PointF centre) {
  Gdiplus::Matrix matrix;
  matrix.RotateAt(degrees, centre);
  Check(graphics_.SetTransform(&matrix));
}

// Ignores both times, so it needs no duration test and still draws when the duration is 0.
int DrawAtRest(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t,
               int64_t) {
  if (CaptionIsEmpty(caption)) return 1;
  TextStage stage(frame, font);
  const int n = static_cast<int>(win32::StrLen(caption));
  const CaptionPlace place = stage.Place(*base, caption, n);
  const Gdiplus::SolidBrush brush(Gdiplus::Color(stage.color()));
  stage.Draw(caption, n, {place.ax, place.ay}, brush);
  return stage.Result();
}

namespace {

const TextEffectRegistration kNoneRows[] = {
    {TextEffectPhase::Entrance, 0, DrawAtRest},
    {TextEffectPhase::Remain, 0, DrawAtRest},
    {TextEffectPhase::Exit, 0, DrawAtRest},
};
const TextEffectFamily kNoneFamily(kNoneRows);

}  // namespace
}  // namespace texteffect
