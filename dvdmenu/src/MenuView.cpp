/*
 * Shows one menu page in a child window and lets the user pick, drag, nudge and delete its items.
 * Items are kept in page units and converted to window pixels through page_, so page_ must be
 * current before anything is measured or drawn. Compose renders into back_, and Paint copies that
 * to the screen and adds outlines and the grid. A click selects an item and builds two layers
 * around it, so that a drag redraws just that item. Changes from outside come in through Update
 * and Resize, and CMenuInstance ties a page to its view.
 */
#include "MenuView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "MenuPicture.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/paintgraphics.h"
#include "win32/wstring.h"

using namespace Gdiplus;
using dvdmenu::WrapFrame;

namespace {

constexpr const char16_t* kClassName = u"Menu Edit Window Class";
constexpr float kEpsilon = 1.1920929e-7f;
constexpr ARGB kOutlineColor = 0xFF0000FF;
constexpr ARGB kGridMinorColor = 0x30FF5050;
constexpr ARGB kGridMajorColor = 0x90FF3030;

// One side at or below the epsilon is enough, so a default RectF() serves as "no rectangle" for
// hover_ and selection_.
bool Empty(const RectF& r) { return r.Width <= kEpsilon || r.Height <= kEpsilon; }
// The right and bottom edges are excluded, so two rectangles that share an edge do not both hold a
// point on it.
bool Holds(const RectF& r, float x, float y) { return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height; }

// The reported type of a hit kind.
int SelectType(int kind) {
  // Indexed by the hit kind, so the order must follow the hit enumeration; its last two entries,
  // the bare page and outside, report no selection.
  static const int types[] = {MenuSelectText, MenuSelectFrame, MenuSelectPlay, MenuSelectPrevious, MenuSelectNext,
                              MenuSelectNone, MenuSelectNone};
  return kind >= 0 && kind <= HitOutside ? types[kind] : MenuSelectNone;
}

}  // namespace

CDVDMenuView::~CDVDMenuView() = default;

// The bitmap draws straight into pixels with a stride of w * 4 bytes and keeps no copy, so the
// vector must not reallocate while the bitmap lives. Zero filling starts the surface fully
// transparent.
CWin32MenuView::Surface::Surface(int w, int h) : pixels(size_t(w) * size_t(h), 0) {
  bitmap = std::make_unique<Bitmap>(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
}

// ---- construction ------------------------------------------------------------------

CWin32MenuView::CWin32MenuView(const MenuViewHost& host, CMenuInstance* instance)
    : parent_(host.parent), callback_(host.callback), user_(host.user), layoutMode_(host.layoutMode),
      instance_(instance) {
  // Without a live parent there is no window and no back surface; Compose, Invalidate and Resize
  // test for these before using them.
  if (!parent_ || !IsWindow(parent_)) return;
  dvdmenu::StartDrawingLayer();
  RECT rc{};
  GetClientRect(parent_, &rc);
  clientWidth_ = rc.right - rc.left;
  clientHeight_ = rc.bottom - rc.top;
  // A parent with no client area leaves back_ null: Paint then fills black and Compose does
  // nothing until Resize brings a real size.
  if (clientWidth_ > 0 && clientHeight_ > 0)
    back_ = std::make_unique<Surface>(clientWidth_, clientHeight_);
  ComputePageRect();
  // A function-local static registers the class once, however many views are made.
  static const bool registered = [] {
    WNDCLASSW wc{};
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it OnDoubleClick would not
    // run.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CWin32MenuView::WindowProc;
    wc.hInstance = QV_THIS_MODULE();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // The view travels as the creation parameter and WindowProc picks it up in WM_CREATE. The window
  // starts hidden because WS_VISIBLE is not given.
  hwnd_ = CreateWindowExW(0, kClassName, u"Menu Edit", WS_CHILD, 0, 0, clientWidth_, clientHeight_, parent_, nullptr,
                          QV_THIS_MODULE(), this);
  if (!hwnd_) return;
  UpdateWindow(hwnd_);
  ShowWindow(hwnd_, SW_SHOW);
  Compose();
}

CWin32MenuView::~CWin32MenuView() {
  if (hwnd_) {
    // Cleared first, so messages sent during ReleaseCapture and DestroyWindow go to the default
    // procedure and not to a half-destroyed view.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (GetCapture() == hwnd_) ReleaseCapture();
    DestroyWindow(hwnd_);
  }
  freeFrame(scratch_);
}

LRESULT CWin32MenuView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* view = static_cast<CWin32MenuView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    // Set here because CreateWindowExW has not returned yet, and messages handled during creation
    // already need hwnd_.
    if (view) view->hwnd_ = hwnd;
  }
  auto* view = reinterpret_cast<CWin32MenuView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no view yet.
  if (!view) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return view->HandleMessage(msg, wParam, lParam);
}

LRESULT CWin32MenuView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Decoded for every message but meaningful for the mouse ones. The macros keep the sign, so a
  // captured drag left of or above the window gives negative coordinates.
  const float x = float(GET_X_LPARAM(lParam)), y = float(GET_Y_LPARAM(lParam));
  switch (msg) {
    case WM_PAINT: Paint(); return 0;
    case WM_SHOWWINDOW: Compose(); break;
    case WM_LBUTTONDOWN: OnButtonDown(x, y); return 0;
    case WM_MOUSEMOVE: OnMove(x, y); return 0;
    case WM_LBUTTONUP:
      // The layers are kept, so a second drag of the same item need not rebuild them.
      dragging_ = false;
      if (GetCapture() == hwnd_) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(x, y); return 0;
    case WM_KEYDOWN:
      // The range runs from VK_BACK (8) to VK_DELETE (46) and takes in Return and the arrows;
      // OnKey ignores the other keys between them.
      if (wParam >= 8 && wParam <= 46) OnKey(int(wParam));
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

CMenuDocument* CWin32MenuView::Page() const { return instance_ ? instance_->Page() : nullptr; }
int CWin32MenuView::Aspect() const { return instance_ ? instance_->Aspect() : 1; }

void CWin32MenuView::Notify(unsigned code, int type, int64_t value) {
  if (callback_) callback_(code, type, value, user_);
}

void CWin32MenuView::Invalidate() {
  // No background erase is asked for, since Paint covers the whole client area and erasing would
  // flicker.
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

// ---- geometry ----------------------------------------------------------------------------

void CWin32MenuView::ComputePageRect() {
  const float w = float(clientWidth_), h = float(clientHeight_);
  // Aspect 2 is a 4:3 page, any other value 16:9. The page is the largest such rectangle centred
  // in the client area. For 16:9 in 800x600, 9 * 800 = 7200 is below 16 * 600 = 9600, so the width
  // limits: the height is 450 and the page starts at y 75. In 1000x450 the height limits: the
  // width is 800 and x is 100.
  const int num = Aspect() == 2 ? 3 : 9, den = Aspect() == 2 ? 4 : 16;
  if (int64_t(num) * clientWidth_ < int64_t(den) * clientHeight_) {
    const float ph = w * num / den;
    page_ = RectF(0, (h - ph) / 2, w, ph);
  } else {
    const float pw = h * den / num;
    page_ = RectF((w - pw) / 2, 0, pw, h);
  }
}

RectF CWin32MenuView::ToWindow(const SpumuxButton& r) const {
  // Page units are GetMenuWidth wide and 576 high. With a page 450 pixels high starting at y 75, a
  // y of 288 becomes 288 * 450 / 576 + 75 = 300.
  const float sx = float(page_.Width / GetMenuWidth(Aspect())), sy = float(page_.Height / 576);
  return RectF(r.x * sx + page_.X, r.y * sy + page_.Y, r.width * sx, r.height * sy);
}

SpumuxButton CWin32MenuView::ToPage(const RectF& r) const {
  // The reverse of ToWindow. The casts cut off fractions, so a round trip can lose a unit;
  // MoveSelectionTo therefore takes just x and y from the result.
  const float sx = float(GetMenuWidth(Aspect()) / page_.Width), sy = float(576 / page_.Height);
  return {int((r.X - page_.X) * sx), int((r.Y - page_.Y) * sy), int(r.Width * sx), int(r.Height * sy)};
}

PointF CWin32MenuView::ToPagePoint(float x, float y) const {
  // The point must already be relative to the page corner, as no offset is taken off here. An
  // empty page would divide by zero, so the point then comes back unscaled.
  if (Empty(page_)) return PointF(x, y);
  return PointF(x * float(GetMenuWidth(Aspect()) / page_.Width), y * float(576 / page_.Height));
}

int CWin32MenuView::ItemCount() const {
  CMenuDocument* p = Page();
  // The three are the play, previous and next buttons, which count even when Drawn hides them.
  return p ? p->GetMenuTextCount() + p->GetTitleCount() + 3 : 0;
}

bool CWin32MenuView::ItemAt(int z, int& kind, int& index) const {
  CMenuDocument* p = Page();
  if (!p || z < 0) return false;
  const int texts = p->GetMenuTextCount(), frames = p->GetTitleCount();
  // Drawing order from bottom to top: texts, frames, play, previous, next. With 2 texts and 3
  // frames, z 0-1 are texts, 2-4 frames, 5 play, 6 previous and 7 next; 8 returns false.
  if (z < texts) return kind = HitText, index = z, true;
  if (z < texts + frames) return kind = HitFrame, index = z - texts, true;
  z -= texts + frames;
  if (z > 2) return false;
  kind = HitPlay + z;
  index = -1;
  return true;
}

bool CWin32MenuView::Drawn(int kind) const {
  CMenuDocument* p = Page();
  // Layout mode shows the button even when the page has no use for it. Outside that mode the page
  // is dereferenced, so callers need one.
  if (kind == HitPrevious) return layoutMode_ || p->GetPreviousValidate();
  if (kind == HitNext) return layoutMode_ || p->GetNextValidate();
  return true;
}

RectF CWin32MenuView::ItemRect(int kind, int index) {
  CMenuDocument* p = Page();
  switch (kind) {
    case HitFrame:
      if (index < 0 || index >= p->GetTitleCount()) return RectF();
      return ToWindow(p->GetTitlePos(index));
    case HitPlay: return ToWindow(p->GetPlayBtnPos());
    case HitPrevious: return ToWindow(p->GetPreviousBtnPos());
    case HitNext: return ToWindow(p->GetNextBtnPos());
    case HitText: {
      const MenuText* t = p->GetMenuText(index);
      if (!t || !back_) return RectF();
      // A text's box comes from measuring its caption in the scaled font, so the back surface
      // lends its Graphics. DrawItem builds the same font, which keeps the outline and the drawn
      // text in step.
      Graphics g(back_->bitmap.get());
      Font font(t->font.face, REAL(t->font.size * page_.Height / 576), t->font.style);
      RectF box;
      const float sx = float(page_.Width / GetMenuWidth(Aspect())), sy = float(page_.Height / 576);
      g.MeasureString(t->caption, -1, &font, PointF(float(t->pos.x) * sx + page_.X, float(t->pos.y) * sy + page_.Y),
                      &box);
      return box;
    }
    default: return RectF();
  }
}

// ---- drawing --------------------------------------------------------------------------------

void CWin32MenuView::DrawBase(Graphics& g) {
  // The checkerboard stays visible in the margins beside or above and below the page.
  HatchBrush hatch(HatchStyleLargeCheckerBoard, Color(0xFFC0C0C0), Color(0xFFFFFFFF));
  g.FillRectangle(&hatch, 0, 0, clientWidth_, clientHeight_);
  CMenuDocument* p = Page();
  if (!p) return;
  SolidBrush bg{Color(p->GetBgColor())};
  g.FillRectangle(&bg, page_);
  const tagVideoFrame& img = p->GetBgImage();
  if (auto pic = WrapFrame(img)) {
    float w = page_.Width, h = page_.Height;
    // Fits the whole picture in the page and centres it. A 400x300 picture on an 800x450 page: 300
    // * 800 is more than 400 * 450, so the height limits, w = 400 * 450 / 300 = 600 and 100 pixels
    // stay free on each side.
    if (img.height * page_.Width > img.width * page_.Height) w = img.width * page_.Height / img.height;
    else h = img.height * page_.Width / img.width;
    g.DrawImage(pic.get(), RectF(page_.X + (page_.Width - w) / 2, page_.Y + (page_.Height - h) / 2, w, h));
  }
}

void CWin32MenuView::DrawItem(Graphics& g, int kind, int index) {
  CMenuDocument* p = Page();
  if (!Drawn(kind)) return;
  const RectF r = ItemRect(kind, index);
  switch (kind) {
    case HitText: {
      const MenuText* t = p->GetMenuText(index);
      if (!t) {
        OrvoPrintfTextA("Out(%d) of menu text range(0-%d)", index, p->GetMenuTextCount());
        return;
      }
      Font font(t->font.face, REAL(t->font.size * page_.Height / 576), t->font.style);
      SolidBrush brush{Color(t->font.color)};
      g.DrawString(t->caption, -1, &font, PointF(r.X, r.Y), &brush);
      return;
    }
    case HitFrame: {
      if (index < 0 || index >= p->GetTitleCount()) {
        OrvoPrintfTextA("warning0 title index(%d) out of range(0-%d).", index, p->GetTitleCount());
        return;
      }
      auto frame = WrapFrame(p->GetTitleFrame(index));
      // A title without a frame picture draws nothing, not even its content.
      if (!frame) return;
      const SpumuxButton inner = p->GetTitleValidateRect(index);
      const RectF area = ToWindow(inner);
      // The inner rectangle is relative to the frame's corner, but ToWindow added the page corner,
      // which is taken off again. With page_.X 100, r.X 300 and an inner offset of 20 pixels,
      // area.X is 120 and the content starts at 320.
      const RectF at(r.X + area.X - page_.X, r.Y + area.Y - page_.Y, area.Width, area.Height);
      // Layout mode shows the title's number, counted from 1, in place of its content.
      if (layoutMode_) {
        Font font(u"Arial", 8);
        SolidBrush black{Color(0xFF000000)};
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        centred.SetLineAlignment(StringAlignmentCenter);
        const std::u16string number = win32::FromUtf8(std::to_string(index + 1));
        g.DrawString(number.c_str(), -1, &font, at, &centred, &black);
      } else if (at.Width >= 1 && at.Height >= 1 && reallocFrame(scratch_, int(at.Width), int(at.Height))) {
        // The scratch frame is shared by all titles, and a thumbnail need not fill it; without
        // clearing, the bars around one title could show the previous title's picture.
        std::memset(scratch_.bits, 0, size_t(scratch_.size));
        if (p->GetTitleContentThumbnail(scratch_, index))
          if (auto thumb = WrapFrame(scratch_)) g.DrawImage(thumb.get(), int(at.X), int(at.Y));
      }
      // Drawn after the content, so the frame's border covers the content's edges.
      g.DrawImage(frame.get(), r);
      return;
    }
    default: {
      const tagVideoFrame& img =
          kind == HitPlay ? p->GetPlayBtnFrame() : kind == HitPrevious ? p->GetPreviousBtnFrame() : p->GetNextBtnFrame();
      if (auto pic = WrapFrame(img)) g.DrawImage(pic.get(), r);
    }
  }
}

void CWin32MenuView::BuildLayers() {
  if (!back_ || !Page()) return;
  // Everything below the selected item goes with the background into the static layer, everything
  // above it into the top layer, which starts clear. The selected item is in neither, so Compose
  // can draw it between them at its new place.
  staticLayer_ = std::make_unique<Surface>(clientWidth_, clientHeight_);
  topLayer_ = std::make_unique<Surface>(clientWidth_, clientHeight_);
  Graphics below(staticLayer_->bitmap.get()), above(topLayer_->bitmap.get());
  DrawBase(below);
  // If no item matches the selection this stays false and all items land in the static layer.
  bool passed = false;
  for (int z = 0, n = ItemCount(); z < n; ++z) {
    int kind, index;
    if (!ItemAt(z, kind, index)) continue;
    if (kind == selKind_ && index == selIndex_) {
      passed = true;
      continue;
    }
    DrawItem(passed ? above : below, kind, index);
  }
}

void CWin32MenuView::DropLayers() {
  // With the layers gone Compose draws every item afresh, as it must once anything but the
  // selected item has changed.
  staticLayer_.reset();
  topLayer_.reset();
}

void CWin32MenuView::Compose() {
  if (!back_) return;
  Graphics g(back_->bitmap.get());
  if (staticLayer_ && topLayer_) {
    // Both vectors have the same size, so the copy reuses the storage that the back bitmap points
    // at.
    back_->pixels = staticLayer_->pixels;
    if (selKind_ <= HitNext && Page()) {
      // The selected button is drawn whatever its validity while it moves.
      const int mode = layoutMode_;
      // Layout mode makes Drawn accept the previous and next buttons; the real mode is put back
      // right after the call.
      if (selKind_ >= HitPlay) layoutMode_ = 1;
      DrawItem(g, selKind_, selIndex_);
      layoutMode_ = mode;
    }
    // Source-over of the top layer, which is mostly clear.
    uint32_t* to = back_->pixels.data();
    // Clear pixels are skipped, opaque ones copied, and the rest mixed by hand on unpremultiplied
    // colours.
    for (const uint32_t top : topLayer_->pixels) {
      const uint32_t a = top >> 24;
      if (a == 255) {
        *to = top;
      } else if (a) {
        const uint32_t d = *to, ia = 255 - a;
        // The colour below is weighted by ia alone, which is right because DrawBase leaves an
        // opaque layer. White at alpha 128 over black gives 255 * 128 / 255 = 128.
        auto mix = [&](int shift) { return ((((top >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * ia) / 255) << shift; };
        // Over an opaque pixel the result stays opaque: 128 + 255 * 127 / 255 = 255.
        const uint32_t da = d >> 24, outA = a + da * ia / 255;
        *to = (outA << 24) | mix(16) | mix(8) | mix(0);
      }
      ++to;
    }
    return;
  }
  DrawBase(g);
  for (int z = 0, n = ItemCount(); z < n; ++z) {
    int kind, index;
    if (ItemAt(z, kind, index)) DrawItem(g, kind, index);
  }
}

// Outlines and grid go on the screen and not into back_, so a change of hover or grid needs just
// Invalidate, without Compose.
void CWin32MenuView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (GpGraphics* native = win32::GraphicsOf(dc)) {
    Graphics g(native);
    if (!back_) {
      SolidBrush black{Color(0xFF000000)};
      g.FillRectangle(&black, 0, 0, clientWidth_, clientHeight_);
    } else {
      g.DrawImage(back_->bitmap.get(), 0, 0);
      Pen outline{Color(kOutlineColor), 1.0f};
      if (!Empty(hover_)) {
        Pen dashed{Color(kOutlineColor), 1.0f};
        dashed.SetDashStyle(DashStyleDashDot);
        g.DrawRectangle(&dashed, hover_);
      }
      if (!Empty(selection_)) g.DrawRectangle(&outline, selection_);
      if (grid_) DrawGrid(g);
    }
  }
  // Reached even when nothing was drawn; it must pair with BeginPaint, which marks the area as
  // painted so that WM_PAINT does not keep coming.
  EndPaint(hwnd_, &ps);
}

// The grid lies over the page only, counted from its corner: faint lines
// every 8 pixels and stronger ones every 40, translucent so that the page
// stays readable through them.
void CWin32MenuView::DrawGrid(Graphics& g) {
  if (Empty(page_)) return;
  // Rounded inwards so that lines stay inside a page with fractional edges: x 12.5 and width 100
  // give columns 13 to 111.
  const int left = int(std::ceil(page_.X)), top = int(std::ceil(page_.Y));
  const int right = int(page_.X + page_.Width) - 1, bottom = int(page_.Y + page_.Height) - 1;
  Pen minor{Color(kGridMinorColor), 1.0f}, major{Color(kGridMajorColor), 1.0f};
  for (int d = 8; left + d <= right; d += 8) g.DrawLine(d % 40 ? &minor : &major, left + d, top, left + d, bottom);
  for (int d = 8; top + d <= bottom; d += 8) g.DrawLine(d % 40 ? &minor : &major, left, top + d, right, top + d);
}

// ---- input --------------------------------------------------------------------------------------

int CWin32MenuView::HitTest(float x, float y, int& index, RectF& rect) {
  CMenuDocument* p = Page();
  // Set first, so a hit on the page, a button or nothing leaves index -1, and a hit on no item
  // leaves an empty rectangle.
  index = -1;
  rect = RectF();
  if (!p) return HitOutside;
  // Frames are tried first, then buttons, then texts; the first that holds the point wins, with
  // lower indexes ahead.
  for (int i = 0; i < p->GetTitleCount(); ++i) {
    const RectF r = ItemRect(HitFrame, i);
    if (Holds(r, x, y)) return index = i, rect = r, HitFrame;
  }
  for (int kind : {HitPlay, HitPrevious, HitNext}) {
    const RectF r = ItemRect(kind, -1);
    if (Drawn(kind) && Holds(r, x, y)) return rect = r, kind;
  }
  for (int i = 0; i < p->GetMenuTextCount(); ++i) {
    const RectF r = ItemRect(HitText, i);
    if (Holds(r, x, y)) return index = i, rect = r, HitText;
  }
  return Holds(page_, x, y) ? HitPage : HitOutside;
}

void CWin32MenuView::OnButtonDown(float x, float y) {
  dragging_ = true;
  // Capture keeps the move and release messages coming when the pointer leaves the window during a
  // drag.
  SetCapture(hwnd_);
  SetFocus(hwnd_);
  down_ = PointF(x, y);
  int index;
  RectF rect;
  const int kind = HitTest(x, y, index, rect);
  const bool changed = kind != selKind_ || index != selIndex_;
  selection_ = rect;
  hover_ = RectF();
  selKind_ = kind;
  selIndex_ = index;
  // The bare page has nothing to move, so it needs no layers. For an item they are rebuilt only if
  // the selection changed or none exist.
  if (kind == HitPage || kind == HitOutside) DropLayers();
  else if (changed || !staticLayer_) BuildLayers();
  Invalidate();
  // Moves are measured from this rectangle, so rounding and clamping do not add up over a drag.
  dragOrigin_ = selection_;
  // A click on the page is reported too, with no type and index -1; a click outside is not.
  if (kind != HitOutside) Notify(MenuViewSelected, SelectType(kind), int64_t(index));
}

void CWin32MenuView::MoveSelectionTo(RectF r) {
  // Inside the page, 10 pixels from its edges; the far edges win.
  r.X = std::max(r.X, page_.X + 10);
  r.Y = std::max(r.Y, page_.Y + 10);
  // With page x 100, page width 800 and an item 50 wide, X may run from 110 to 840. An item 790
  // wide ends at X = 100, inside the near margin.
  if (r.X + r.Width > page_.X + page_.Width - 10) r.X = page_.X + page_.Width - 10 - r.Width;
  if (r.Y + r.Height > page_.Y + page_.Height - 10) r.Y = page_.Y + page_.Height - 10 - r.Height;
  selection_ = r;
  CMenuDocument* p = Page();
  CDVDDocument* owner = p->GetOwner();
  // The owner's lock covers the page changes and is released before the drawing. A page without an
  // owner is changed unlocked.
  if (owner) owner->Lock();
  // Moving keeps the item's size: only its place is converted back.
  const SpumuxButton at = ToPage(r);
  auto moved = [&](SpumuxButton b) { return SpumuxButton{at.x, at.y, b.width, b.height}; };
  switch (selKind_) {
    case HitText:
      if (p->GetMenuText(selIndex_)) {
        // Texts are stored as doubles, so they skip the whole-number conversion that the other
        // items go through.
        const PointF pos = ToPagePoint(r.X - page_.X, r.Y - page_.Y);
        p->SetMenuTextPos({double(pos.X), double(pos.Y)}, selIndex_);
      }
      break;
    case HitFrame:
      if (selIndex_ >= 0 && selIndex_ < p->GetTitleCount()) p->SetTitlePos(moved(p->GetTitlePos(selIndex_)), selIndex_);
      break;
    case HitPlay: p->SetPlayBtnPos(moved(p->GetPlayBtnPos())); break;
    case HitPrevious: p->SetPreviousPos(moved(p->GetPreviousBtnPos())); break;
    case HitNext: p->SetNextBtnPos(moved(p->GetNextBtnPos())); break;
    default: break;
  }
  if (owner) owner->Unlock();
  Compose();
  Invalidate();
}

void CWin32MenuView::OnMove(float x, float y) {
  if (dragging_) {
    if (selKind_ == HitPage || selKind_ == HitOutside) return;
    // The offset is the whole way since the button went down: origin 200, pressed at 210 and now
    // at 250 gives X = 240.
    MoveSelectionTo(RectF(dragOrigin_.X + x - down_.X, dragOrigin_.Y + y - down_.Y, dragOrigin_.Width,
                          dragOrigin_.Height));
    return;
  }
  int index;
  const int kind = HitTest(x, y, index, hover_);
  // The selected item already has its solid outline, so it gets no dashed one.
  if (kind == selKind_ && index == selIndex_) hover_ = RectF();
  Invalidate();
}

void CWin32MenuView::OnDoubleClick(float x, float y) {
  int index;
  RectF rect;
  const int kind = HitTest(x, y, index, rect);
  if (kind == HitOutside) return;
  // Low half: the point in the page rectangle; high half: the item index.
  const uint32_t low = (uint32_t(int(x - page_.X)) & 0xFFFF) << 16 | (uint32_t(int(y - page_.Y)) & 0xFFFF);
  // The index goes through uint32_t so that -1 fills just the high half. Item 2 at point (300,
  // 200) gives 0x00000002012C00C8.
  Notify(MenuViewActivated, SelectType(kind), int64_t(uint64_t(uint32_t(index)) << 32 | low));
}

void CWin32MenuView::OnKey(int key) {
  CMenuDocument* p = Page();
  if (!p) return;
  if (key == VK_BACK || key == VK_DELETE) {
    bool deleted = false;
    CDVDDocument* owner = p->GetOwner();
    if (owner) owner->Lock();
    if (selKind_ == HitText && selIndex_ >= 0 && selIndex_ < p->GetMenuTextCount()) {
      p->DeleteMenuText(selIndex_);
      deleted = true;
    } else if (selKind_ == HitFrame && p->CanDelFrame(selIndex_)) {
      p->DelFrame(selIndex_);
      deleted = true;
    }
    // Released before Notify, so the callback does not run under the lock taken here.
    if (owner) owner->Unlock();
    if (!deleted) return;
    // Sent while the selection still names the deleted item; the reset comes after. The page has
    // already lost the item by then.
    Notify(MenuViewDeleted, SelectType(selKind_), int64_t(selIndex_));
    selection_ = RectF();
    selIndex_ = -1;
    selKind_ = HitPage;
    // Later items have moved down one index, so the layers no longer match the page.
    DropLayers();
    Compose();
    Invalidate();
    return;
  }
  if (key == VK_RETURN) {
    // The low half stays zero, as a key press has no point.
    if (selKind_ != HitOutside) Notify(MenuViewActivated, SelectType(selKind_), int64_t(uint64_t(uint32_t(selIndex_)) << 32));
    return;
  }
  if (key < VK_LEFT || key > VK_LEFT + 3 || selKind_ == HitPage || selKind_ == HitOutside) return;
  // The high bit tells that Ctrl is held. Steps are window pixels, so their size in page units
  // depends on the zoom.
  const float step = (GetKeyState(VK_CONTROL) & 0x8000) ? 8.0f : 1.0f;
  RectF r = selection_;
  // The arrow codes are consecutive: left, up, right, down.
  switch (key - VK_LEFT) {
    case 0: r.X = std::max(r.X - step, page_.X + 10); break;
    case 1: r.Y = std::max(r.Y - step, page_.Y + 10); break;
    case 2: r.X = std::min(r.X + step, page_.X + page_.Width - 10 - r.Width); break;
    default: r.Y = std::min(r.Y + step, page_.Y + page_.Height - 10 - r.Height); break;
  }
  MoveSelectionTo(r);
}

// ---- the view's operations -------------------------------------------------------------------------

void CWin32MenuView::Update(int kind, int index) {
  switch (kind) {
    // The aspect may have changed with the page, so the rectangle is recomputed before anything is
    // drawn.
    case UpdateAll: ComputePageRect(); [[fallthrough]];
    case UpdateClear:
    case UpdateClear1:
      selKind_ = HitPage;
      selIndex_ = -1;
      DropLayers();
      selection_ = RectF();
      Compose();
      break;
    case UpdateFrame:
      Compose();
      selKind_ = HitFrame, selIndex_ = index;
      selection_ = Page() && index >= 0 && index < Page()->GetTitleCount() ? ItemRect(HitFrame, index) : RectF();
      break;
    case UpdateText:
      Compose();
      selKind_ = HitText, selIndex_ = index;
      selection_ = ItemRect(HitText, index);
      break;
    case UpdatePlay:
    case UpdatePrevious:
    case UpdateNext:
      Compose();
      // Relies on the play, previous and next values being consecutive and in the same order in
      // both enumerations.
      selKind_ = HitPlay + (kind - UpdatePlay), selIndex_ = -1;
      selection_ = ItemRect(selKind_, -1);
      break;
    case UpdateLayout:
      ComputePageRect();
      DropLayers();
      Compose();
      // The selection is held in window pixels, so it must be measured again once the page
      // rectangle is new.
      if (!Empty(selection_)) selection_ = ItemRect(selKind_, selIndex_);
      break;
    default: return;
  }
  Invalidate();
}

void CWin32MenuView::Resize(int width, int height) {
  // A zero size keeps the last layout and surface.
  if ((width == clientWidth_ && height == clientHeight_) || width == 0 || height == 0) return;
  clientWidth_ = width;
  clientHeight_ = height;
  // The back surface, page rectangle and layers all depend on the client size, so all are renewed
  // before Compose draws.
  if (hwnd_) back_ = std::make_unique<Surface>(width, height);
  ComputePageRect();
  DropLayers();
  Compose();
  if (!Empty(selection_)) selection_ = ItemRect(selKind_, selIndex_);
  if (hwnd_) {
    MoveWindow(hwnd_, 0, 0, width, height, FALSE);
    Invalidate();
  }
}

int CWin32MenuView::GetSelectedType() { return SelectType(selKind_); }

void CWin32MenuView::ShowGrid(bool show) {
  if (show == grid_) return;
  grid_ = show;
  Invalidate();
}

// ---- CMenuInstance -----------------------------------------------------------------------------------

CMenuInstance::CMenuInstance(unsigned templateId, const MenuViewHost* host, CMenuDocument* page, bool ownsPage)
    : templateId_(int32_t(templateId)), page_(page), ownsPage_(ownsPage) {
  if (host) host_ = *host;
  // Without a page the instance makes the built-in one and owns it, whatever the caller passed for
  // ownsPage.
  if (!page_) {
    page_ = new CMenuDocument(1, CMenuDocument::kBuiltInTemplate, nullptr);
    ownsPage_ = true;
  }
  aspect_ = page_->GetAspect();
  // Made last, because its constructor already draws through this instance's Page and Aspect.
  view_ = new CWin32MenuView(host_, this);
}

CMenuInstance::~CMenuInstance() {
  // The view goes first, as it reaches the page through this instance.
  delete view_;
  if (ownsPage_) delete page_;
}

void CMenuInstance::Bind(CMenuDocument* page) {
  if (!page) return;
  // Binding the same page again must not delete it. From here on the bound page is the caller's to
  // free.
  if (ownsPage_ && page_ != page) delete page_;
  page_ = page;
  ownsPage_ = false;
  aspect_ = page->GetAspect();
  // Clears the selection, whose index belonged to the old page, and recomputes the page rectangle
  // for the new aspect.
  view_->Update(UpdateAll, -1);
}
