// Painting through the back buffer, invalidation, and scroll bars.
#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include "test_paths.h"
#include "win32/paintgraphics.h"
#include "winui_fixture.h"

using namespace winui_test;

namespace {

// Writes through the surface's own pointer and covers all of it, whatever the paint rectangle is.
// The stride counts bytes, so a quarter of it is the step between rows in 32-bit pixels, which may
// be more than the width.
void Fill(HDC dc, uint32_t argb) {
  win32::DCSurface s = win32::SurfaceOf(dc);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) static_cast<uint32_t*>(s.bits)[y * (s.stride / 4) + x] = argb;
}

// Fills the client with one colour in WM_PAINT and keeps the paint areas.
struct Painter {
  uint32_t colour = 0xFF336699;
  // One entry for each WM_PAINT, in order. Tests clear it between steps, so its size tells how
  // many paints a step caused.
  std::vector<RECT> areas;
  // The returned closure keeps a pointer to this Painter, so the object must stay in place for as
  // long as windows can still be painted through it.
  Handler handler() {
    return [this](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
      // False hands the message on to DefWindowProcW in RecordingProc.
      if (msg != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      areas.push_back(ps.rcPaint);
      Fill(dc, colour);
      EndPaint(hwnd, &ps);
      return true;
    };
  }
};

// The search takes in all descendants of the window's widget, so a bar of a nested child window
// could match too. Null when no bar has that orientation.
QScrollBar* BarOf(HWND hwnd, Qt::Orientation o) {
  for (auto* bar : win32::WidgetOf(hwnd)->findChildren<QScrollBar*>())
    if (bar->orientation() == o) return bar;
  return nullptr;
}

}  // namespace

TEST_F(WindowTest, PaintFillsTheWindowAndTheGrabShowsIt) {
  Painter painter;
  CurrentHandler() = painter.handler();
  HWND h = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 10, 20, 120, 80);
  // The first paint waits for the message loop, so the areas can be checked only after pumping.
  ASSERT_TRUE(ui.Pump());
  ASSERT_FALSE(painter.areas.empty());
  EXPECT_EQ(painter.areas[0].right, 120);
  EXPECT_EQ(painter.areas[0].bottom, 80);

  auto shot = ui.Grab(h);
  ASSERT_EQ(shot.width, 120);
  ASSERT_EQ(shot.height, 80);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) ASSERT_EQ(shot.At(x, y), 0xFF336699u) << x << "," << y;

  // The window covers x 10 to 129 and y 20 to 99 of the host, so (10, 20) and (129, 99) are its
  // corner pixels and (130, 100) lies just outside.
  auto whole = ui.Grab(host);
  EXPECT_EQ(whole.At(10, 20), 0xFF336699u);
  EXPECT_EQ(whole.At(129, 99), 0xFF336699u);
  EXPECT_NE(whole.At(130, 100), 0xFF336699u);

  const std::string png = (testsupport::ScratchDir() / "window.png").string();
  ASSERT_TRUE(shot.SavePng(png));
  QImage back(QString::fromStdString(png));
  EXPECT_EQ(back.size(), QSize(120, 80));
  EXPECT_EQ(back.pixel(60, 40), 0xFF336699u);
}

TEST_F(WindowTest, PaintWithTheDrawingLayerOverTheBackBuffer) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  // GDI+ has to be running before the first Graphics is made, and is shut down after the last one
  // is gone.
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    {
      // The inner block ends the life of the Graphics and the brush before EndPaint gives the
      // context back.
      Gdiplus::Graphics g(win32::GraphicsOf(dc));
      g.Clear(Gdiplus::Color(0xFFFFFFFF));
      Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF336699));
      g.FillRectangle(&brush, 0, 0, 40, 30);
    }
    EndPaint(hwnd, &ps);
    return true;
  };
  HWND h = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 0, 0, 80, 60);
  ui.Pump();
  auto shot = ui.Grab(h);
  EXPECT_EQ(shot.At(0, 0), 0xFF336699u);
  EXPECT_EQ(shot.At(39, 29), 0xFF336699u);
  // The rectangle is 40 wide from x = 0, so column 39 is its last and column 40 already shows the
  // cleared background.
  EXPECT_EQ(shot.At(40, 29), 0xFFFFFFFFu);
  EXPECT_EQ(shot.At(79, 59), 0xFFFFFFFFu);
  EXPECT_EQ(win32::GraphicsOf(nullptr), nullptr);
  DestroyWindow(h);
  EXPECT_EQ(win32::GraphicsOf(reinterpret_cast<HDC>(h)), nullptr);
  Gdiplus::GdiplusShutdown(token);
}

TEST_F(WindowTest, PaintOnlyWhatWasInvalidated) {
  Painter painter;
  CurrentHandler() = painter.handler();
  HWND h = Make();
  // Paints the area left invalid by creation at once, without the message loop, so that the checks
  // below start from a fully valid window.
  UpdateWindow(h);
  ASSERT_FALSE(painter.areas.empty());
  painter.areas.clear();
  UpdateWindow(h);
  EXPECT_TRUE(painter.areas.empty());  // nothing invalid

  // Lies inside the 200 by 100 client, so it should come back in rcPaint unclipped. Right and
  // bottom are exclusive.
  RECT r{5, 6, 25, 16};
  InvalidateRect(h, &r, FALSE);
  UpdateWindow(h);
  ASSERT_EQ(painter.areas.size(), 1u);
  EXPECT_EQ(painter.areas[0].left, 5);
  EXPECT_EQ(painter.areas[0].top, 6);
  EXPECT_EQ(painter.areas[0].right, 25);
  EXPECT_EQ(painter.areas[0].bottom, 16);

  painter.areas.clear();
  InvalidateRect(h, nullptr, FALSE);
  // A null rectangle validates the whole client, which cancels the pending paint before
  // UpdateWindow can deliver it.
  ValidateRect(h, nullptr);
  UpdateWindow(h);
  EXPECT_TRUE(painter.areas.empty());

  // A hidden window is painted when it is shown, not before.
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  EXPECT_TRUE(painter.areas.empty());
  ShowWindow(h, SW_SHOW);
  ui.Pump();
  // The invalidation made while hidden and the showing itself must merge into a single paint.
  EXPECT_EQ(painter.areas.size(), 1u);
}

TEST_F(WindowTest, BackBufferFollowsTheClientSize) {
  win32::DCSurface seen{};
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // The surface description is copied out and outlives EndPaint. Only its sizes are compared
    // later; its pixels are not touched.
    seen = win32::SurfaceOf(BeginPaint(hwnd, &ps));
    EndPaint(hwnd, &ps);
    return true;
  };
  HWND h = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL, kClass, nullptr, 0, 0, 150, 90);
  UpdateWindow(h);
  // The vertical bar takes 17 pixels, so the buffer is 133 wide: it matches the client, not the
  // outer window.
  EXPECT_EQ(seen.width, 150 - 17);
  EXPECT_EQ(seen.height, 90);
  EXPECT_GE(seen.stride, seen.width * 4);
  // Grows one side and shrinks the other, so a buffer that only ever grew would fail the height
  // check.
  MoveWindow(h, 0, 0, 300, 40, TRUE);
  UpdateWindow(h);
  EXPECT_EQ(seen.width, 300 - 17);
  EXPECT_EQ(seen.height, 40);
  DestroyWindow(h);
  EXPECT_EQ(win32::SurfaceOf(reinterpret_cast<HDC>(h)).bits, nullptr);  // a stale context is empty
}

TEST_F(WindowTest, ScrollInfoRoundTripsThirtyTwoBitPositions) {
  HWND h = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  struct Case {
    int min, max;
    UINT page;
    int pos, expected;
  };
  // The highest position is max - page + 1: for the third row 524 - 400 + 1 = 125, so 200 is cut
  // to 125. In the fourth row 5 lies below the minimum and is raised to 10.
  const Case cases[] = {
      {0, 200000, 100, 150000, 150000},  // above 16 bits
      {0, 200000, 100, 250000, 199901},  // kept to max - page + 1
      {0, 524, 400, 200, 125},
      {10, 20, 0, 5, 10},
      {0, 100, 500, 50, 0},  // page larger than the range: no scrolling
  };
  for (int bar : {SB_HORZ, SB_VERT}) {
    for (const Case& c : cases) {
      // All cases run on the same window, so each call must replace the range, page and position
      // the one before it left.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, c.min, c.max, c.page, c.pos, 0};
      EXPECT_EQ(SetScrollInfo(h, bar, &si, TRUE), c.expected);
      SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
      ASSERT_TRUE(GetScrollInfo(h, bar, &got));
      EXPECT_EQ(got.nMin, c.min);
      EXPECT_EQ(got.nMax, c.max);
      EXPECT_EQ(got.nPos, c.expected);
      // With no thumb being dragged, the track position equals the position.
      EXPECT_EQ(got.nTrackPos, c.expected);
    }
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100000, 10, 70000, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  // The return value is the previous position, not the new one. Both are above 65535, so a 16-bit
  // path would show.
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 80000, TRUE), 70000);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 80000);

  HWND plain = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 0, 150, 50, 50);
  SCROLLINFO none{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(plain, SB_VERT, &none));
}

TEST_F(WindowTest, ABarThatCannotScrollGivesItsRoomToTheClient) {
  HWND h = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL, kClass, nullptr, 0, 0, 200, 100);
  RECT rc{};
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, 183);  // the bar starts with a range of 0..100
  Log().clear();
  // A range of 0..0 leaves nothing to scroll, so the bar goes away and the client grows from 183
  // to the full 200, announced by one WM_SIZE.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 100, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, 200);
  ASSERT_EQ(Only({WM_SIZE}).size(), 1u);
  EXPECT_EQ(Only({WM_SIZE})[0].lp, MAKELPARAM(200, 100));
  // The range is unchanged; the added flag alone keeps the bar on screen, disabled, and it takes
  // its 17 pixels back.
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, 183);
  EXPECT_FALSE(BarOf(h, Qt::Vertical)->isEnabled());
}

TEST_F(WindowTest, UserActionsOnABarBecomeScrollRequests) {
  HWND h = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100000, 10, 500, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  QScrollBar* bar = BarOf(h, Qt::Vertical);
  ASSERT_NE(bar, nullptr);
  Log().clear();

  // triggerAction stands in for the user's click on an arrow or the trough. RecordingProc only
  // logs the request, so nothing here answers it by setting a new position.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  auto requests = Only({WM_VSCROLL});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(LOWORD(requests[0].wp), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(requests[1].wp), SB_PAGEUP);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 500);  // the window did not move it
  EXPECT_EQ(bar->value(), 500);

  Log().clear();
  // Pressing, moving and releasing the slider plays a whole thumb drag. The log is read only after
  // the release, so it holds the tracking message and both closing ones.
  bar->setSliderDown(true);
  bar->setSliderPosition(70000);
  // Read while the slider is still down: the track position follows the thumb in full 32 bits
  // while the window's own position stays at 500.
  SCROLLINFO track{sizeof(SCROLLINFO), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(h, SB_VERT, &track);
  EXPECT_EQ(track.nTrackPos, 70000);
  EXPECT_EQ(track.nPos, 500);
  bar->setSliderDown(false);
  requests = Only({WM_VSCROLL});
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(LOWORD(requests[0].wp), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(requests[0].wp), 70000 & 0xFFFF);  // the message carries 16 bits
  EXPECT_EQ(LOWORD(requests[1].wp), SB_THUMBPOSITION);
  EXPECT_EQ(LOWORD(requests[2].wp), SB_ENDSCROLL);
  EXPECT_EQ(bar->value(), 500);  // back where the window keeps it
}
