// The timeline view window: creation, the notices from the tracks, the
// scroll bars, the zoom, the mode switch and following the play cursor.
// Geometry is in TimeLineGeometry.cpp, drawing in TimeLinePaint.cpp and the
// mouse and keyboard in TimeLineInput.cpp.
#include <algorithm>
#include <cmath>
#include <limits>

#include "TimeLineDoc.h"
#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "TimeLineViewParts.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "win32/module.h"

using namespace Gdiplus;

namespace {
const WCHAR kClassName[] = u"Time line Window Class";
const WCHAR kWindowName[] = u"Time line Window View";
// The scale is pixels per kTimeUnit: a time t lies at t * scale_ / kTimeUnit pixels from the
// start. ScaleView keeps its request within these two limits.
constexpr int kMinScale = 20;
constexpr int kMaxScale = 200;
}  // namespace

// ---- CTimeLineView ----

CTimeLineView::CTimeLineView(CTimeLineInstance* instance, const tagTimeLineCreateInfo* info) : instance_(instance) {
  if (info) {
    previewPanel_ = info->previewPanel;
    timelinePanel_ = info->timelinePanel;
    callback_ = info->callback;
    user_ = info->user;
  }
  if (CTimeLineDoc* doc = Document()) {
    doc->GetMediaList()->AddObserver(this);
    AddSubject(doc->GetMediaList());
  }
}

// The instance is read here again, so it has to outlive the view. A document that is already gone
// is simply skipped.
CTimeLineView::~CTimeLineView() {
  if (instance_ && instance_->GetDocument()) instance_->GetDocument()->GetMediaList()->DeleteObserver(this);
}

void CTimeLineView::SetViewMode(int mode) { mode_ = mode; }
void CTimeLineView::SetCaptureState(bool capturing) { capture_ = capturing; }

CTimeLineDoc* CTimeLineView::Document() const {
  CTimeLineDoc* doc = instance_ ? instance_->GetDocument() : nullptr;
  if (!doc) OrvoPrintfTextA("Time Line: warning no timeline document exist.");
  return doc;
}

// What param and value hold depends on the code: a cleared track sends its number and the new
// length, while a failed load sends the caption pointer and the list type.
void CTimeLineView::Tell(unsigned code, intptr_t param, int64_t value) const {
  if (callback_) callback_(code, param, value, user_);
}

int CTimeLineView::TrackOf(CClipList* list) const {
  CTimeLineDoc* doc = instance_ ? instance_->GetDocument() : nullptr;
  if (!doc || !list) return -1;
  // Subjects in ListType order: a track's place is its number.
  CClipList* const tracks[] = {doc->GetMediaList(), doc->GetMusicList(), doc->GetTextList(), doc->GetDecorateList()};
  // This holds only while ListMedia to ListDecorate count up from 0 in the order of the array. A
  // list from elsewhere gives -1, on which ListNotify and SucceedLoad drop the notice.
  for (int t = ListMedia; t <= ListDecorate; ++t)
    if (list == tracks[t]) return t;
  return -1;
}

// ---- construction ----

CWin32TimeLineView::CWin32TimeLineView(CTimeLineInstance* instance, const tagTimeLineCreateInfo* info)
    : CTimeLineView(instance, info) {
  parent_ = timelinePanel_;
  // Without a valid parent the view stays windowless. Later methods therefore test hwnd_ before
  // they touch the window, and some still keep their values for it.
  if (!IsWindow(parent_)) return;

  RECT rc{};
  GetClientRect(parent_, &rc);
  width_ = std::max<int>(0, rc.right - rc.left);
  height_ = std::max<int>(0, rc.bottom - rc.top);
  contentWidth_ = width_;
  contentHeight_ = height_;
  pictures_ = LoadViewPictures();
  ReadLayout();
  font_ = new Font(u"Arial", 11.0f, FontStyleRegular, UnitPixel);
  MakeBackBuffer();

  // The static runs the registration once, for the first view that gets this far; later views
  // share the class. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CWin32TimeLineView::WindowProc;
    wc.hInstance = QV_THIS_MODULE();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // The last argument hands this view to WindowProc, which picks it up in WM_CREATE, before this
  // call returns.
  hwnd_ = CreateWindowExW(0, kClassName, kWindowName, WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0, width_,
                          height_, parent_, nullptr, QV_THIS_MODULE(), this);
  if (!hwnd_) {
    OrvoPrintfTextA("Failed to create Timeline view windows.");
    return;
  }
  // Showing the window sends WM_SHOWWINDOW, whose handler sets both scroll ranges, so the tracks
  // are drawn after the ranges are known.
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  RedrawTrack(-1, -1);
  UpdateWindow(hwnd_);
  editor_.text[0] = 0;
}

CWin32TimeLineView::~CWin32TimeLineView() {
  // No load notice may reach this view once its members start to go.
  DetachFromSubjects();
  if (hwnd_) {
    // With the pointer cleared first, messages sent while the window is destroyed go to
    // DefWindowProcW and not into a half-destroyed view.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (caretKind_) DestroyCaret();
    if (GetCapture() == hwnd_) ReleaseCapture();
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  // The drawing objects go after the window, so no paint message can still ask for them.
  delete backBuffer_;
  FreeViewPictures(pictures_);
  freeFrame(scratch_);
  delete font_;
}

void CWin32TimeLineView::ReadLayout() {
  // The pictures set the layout; without one its designed size stands.
  auto size = [&](int id, int* w, int* h) {
    if (Bitmap* b = ViewPicture(pictures_, id)) {
      if (w) *w = int(b->GetWidth());
      if (h) *h = int(b->GetHeight());
    }
  };
  // Each size is taken from one picture, and a null argument marks a dimension that picture does
  // not decide. The height of a music row is not read here.
  size(103, &layout_.cellWidth, &layout_.cellHeight);
  size(102, nullptr, &layout_.musicHeader);
  size(105, nullptr, &layout_.ruler);
  size(107, nullptr, &layout_.mediaRow);
  size(106, nullptr, &layout_.row);
  size(115, &layout_.headerColumn, nullptr);
}

// Afterwards backBuffer_ is either a working bitmap of exactly the window's size or null. The
// pointer is cleared before the size test so that an empty window does not keep a deleted bitmap.
void CWin32TimeLineView::MakeBackBuffer() {
  delete backBuffer_;
  backBuffer_ = nullptr;
  if (width_ <= 0 || height_ <= 0) return;
  backBuffer_ = new Bitmap(width_, height_, PixelFormat32bppARGB);
  if (backBuffer_->GetLastStatus() != Ok) {
    OrvoPrintfTextA("Failed to create view background buffer.");
    delete backBuffer_;
    backBuffer_ = nullptr;
  }
}

LRESULT CWin32TimeLineView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* view = static_cast<CWin32TimeLineView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    // HandleMessage passes hwnd_ on to DefWindowProcW, so it must be set before WM_CREATE itself
    // is handled. Messages that come earlier find no view and take the default path above it.
    if (view) view->hwnd_ = hwnd;
  }
  auto* view = reinterpret_cast<CWin32TimeLineView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return view->HandleMessage(msg, wParam, lParam);
}

LRESULT CWin32TimeLineView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The signed macros matter while the mouse is captured: left of or above the window the
  // coordinates are negative. For messages other than those of the mouse the two values mean
  // nothing.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    // Both messages break instead of returning, so DefWindowProcW still runs after Paint and does
    // its own part, such as drawing the scroll bars.
    case WM_PAINT:
    case WM_NCPAINT:
      Paint();
      break;
    case WM_SHOWWINDOW:
      UpdateHScrollRange();
      UpdateVScrollRange();
      break;
    case WM_GETDLGCODE:
      // Inside a dialog this brings Tab, Enter and the arrow keys to the view instead of letting
      // the dialog use them for moving the focus.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<int>(wParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(msg == WM_HSCROLL, wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(x, y);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(wParam, x, y);
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(x, y);
      return 0;
    case WM_RBUTTONDOWN:
      OnRightButtonDown(x, y);
      return 0;
    case kTimeLineElementLoadedMessage:
      OnElementLoaded(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case kTimeLineFollowCursorMessage:
      FollowPlayCursor();
      return 0;
    case kTimeLineEnableMessage:
      EnableView(wParam != 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void CWin32TimeLineView::Repaint() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

int64_t CWin32TimeLineView::PlayPosition() const {
  const int64_t p = instance_ ? instance_->GetPlayPosition() : 0;
  return p == CTimeLineInstance::kNoPosition ? 0 : p;
}

int64_t CWin32TimeLineView::TimeLineLength() const {
  CTimeLineDoc* doc = Document();
  return doc ? doc->GetTimeLineLength() : 0;
}

void CWin32TimeLineView::Limit(int64_t length) {
  if (instance_) instance_->Limit(length);
}

// ---- notices from the tracks ----

void CWin32TimeLineView::UpdateScrollRangeFor(int track) {
  // The storyboard stacks one row per music element, so music changes its height. In every other
  // case the change is taken as one of width.
  if (!Timeline() && track == ListMusic)
    UpdateVScrollRange();
  else
    UpdateHScrollRange();
}

void CWin32TimeLineView::ListNotify(int code, int index, int64_t, CClipList* list) {
  const int track = TrackOf(list);
  if (track < 0) return;
  switch (code) {
    case ListNoticeSorted:
    case ListNoticeMoved:
      CommonTail(track);
      break;
    case ListNoticeDeleted: {
      UpdateScrollRangeFor(track);
      RedrawTrack(track, -1);
      Repaint();
      // A deletion refreshes through the instance and limits it to the new length, but does not go
      // through CommonTail, so following is not switched off here.
      if (instance_) instance_->Refresh(-1, ListMedia, true);
      const int64_t length = TimeLineLength();
      Tell(TimeLineElementDeleted, 0, length);
      Limit(length);
      break;
    }
    case ListNoticeUpdated:
    case ListNoticeCaption:
      if (track == ListMedia && DrawTimelineClip(index)) Repaint();
      break;
    case ListNoticeCleared: {
      UpdateScrollRangeFor(track);
      const int64_t length = TimeLineLength();
      Tell(TimeLineTrackCleared, track, length);
      Limit(length);
      CommonTail(track);
      break;
    }
    default:  // exchanges and element changes redraw nothing here
      break;
  }
}

// Shared end of sorting, moving and clearing: redraw, stop following, bring the play position back
// inside the timeline, then tell the host.
void CWin32TimeLineView::CommonTail(int track) {
  RedrawTrack(track, -1);
  Repaint();
  if (instance_) {
    instance_->SetFollow(false);
    // A position of 90 in a timeline now 60 long seeks to 60. The inner max keeps the upper bound
    // from falling below 0, since std::clamp is undefined with crossed bounds.
    instance_->SeekTo(std::clamp<int64_t>(PlayPosition(), 0, std::max<int64_t>(TimeLineLength(), 0)));
  }
  RefreshTrack(-1, ListMedia);
  Tell(TimeLineChanged, intptr_t(kNoElementIndex), TimeLineLength());
}

void CWin32TimeLineView::SucceedLoad(const WCHAR*, int index, int percent, CClipList* list) {
  const int track = TrackOf(list);
  if (track < 0) return;
  // Posting leaves the drawing to the window's own thread, whichever thread gives the notice;
  // OnElementLoaded then does the work. The host callback below runs directly on the notifying
  // thread.
  if (hwnd_) PostMessageW(hwnd_, kTimeLineElementLoadedMessage, WPARAM(index), LPARAM(track));
  Tell(TimeLineElementLoaded, percent, list->GetListType());
}

void CWin32TimeLineView::FailedLoad(const WCHAR* caption, CClipList* list) {
  Tell(TimeLineLoadFailed, reinterpret_cast<intptr_t>(caption), list->GetListType());
}

void CWin32TimeLineView::BeginLoad(const WCHAR* caption, CClipList* list) {
  Tell(TimeLineElementLoading, reinterpret_cast<intptr_t>(caption), list->GetListType());
}

void CWin32TimeLineView::EndLoadAll(CClipList* list) { Tell(TimeLineBatchLoaded, 0, list->GetListType()); }

// The storyboard shows only media and music, so a loaded text or decoration redraws no track
// there. The host still hears of the new length in either mode.
void CWin32TimeLineView::OnElementLoaded(int index, int track) {
  if (Timeline()) {
    UpdateHScrollRange();
    RedrawTrack(track, index);
  } else if (track == ListMedia) {
    UpdateHScrollRange();
    RedrawTrack(ListMedia, index);
  } else if (track == ListMusic) {
    UpdateVScrollRange();
    RedrawTrack(ListMusic, index);
  }
  Repaint();
  const int64_t length = TimeLineLength();
  Tell(TimeLineElementAdded, 0, length);
  Limit(length);
}

// ---- view operations ----

void CWin32TimeLineView::SetViewMode(int mode) {
  // Hosts pass only the two modes; anything else would leave the view
  // drawing neither.
  if (mode != TimeLineViewStoryboard && mode != TimeLineViewTimeline) return;
  if (mode == mode_.load()) return;
  CTimeLineView::SetViewMode(mode);
  // The content size depends on the mode, so both ranges are renewed before the selected clip is
  // scrolled to; otherwise the limit used below would belong to the old mode.
  UpdateVScrollRange();
  UpdateHScrollRange();
  CTimeLineDoc* doc = Document();
  const int s = doc ? doc->GetMediaList()->GetSelectIndex(nullptr) : -1;
  if (s >= 0) {
    int64_t position;
    if (Timeline()) {
      // A transition overlaps two clips, so the start moves back by the one leaving the clip
      // before. The first clip has none before it.
      const int64_t start = doc->GetMediaTrackLength(s) - (s > 0 ? doc->GetMediaTransitionOutTime(s - 1) : 0);
      position = start * scale_ / kTimeUnit;
    } else {
      // Storyboard cells are equally wide: clip 3 with cells of 120 pixels starts at 360.
      position = int64_t(s) * layout_.cellWidth;
    }
    SetHScroll(int(std::clamp<int64_t>(position, 0, std::max(MaxHScroll(), 0))));
  }
  RedrawTrack(-1, -1);
  Repaint();
}

void CWin32TimeLineView::ResizeView(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (hwnd_) MoveWindow(hwnd_, 0, 0, width, height, FALSE);
  width_ = width;
  height_ = height;
  // Without a window only the size is remembered. With one, the buffer is rebuilt before the
  // tracks are redrawn, as its old size no longer fits.
  if (!hwnd_) return;
  MakeBackBuffer();
  UpdateVScrollRange();
  UpdateHScrollRange();
  RedrawTrack(-1, -1);
  Repaint();
}

void CWin32TimeLineView::ScaleView(double step) {
  // NaN would pass through std::clamp unchanged and make the conversion to int undefined, so steps
  // that are not finite are refused here. A step of 0.1 asks for 10 pixels more per time unit.
  if (!Timeline() || !std::isfinite(step)) return;
  // Clamped before the conversion, so a huge step cannot overflow.
  const double wanted = std::clamp(step * 50 * 2 + scale_, double(kMinScale), double(kMaxScale));
  int scale = static_cast<int>(wanted);
  // The smaller the scale, the longer the time between ticks, which keeps them from crowding
  // together.
  tick_ = scale >= 50 ? 1000000 : scale >= 35 ? 2000000 : 4000000;
  // The scale drops to the next value at which one tick spans whole pixels.
  const int64_t perTick = scale * tick_ / kTimeUnit;
  // Both divisions round down. If a time unit were ten ticks long, a wanted 57 would give 5 pixels
  // per tick and a scale of 50.
  scale_ = static_cast<int>(perTick * kTimeUnit / tick_);
  UpdateHScrollRange();
  RedrawTrack(-1, -1);
  Repaint();
}

void CWin32TimeLineView::PlayPositionChanged() {
  if (Timeline() && hwnd_) PostMessageW(hwnd_, kTimeLineFollowCursorMessage, 0, 0);
}

void CWin32TimeLineView::EnableView(bool enable) {
  enabled_ = enable;
  if (!hwnd_) return;
  EnableWindow(hwnd_, enable);
  Repaint();
}

void CWin32TimeLineView::EnableViewLater(bool enable) {
  if (hwnd_)
    PostMessageW(hwnd_, kTimeLineEnableMessage, enable, 0);
  else
    enabled_ = enable;
}

void CWin32TimeLineView::RefreshTrack(int index, ListType track) {
  UpdateHScrollRange();
  RedrawTrack(track, index);
  Repaint();
}

void CWin32TimeLineView::SelectAndShow(int index, ListType track) {
  CTimeLineDoc* doc = Document();
  // An index outside the track leaves the selection as it was, but the track is still refreshed. A
  // valid one becomes the only selection.
  if (doc && index >= 0 && index < doc->GetElementListCount(track)) {
    doc->SelectedAll(false);
    doc->SetElementSelected(index, true, track);
  }
  RefreshTrack(index, track);
}

void CWin32TimeLineView::SetPlayPosition(int64_t t) {
  if (!instance_) return;
  t = std::max<int64_t>(t, 0);
  const int64_t current = instance_->GetPlayPosition();
  if (t == current) return;
  t = std::min(t, TimeLineLength());
  // The second test catches requests past the end: at position 60 of 60, a request for 80 is cut
  // to 60 and no seek is made.
  if (t == current) return;
  instance_->SeekTo(t);
}

// ---- scrolling ----

void CWin32TimeLineView::SetHScroll(int position) {
  // The position is stored as given, so callers limit it first. A maximum of 0 makes the bar
  // disappear when everything fits.
  hPos_ = position;
  if (!hwnd_) return;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, contentWidth_ > width_ ? contentWidth_ : 0, UINT(width_), hPos_, hPos_};
  SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
}

void CWin32TimeLineView::UpdateHScrollRange() {
  CTimeLineDoc* doc = Document();
  // The spare 200 pixels leave room after the last clip. They also cover the division below, which
  // drops a part of a time unit: even at kMaxScale that is less than 200 pixels.
  int64_t content = 200;
  if (doc)
    content += Timeline() ? doc->GetTimeLineLength() / kTimeUnit * scale_
                          : int64_t(doc->GetMediaCount()) * layout_.cellWidth;
  // Half the int range leaves headroom for sums such as hPos_ + width_.
  content = std::min<int64_t>(content, std::numeric_limits<int>::max() / 2);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, UINT(width_), 0, 0};
  if (width_ >= content) {
    contentWidth_ = width_;
    hPos_ = 0;
  } else {
    contentWidth_ = int(content);
    // When the content shrinks, a position beyond the new end is pulled back to the last one
    // allowed.
    hPos_ = std::min(hPos_, MaxHScroll());
    si.nMax = contentWidth_;
    si.nPos = si.nTrackPos = hPos_;
  }
  if (hwnd_) SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
}

void CWin32TimeLineView::UpdateVScrollRange() {
  CTimeLineDoc* doc = Document();
  // The timeline has a fixed set of rows, so only the storyboard grows in height, by one row per
  // music element.
  const int64_t content = Timeline() ? layout_.ruler + layout_.mediaRow + 3 * layout_.row
                                     : layout_.cellHeight + layout_.musicHeader +
                                           int64_t(doc ? doc->GetMusicCount() : 0) * layout_.musicRow;
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, UINT(height_), 0, 0};
  if (height_ >= content) {
    contentHeight_ = height_;
    vPos_ = 0;
  } else {
    contentHeight_ = int(std::min<int64_t>(content, std::numeric_limits<int>::max() / 2));
    vPos_ = std::min(vPos_, contentHeight_ - height_ + 1);  // content is taller here
    si.nMax = contentHeight_;
    si.nPos = si.nTrackPos = vPos_;
  }
  if (hwnd_) SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

void CWin32TimeLineView::OnScroll(bool horizontal, WPARAM wParam) {
  int position = horizontal ? hPos_ : vPos_;
  const int page = horizontal ? width_ : height_;
  const int content = horizontal ? contentWidth_ : contentHeight_;
  switch (LOWORD(wParam)) {
    // The horizontal codes have the same values as the vertical ones, so SB_LINEUP and SB_PAGEUP
    // land in these cases too.
    case SB_LINELEFT:
    case SB_LEFT:
      position -= 1;
      break;
    case SB_LINERIGHT:
    case SB_RIGHT:
      position += 1;
      break;
    case SB_PAGELEFT:
      position -= page;
      break;
    case SB_PAGERIGHT:
      position += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (horizontal) {
        // The message carries only 16 bits of the thumb position, too few for a timeline wider
        // than 65535 pixels, so the full value is asked from the bar.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd_, SB_HORZ, &si);
        position = si.nTrackPos;
      } else {
        position = HIWORD(wParam);
      }
      break;
    default:
      break;
  }
  // Windows counts the maximum as part of the range, hence the 1: content of 1000 with a page of
  // 300 scrolls up to 701.
  position = std::clamp(position, 0, content > page ? content - page + 1 : 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, content > page ? content : 0, UINT(page), position, position};
  if (horizontal)
    hPos_ = position;
  else
    vPos_ = position;
  SetScrollInfo(hwnd_, horizontal ? SB_HORZ : SB_VERT, &si, TRUE);
  RedrawTrack(-1, -1);
  Repaint();
}

void CWin32TimeLineView::FollowPlayCursor() {
  // While the mouse is pressed the view must not slide away under it.
  if (!Timeline() || pressed_) return;
  const int64_t p = PlayPosition();
  const int64_t first = int64_t(hPos_) * kTimeUnit / scale_;
  const int64_t end = int64_t(hPos_ + width_) * kTimeUnit / scale_;
  // The cursor turns pages: once outside the visible times it is put at the left edge. With 800
  // pixels at scale 100 from position 0, units 0 to 8 show, and a cursor reaching 8 scrolls to
  // 800, or to the last position allowed.
  if (p >= end || p < first) {
    SetHScroll(int(std::clamp<int64_t>(p * scale_ / kTimeUnit, 0, std::max(MaxHScroll(), 0))));
    RedrawTrack(-1, -1);
  }
  Repaint();
}
