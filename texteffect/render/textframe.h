#pragma once
// The ground every text renderer stands on: the frame wrapped for drawing
// with the caption font, the measured text box, the rest position, the
// progress, the slides and the brushes' colours. A renderer makes one
// TextStage per call; everything it holds is freed when the call returns.
#include <cstdint>
#include <memory>
#include <utility>

#include "TextEffect.h"
#include "catalogue.h"
#include "gdiplus/gdiplus.h"

struct tagVideoFrame;

namespace texteffect {

// Real to integer toward zero, as every conversion of the renderers; a
// value past the int range (or not a number) cannot wrap into a coordinate:
// it is held at the range's end (NaN gives 0).
int Trunc(double v);

// Null or starting with NUL: nothing to draw.
bool CaptionIsEmpty(const WCHAR* caption);

// t / dur in floating point, not clamped. Only for dur > 0: members that
// divide by the duration draw nothing at dur <= 0 (see NothingToDraw).
float Progress(int64_t t, int64_t dur);

// The first step of most members: an empty caption, or a duration the
// progress cannot be divided by, draws nothing and succeeds.
bool NothingToDraw(const WCHAR* caption, int64_t dur);

// The font colour with another alpha (its low 8 bits).
Gdiplus::ARGB WithAlpha(uint32_t color, int alpha);
// The alpha ramp: alpha trunc(255 x p), the font colour's own alpha unused.
Gdiplus::ARGB AlphaRamp(uint32_t color, float p);

// Where a caption stands on the frame, from one measurement.
struct CaptionPlace {
  float W = 0, H = 0;    // frame
  float bx = 0, by = 0;  // origin of the measured box (0, 0 at the origin)
  float w = 0, h = 0;    // text box
  float ax = 0, ay = 0;  // rest position

  // The entrance slide: from just outside the edge named by the direction
  // to the rest position. Any other direction stands at the slide's end
  // (x = -w + |ax + w|, the rest position whenever ax >= -w).
  Gdiplus::PointF EntranceSlide(TextDirection direction, float p) const;
  // The exit slide: from the rest position to just outside the named edge;
  // any other direction stays at rest (members that leave otherwise say so).
  Gdiplus::PointF ExitSlide(TextDirection direction, float p) const;
};

// Where most entrance members start: the whole caption (n units) measured
// and placed, the progress and the entrance slide position.
struct EnteringCaption {
  int n = 0;
  CaptionPlace place;
  float p = 0;
  Gdiplus::PointF at;
};

// Adds the polygon [left, right] x [top, bottom] to a path, its corners in
// that order, so either pair may be reversed.
void AddBox(Gdiplus::GraphicsPath& path, float left, float right, float top, float bottom);

// The rest position of a text box on a W x H frame, 20 pixels in from the
// Near and Far edges.
Gdiplus::PointF RestPosition(const CTextEffectBase& base, float W, float H, float w, float h);

// The caption's face at another size (points) and style, with the same
// fallback to the generic sans-serif family: the fonts of members that
// change the caption's size or weight.
std::unique_ptr<Gdiplus::Font> MemberFont(const tagOrvoFont* font, float size, int style);

// One renderer call's drawing objects over the caller's frame: the bitmap
// over the frame's own pixels, its graphics and the caption font (the
// face of the font record, or the generic sans-serif family when that
// face cannot be made). Operations on the graphics go through Check, so
// Result() tells whether any failed.
class TextStage {
 public:
  TextStage(const tagVideoFrame& frame, const tagOrvoFont* font);
  TextStage(const TextStage&) = delete;
  TextStage& operator=(const TextStage&) = delete;

  Gdiplus::Graphics& graphics() { return graphics_; }
  const Gdiplus::Font& font() const { return font_; }
  // The font record's ARGB colour (0 without a record).
  uint32_t color() const { return color_; }
  float width() const { return width_; }
  float height() const { return height_; }

  // Measures the first n units of text at the origin (no layout size, no
  // format) and places the box by the phase's positions.
  CaptionPlace Place(const CTextEffectBase& base, const WCHAR* text, int n);
  // The same measured with another font.
  CaptionPlace Place(const CTextEffectBase& base, const WCHAR* text, int n, const Gdiplus::Font& font);
  // The box of the first n units of text with a font, measured at the
  // origin as Place does (empty for no units).
  Gdiplus::RectF Measure(const WCHAR* text, int n, const Gdiplus::Font& font);
  // The whole caption placed and slid in by the phase's direction at t of
  // dur (dur > 0).
  EnteringCaption Enter(const CTextEffectBase& base, const WCHAR* caption, int64_t t, int64_t dur);
  // The same for an exit member: `at` is the exit slide position (at rest
  // for any direction but the four edges).
  EnteringCaption Leave(const CTextEffectBase& base, const WCHAR* caption, int64_t t, int64_t dur);
  // Draws the first n units of text with its top-left at (x, y), unclipped
  // and unwrapped, under the current clip and transform.
  void Draw(const WCHAR* text, int n, Gdiplus::PointF at, const Gdiplus::Brush& brush);
  // The same with another font.
  void Draw(const WCHAR* text, int n, Gdiplus::PointF at, const Gdiplus::Brush& brush, const Gdiplus::Font& font);
  // Replaces the clip by the polygon [left, right] x [top, bottom] (its
  // corners in that order, so either pair may be reversed) made a region.
  void ClipToBox(float left, float right, float top, float bottom);
  // Replaces the clip by the region of a path.
  void ClipToPath(const Gdiplus::GraphicsPath& path);
  // Replaces the clip by a region (shapes united, or cut from another).
  void ClipToRegion(const Gdiplus::Region& region);

  // Turns what is drawn next by `degrees` (clockwise on the frame) about a
  // point: the translation to it, the rotation and the translation back,
  // set as the world transform.
  void TurnAbout(float degrees, Gdiplus::PointF centre);

  // Records a failed operation on the graphics.
  Gdiplus::Status Check(Gdiplus::Status s);
  // 1 when every operation on the graphics succeeded, else 0.
  int Result() const { return failed_ ? 0 : 1; }

 private:
  // Freed in reverse: font, graphics, then the bitmap (the pixels stay).
  Gdiplus::Bitmap bitmap_;
  Gdiplus::Graphics graphics_;
  Gdiplus::Font font_;
  uint32_t color_ = 0;
  float width_ = 0;
  float height_ = 0;
  bool failed_ = false;
};

// Which slide a member's caption follows.
enum class Slide { In, Out };

// The steps every entering or leaving member shares: an empty caption or no
// duration draws nothing and succeeds; otherwise the stage, the whole
// caption placed and slid in or out, the member's own drawing
// (draw(stage, placed)), and the result of every operation on the graphics.
template <Slide slide, typename Member>
int DrawSliding(const tagVideoFrame& frame, const CTextEffectBase& base, const WCHAR* caption, const tagOrvoFont* font,
                int64_t t, int64_t dur, Member&& draw) {
  if (NothingToDraw(caption, dur)) return 1;
  TextStage stage(frame, font);
  const EnteringCaption placed =
      slide == Slide::In ? stage.Enter(base, caption, t, dur) : stage.Leave(base, caption, t, dur);
  draw(stage, placed);
  return stage.Result();
}

// The exit members' form.
template <typename Member>
int DrawLeaving(const tagVideoFrame& frame, const CTextEffectBase& base, const WCHAR* caption, const tagOrvoFont* font,
                int64_t t, int64_t dur, Member&& draw) {
  return DrawSliding<Slide::Out>(frame, base, caption, font, t, dur, std::forward<Member>(draw));
}

// The None renderer: the caption at its rest position with the caption
// brush, whatever the time (it divides by nothing, so dur 0 draws too).
int DrawAtRest(const tagVideoFrame& frame, CTextEffectBase* base, const WCHAR* caption, tagOrvoFont* font, int64_t t,
               int64_t dur);

}  // namespace texteffect
