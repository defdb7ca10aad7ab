// The mouse and keyboard of the timeline view: selection, timeline drags by
// zone, storyboard reordering with an insertion caret, the rubber band,
// click notices, deleting, sorting and the in-place duration editor.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "DecorateObject.h"
#include "TimeLineDoc.h"
#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "TimeLineViewParts.h"
#include "TimeString.h"
#include "gdiplus/gdiplus.h"
#include "win32/sync.h"

using namespace Gdiplus;

namespace {

constexpr int kClickDistance = 8;  // Manhattan pixels a press may move and stay a click
// Stands in the track byte of a right-button notice when the zone belongs to no track.
constexpr int kNoTrack = 0xFF;

// The track a zone belongs to for a handler; media zones up to lastMedia.
int ZoneTrack(TimeLineHitZone zone, int lastMedia, bool wholeMusic = false) {
  // Relies on the media zones being numbered from 0. Callers narrow them through lastMedia;
  // passing -1 rules out all media zones.
  if (zone >= 0 && zone <= lastMedia) return ListMedia;
  if (zone == HitMusicBody || zone == HitMusicRightEdge || zone == HitMusicLeftEdge) return ListMusic;
  if (wholeMusic && zone >= HitMusicBody && zone <= HitMusicLeftEdge) return ListMusic;
  if (zone == HitTextBody || zone == HitTextRightEdge) return ListText;
  if (zone == HitDecorateBody || zone == HitDecorateRightEdge) return ListDecorate;
  return -1;
}

// The track goes into the top byte and the masked index below it. An index of -1 turns into
// kNoElementIndex itself, so a notice can name a track without an element.
intptr_t ElementParam(int track, int index) {
  return intptr_t((uint32_t(track) << 24) | (uint32_t(index) & kNoElementIndex));
}

bool IsDigitKey(int key) { return (key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9); }

}  // namespace

// Each coordinate keeps its own 16 bits: a negative y never spills into x.
int64_t CWin32TimeLineView::PackPoint(int x, int y) const {
  const uint32_t point = (uint32_t(x & 0xFFFF) << 16) | uint32_t(y & 0xFFFF);
  // The low 32 bits stay zero for the caller to fill. The point (130, -5) gives 0x0082FFFB in the
  // high half.
  return int64_t(uint64_t(point) << 32);
}

void CWin32TimeLineView::ClearSelection() {
  CTimeLineDoc* doc = Document();
  // The host is told only when SelectedAll returns true, so clearing an empty selection stays
  // silent.
  if (doc && doc->SelectedAll(false)) {
    Repaint();
    Tell(TimeLineSelectionCleared, 0, 0);
  }
}

// ---- press ----

void CWin32TimeLineView::OnLeftButtonDown(WPARAM keys, int x, int y) {
  pressX_ = float(x);
  pressY_ = float(y);
  // The scroll position at the press is kept so that a drag can count any scrolling that happens
  // while the button is down.
  pressH_ = hPos_;
  pressed_ = true;
  moved_ = pressedOnSelected_ = dropTarget_ = false;
  TimeLineHitZone zone;
  const int index = HitTest(x, y, &zone);
  pressIndex_ = index;
  pressZone_ = zone;
  band_[2] = 0;
  SetCursorFor(index, zone);
  // With the capture, moves and the release still arrive when the mouse leaves the window; without
  // it pressed_ could stay set after the button is up.
  SetCapture(hwnd_);
  SetFocus(hwnd_);

  // A press on the very field being edited leaves the editor open; a press on another element or
  // zone closes it.
  if (editor_.active && (index != editor_.index || zone != (editor_.transition ? HitTransitionTime : HitStayTime)))
    CloseDurationEditor();
  CTimeLineDoc* doc = Document();
  if (!doc) return;

  if (index < 0) {
    switch (zone) {
      case HitHeaderName:
      case HitHeaderStart:
      case HitHeaderLength: {
        const CompareType kind = zone == HitHeaderName    ? CompareFileName
                                 : zone == HitHeaderStart ? CompareTrackStart
                                                          : CompareTrackLength;
        doc->GetMusicList()->SortBy(kind, sortFlag_ ? SortAscending : SortDescending);
        // One flag serves all three headers, so a click on a different column carries on the
        // alternation instead of starting again at ascending.
        sortFlag_ = !sortFlag_;
        break;
      }
      // Nothing happens on the press; the play position jumps on release, in OnLeftButtonUp.
      case HitRuler:
        break;
      case HitCursorBox:
        dragStart_ = PlayPosition();
        break;
      default:
        ClearSelection();
        break;
    }
    return;
  }

  // Some zones have no track and give -1 here. The cases below that read track are all zones that
  // have one.
  const ListType track = ListType(ZoneTrack(zone, HitTransitionHandle));
  // dragStart_ takes whatever value the zone will change: a length, a transition time or a start.
  // Each drag step adds the whole distance from the press to it, so rounding does not build up
  // from step to step.
  switch (zone) {
    case HitMediaRightEdge:
    case HitMusicRightEdge:
    case HitTextRightEdge:
    case HitDecorateRightEdge:
      dragStart_ = doc->GetElementTrackLength(index, track);
      break;
    case HitTransitionHandle:
      dragStart_ = doc->GetMediaTransitionOutTime(index);
      break;
    case HitMusicBody:
    case HitTextBody:
    case HitDecorateBody:
      dragStart_ = doc->GetStartTime(index, track);
      break;
    // Trimming from the left moves the start and the crop together, so both starting values are
    // kept.
    case HitMusicLeftEdge:
      dragStart_ = doc->GetStartTime(index, ListMusic);
      trimStart_ = doc->GetElementCropStart(index, ListMusic);
      break;
    case HitDeleteIcon:
      doc->DeleteMedia(index);  // under the document lock, the streams released first
      // Leaves before the selection code, for which the index would no longer name the pressed
      // element.
      return;
    default:
      dragStart_ = 0;
      break;
  }
  // Shift is tested first and wins when Ctrl is held too.
  if (keys & MK_SHIFT)
    ShiftSelection(index, zone);
  else if (!(keys & MK_CONTROL))
    ClickSelection(index, zone);
  else
    CtrlSelection(index, zone);
}

// A press on an unselected element makes it the only selected one and moves the play position to
// it. A press on a selected one keeps the whole group, so that it can be dragged;
// CollapseSelection reduces it on release if no drag took place.
void CWin32TimeLineView::ClickSelection(int index, TimeLineHitZone zone) {
  CTimeLineDoc* doc = Document();
  const int track = ZoneTrack(zone, HitEditIcon);
  if (track < 0) {
    ClearSelection();
    return;
  }
  const ListType type = ListType(track);
  if (doc->GetElementSelected(index, type)) {
    pressedOnSelected_ = true;
  } else {
    doc->SelectedAll(false);
    doc->SetElementSelected(index, true, type);
    int64_t start = doc->GetStartTime(index, type);
    // For example, a clip starting at 10 seconds with a 2 second transition in puts the play
    // position at 12.
    if (type == ListMedia) start += doc->GetMediaTransitionInTime(index);  // where the clip shows alone
    SetPlayPosition(start);
    Repaint();
    Tell(TimeLineElementSelected, ElementParam(track, index), 0);
  }
  // Stands outside the branches above, so the edit icon also works on a clip that is already
  // selected.
  if (zone == HitEditIcon) Tell(TimeLineMediaEditClicked, ElementParam(track, index), 0);
}

// Only adds to the selection. An element already selected stays so, and pressedOnSelected_ is left
// false, so the release does not collapse the group.
void CWin32TimeLineView::CtrlSelection(int index, TimeLineHitZone zone) {
  CTimeLineDoc* doc = Document();
  const int track = ZoneTrack(zone, HitTransitionHandle);
  if (track < 0 || doc->GetElementSelected(index, ListType(track))) return;
  doc->SetElementSelected(index, true, ListType(track));
  Repaint();
  Tell(TimeLineElementSelected, ElementParam(track, index), 0);
}

// Stretches or shortens the selected range of one track. With 2 to 5 selected, a press on 0 adds 0
// and 1, a press on 7 adds 6 and 7, and a press on 4 selects 3 and 4 and clears 5. A press on 2 or
// 5 changes nothing.
void CWin32TimeLineView::ShiftSelection(int index, TimeLineHitZone zone) {
  CTimeLineDoc* doc = Document();
  const int track = ZoneTrack(zone, HitTransitionHandle);
  if (track < 0) return;
  const ListType type = ListType(track);
  int first, last;
  doc->GetElementSelectedRange(first, last, type);
  bool changed = false;
  auto select = [&](int from, int to, bool on) {
    for (int i = from; i <= to; ++i) {
      changed |= doc->SetElementSelected(i, on, type);
      if (on) Tell(TimeLineElementSelected, ElementParam(track, index), 0);
    }
  };
  if (first < 0)
    select(index, index, true);
  else if (index < first)
    select(index, first - 1, true);
  else if (index > last)
    select(last + 1, index, true);
  else if (index > first && index < last) {
    select(first + 1, index, true);
    select(index + 1, last, false);
  }
  if (changed) Repaint();
}

// ---- moves ----

void CWin32TimeLineView::OnMouseMove(int x, int y) {
  if (pressed_) {
    // The icons act as buttons: moved_ stays false for them however far the mouse goes.
    if (pressZone_ == HitEditIcon || pressZone_ == HitDeleteIcon) return;
    // From (100, 100), a move to (104, 104) is 8 and still a click, while (105, 104) is 9 and
    // starts the drag. Coming back within the distance skips the step but leaves moved_ set, so
    // the release still ends a drag.
    if (std::abs(pressX_ - x) + std::abs(pressY_ - y) <= kClickDistance) return;
    moved_ = true;
    if (Timeline())
      TimelineDragStep(x, y);
    else
      StoryboardDragStep(x, y);
    return;
  }
  TimeLineHitZone zone;
  const int index = HitTest(x, y, &zone);
  SetCursorFor(index, zone);
  if (Timeline() || index < 0) return;
  // The transition parts of a cell do not count as hovering over its clip.
  const bool cellPart = zone == HitMediaBody || zone == HitStayTime || zone == HitEditIcon || zone == HitDeleteIcon ||
                        zone == HitClipFrame;
  const int hovered = cellPart ? index : -1;
  if (hovered != hovered_) {
    hovered_ = hovered;
    Repaint();
  }
}

void CWin32TimeLineView::TimelineDragStep(int x, int) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  // The distance is taken in scrolled coordinates. A press at x = 200 with scroll 0, now at x =
  // 150 with scroll 100, has moved 50 pixels to the right.
  const int64_t d = static_cast<int64_t>(double((x + hPos_) - (pressH_ + pressX_)) * double(kTimeUnit) / scale_);
  const int64_t v = dragStart_ + d;
  // Taken before the edit and compared with len1 afterwards, to learn whether the whole timeline
  // changed length.
  const int64_t len0 = doc->GetTimeLineLength();
  const int index = pressIndex_;
  // No item gets a start before 0, nor a length under one pixel of time,
  // which would leave it beyond the reach of the mouse.
  const int64_t length = std::max(v, PixelTime());
  const int64_t start = std::max<int64_t>(v, 0);
  int track = -1;
  unsigned notice = 0;
  switch (pressZone_) {
    case HitCursorBox:
      SetPlayPosition(v);
      Repaint();
      return;
    case HitMediaRightEdge:
    case HitMusicRightEdge:
    case HitTextRightEdge:
    case HitDecorateRightEdge:
      track = ZoneTrack(pressZone_, HitTransitionHandle);
      notice = TimeLineChanged;
      if (index >= 0) doc->SetElementTrackLength(index, length, ListType(track));
      break;
    case HitMusicBody:
    case HitTextBody:
    case HitDecorateBody:
      track = ZoneTrack(pressZone_, -1);
      notice = TimeLineElementMoved;
      if (index >= 0) doc->SetElementTrackStart(index, start, ListType(track));
      break;
    case HitMusicLeftEdge: {
      track = ListMusic;
      notice = TimeLineElementMoved;
      if (index < 0) break;
      // Limits a move to the left so that neither the start nor the crop falls below 0. With a
      // start of 30, a crop of 10 and d = -20, e is -10, giving a start of 20 and a crop of 0.
      const int64_t e = std::max(d, std::max(-dragStart_, -trimStart_));
      doc->SetElementTrackStart(index, dragStart_ + e, ListMusic);
      doc->SetElementCropStart(index, trimStart_ + e, ListMusic);
      break;
    }
    case HitTransitionHandle:
      // This case does its own redraw and returns, so the notice code at the end is not reached.
      if (index < 0) break;
      doc->SetMediaTransitionOut(dragStart_ - d, index);  // dragging left lengthens it
      Limit(doc->GetTimeLineLength());
      RedrawTrack(ListMedia, -1);
      Repaint();
      return;
    default:
      return;
  }
  if (index < 0) {
    RedrawTrack(-1, -1);
    Repaint();
    return;
  }
  const int64_t len1 = doc->GetTimeLineLength();
  Tell(notice, ElementParam(track, index), len1);
  Limit(len1);
  // A new total length affects the scroll range and all tracks; otherwise redrawing the edited
  // track is enough.
  if (len1 != len0) {
    UpdateHScrollRange();
    RedrawTrack(-1, -1);
  } else {
    RedrawTrack(track, -1);
  }
  Repaint();
}

void CWin32TimeLineView::StoryboardDragStep(int x, int y) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  const int cellW = layout_.cellWidth, cellH = layout_.cellHeight;
  const int musicTop = cellH + layout_.musicHeader;
  if (pressIndex_ >= 0 && (pressZone_ == HitMediaBody || pressZone_ == HitTransitionBox)) {
    if (y + vPos_ > 0 && y + vPos_ <= cellH) {
      // Stays set if the mouse leaves the cells again. OnLeftButtonUp then still removes the
      // caret, but tests the position afresh before it moves anything.
      dropTarget_ = true;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      // t is the gap before cell t, and the media count means after the last cell. With cells 200
      // wide and a scroll of 100, x = 350 gives gap 2 and a caret at x = 300.
      const int t = std::min((x + hPos_) / cellW, doc->GetMediaCount());
      // caretKind_ tells which caret exists: 0 none, 1 between cells, 2 between music rows, 3 the
      // duration editor. CreateCaret replaces the previous caret and starts hidden, so it is
      // called only on a change of kind and followed by ShowCaret.
      if (caretKind_ != 1) {
        CreateCaret(hwnd_, nullptr, 2, cellH);
        caretKind_ = 1;
        ShowCaret(hwnd_);
      }
      SetCaretPos(t * cellW - hPos_, -vPos_);
    } else {
      SetCursor(LoadCursorW(nullptr, IDC_NO));
    }
    return;
  }
  if (pressIndex_ >= 0 && pressZone_ == HitMusicBody) {
    if (y + vPos_ > musicTop && y <= height_) {
      dropTarget_ = true;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      const int r = std::min((y + vPos_ - musicTop) / layout_.musicRow, doc->GetMusicCount());
      if (caretKind_ != 2) {
        CreateCaret(hwnd_, nullptr, width_, 2);
        caretKind_ = 2;
        ShowCaret(hwnd_);
      }
      SetCaretPos(0, musicTop + r * layout_.musicRow - vPos_);
    } else {
      SetCursor(LoadCursorW(nullptr, IDC_NO));
    }
    return;
  }
  if (pressIndex_ >= 0 && pressZone_ != HitNothing) return;  // the other parts of a cell do not drag
  // Stored as left, top, width and height, so the band is valid in whichever direction the mouse
  // is dragged.
  band_[0] = std::min(pressX_, float(x));
  band_[1] = std::min(pressY_, float(y));
  band_[2] = std::abs(float(x) - pressX_);
  band_[3] = std::abs(float(y) - pressY_);
  RubberBandStep();
}

void CWin32TimeLineView::RubberBandStep() {
  CTimeLineDoc* doc = Document();
  const float bx = band_[0], by = band_[1], bw = band_[2], bh = band_[3];
  // A strict overlap: touching edges do not count.
  auto meets = [&](float x, float y, float w, float h) { return x < bx + bw && bx < x + w && y < by + bh && by < y + h; };
  bool met = false;
  CClipList* media = doc->GetMediaList();
  const int count = doc->GetMediaCount();
  // Starts at the first cell in view and stops at the right edge of the window, so cells scrolled
  // out of sight keep their selection.
  for (int i = std::max(0, hPos_ / layout_.cellWidth); i < count; ++i) {
    int x, y;
    GetMediaPosition(i, &x, &y);
    if (x >= width_ || y >= height_ || y + layout_.cellHeight <= 0) break;
    if (x + layout_.cellWidth <= 0) continue;
    // The same rectangle as the media body in kCellParts; the two must change together.
    const bool in = meets(float(x + 8), float(y + 12), 109, 82);
    met |= in;
    // The setter runs for every cell tested, which also deselects those the band has left. The
    // notice needs both a cell inside the band and a true result.
    if (media->SetSelected(i, in) && in) Tell(TimeLineElementSelected, ElementParam(ListMedia, i), 0);
  }
  CClipList* music = doc->GetMusicList();
  for (int i = 0, n = doc->GetMusicCount(); i < n; ++i) {
    int x, y;
    GetMusicPosition(i, &x, &y);
    if (y + layout_.musicRow <= 0) continue;
    if (y >= height_) break;
    // A row counts across the full window width, so a band anywhere beside its text selects it.
    const bool in = meets(0, float(y), float(width_), float(layout_.musicRow));
    met |= in;
    if (music->SetSelected(i, in) && in) Tell(TimeLineElementSelected, ElementParam(ListMusic, i), 0);
  }
  Repaint();
  if (!met) Tell(TimeLineSelectionCleared, 0, 0);
}

// ---- release ----

void CWin32TimeLineView::OnLeftButtonUp(int x, int y) {
  if (!pressed_) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to the window before it returns.
  pressed_ = false;
  ReleaseCapture();
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  // Timeline drags were applied step by step and need nothing more here. In the storyboard the
  // band is removed or the selected items are moved.
  if (moved_) {
    if (!Timeline() && (pressZone_ == HitNothing || pressIndex_ < 0)) {
      band_[2] = 0;
      Repaint();
    }
    if (dropTarget_) {
      dropTarget_ = false;
      DestroyCaret();
      caretKind_ = 0;
      const int musicTop = layout_.cellHeight + layout_.musicHeader;
      // dropTarget_ is set only for the two cell zones and for music rows, so what is neither cell
      // zone is a music drag.
      if (pressZone_ != HitMediaBody && pressZone_ != HitTransitionBox) {
        if (y + vPos_ > musicTop && y <= height_) {
          const int r = std::min((y + vPos_ - musicTop) / layout_.musicRow, doc->GetMusicCount());
          if (r != pressIndex_) doc->GetMusicList()->MovedSelected(r);
        }
      } else if (y + vPos_ > 0 && y + vPos_ <= layout_.cellHeight) {
        const int t = std::min((hPos_ + x) / layout_.cellWidth, doc->GetMediaCount());
        // A drop into the gap just before the pressed cell counts as no move.
        if (t != pressIndex_) doc->GetMediaList()->MovedSelected(t);
      }
    }
    return;
  }
  // The release that ends a double click is not a click.
  if (GetTickCount64() - lastDoubleClick_ < GetDoubleClickTime()) return;
  const int index = pressIndex_;
  switch (pressZone_) {
    case HitMediaBody:
    case HitTransitionBox: {
      if (index < 0) break;
      int bx, by;
      GetMediaPosition(index, &bx, &by);
      int64_t low = 0;
      if (pressZone_ == HitTransitionBox) {
        // Odd values mark the transition, so even ID 0 differs from the plain 0 of a media body.
        // ID 3 gives 7.
        low = 2 * int64_t(doc->GetTransitionID(index)) + 1;
        // The corner of the transition box in kCellParts, so the notice carries the place of the
        // box rather than of the cell.
        bx += 130;
        by += 31;
      }
      // The mask keeps the sign bits of a negative ID out of the packed point above.
      Tell(TimeLineElementClicked, ElementParam(ListMedia, index), PackPoint(bx, by) | (low & 0xFFFFFFFF));
      break;
    }
    // The high half would carry the element's address, which does not fit
    // a 64-bit pointer; no host reads it.
    case HitMusicBody:
    case HitMusicRightEdge:
    case HitMusicLeftEdge:
      if (index >= 0) Tell(TimeLineElementClicked, ElementParam(ListMusic, index), 0);
      break;
    case HitTextBody:
    case HitTextRightEdge:
      if (index >= 0) Tell(TimeLineElementClicked, ElementParam(ListText, index), 0);
      break;
    case HitDecorateBody:
    case HitDecorateRightEdge:
      if (index >= 0) {
        CDecorateObject* d = doc->GetDecorateObject(index);
        Tell(TimeLineElementClicked, ElementParam(ListDecorate, index), d ? int64_t(d->GetDecorateID()) : 0);
      }
      break;
    case HitRuler:
      // Uses the point and scroll of the press, not those of the release, with the same formula as
      // TimeAt.
      SetPlayPosition((int64_t(pressH_) + int64_t(pressX_) - layout_.headerColumn) * kTimeUnit / scale_);
      break;
    default:
      break;
  }
  if (pressedOnSelected_) CollapseSelection();
}

// Leaves only the pressed element selected, across all tracks. Zones not listed, such as the
// edges, keep the group as it is.
void CWin32TimeLineView::CollapseSelection() {
  int track;
  switch (pressZone_) {
    case HitMediaBody:
    case HitStayTime:
    case HitTransitionBox:
    case HitTransitionTime:
      track = ListMedia;
      break;
    case HitMusicBody:
      track = ListMusic;
      break;
    case HitTextBody:
      track = ListText;
      break;
    case HitDecorateBody:
      track = ListDecorate;
      break;
    default:
      return;
  }
  CTimeLineDoc* doc = Document();
  bool changed = false;
  // Relies on ListMedia being the first and ListDecorate the last value of ListType.
  for (int t = ListMedia; t <= ListDecorate; ++t)
    if (t != track) changed |= doc->SelecteElementAll(false, ListType(t));
  for (int i = 0, n = doc->GetElementListCount(ListType(track)); i < n; ++i)
    if (i != pressIndex_) changed |= doc->SetElementSelected(i, false, ListType(track));
  if (changed) Repaint();
}

// ---- double and right clicks ----

void CWin32TimeLineView::OnDoubleClick(int x, int y) {
  SetFocus(hwnd_);
  TimeLineHitZone zone;
  const int index = HitTest(x, y, &zone);
  // OnLeftButtonUp compares against this time to ignore the release that follows.
  lastDoubleClick_ = GetTickCount64();
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  switch (zone) {
    case HitMediaBody:
    case HitTransitionBox: {
      CloseDurationEditor();
      // Uses the same odd coding as the click notice, but without a packed point.
      const int64_t low = index >= 0 && zone == HitTransitionBox ? 2 * int64_t(doc->GetTransitionID(index)) + 1 : 0;
      Tell(TimeLineElementDblClicked, ElementParam(ListMedia, index), low);
      break;
    }
    case HitStayTime:
    case HitTransitionTime: {
      const bool transition = zone == HitTransitionTime;
      // A double click in the field already open must not reload its text or put the caret back to
      // its starting place.
      if (index >= 0 && !(editor_.active && editor_.index == index && editor_.transition == transition))
        OpenDurationEditor(index, transition);
      break;
    }
    case HitMusicBody:
      Tell(TimeLineElementDblClicked, ElementParam(ListMusic, index), 0);
      break;
    case HitTextBody:
    case HitTextRightEdge:
      CloseDurationEditor();
      Tell(TimeLineElementDblClicked, ElementParam(ListText, index), 0);
      break;
    case HitDecorateBody:
    case HitDecorateRightEdge: {
      CloseDurationEditor();
      CDecorateObject* d = index >= 0 ? doc->GetDecorateObject(index) : nullptr;
      Tell(TimeLineElementDblClicked, ElementParam(ListDecorate, index), d ? int64_t(d->GetDecorateID()) : 0);
      break;
    }
    case HitNothing:
      CloseDurationEditor();
      // The value goes through uint32_t so that it is not sign-extended: a 64-bit parameter holds
      // 0xFFFFFFFF, not -1.
      Tell(TimeLineElementDblClicked, intptr_t(uint32_t(0xFFFFFFFF)), 0);
      break;
    default:
      break;
  }
}

void CWin32TimeLineView::OnRightButtonDown(int x, int y) {
  TimeLineHitZone zone;
  const int index = HitTest(x, y, &zone);
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  // Only this handler asks for wholeMusic, which counts every zone numbered between the music body
  // and its left edge as music.
  const int track = ZoneTrack(zone, HitTransitionHandle, true);
  bool changed = false;
  if (index < 0) {
    changed = doc->SelectedAll(false);
  } else if (track < 0 || !doc->GetElementSelected(index, ListType(track))) {
    changed = doc->SelectedAll(false);
    if (track >= 0) changed |= doc->SetElementSelected(index, true, ListType(track));
  }
  if (changed) Repaint();
  // The point is in client coordinates, without the scroll.
  Tell(TimeLineRightButton, ElementParam(track < 0 ? kNoTrack : track, index), PackPoint(x, y));
}

// ---- keys and the duration editor ----

void CWin32TimeLineView::OnKeyDown(int key) {
  CTimeLineDoc* doc = Document();
  if (!doc) return;
  // While the editor is open, deleting and Ctrl+A are out of reach and the keys go to the editor
  // alone.
  if (!editor_.active) {
    if (key == VK_BACK || key == VK_DELETE) {
      doc->DeleteSelected();
    } else if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
      doc->SelectedAll(true);
      Repaint();
    }
    return;
  }
  if (key == VK_RETURN) {
    CloseDurationEditor();
  } else if (key == VK_LEFT || key == VK_RIGHT) {
    MoveEditorCaret(key == VK_LEFT ? -1 : 1);
    PlaceEditorCaret(editor_.caret);
  } else if (IsDigitKey(key)) {
    // Both digit ranges are contiguous, so VK_NUMPAD7 and the key '7' each give the character 7.
    TypeDigit(WCHAR(u'0' + (key >= VK_NUMPAD0 ? key - VK_NUMPAD0 : key - '0')));
  }
}

// Overwrites the character at the caret and applies the new time at once, so there is nothing left
// to commit when the editor closes.
void CWin32TimeLineView::TypeDigit(WCHAR digit) {
  CTimeLineDoc* doc = Document();
  editor_.text[editor_.caret] = digit;
  const int64_t t = BCDStringToTime(editor_.text, 13, 2);
  // A negative result changes nothing in the document, though the typed digit stays in the text
  // and the caret still moves on.
  if (t >= 0) {
    if (editor_.transition)
      doc->SetMediaTransitionOut(t, editor_.index);
    else
      doc->SetMediaStayTime(t, editor_.index);
  }
  RedrawTrack(ListMedia, editor_.index);
  Repaint();
  const int64_t length = doc->GetTimeLineLength();
  Tell(TimeLineChanged, ElementParam(ListMedia, editor_.index), length);
  Limit(length);
  MoveEditorCaret(1);
  PlaceEditorCaret(editor_.caret);
}

void CWin32TimeLineView::CloseDurationEditor() {
  if (!editor_.active) return;
  editor_.active = false;
  // The check keeps an insertion caret of a storyboard drag from being destroyed here.
  if (caretKind_ == 3) {
    DestroyCaret();
    caretKind_ = 0;
  }
}

void CWin32TimeLineView::OpenDurationEditor(int index, bool transition) {
  CTimeLineDoc* doc = Document();
  if (!doc || !hwnd_) return;
  editor_.index = index;
  editor_.transition = transition;
  const int64_t value = transition ? doc->GetMediaTransitionOutTime(index) : doc->GetMediaStayTime(index);
  TimeToBCDString(value, editor_.text, 13, 2);
  RectF box;
  if (backBuffer_) {
    Graphics g(backBuffer_);
    g.MeasureString(editor_.text, -1, font_, PointF(0, 0), &box);
  }
  // With no back buffer the box stays empty, and Windows then uses its border width and height for
  // a caret of size 0.
  CreateCaret(hwnd_, nullptr, int(box.Width / 12), int(box.Height));
  caretKind_ = 3;
  // Must be set before PlaceEditorCaret, which returns at once while the editor is inactive.
  editor_.active = true;
  // The last digit before the separator at position 8.
  editor_.caret = 7;
  PlaceEditorCaret(7);
}

void CWin32TimeLineView::MoveEditorCaret(int delta) {
  int p = editor_.caret + delta;
  // A further step in the same direction skips the separator: right from 1 goes to 3, left from 3
  // goes to 1.
  if (p == 2 || p == 5 || p == 8) p += delta;  // over the separators
  editor_.caret = std::clamp(p, 0, 11);
}

void CWin32TimeLineView::PlaceEditorCaret(int p) {
  if (!backBuffer_ || !editor_.active) return;
  Graphics g(backBuffer_);
  RectF whole, head;
  g.MeasureString(editor_.text, -1, font_, PointF(0, 0), &whole);
  // The width of the first p characters gives the distance of the caret from the start of the
  // text.
  g.MeasureString(editor_.text, p, font_, PointF(0, 0), &head);
  // These match the transition time and stay time rectangles in kCellParts, so the caret falls on
  // the field that was hit.
  const int rx = editor_.transition ? 131 : 8, ry = editor_.transition ? 87 : 99, rw = 70;
  const int rh = editor_.transition ? 8 : 12;
  const int left = rx + int((rw - whole.Width) / 2);
  const int headWidth = p == 0 ? 2 : int(head.Width) - 2;
  const int x = headWidth + left + layout_.cellWidth * editor_.index - hPos_;
  // Text taller than its field rises above it: a height of 14 in the 8 pixel transition field
  // gives an offset of -3.
  const int y = ry + int((rh - whole.Height) / 2) - vPos_;
  SetCaretPos(x, y);
  ShowCaret(hwnd_);
}
