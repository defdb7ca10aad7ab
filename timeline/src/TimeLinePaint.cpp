// Drawing of the timeline view. Tracks are drawn into the back buffer when
// something changes; a paint copies the buffer and adds what changes often
// (selection frames, play cursor, capture box, hover icons, rubber band,
// the disabled veil), so the cursor can move at the preview's pace.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "QVMemoryStream.h"
#include "QVTransition.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "TimeLineViewParts.h"
#include "TimeString.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/paintgraphics.h"

using namespace Gdiplus;

namespace {

// The first byte of each colour is its alpha. The selected music row, the cursor box and the
// disabled veil are translucent, so what was drawn before them shows through and their place in
// the drawing order matters.
constexpr ARGB kStoryboardBack = 0xFFD5D4D4;
constexpr ARGB kTimelineBack = 0xFFB6B6B6;
constexpr ARGB kRulerInk = 0xFF525252;
constexpr ARGB kCellText = 0xFF555555;
constexpr ARGB kMusicText = 0xFF1F1F1F;
constexpr ARGB kEvenMusicRow = 0xFFEBEBEB;
constexpr ARGB kBoxFill = 0xFFEDEDED;
constexpr ARGB kBoxOutline = 0xFF888888;
constexpr ARGB kBoxText = 0xFF292929;
constexpr ARGB kTransitionLine = 0xFF868C93;
constexpr ARGB kSelectionFrame = 0xFF0066FF;
constexpr ARGB kSelectedMusicRow = 0x4C000000;
constexpr ARGB kCursorFill = 0xA5000000;
constexpr ARGB kCursorInk = 0xFFFFFF00;
constexpr ARGB kRubberBand = 0xFF0000FF;
constexpr ARGB kDisabledVeil = 0x44000000;

constexpr int kThumbWidth = 109, kThumbHeight = 82;            // storyboard
// The width multiplies before it divides, so the integer result is exact: 87 * 4 = 348, and 348 /
// 3 = 116.
constexpr int kClipThumbHeight = 87, kClipThumbWidth = 87 * 4 / 3;  // timeline
// Distance in pixels from the start of one repeated copy to the start of the next. Thumbnails and
// music names inside long timeline boxes both use it.
constexpr int kThumbSpacing = 400;

// Media elements keep their thumbnails drawn at the two sizes drawn here.
[[maybe_unused]] const bool kThumbnailSizesKept = [] {
  // Runs as part of the static initialization of kThumbnailSizesKept, whose value is not read.
  // Both sizes must stay the ones DrawThumbnail is called with below.
  CClipObject::KeepThumbnailSize(kThumbWidth, kThumbHeight);
  CClipObject::KeepThumbnailSize(kClipThumbWidth, kClipThumbHeight);
  return true;
}();

// Overlap test on half-open rectangles. Rectangles that only touch do not meet: x 0 with width 10
// against cx 10 fails, because 10 < 10 is false. An empty first rectangle never meets anything;
// the second one's size is not checked.
bool Meets(int x, int y, int w, int h, int cx, int cy, int cw, int ch) {
  return w > 0 && h > 0 && x < cx + cw && cx < x + w && y < cy + ch && cy < y + h;
}

// The brush pattern is anchored at the origin of the drawing surface, not at x, y, so filling part
// of a row later continues the same pattern. Passing -hPos_ as the origin makes the pattern scroll
// with the content. A null picture or an empty area draws nothing.
void Tile(Graphics& g, Bitmap* picture, int x, int y, int w, int h, int originX = 0, int originY = 0) {
  if (!picture || w <= 0 || h <= 0) return;
  TextureBrush brush(picture, WrapModeTile);
  if (originX || originY) brush.TranslateTransform(REAL(originX), REAL(originY));
  g.FillRectangle(&brush, x, y, w, h);
}

// A picture that did not load is null and is simply left out.
void Draw(Graphics& g, Bitmap* picture, int x, int y) {
  if (picture) g.DrawImage(picture, x, y);
}

void Fill(Graphics& g, ARGB colour, int x, int y, int w, int h) {
  SolidBrush brush(colour);
  g.FillRectangle(&brush, x, y, w, h);
}

// The outline's right and bottom edges lie on x + w and y + h, one pixel beyond the fill. Callers
// allow for that: a span of 100 pixels at x 0 passes x 1 and w 98, which puts the outline on
// columns 1 and 99.
void Box(Graphics& g, int x, int y, int w, int h) {
  Fill(g, kBoxFill, x, y, w, h);
  Pen pen(kBoxOutline, 1);
  g.DrawRectangle(&pen, x, y, w, h);
}

// Draws one line without wrapping, laid out in r. Null and empty strings are accepted, so callers
// can pass names and captions unchecked.
void Text(Graphics& g, const Font* font, const WCHAR* text, ARGB colour, RectF r, StringAlignment across,
          StringAlignment down = StringAlignmentCenter) {
  if (!text || !text[0]) return;
  StringFormat format(StringFormatFlagsNoWrap);
  format.SetAlignment(across);
  format.SetLineAlignment(down);
  SolidBrush brush(colour);
  g.DrawString(text, -1, font, r, &format, &brush);
}

// Holds a formatted time for as long as the drawing call needs it. The length handed on must not
// exceed the 26 characters of the buffer; the callers here use 13 or 26.
struct TimeText {
  WCHAR text[26] = {};
  TimeText(int64_t t, int length, int accuracy) { TimeToBCDString(t, text, length, accuracy); }
};

}  // namespace

// ---- pictures ----

struct CWin32TimeLineViewPictures {
  // Owned pictures, indexed by resource id minus 102, so ids 102 to 121 fill the 20 slots. A slot
  // is null when its picture did not load, as is slot 2, whose id 104 is skipped.
  Bitmap* pictures[20] = {};
};

// The caller owns the returned set and gives it back to FreeViewPictures. A picture that fails to
// load does not fail the set: its slot stays null and the drawing helpers pass over it.
CWin32TimeLineViewPictures* LoadViewPictures() {
  struct Failure {
    int id;
    const char* line;
  };
  // Ids without an entry here, which are those from 113 up, fail without a log line.
  static const Failure kLogged[] = {
      {103, "Failed to Load storyboard video background resource."},
      {112, "Failed to load storyboard video background foreground."},
      {102, "Failed to Load storyboard music header background resource."},
      {107, "Failed to Load time line video background resource."},
      {106, "Failed to Load common track background resource."},
      {105, "Failed to Load calibration background resource."},
      {108, "Failed to load edit icon resource."},
      {110, "Failed to load edit up icon resource"},
      {109, "Failed to load delete icon resource."},
      {111, "Failed to load delete up icon resource."},
  };
  auto* set = new CWin32TimeLineViewPictures;
  HMODULE module = QV_THIS_MODULE();
  for (int id = 102; id <= 121; ++id) {
    if (id == 104) continue;
    // These two ids are stored under the resource type "PNG", the others as ordinary bitmap
    // resources, so each kind needs its own lookup.
    Bitmap* b = id == 113 || id == 114 ? Bitmap::FromResource(module, MAKEINTRESOURCEW(id), u"PNG")
                                       : Bitmap::FromResource(module, MAKEINTRESOURCEW(id));
    // A failed load can still give an object, so its status decides. The object is deleted here
    // and the slot gets null.
    if (b->GetLastStatus() != Ok) {
      delete b;
      b = nullptr;
      for (const Failure& f : kLogged)
        if (f.id == id) OrvoPrintfTextA("%s", f.line);
    }
    set->pictures[id - 102] = b;
  }
  return set;
}

// Accepts null, and deleting the null slots of pictures that did not load has no effect.
void FreeViewPictures(CWin32TimeLineViewPictures* set) {
  if (!set) return;
  for (Bitmap* b : set->pictures) delete b;
  delete set;
}

// The picture stays owned by the set. A missing set or an id outside 102 to 121 gives null, just
// as a failed load does, so callers need a single check.
Bitmap* ViewPicture(CWin32TimeLineViewPictures* set, int id) {
  return set && id >= 102 && id <= 121 ? set->pictures[id - 102] : nullptr;
}

// ---- window paint ----

void CWin32TimeLineView::Paint() {
  PAINTSTRUCT ps;
  // The block that follows ends before EndPaint, so the Graphics object is destroyed while the
  // device context is still valid.
  HDC dc = BeginPaint(hwnd_, &ps);
  {
    const MediaPlaces places(*this);
    Graphics g(win32::GraphicsOf(dc));
    const bool disabled = !IsWindowEnabled(hwnd_);
    // A disabled view drops its hovered cell, so no hover icons end up on top of the veil.
    if (disabled) hovered_ = -1;
    if (!backBuffer_) {
      g.Clear(kStoryboardBack);
      if (disabled) Fill(g, kDisabledVeil, 0, 0, width_, height_);
    } else {
      // The layers are composed off screen and reach the window in a single draw, so the user does
      // not see the half-finished steps. The back buffer stays free of selection, cursor and veil.
      Bitmap copy(width_, height_, PixelFormat32bppARGB);
      {
        // The inner scope ends the drawing on the copy before the copy itself is drawn to the
        // window.
        Graphics c(&copy);
        c.DrawImage(backBuffer_, 0, 0);
        DrawSelection(c);
        if (Timeline()) {
          // The veil lies under the capture box and the cursor.
          if (disabled) Fill(c, kDisabledVeil, 0, 0, width_, height_);
          if (capture_) DrawCaptureBox(c);
          DrawPlayCursor(c);
        } else {
          // The bound is the float epsilon: a rubber band without width or height is not drawn.
          if (band_[2] > 1.1920929e-7f && band_[3] > 1.1920929e-7f) {
            Pen pen(kRubberBand, 1);
            pen.SetDashStyle(DashStyleDot);
            c.DrawRectangle(&pen, band_[0], band_[1], band_[2], band_[3]);
          }
          if (disabled) Fill(c, kDisabledVeil, 0, 0, width_, height_);
          CTimeLineDoc* doc = Document();
          // The hovered index may be out of date after clips were removed. An index past the end
          // is reset to -1 instead of being drawn.
          if (hovered_ >= 0 && doc && hovered_ < doc->GetMediaCount())
            DrawHoverIcons(c);
          else
            hovered_ = -1;
        }
      }
      g.DrawImage(&copy, 0, 0);
    }
  }
  EndPaint(hwnd_, &ps);
}

// ---- back buffer ----

void CWin32TimeLineView::RedrawTrack(int track, int from) {
  // Drawing goes to the back buffer alone; the window shows the result at its next paint. `from`
  // is the first element that changed, and each track decides how much of its row it can leave as
  // it was.
  if (!backBuffer_) return;
  Graphics g(backBuffer_);
  const MediaPlaces places(*this);
  const bool timeline = Timeline();
  switch (track) {
    case ListMedia:
      if (timeline) DrawRuler(g);
      DrawMediaTrack(g, from);
      DrawEmptyCells(g);
      break;
    case ListMusic:
      if (timeline) DrawRuler(g);
      DrawMusicTrack(g, from);
      break;
    case ListText:
      // The storyboard has no text or decoration rows, so changes to those lists leave its buffer
      // untouched.
      if (timeline) DrawTextTrack(g, from);
      break;
    case ListDecorate:
      if (timeline) DrawDecorateTrack(g, from);
      break;
    default:
      // A track value outside the four lists redraws the whole view. Clearing first removes
      // leftovers in areas that no track covers.
      g.Clear(timeline ? kTimelineBack : kStoryboardBack);
      if (timeline) DrawRuler(g);
      DrawMediaTrack(g, from);
      DrawEmptyCells(g);
      DrawMusicTrack(g, from);
      if (timeline) {
        DrawTextTrack(g, from);
        DrawDecorateTrack(g, from);
      }
      break;
  }
}

void CWin32TimeLineView::DrawRuler(Graphics& g) {
  const int R = layout_.ruler, C = layout_.headerColumn;
  Tile(g, ViewPicture(pictures_, 105), 0, 0, width_, R);
  Tile(g, ViewPicture(pictures_, 115), 0, 0, C, R);
  // The separator's dark pixel lies on the upper of its two lines.
  Tile(g, ViewPicture(pictures_, 118), 0, R - 2, C - 1, 2, 0, R - 2);
  if (Bitmap* icon = ViewPicture(pictures_, 116))
    g.DrawImage(icon, (C - int(icon->GetWidth())) / 2, (R - int(icon->GetHeight())) / 2);

  // Pixels between two tick lines: scale_ is in pixels per second and tick_ is a time. Zoomed out
  // far enough this rounds to 0, which would divide by zero and never advance the loop below,
  // hence the return.
  const int64_t q = scale_ * tick_ / kTimeUnit;
  if (q <= 0) return;
  Pen pen(kRulerInk, 1);
  const int bottom = R - 2, labelTop = (R / 5) / 2, labelHeight = 3 * (R / 5);
  // Starts at the last tick at or before the scroll position. With hPos_ 130 and q 50 that is 100,
  // which is skipped as out of view; the next, 150, is drawn 20 pixels right of the header column.
  // Every fifth line is 8 pixels tall, the others 5.
  for (int64_t x = (hPos_ / q) * q + C; x <= width_ + hPos_; x += q) {
    const int64_t r = x - C;
    if (r < hPos_) continue;
    const int c = int(x - hPos_);
    g.DrawLine(&pen, c, bottom, c, r % (5 * q) == 0 ? bottom - 8 : bottom - 5);
  }
  // Labels only as often as they fit beside each other, each under a
  // full-height line; the texts all have one width.
  const int64_t step = RulerLabelStep(g);
  // The time at the left edge, rounded down to a whole label step. With hPos_ 1000, 50 pixels a
  // second and a step of 15 s, the edge lies at 20 s and the first label at 15 s; that one is
  // skipped and 30 s, at pixel 1500, follows.
  const int64_t first = hPos_ * kTimeUnit / scale_ / step * step;
  for (int64_t t = first;; t += step) {
    const int64_t r = t * scale_ / kTimeUnit;
    if (r + C > width_ + hPos_) break;
    if (r < hPos_) continue;
    const int c = int(r + C - hPos_);
    g.DrawLine(&pen, c, bottom, c, 0);
    TimeText label(t, 13, 1);
    const int64_t room = step * scale_ / kTimeUnit;
    // The clip keeps a label off the line it belongs to and off the next one. The room is capped
    // at the view width before the cast, because a long step at a large scale may not fit an int.
    g.SetClip(Rect(c + 1, 0, int(std::min<int64_t>(room, width_)) - 2, bottom));
    Text(g, font_, label.text, kRulerInk, RectF(REAL(c + 1), REAL(labelTop), REAL(room), REAL(labelHeight)),
         StringAlignmentNear);
    g.ResetClip();
  }
}

// Picks the shortest listed step whose width in pixels holds a label. A label 70.3 pixels wide
// needs 71 + 8 = 79; at 20 pixels a second, 1 s gives 20 and 2 s gives 40, so 5 s with 100 is
// taken.
int64_t CWin32TimeLineView::RulerLabelStep(Graphics& g) const {
  // The widest label plus some air; digits share one width in the face.
  TimeText widest(0, 13, 1);
  RectF box;
  g.MeasureString(widest.text, -1, font_, PointF(0, 0), &box);
  const int64_t needed = int64_t(std::ceil(box.Width)) + 8;
  // Must stay in ascending order, since the first step that fits wins. When none fits, the last
  // one, ten hours, is used.
  static const int64_t kSeconds[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000};
  for (int64_t s : kSeconds)
    if (s * scale_ >= needed) return s * kTimeUnit;
  return kSeconds[std::size(kSeconds) - 1] * kTimeUnit;
}

// Sets its own clip and resets it at the end, which also drops a clip the caller had set. Callers
// therefore set theirs after this call or finish with it before.
void CWin32TimeLineView::DrawTrackHeader(Graphics& g, int top, int height, int icon) {
  const int C = layout_.headerColumn;
  g.SetClip(Rect(0, top, C, height));
  Tile(g, ViewPicture(pictures_, 115), 0, top, C, height);
  Tile(g, ViewPicture(pictures_, 118), 0, top + height - 2, C - 1, 2, 0, top + height - 2);
  // The icon is centred in the header cell; a missing one leaves the plain background.
  if (Bitmap* b = ViewPicture(pictures_, icon))
    g.DrawImage(b, (C - int(b->GetWidth())) / 2, (height - int(b->GetHeight())) / 2 + top);
  g.ResetClip();
}

void CWin32TimeLineView::DrawMediaTrack(Graphics& g, int from) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  const int count = doc->GetMediaCount();
  if (Timeline()) {
    // Clips that end left of the track area are skipped. If that is every clip, `from` becomes the
    // count, so GetMediaPosition has to accept the index just past the last clip; the background
    // is then still drawn from there.
    int first = FirstMediaEndingFrom(TimeAt(layout_.headerColumn));
    if (first < 0) first = count;  // everything ends left of the track area
    from = std::max(from, first);
    int x0, y0;
    GetMediaPosition(from, &x0, &y0);
    g.SetClip(Rect(x0, layout_.ruler, width_ - x0, layout_.mediaRow));
    // The background runs from the first redrawn clip to the right edge, which also wipes what
    // removed or moved clips left behind.
    Tile(g, ViewPicture(pictures_, 107), x0, y0, width_ - x0, layout_.mediaRow, -hPos_, y0);
    g.ResetClip();
    // Comes after the background, which can reach into the header column when the first clip
    // starts left of it. The clips drawn next keep out of that column by their own clip region.
    DrawTrackHeader(g, y0, layout_.mediaRow, 121);
    for (int i = from; i < count; ++i) {
      int x, y;
      GetMediaPosition(i, &x, &y);
      // Positions grow with the index, so the first clip past the right edge ends the loop.
      if (x >= width_ || y >= height_) break;
      DrawTimelineClip(g, i);
    }
    return;
  }
  // A negative index asks for the track from its start.
  from = std::max(from, 0);
  int x0, y0;
  GetMediaPosition(from, &x0, &y0);
  g.SetClip(Rect(x0, y0, width_ - x0, layout_.cellHeight));
  Tile(g, ViewPicture(pictures_, 103), x0, y0, width_ - x0, layout_.cellHeight, -hPos_, -vPos_);
  g.ResetClip();
  // Cells have one fixed width, so the first visible one is a division: with cells 200 wide and
  // hPos_ 450, drawing starts at cell 2.
  for (int i = std::max(from, hPos_ / layout_.cellWidth); i < count; ++i) {
    int x, y;
    GetMediaPosition(i, &x, &y);
    if (x >= width_ || y >= height_) break;
    DrawStoryboardCell(g, i, x, y);
  }
}

void CWin32TimeLineView::DrawEmptyCells(Graphics& g) {
  CTimeLineDoc* doc = Document();
  if (Timeline() || !doc) return;
  // Continues after the last clip, or at the left edge if that is further on. The loop has no
  // count to stop at: it ends when a cell starts past the right edge.
  for (int i = std::max(doc->GetMediaCount(), hPos_ / layout_.cellWidth);; ++i) {
    int x, y;
    GetMediaPosition(i, &x, &y);
    if (x >= width_) break;
    Draw(g, ViewPicture(pictures_, 112), x + 8, y + 12);
  }
}

bool CWin32TimeLineView::DrawThumbnail(Graphics& g, CElementObject* e, int x, int y, int w, int h) {
  // scratch_ is shared by the thumbnails of this view and is resized to the requested size; false
  // means nothing was drawn.
  if (!e || !reallocFrame(scratch_, w, h)) return false;
  // Cleared first, so pixels the element does not write are transparent instead of showing the
  // previous thumbnail.
  std::memset(scratch_.bits, 0, size_t(scratch_.pitch) * size_t(h));
  e->GetFirstFrame(scratch_);
  // This bitmap uses the memory of scratch_ without copying it. It must be drawn before the next
  // call overwrites the pixels.
  Bitmap picture(w, h, scratch_.pitch, PixelFormat32bppARGB, scratch_.bits);
  g.DrawImage(&picture, x, y);
  return true;
}

// Draws the icon of a transition centred in the given box with its proportions kept. With fitOnly
// it is scaled to the box, up or down; without it, an icon that already fits keeps its own size.
// An id without icon data, or data that does not decode, draws nothing.
void CWin32TimeLineView::DrawTransitionPicture(Graphics& g, unsigned id, int x, int y, int w, int h,
                                               bool fitOnly) {
  CQVMemoryStream* stream = QVGetTransitionIconDataEx(int(id));
  if (!stream) return;
  std::unique_ptr<Bitmap> picture(
      Bitmap::FromMemory(static_cast<const BYTE*>(stream->GetData()), stream->GetLength()));
  BKFreeMemoryStream(stream);
  if (picture->GetLastStatus() != Ok) return;
  const int pw = int(picture->GetWidth()), ph = int(picture->GetHeight());
  if (pw <= 0 || ph <= 0) return;
  int dx = x, dy = y, dw, dh;
  if (!fitOnly && pw <= w && ph <= h) {
    dw = pw;
    dh = ph;
    dx += (w - pw) / 2;
    dy += (h - ph) / 2;
  } else if (ph * w < pw * h) {
    // The icon is relatively wider than the box, so the width limits it. A 200 x 100 icon in a 68
    // x 51 box becomes 68 x 34, moved down by 8.
    dw = w;
    dh = ph * w / pw;
    dy += (h - dh) / 2;
  } else {
    // The height limits it: a 100 x 100 icon in a 68 x 51 box becomes 51 x 51, moved right by 8.
    dh = h;
    dw = pw * h / ph;
    dx += (w - dw) / 2;
  }
  g.DrawImage(picture.get(), dx, dy, dw, dh);
}

// The offsets within the cell are shared knowledge: DrawSelection frames the thumbnail and the
// transition picture, and DrawHoverIcons covers the two icons, at places that must change together
// with these.
void CWin32TimeLineView::DrawStoryboardCell(Graphics& g, int i, int x, int y) {
  CTimeLineDoc* doc = Document();
  if (!doc || !Meets(x, y, layout_.cellWidth, layout_.cellHeight, 0, 0, width_, height_)) return;
  CMultiTransitionObject* e = doc->GetMediaObject(i);
  if (!e) return;
  // Tests a part given in cell coordinates against the window, so a cell that is half scrolled out
  // does not fetch pictures nobody sees.
  auto visible = [&](int px, int py, int pw, int ph) { return Meets(x + px, y + py, pw, ph, 0, 0, width_, height_); };
  if (visible(8, 12, kThumbWidth, kThumbHeight)) {
    DrawThumbnail(g, e, x + 8, y + 12, kThumbWidth, kThumbHeight);
    if (e->StyleValidate()) Draw(g, ViewPicture(pictures_, 113), x + 12, y + 16);
    // Keeps its place 18 pixels to the right even when the style mark is absent.
    if (e->MotionValidate()) Draw(g, ViewPicture(pictures_, 114), x + 12 + 18, y + 16);
  }
  if (visible(8, 99, 70, 12)) {
    TimeText stay(doc->GetMediaStayTime(i), 13, 2);
    Text(g, font_, stay.text, kCellText, RectF(REAL(x + 8), REAL(y + 99), 70, 12), StringAlignmentCenter);
  }
  // The resting state of the two icons. Hovering draws others over them during paint and leaves
  // the back buffer alone.
  Draw(g, ViewPicture(pictures_, 110), x + 85, y + 98);
  Draw(g, ViewPicture(pictures_, 111), x + 103, y + 98);
  if (visible(130, 31, 68, 51)) DrawTransitionPicture(g, e->GetTransitionID(), x + 130, y + 31, 68, 51, true);
  if (visible(131, 87, 70, 8)) {
    TimeText out(e->GetTransitionOutTime(), 13, 2);
    Text(g, font_, out.text, kCellText, RectF(REAL(x + 131), REAL(y + 87), 70, 8), StringAlignmentCenter);
  }
}

// Redraws a single clip in the back buffer without touching the rest of its track. True means the
// clip was in view and has been drawn.
bool CWin32TimeLineView::DrawTimelineClip(int i) {
  if (!backBuffer_ || !Timeline()) return false;
  Graphics g(backBuffer_);
  return DrawTimelineClip(g, i);
}

bool CWin32TimeLineView::DrawTimelineClip(Graphics& g, int i) {
  CTimeLineDoc* doc = Document();
  if (!Timeline() || !doc) return false;
  CMultiTransitionObject* e = doc->GetMediaObject(i);
  if (!e) return false;
  int x, y;
  GetMediaPosition(i, &x, &y);
  // The transition into a clip is drawn at the end of the clip before it, so that time is taken
  // off here. A clip of 10 s with a transition in of 2 s gets the width of 8 s.
  const int S = WidthOf(e->GetTrackLength() - doc->GetMediaTransitionInTime(i));
  const Rect region(std::max(x, layout_.headerColumn), std::max(y, layout_.ruler - 1), S, layout_.mediaRow);
  if (!Meets(region.X, region.Y, region.Width, region.Height, 0, 0, width_, height_)) return false;
  g.SetClip(region);
  const int boxH = layout_.mediaRow - 3;
  Box(g, x + 1, y + 1, S - 2, boxH);

  // The box is split into a body with thumbnails and, at its right end, the transition out, o
  // pixels wide. With x 0, S 200 and o 40 the body is 158 wide and ends at 159.
  const int o = WidthOf(e->GetTransitionOutTime());
  const int bodyW = S - 2 - o, bodyRight = x + 1 + bodyW;
  if (Meets(x + 1, y + 1, bodyW, boxH, 0, 0, width_, height_)) {
    const int tw = kClipThumbWidth, th = kClipThumbHeight;
    int k = x + 2;
    // The remainder of a negative number keeps its sign, so -1250 becomes -50: exactly three
    // spacings further on, where a copy would have stood anyway. A clip of any length thus starts
    // tiling near the window, and the copies do not shift while scrolling.
    if (k < -tw) k %= kThumbSpacing;  // start the tiling near the left edge, in step with the box
    DrawThumbnail(g, e, k, y + 2, tw, th);
    // Stops one spacing short of the body's end, which leaves room for the closing thumbnail.
    for (k += kThumbSpacing; k < bodyRight - kThumbSpacing && k < width_; k += kThumbSpacing)
      if (k + tw >= 0) DrawThumbnail(g, e, k, y + 2, tw, th);
    // A closing thumbnail needs a body that holds two side by side, 2 * 116 + 2 = 234 pixels.
    // Before a transition it moves 2 pixels left to stay clear of the dividing line.
    if (bodyW >= 2 * tw + 2) {
      const int last = bodyRight - tw - (o > 0 ? 2 : 0);
      if (last < width_ && last + tw > 0) DrawThumbnail(g, e, last, y + 2, tw, th);
    }
  }
  const int tx = bodyRight - 2;
  if (o > 0 && Meets(tx, y + 1, o, boxH, 0, 0, width_, height_)) {
    Pen line(kTransitionLine, 2);
    g.DrawLine(&line, tx + 1, y + 1, tx + 1, y + 1 + boxH);
    DrawTransitionPicture(g, e->GetTransitionID(), tx, y + 2, o, boxH, false);
  }
  g.ResetClip();
  return true;
}

void CWin32TimeLineView::DrawMusicTrack(Graphics& g, int from) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  const int count = doc->GetMusicCount();
  if (Timeline()) {
    // Music is the first row under the media row. `from` is not used in the timeline: the row is
    // repainted in full with its items.
    const int top = layout_.ruler + layout_.mediaRow - vPos_;
    Tile(g, ViewPicture(pictures_, 106), 0, top, width_, layout_.row, -hPos_, top);
    DrawTrackHeader(g, top, layout_.row, 119);
    for (int i = 0; i < count; ++i) DrawMusicItem(g, i);
    return;
  }
  // In the storyboard, music is a list below the cells. The last two columns are 200 pixels each
  // and the name gets the rest of the width.
  const int W = width_, top = layout_.cellHeight - vPos_, H = layout_.musicHeader;
  Tile(g, ViewPicture(pictures_, 102), 0, top, W, H, 0, top);
  Text(g, font_, u"Music File Name", kMusicText, RectF(0, REAL(top), REAL(W - 400), REAL(H)), StringAlignmentNear);
  Text(g, font_, u"Track Start", kMusicText, RectF(REAL(W - 400), REAL(top), 200, REAL(H)), StringAlignmentNear);
  Text(g, font_, u"Trim Length", kMusicText, RectF(REAL(W - 200), REAL(top), 200, REAL(H)), StringAlignmentNear);
  from = std::max(from, 0);
  int x, y;
  GetMusicPosition(from, &x, &y);
  // Clears from the first changed row to the bottom, so rows of removed items vanish and the rows
  // below are drawn on a fresh background.
  Fill(g, kStoryboardBack, 0, y, W, height_ - y);
  // First row not scrolled out above. With a cell height of 120, a header of 20, rows of 20 and
  // vPos_ 200 this is 60 / 20 = 3.
  for (int i = std::max(from, (vPos_ - layout_.cellHeight - H) / layout_.musicRow); i < count; ++i) {
    GetMusicPosition(i, &x, &y);
    if (y > height_) break;
    DrawMusicItem(g, i);
  }
}

// Draws one item as a list row or as a timeline box, depending on the view. False means there is
// no such item or it was judged out of view. DrawSelection calls it too, to draw a selected item
// again on the paint copy.
bool CWin32TimeLineView::DrawMusicItem(Graphics& g, int i) {
  CTimeLineDoc* doc = Document();
  CElementObject* item = doc ? doc->GetMusicList()->GetObjectW(i) : nullptr;
  if (!item) return false;
  int x, y;
  GetMusicPosition(i, &x, &y);
  const int W = width_;
  const WCHAR* name = item->GetFileName();
  if (!Timeline()) {
    const int R = layout_.musicRow;
    if (y + R < 0 || y > height_) return false;
    // Only even rows are filled; odd ones rely on the background DrawMusicTrack has laid down
    // before.
    if (i % 2 == 0) Fill(g, kEvenMusicRow, 0, y, W, R);
    TimeText start(item->GetTrackStart(), 26, 1), length(item->GetTrackLength(), 26, 1);
    Text(g, font_, name, kMusicText, RectF(0, REAL(y), REAL(W - 400), REAL(R)), StringAlignmentNear);
    Text(g, font_, start.text, kMusicText, RectF(REAL(W - 400), REAL(y), 200, REAL(R)), StringAlignmentNear);
    Text(g, font_, length.text, kMusicText, RectF(REAL(W - 200), REAL(y), 200, REAL(R)), StringAlignmentNear);
    return true;
  }
  if (x >= W || y >= height_) return false;
  // Below the ruler, as text and decoration items are clipped.
  g.SetClip(Rect(layout_.headerColumn, layout_.ruler, W, height_ - layout_.ruler));
  const int L = WidthOf(item->GetTrackLength()), boxH = layout_.row - 3;
  const int bx = x + 1, bw = L - 2;
  Box(g, bx, y, bw, boxH);
  if (name && name[0]) {
    RectF measured;
    g.MeasureString(name, -1, font_, PointF(0, 0), &measured);
    const int w = int(measured.Width);
    if (bw <= kThumbSpacing) {
      Text(g, font_, name, kBoxText, RectF(REAL(bx), REAL(y), REAL(bw), REAL(boxH)), StringAlignmentNear);
    } else {
      // Repeated names stop before e, which leaves a spacing in front of the closing copy. With bx
      // 100, bw 1500 and a name 120 wide, e is 1080: copies stand at 100, 500 and 900, and the
      // last one at 1480.
      int e = bx + bw - w - kThumbSpacing;
      if (e < bx) e = bx + bw;
      int k = bx;
      // Skips whole spacings left of the window, as the thumbnails of a clip do, so the copies
      // keep their places in the box.
      if (k + kThumbSpacing < 0) k %= kThumbSpacing;
      for (; k < e && k < W; k += kThumbSpacing)
        if (k >= -kThumbSpacing)
          Text(g, font_, name, kBoxText, RectF(REAL(k), REAL(y), REAL(std::min(kThumbSpacing, bw)), REAL(boxH)),
               StringAlignmentNear);
      // A last copy ends the box when the box leaves room for it beside the
      // repeated ones.
      const int last = bx + bw - w;
      if (bw >= 2 * (w + kThumbSpacing) && last < W && last + w > 0)
        Text(g, font_, name, kBoxText, RectF(REAL(last), REAL(y), REAL(w), REAL(boxH)), StringAlignmentNear);
    }
  }
  g.ResetClip();
  return true;
}

void CWin32TimeLineView::DrawOverlayTrack(Graphics& g, int track, int from) {
  CTimeLineDoc* doc = Document();
  if (!doc || !Timeline()) return;
  // Text and decoration rows follow the music row, so the row offset comes from the track number;
  // music, as track 1, would have offset 0.
  const int top = layout_.ruler + layout_.mediaRow + (track - 1) * layout_.row - vPos_;
  int left = 0;
  // `from` narrows the background alone. If that item starts left of the window, or no index is
  // given, the whole row is refilled.
  if (from >= 0) {
    int x, y;
    if (track == ListText)
      GetTextPosition(from, &x, &y);
    else
      GetDecoratePosition(from, &x, &y);
    if (x >= 1) left = x;
  }
  Tile(g, ViewPicture(pictures_, 106), left, top, width_ - left, layout_.row, -hPos_, top);
  DrawTrackHeader(g, top, layout_.row, track == ListText ? 120 : 117);
  const int count = doc->GetElementListCount(ListType(track));
  // Items before `from` are drawn again too, and in list order, so where two overlap the later one
  // lies on top.
  for (int i = 0; i < count; ++i) DrawOverlayItem(g, track, i);
}

void CWin32TimeLineView::DrawTextTrack(Graphics& g, int from) { DrawOverlayTrack(g, ListText, from); }
void CWin32TimeLineView::DrawDecorateTrack(Graphics& g, int from) { DrawOverlayTrack(g, ListDecorate, from); }

void CWin32TimeLineView::DrawOverlayItem(Graphics& g, int track, int i) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  int x, y;
  if (track == ListText)
    GetTextPosition(i, &x, &y);
  else
    GetDecoratePosition(i, &x, &y);
  CElementObject* item =
      track == ListText ? doc->GetTextList()->GetObjectW(i) : doc->GetDecorateList()->GetObjectW(i);
  if (!item) return;
  const int L = WidthOf(item->GetTrackLength()), boxH = layout_.row - 3;
  // The second rectangle is built from y itself, so vertically this always holds; the test really
  // decides whether the item is in view from left to right.
  if (!Meets(x, y, L, boxH, 0, y - 1, width_, layout_.row)) return;
  // Keeps a box that starts left of the track area out of the header column, and one that is
  // scrolled up out of the ruler.
  g.SetClip(Rect(layout_.headerColumn, std::max(y - 1, layout_.ruler), width_, layout_.row));
  Box(g, x, y, L, boxH);
  WCHAR label[21] = {};
  const WCHAR* text = label;
  if (track == ListText) {
    // An item of another type, or one without a caption, still gets its box, just without text.
    auto* effect = dynamic_cast<CTextEffectContext*>(item);
    text = effect ? effect->GetEffectCaption() : nullptr;
  } else {
    char ascii[21];
    // Shown numbers start at 1. snprintf cuts the text to 20 characters plus the terminator, which
    // is what label can hold once widened.
    std::snprintf(ascii, sizeof ascii, "Decoration %d", i + 1);
    for (int k = 0; ascii[k] && k < 20; ++k) label[k] = WCHAR(ascii[k]);
  }
  Text(g, font_, text, kBoxText, RectF(REAL(x), REAL(y), REAL(L), REAL(boxH)), StringAlignmentCenter);
  g.ResetClip();
}

// ---- overlays ----

void CWin32TimeLineView::DrawSelection(Graphics& g) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  Pen pen(kSelectionFrame, 1);
  CClipList* media = doc->GetMediaList();
  const int mediaCount = doc->GetMediaCount();
  if (!Timeline()) {
    for (int i = std::max(0, hPos_ / layout_.cellWidth); i < mediaCount; ++i) {
      int x, y;
      GetMediaPosition(i, &x, &y);
      if (x >= width_) break;
      if (!media->GetSelected(i)) continue;
      // The frame encloses the thumbnail without covering it: its lines fall on columns 7 and 117,
      // while the picture fills 8 to 116. The transition frame below does the same around 130 to
      // 197.
      g.DrawRectangle(&pen, x + 7, y + 11, 110, 83);
      g.DrawRectangle(&pen, x + 129, y + 30, 69, 52);
    }
    CClipList* music = doc->GetMusicList();
    for (int i = 0, n = doc->GetMusicCount(); i < n; ++i) {
      int x, y;
      GetMusicPosition(i, &x, &y);
      if (y > height_) break;
      if (y + layout_.musicRow >= 0 && music->GetSelected(i)) Fill(g, kSelectedMusicRow, 0, y, width_, layout_.musicRow);
    }
    return;
  }
  const Rect area(layout_.headerColumn, layout_.ruler - 1, width_, height_);
  auto meetsArea = [&](int x, int y, int w, int h) { return Meets(x, y, w, h, area.X, area.Y, area.Width, area.Height); };
  int first = FirstMediaEndingFrom(TimeAt(layout_.headerColumn));
  // A negative result means no clip reaches into the track area, and the loop does not run.
  for (int i = std::max(first, 0); first >= 0 && i < mediaCount; ++i) {
    int x, y;
    GetMediaPosition(i, &x, &y);
    if (x >= width_ || y >= height_) break;
    if (!media->GetSelected(i)) continue;
    // Must be the same width as in DrawTimelineClip, or the frame would not lie on the box
    // outline.
    const int S = WidthOf(doc->GetElementTrackLength(i, ListMedia) - doc->GetMediaTransitionInTime(i));
    if (!meetsArea(x + 1, y + 1, S - 2, layout_.mediaRow - 3)) continue;
    g.SetClip(area);
    g.DrawRectangle(&pen, x + 1, y + 1, S - 2, layout_.mediaRow - 3);
    g.ResetClip();
  }
  // Relies on the music, text and decoration track numbers being consecutive.
  for (int track = ListMusic; track <= ListDecorate; ++track) {
    CClipList* list = track == ListMusic ? doc->GetMusicList() : track == ListText ? doc->GetTextList()
                                                                                   : doc->GetDecorateList();
    for (int i = 0, n = list->GetCount(); i < n; ++i) {
      CElementObject* item = list->GetObjectW(i);
      if (!item || !list->GetSelected(i)) continue;
      int x, y;
      if (track == ListMusic)
        GetMusicPosition(i, &x, &y);
      else if (track == ListText)
        GetTextPosition(i, &x, &y);
      else
        GetDecoratePosition(i, &x, &y);
      const int L = WidthOf(item->GetTrackLength());
      // Music boxes start one pixel inside their span and overlay boxes on it, so the widths
      // differ by one to bring the frame's right edge onto the box outline in both cases.
      const int fx = x + 1, fw = track == ListMusic ? L - 2 : L - 1, fh = layout_.row - 3;
      if (!meetsArea(fx, y, fw, fh)) continue;
      // Drawn again on the copy, so a selected item lies over neighbours that overlap it while the
      // back buffer keeps the list order.
      if (track == ListMusic)
        DrawMusicItem(g, i);
      else
        DrawOverlayItem(g, track, i);
      // Set only now, because drawing the item has reset the clip.
      g.SetClip(area);
      g.DrawRectangle(&pen, fx, y, fw, fh);
      g.ResetClip();
    }
  }
}

void CWin32TimeLineView::DrawPlayCursor(Graphics& g) {
  int box = 0;
  // CursorBox decides whether there is a cursor to show and gives the left edge of its time box.
  // That edge is separate from the line's column.
  if (!CursorBox(&box)) return;
  const int64_t p = PlayPosition();
  // Column of the line within the track area. At 3.5 s, 20 pixels a second and hPos_ 30 it is 70 -
  // 30 = 40; the header width is added when drawing.
  const int C = layout_.headerColumn, c = int(p * scale_ / kTimeUnit) - hPos_;
  g.SetClip(Rect(C, 0, width_, height_));
  SolidBrush fill(kCursorFill);
  g.FillRectangle(&fill, box, 1, 70, 16);
  Pen pen(kCursorInk, 1);
  g.DrawRectangle(&pen, box, 1, 70, 16);
  TimeText text(p, 13, 2);
  Text(g, font_, text.text, kCursorInk, RectF(REAL(box), 1, 70, 16), StringAlignmentCenter);
  g.DrawLine(&pen, C + c, layout_.ruler - 2, C + c, height_);
  g.ResetClip();
}

void CWin32TimeLineView::DrawCaptureBox(Graphics& g) {
  if (!instance_) return;
  // The box spans from where the recording began to the current position, so it grows with each
  // paint as the position advances, without the back buffer being redrawn.
  const int64_t s = instance_->GetCaptureStart(), p = PlayPosition();
  const int top = layout_.ruler + layout_.mediaRow - 1 - vPos_;
  const int x = XOf(s), w = WidthOf(p - s);
  g.SetClip(Rect(layout_.headerColumn, top - 1, width_, layout_.row - 1));
  Box(g, x, top, w, layout_.row - 2);
  Font small(u"Arial", 8.0f, FontStyleRegular, UnitPoint);
  // Aligned to the far side, so the label follows the growing right end of the box.
  Text(g, &small, u"Capture Sound...", kBoxText, RectF(REAL(x), REAL(top), REAL(w), REAL(layout_.row - 2)),
       StringAlignmentFar);
  g.ResetClip();
}

void CWin32TimeLineView::DrawHoverIcons(Graphics& g) {
  // Paint has already checked hovered_ against the media count. The offsets equal those in
  // DrawStoryboardCell, so these pictures cover the resting icons.
  int x, y;
  GetMediaPosition(hovered_, &x, &y);
  Draw(g, ViewPicture(pictures_, 108), x + 85, y + 98);
  Draw(g, ViewPicture(pictures_, 109), x + 103, y + 98);
}
