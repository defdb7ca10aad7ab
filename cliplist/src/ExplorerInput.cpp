// The explorer window's answers to the mouse, the keyboard, the wheel and
// its scroll bar.
#include <algorithm>

#include "ExplorerView.h"

namespace {

// y passes through uint32_t so that a negative value leaves x alone: PackPoint(2, -1) is
// 0x00000002FFFFFFFF.
int64_t PackPoint(int x, int y) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y));
}

// GetKeyState sets the top bit of its signed result while the key is down, which makes the value
// negative.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

// Takes client coordinates and answers for the whole cell, margins included, or -1. In the
// vertical layout with three columns, 100 by 100 cells and position_ 250, the point (120, 60)
// becomes y = 310: row 3, column 1, index 10.
int CWin32ExplorerView::HitTest(int x, int y) {
  CClipList* list = settings_.list;
  if (!list || cellWidth_ <= 0 || cellHeight_ <= 0) return -1;
  (settings_.oneRow ? x : y) += position_;
  if (x < 0 || y < 0) return -1;
  const int column = x / cellWidth_, row = y / cellHeight_;
  // Beside the last column (or below the last row of the one-row layout)
  // lies no item, whatever the arithmetic of the next row would say.
  if (column >= columns_ || (settings_.oneRow && row >= rows_)) return -1;
  const int64_t index = int64_t(row) * columns_ + column;
  return index < list->GetCount() ? static_cast<int>(index) : -1;
}

// In content coordinates, with no scroll offset applied, so compare it only with points that had
// position_ added. Needs columns_ above 0.
CWin32ExplorerView::ItemRect CWin32ExplorerView::ContentItemRect(int i) const {
  const int mode = settings_.viewMode;
  return {(i % columns_) * cellWidth_ + 8, (i / columns_) * cellHeight_ + 8,
          thumbWidth_ + (mode == ExplorerViewDetails ? 168 : 0), thumbHeight_ + (mode == ExplorerViewNormal ? 33 : 0)};
}

// Notifies only when the list reports a change, and returns that, so callers can gather whether a
// redraw is needed.
bool CWin32ExplorerView::SelectItem(int i, bool select, bool notify) {
  if (!settings_.list->SetSelected(i, select)) return false;
  if (notify) Notify(ExplorerSelectionChanged, select ? 1 : 0, i);
  return true;
}

void CWin32ExplorerView::OnLeftButtonDown(WPARAM keys, int x, int y) {
  if (hwnd_) {
    SetCapture(hwnd_);
    SetFocus(hwnd_);
  }
  captured_ = true;
  CClipList* list = settings_.list;
  if (!list) return;
  // Kept in content coordinates so that the start of a band stays with the items if the view
  // scrolls during the drag.
  pressX_ = static_cast<float>(settings_.oneRow ? x + position_ : x);
  pressY_ = static_cast<float>(settings_.oneRow ? y : y + position_);
  const bool shift = (keys & MK_SHIFT) != 0;
  const bool control = !shift && (keys & MK_CONTROL) != 0;
  dragIndex_ = -1;
  const int h = HitTest(x, y);
  const int n = list->GetCount();
  bool changed = false;
  bool inside = false;
  if (h >= 0) {
    const ItemRect r = ContentItemRect(h);
    // HitTest accepts the whole cell; a press in the margin around the item counts as empty
    // ground.
    inside = pressX_ >= r.x && pressX_ < r.x + r.width && pressY_ >= r.y && pressY_ < r.y + r.height;
  }
  if (inside) {
    if (list->GetSelected(h)) {
      // The selection stays untouched, so several selected items can be dragged together.
      dragIndex_ = h;
    } else if ((!shift && !control) || settings_.singleSelection) {
      dragIndex_ = h;
      for (int i = 0; i < n; ++i)
        if (i != h && list->GetSelected(i)) changed |= SelectItem(i, false, true);
      changed |= SelectItem(h, true, true);
    } else if (shift) {
      // Shift extends from the nearer end of the selection. With 2 and 6 selected, a press on 0
      // leaves 0 to 2, one on 9 leaves 6 to 9, and one on 4 adds 2 to 4 and keeps 6.
      int last = -1;
      const int first = list->GetSelectIndex(&last);
      if (first < 0) {
        changed |= SelectItem(h, true, true);
      } else if (h < first) {
        for (int i = 0; i < n; ++i) changed |= SelectItem(i, h <= i && i <= first, true);
      } else if (h > last) {
        for (int i = 0; i < n; ++i) changed |= SelectItem(i, last <= i && i <= h, true);
      } else {
        for (int i = first; i <= h; ++i) changed |= SelectItem(i, true, true);
      }
    } else {
      changed |= SelectItem(h, true, true);
    }
  } else if (settings_.callback) {
    for (int i = 0; i < n; ++i)
      if (list->GetSelected(i)) changed |= SelectItem(i, false, true);
  } else if (!shift && !control) {
    changed = list->SelectedAll(false);
  }
  if (changed) Invalidate();
}

void CWin32ExplorerView::OnMouseMove(int x, int y) {
  if (!captured_) return;
  CClipList* list = settings_.list;
  if (dragIndex_ >= 0) {
    if (!settings_.noDrag) {
      const int hit = HitTest(x, y);
      // Over no item the caret goes behind the last one, matching the drop target in
      // OnLeftButtonUp.
      ShowDragCaret(hit >= 0 ? hit : list->GetCount());
    }
    return;
  }
  if (settings_.singleSelection) return;
  // The band in content coordinates, cut to the visible area.
  const float px = static_cast<float>(settings_.oneRow ? x + position_ : x);
  const float py = static_cast<float>(settings_.oneRow ? y : y + position_);
  const float viewX = settings_.oneRow ? static_cast<float>(position_) : 0.0f;
  const float viewY = settings_.oneRow ? 0.0f : static_cast<float>(position_);
  // In the vertical layout with position_ 200, height 300, a press at content y 150 and the
  // pointer at 250, the band is cut to 200 up to 250.
  const float left = std::max(std::min(pressX_, px), viewX);
  const float top = std::max(std::min(pressY_, py), viewY);
  const float right = std::min(std::max(pressX_, px), viewX + clientWidth_);
  const float bottom = std::min(std::max(pressY_, py), viewY + clientHeight_);
  if (right <= left || bottom <= top) {
    band_.reset();
  } else {
    band_ = Band{left, top, right - left, bottom - top};
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) {
      const ItemRect r = ContentItemRect(i);
      // Strict comparisons: an item that merely touches the band's edge is not hit. Items outside
      // the band are deselected in the same pass.
      const bool hit = r.x < right && r.x + r.width > left && r.y < bottom && r.y + r.height > top;
      SelectItem(i, hit, true);
    }
  }
  Invalidate();
}

void CWin32ExplorerView::OnLeftButtonUp(int x, int y) {
  if (captured_ && dragIndex_ >= 0 && !settings_.noDrag) {
    HideDragCaret();
    int target = HitTest(x, y);
    if (target < 0) target = settings_.list->GetCount();
    // Letting go on the pressed item moves nothing, so a plain click leaves the order alone.
    if (target != dragIndex_) settings_.list->MovedSelected(target);
  }
  captured_ = false;
  dragIndex_ = -1;
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  band_.reset();
  Invalidate();
}

void CWin32ExplorerView::OnRightButtonDown(int x, int y) {
  if (hwnd_) SetFocus(hwnd_);
  const int h = HitTest(x, y);
  if (CClipList* list = settings_.list) {
    bool changed = false;
    if (settings_.singleSelection) {
      const int n = list->GetCount();
      for (int i = 0; i < n; ++i) changed |= SelectItem(i, i == h, true);
    } else if (h < 0 || !list->GetSelected(h)) {
      // Reached only when the press missed the selection; a press on a selected item keeps it
      // whole.
      changed = list->SelectedAll(false);
      if (h >= 0) changed |= SelectItem(h, true, true);
    }
    if (changed) Invalidate();
  }
  Notify(ExplorerRightButton, h, PackPoint(x, y));
}

void CWin32ExplorerView::OnDoubleClick(int x, int y) { Notify(ExplorerDoubleClick, HitTest(x, y), 0); }

void CWin32ExplorerView::OnMouseWheel(WPARAM wParam) {
  // Whole notches of the signed delta; the modifier keys in the low word
  // play no part.
  const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  if (notches == 0 || extent_ <= ClientLength()) return;
  // Rolling forward gives positive notches and lowers the position. The division drops part
  // notches: a delta of 180 moves one cell length, 60 none.
  SetPosition(position_ - notches * CellLength());
  RenderFrom(0);
  Invalidate();
}

void CWin32ExplorerView::OnScroll(int request) {
  const int bar = settings_.oneRow ? SB_HORZ : SB_VERT;
  int position = position_;
  switch (request) {
    case SB_LINEUP:
    case SB_TOP:
      position -= 1;
      break;
    case SB_LINEDOWN:
    case SB_BOTTOM:
      position += 1;
      break;
    case SB_PAGEUP:
      position -= ClientLength();
      break;
    case SB_PAGEDOWN:
      position += ClientLength();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries only 16 bits; the bar knows all 32.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (hwnd_ && GetScrollInfo(hwnd_, bar, &si)) position = si.nTrackPos;
      break;
    }
    default:
      break;
  }
  SetPosition(position);
  RenderFrom(0);
  Invalidate();
}

// Notifies for each item whether or not it changed, unlike SelectItem.
void CWin32ExplorerView::SelectOnly(int target) {
  const int n = settings_.list->GetCount();
  for (int i = 0; i < n; ++i) {
    settings_.list->SetSelected(i, i == target);
    Notify(ExplorerSelectionChanged, i == target ? 1 : 0, i);
  }
}

void CWin32ExplorerView::SelectRange(int from, int to) {
  const int n = settings_.list->GetCount();
  for (int i = 0; i < n; ++i) {
    const bool select = from <= i && i <= to;
    settings_.list->SetSelected(i, select);
    Notify(ExplorerSelectionChanged, select ? 1 : 0, i);
  }
}

void CWin32ExplorerView::OnKeyDown(int key) {
  CClipList* list = settings_.list;
  if (!list) return;
  if (key == VK_BACK || key == VK_DELETE) {
    if (settings_.deleteKey) {
      list->DeleteSelected();
      Notify(ExplorerDeletedByKey, 0, 0);
    }
    return;
  }
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) return;
  const int n = list->GetCount();
  if (n == 0) return;  // no item to move to
  const bool range = KeyHeld(VK_SHIFT) && !settings_.singleSelection;
  int last = -1;
  const int first = list->GetSelectIndex(&last);
  int t;
  if (key == VK_LEFT || key == VK_RIGHT) {
    // Left starts from the first selected item, right from the last, both kept inside the list:
    // with 3 to 5 of ten selected they give 2 and 6. With nothing selected both give 0.
    t = key == VK_LEFT ? std::max(first - 1, 0) : std::min(last < 0 ? 0 : last + 1, n - 1);
    if (range) {
      list->SetSelected(t, true);
      Notify(ExplorerSelectionChanged, 1, t);
    } else {
      SelectOnly(t);
    }
  } else if (first < 0) {
    return;
  } else if (key == VK_UP) {
    if (range) {
      // The range is cut at item 0: with four columns and first 2, items 0 to 2 are selected.
      // Without a range, the key does nothing in the top row.
      t = std::max(first - columns_, 0);
      SelectRange(t, first);
    } else {
      if (first < columns_) return;
      t = first - columns_;
      SelectOnly(t);
    }
  } else {
    if (range) {
      t = std::min(first + columns_, n - 1);
      SelectRange(first, t);
    } else {
      t = first + columns_;
      if (t >= n) return;
      SelectOnly(t);
    }
  }
  if (EnsureVisible(t)) RenderFrom(0);
  Invalidate();
}

void CWin32ExplorerView::ShowDragCaret(int target) {
  if (!hwnd_) return;
  if (!caretShown_) {
    CreateCaret(hwnd_, nullptr, 4, cellHeight_);
    ShowCaret(hwnd_);
    caretShown_ = true;
  }
  // target may equal the item count, for a drop at the end. The 4 pixel wide caret starts 2 pixels
  // early to straddle the cell's left edge: in the vertical layout, target 4 with three columns,
  // cells of 100 and position_ 50 gives (98, 50).
  int x = (target % columns_) * cellWidth_ - 2;
  int y = (target / columns_) * cellHeight_;
  (settings_.oneRow ? x : y) -= position_;
  SetCaretPos(x, y);
}

void CWin32ExplorerView::HideDragCaret() {
  // Nothing to undo when no caret was shown, as after a click without movement.
  if (!caretShown_) return;
  HideCaret(hwnd_);
  DestroyCaret();
  caretShown_ = false;
}
