// Where the view puts everything in its two modes, and which element and
// part of it a client point lies on.
#include <algorithm>
#include <cstdlib>

#include "TimeLineDoc.h"
#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "TimeLineViewParts.h"

namespace {

// The bounds are half-open: the left and top edges belong to the part, the right and bottom edges
// do not.
struct PartRect {
  int x, y, w, h;
  TimeLineHitZone zone;
};

// The parts of a storyboard cell relative to its corner, in the order the
// hit test tries them.
constexpr PartRect kCellParts[] = {
    {8, 12, 109, 82, HitMediaBody},     {8, 99, 70, 12, HitStayTime},      {131, 87, 70, 8, HitTransitionTime},
    {130, 31, 68, 51, HitTransitionBox}, {85, 98, 15, 13, HitEditIcon},     {103, 98, 15, 13, HitDeleteIcon},
    {5, 7, 113, 106, HitClipFrame},     {127, 26, 72, 69, HitTransitionFrame},
};

int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

// Holds may nest. Only the outermost one raises placesHeld_ and drops the old ends, so one set of
// media ends serves everything done under it.
CWin32TimeLineView::MediaPlaces::MediaPlaces(CWin32TimeLineView& view) : view_(view), outer_(view.placesHeld_) {
  if (outer_) return;
  view.placesHeld_ = true;
  view.endsTaken_ = false;
}

CWin32TimeLineView::MediaPlaces::~MediaPlaces() {
  if (!outer_) view_.placesHeld_ = false;
}

// Fetches the ends on first use within a hold. Null means no hold is on and the caller must ask
// the document. The vector is refilled by the next hold, so the pointer should not be kept past
// this one.
const std::vector<int64_t>* CWin32TimeLineView::HeldMediaEnds() {
  if (!placesHeld_) return nullptr;
  if (!endsTaken_) {
    CTimeLineDoc* doc = Document();
    mediaEnds_ = doc ? doc->GetMediaEnds() : std::vector<int64_t>();
    endsTaken_ = true;
  }
  return &mediaEnds_;
}

// An element starts where the one before it ends. With held ends {50, 120}, element 1 starts at 50
// and index 2 yields 120, the end of the last; index 3 goes to the document.
int64_t CWin32TimeLineView::MediaStart(int i) {
  if (i == 0) return 0;
  // An element the loading thread added since the ends were taken is
  // placed by the document.
  const std::vector<int64_t>* ends = i > 0 ? HeldMediaEnds() : nullptr;
  if (ends && size_t(i) <= ends->size()) return (*ends)[size_t(i) - 1];
  CTimeLineDoc* doc = Document();
  return doc ? doc->GetMediaTrackLength(i) : 0;
}

// An end equal to t counts. With ends {50, 120}, t = 50 gives 0, t = 51 gives 1 and t = 121 gives
// -1.
int CWin32TimeLineView::FirstMediaEndingFrom(int64_t t) {
  const std::vector<int64_t>* ends = HeldMediaEnds();
  if (!ends) {
    CTimeLineDoc* doc = Document();
    return doc ? doc->GetElementIndex(t, ListMedia) : -1;
  }
  const auto at = std::find_if(ends->begin(), ends->end(), [&](int64_t end) { return end >= t; });
  return at == ends->end() ? -1 : int(at - ends->begin());
}

// The inverse of XOf. With a scale of 50, a header of 80 and a scroll of 100, x = 130 is 150
// pixels into the track, or 3 time units.
int64_t CWin32TimeLineView::TimeAt(int x) const {
  return (int64_t(x) + hPos_ - layout_.headerColumn) * kTimeUnit / scale_;
}

int CWin32TimeLineView::XOf(int64_t t) const { return int(t * scale_ / kTimeUnit) + layout_.headerColumn - hPos_; }

// Returns false and leaves *left alone when the cursor is under the track header or outside the
// window. The inner max keeps the upper bound of the clamp from falling below C in a narrow
// window. At width 800 a cursor at 790 gets its box at 730, not 755.
bool CWin32TimeLineView::CursorBox(int* left) const {
  const int C = layout_.headerColumn, x = XOf(PlayPosition());
  if (x < C || x >= width_) return false;
  // Centred on the cursor, but kept whole beside the track header and
  // inside the window, so its time reads at 0 and at the right edge too.
  *left = std::clamp(x - 35, C, std::max(C, width_ - 70));
  return true;
}

int CWin32TimeLineView::WidthOf(int64_t length) const { return int(length * scale_ / kTimeUnit); }

// The time one pixel covers. HitTest uses it as the grab tolerance for edges, and TimelineDragStep
// as the shortest length a drag may leave.
int64_t CWin32TimeLineView::PixelTime() const { return kTimeUnit / scale_; }

void CWin32TimeLineView::GetMediaPosition(int i, int* x, int* y) {
  if (!Timeline()) {
    *x = layout_.cellWidth * i - hPos_;
    *y = -vPos_;
    return;
  }
  *x = XOf(MediaStart(i));
  *y = layout_.ruler - vPos_;
}

// Shared by the tracks below the media. A missing track or element is placed at time 0.
void CWin32TimeLineView::PlacedPosition(CClipList* track, int i, int y, int* x, int* yOut) {
  CElementObject* e = track ? track->GetObjectW(i) : nullptr;
  *x = XOf(e ? e->GetTrackStart() : 0);
  *yOut = y - vPos_;
}

void CWin32TimeLineView::GetMusicPosition(int i, int* x, int* y) {
  // The storyboard stacks music in rows below the cells, while the timeline puts it all in one
  // band, placed by time.
  if (!Timeline()) {
    *x = 0;
    *y = layout_.cellHeight + layout_.musicHeader + layout_.musicRow * i - vPos_;
    return;
  }
  CTimeLineDoc* doc = Document();
  PlacedPosition(doc ? doc->GetMusicList() : nullptr, i, layout_.ruler + layout_.mediaRow, x, y);
}

void CWin32TimeLineView::GetTextPosition(int i, int* x, int* y) {
  *x = *y = 0;
  // Text has a place only in the timeline; in the storyboard the answer stays 0, 0.
  if (!Timeline()) return;
  CTimeLineDoc* doc = Document();
  PlacedPosition(doc ? doc->GetTextList() : nullptr, i, layout_.ruler + layout_.mediaRow + layout_.row, x, y);
}

void CWin32TimeLineView::GetDecoratePosition(int i, int* x, int* y) {
  *x = *y = 0;
  if (!Timeline()) return;
  CTimeLineDoc* doc = Document();
  PlacedPosition(doc ? doc->GetDecorateList() : nullptr, i, layout_.ruler + layout_.mediaRow + 2 * layout_.row, x,
                 y);
}

// The zone and the index are separate answers. A zone can be set while the result is -1, as over
// an empty track, so callers must check the index before using it.
int CWin32TimeLineView::HitTest(int x, int y, TimeLineHitZone* zone) {
  TimeLineHitZone dummy;
  if (!zone) zone = &dummy;
  *zone = HitNothing;
  CTimeLineDoc* doc = Document();
  if (!doc) return -1;
  // X and Y include the scroll. The ruler and the music header columns are tested with the plain x
  // and y where they stay fixed in the window.
  const int64_t X = int64_t(x) + hPos_, Y = int64_t(y) + vPos_;

  if (!Timeline()) {
    const int musicTop = layout_.cellHeight + layout_.musicHeader;
    if (Y >= 0 && Y < layout_.cellHeight) {
      int index = -1;
      // X must be tested for sign first, since division truncates toward zero and -5 would land in
      // cell 0.
      if (X >= 0 && X / layout_.cellWidth < doc->GetMediaCount()) index = int(X / layout_.cellWidth);
      // Past the cells (or left of them) the point still names a part.
      const int64_t cx = ((X % layout_.cellWidth) + layout_.cellWidth) % layout_.cellWidth, cy = Y;
      // The first match wins, so small parts come before the frames around them: (50, 50) lies in
      // both the media body and the clip frame and gives the body, while (6, 50) gives the frame.
      for (const PartRect& r : kCellParts) {
        if (cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h) {
          *zone = r.zone;
          break;
        }
      }
      return index;
    }
    // The columns are measured from the right edge of the window. At width 1000, x above 800 is
    // the length, 601 to 800 the start, and the rest the name.
    if (Y >= layout_.cellHeight && Y < musicTop) {
      *zone = x > width_ - 200 ? HitHeaderLength : x > width_ - 400 ? HitHeaderStart : HitHeaderName;
      return -1;
    }
    *zone = HitMusicBody;
    const int64_t row = Y >= musicTop ? (Y - musicTop) / layout_.musicRow : -1;
    return row >= 0 && row < doc->GetMusicCount() ? int(row) : -1;
  }

  const int64_t t = (X - layout_.headerColumn) * kTimeUnit / scale_;
  const int64_t p = PixelTime();
  if (y >= 0 && y <= layout_.ruler) {
    int box = 0;
    *zone = CursorBox(&box) && x >= box && x < box + 70 && y >= 1 && y < 17 ? HitCursorBox : HitRuler;
    return -1;
  }
  const int musicTop = layout_.ruler + layout_.mediaRow;
  if (Y < musicTop) {
    *zone = HitMediaBody;
    const int i = doc->GetElementIndex(t, ListMedia);
    if (i < 0) return -1;
    // The track length up to i + 1 is the end of element i. The right edge is tested first, so
    // with no transition out, under one pixel from the end gives the edge and from one to under
    // two the handle.
    const int64_t e = doc->GetMediaTrackLength(i + 1);
    if (Distance(t, e) < p)
      *zone = HitMediaRightEdge;
    else if (Distance(t, e - doc->GetMediaTransitionOutTime(i)) < 2 * p)
      *zone = HitTransitionHandle;
    return i;
  }
  // The cast needs ListType to number the tracks below the media in screen order from 1. A point
  // below the third row has no track and ends as HitDecorateBody with -1.
  const int64_t row = (Y - musicTop) / layout_.row;
  const ListType track = row <= 2 ? ListType(row + 1) : ListType(-1);
  const int i = row <= 2 ? doc->GetElementIndex(t, track) : -1;
  if (i < 0) {
    *zone = track == ListMusic ? HitMusicBody : track == ListText ? HitTextBody : HitDecorateBody;
    return -1;
  }
  const int64_t s = doc->GetStartTime(i, track), e = doc->GetEndTime(i, track);
  switch (track) {
    case ListMusic:
      *zone = Distance(t, s) < p ? HitMusicLeftEdge : Distance(t, e) < p ? HitMusicRightEdge : HitMusicBody;
      break;
    case ListText:
      *zone = Distance(t, e) < p ? HitTextRightEdge : HitTextBody;
      break;
    default:
      *zone = Distance(t, e) < p ? HitDecorateRightEdge : HitDecorateBody;
      break;
  }
  return i;
}

void CWin32TimeLineView::SetCursorFor(int index, TimeLineHitZone zone) {
  const WCHAR* cursor = IDC_ARROW;
  switch (zone) {
    case HitMediaRightEdge:
    case HitTransitionHandle:
    case HitMusicRightEdge:
    case HitMusicLeftEdge:
    case HitTextRightEdge:
    case HitDecorateRightEdge:
      // A resize cursor needs an element under it. The header and cursor box zones below do not,
      // since HitTest returns -1 for them.
      if (index >= 0) cursor = IDC_SIZEWE;
      break;
    case HitMusicBody:
    case HitTextBody:
    case HitDecorateBody:
      if (index >= 0) cursor = IDC_HAND;
      break;
    case HitHeaderName:
    case HitHeaderStart:
    case HitHeaderLength:
    case HitCursorBox:
      cursor = IDC_HAND;
      break;
    default:
      break;
  }
  SetCursor(LoadCursorW(nullptr, cursor));
}
