// Mouse, wheel and keys as messages; key state, capture, focus, cursors and
// the caret.
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include "winui_fixture.h"

using namespace winui_test;

// Feeds synthetic mouse, wheel, key and focus input to windows, then checks the messages their
// procedure received and the state the query functions report. Make creates a window, a ui call
// injects the event, and Only picks the codes of interest out of the shared Log. Tests clear the
// log first where earlier messages would blur the result. CurrentHandler lets a test look at state
// while a message is being handled; the handler returns true when it has supplied the result
// itself.
TEST_F(WindowTest, DoubleClickArrivesAsTheClassAsksWithItsPositions) {
  struct Case {
    const WCHAR* cls;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {kClass, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {kPlainClass, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const Case& c : cases) {
    HWND h = Make(WS_CHILD | WS_VISIBLE, c.cls);
    Log().clear();
    ui.DoubleClick(h, 12, 34);
    auto clicks = Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    EXPECT_EQ(Codes(clicks), c.expected);
    for (const Msg& m : clicks) {
      EXPECT_EQ(GET_X_LPARAM(m.lp), 12);
      EXPECT_EQ(GET_Y_LPARAM(m.lp), 34);
    }
    // The flags give the button state after the event, so the press carries MK_LBUTTON and the
    // release no longer does.
    EXPECT_EQ(clicks.at(0).wp & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(clicks.at(1).wp & MK_LBUTTON, 0u);
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, WheelCarriesASignedDeltaAndTheModifierState) {
  HWND h = Make();
  SHORT controlDuringWheel = 0;
  CurrentHandler() = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT*) {
    // The key state is sampled inside the handler because the modifier holds only while its event
    // is handled; after the second wheel it reads 0. Testing for a negative delta keeps that
    // second wheel, sent without Control, from overwriting the sample.
    if (msg == WM_MOUSEWHEEL && GET_WHEEL_DELTA_WPARAM(wp) < 0) controlDuringWheel = GetKeyState(VK_CONTROL);
    return false;
  };
  ui.Wheel(h, 20, 20, -120, MK_CONTROL);
  ui.Wheel(h, 20, 20, 240);
  auto wheels = Only({WM_MOUSEWHEEL});
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wp), -120);
  // The delta fills the high word: -120 is 0xFF88, so with MK_CONTROL (8) the low 32 bits are
  // 0xFF880008, which is negative as an int32_t.
  EXPECT_LT(static_cast<int32_t>(wheels[0].wp), 0);  // read as a signed 32-bit number
  EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wp) & MK_CONTROL, MK_CONTROL);
  EXPECT_LT(controlDuringWheel, 0);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wp), 240);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}

TEST_F(WindowTest, KeysArriveAsVirtualKeys) {
  HWND h = Make();
  struct Case {
    int vk;
    WPARAM mods;
  };
  const Case cases[] = {{VK_DELETE, 0}, {VK_BACK, 0},      {VK_LEFT, MK_SHIFT}, {VK_RIGHT, 0}, {VK_RETURN, 0},
                        {'A', MK_CONTROL}, {'7', 0},       {VK_NUMPAD0 + 5, 0},    {VK_UP, 0},    {VK_F1, 0}};
  for (const Case& c : cases) {
    Log().clear();
    SHORT shift = 0, control = 0;
    CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg == WM_KEYDOWN) {
        shift = GetKeyState(VK_SHIFT);
        control = GetKeyState(VK_CONTROL);
      }
      return false;
    };
    ui.Key(h, c.vk, c.mods);
    auto keys = Only({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(Codes(keys), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP})) << c.vk;
    EXPECT_EQ(keys[0].wp, static_cast<WPARAM>(c.vk));
    EXPECT_EQ(keys[1].wp, static_cast<WPARAM>(c.vk));
    // Bit 31 of lParam marks a key going up. The shift starts from an LPARAM so that it is not
    // done in a 32-bit int.
    EXPECT_EQ(keys[1].lp & (LPARAM{1} << 31), LPARAM{1} << 31);
    // GetKeyState reports a held key in the top bit of a SHORT, hence the test for a negative
    // value.
    EXPECT_EQ(shift < 0, (c.mods & MK_SHIFT) != 0) << c.vk;
    EXPECT_EQ(control < 0, (c.mods & MK_CONTROL) != 0) << c.vk;
  }
}

TEST_F(WindowTest, TabReachesOnlyAWindowThatAsksForAllKeys) {
  HWND h = Make();
  bool wantAll = false;
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    // The answer to WM_GETDLGCODE alone decides whether Tab becomes a WM_KEYDOWN; the window and
    // the key stay the same in both halves of the test.
    if (msg != WM_GETDLGCODE) return false;
    *r = wantAll ? DLGC_WANTALLKEYS : 0;
    return true;
  };
  ui.KeyDown(h, VK_TAB);
  EXPECT_TRUE(Only({WM_KEYDOWN}).empty());
  wantAll = true;
  ui.KeyDown(h, VK_TAB);
  ASSERT_EQ(Only({WM_KEYDOWN}).size(), 1u);
  EXPECT_EQ(Only({WM_KEYDOWN})[0].wp, static_cast<WPARAM>(VK_TAB));
}

TEST_F(WindowTest, CaptureTakesTheMouseOutsideTheWindow) {
  HWND h = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 100, 100, 100, 100);
  ui.Mouse(h, WM_LBUTTONDOWN, 5, 5);
  EXPECT_EQ(SetCapture(h), nullptr);
  EXPECT_EQ(GetCapture(), h);
  Log().clear();
  // The move goes to the host, yet the capturing window gets it in its own client coordinates: 20
  // - 100 = -80 and 250 - 100 = 150. The coordinates must be read as signed words, or -80 would
  // come out as 65456.
  ui.Mouse(host, WM_MOUSEMOVE, 20, 250, MK_LBUTTON);  // left of and below the window
  auto moves = Only({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lp), -80);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lp), 150);
  EXPECT_EQ(moves[0].wp & MK_LBUTTON, MK_LBUTTON);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(h);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, FocusMessages) {
  HWND a = Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  HWND b = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 0, 150, 100, 100);
  SetFocus(a);
  // Lets the messages of the first focus change arrive before the log is cleared, so that only the
  // move from a to b is recorded.
  ui.Pump();
  EXPECT_EQ(GetFocus(), a);
  Log().clear();
  EXPECT_EQ(SetFocus(b), a);
  ui.Pump();
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Codes(Only({WM_SETFOCUS, WM_KILLFOCUS})), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
}

TEST_F(WindowTest, CursorsFollowTheHandlerAndTheClassCursorReturns) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_NE(hand, LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_NE(LoadCursorW(nullptr, IDC_NO), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);

  HWND h = Make();
  bool setHand = true;
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_MOUSEMOVE && setHand) SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return false;
  };
  ui.Mouse(h, WM_MOUSEMOVE, 10, 10);
  EXPECT_EQ(win32::WidgetOf(h)->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(GetCursor(), hand);
  setHand = false;
  // A cursor set by the handler lasts only until the next move: this one sets none, so the class
  // cursor comes back.
  ui.Mouse(h, WM_MOUSEMOVE, 11, 10);
  EXPECT_EQ(win32::WidgetOf(h)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WindowTest, CaretShowsNestedAndIsDrawnInverted) {
  QGuiApplication::styleHints()->setCursorFlashTime(0);  // no blinking: a steady grab
  HWND h = Make(WS_CHILD | WS_VISIBLE, kClass, nullptr, 0, 0, 60, 60);
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    win32::DCSurface s = win32::SurfaceOf(BeginPaint(hwnd, &ps));
    // Paints the client white so that the inverted caret shows up as black. The stride is in
    // bytes, hence the division by 4 for 32-bit pixels.
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        static_cast<uint32_t*>(s.bits)[y * s.stride / 4 + x] = 0xFFFFFFFF;
    EndPaint(hwnd, &ps);
    return true;
  };
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 20));
  EXPECT_FALSE(win32::IsCaretShown());
  EXPECT_TRUE(SetCaretPos(30, 10));
  EXPECT_TRUE(ShowCaret(h));
  EXPECT_TRUE(ShowCaret(nullptr));
  EXPECT_TRUE(win32::IsCaretShown());
  POINT p{};
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 10);
  ui.Pump();
  auto shot = ui.Grab(h);
  // A 2 by 20 caret at (30, 10) covers x 30 to 31 and y 10 to 29. The first two probes are its
  // opposite corners; (32, 10) lies just past its right edge.
  EXPECT_EQ(shot.At(30, 10), 0xFF000000u);
  EXPECT_EQ(shot.At(31, 29), 0xFF000000u);
  EXPECT_EQ(shot.At(32, 10), 0xFFFFFFFFu);

  EXPECT_TRUE(HideCaret(h));  // one hide undoes both shows
  EXPECT_FALSE(win32::IsCaretShown());
  EXPECT_EQ(ui.Grab(h).At(30, 10), 0xFFFFFFFFu);
  // The caret belongs to its window, so destroying the window leaves no position to query.
  DestroyWindow(h);
  EXPECT_FALSE(GetCaretPos(&p));
}
