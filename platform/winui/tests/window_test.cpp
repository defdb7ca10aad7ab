// Window creation and destruction, window data, showing and moving, posted
// and sent messages across threads, host widgets and timers.
#include <QWidget>

#include <atomic>

#include "win32/copydata.h"
#include "winui_fixture.h"

using namespace winui_test;

TEST_F(WindowTest, CreateComesFirstWithTheParameterThenSizeAndShow) {
  int marker = 0;
  CREATESTRUCTW seen{};
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
    // The structure is copied because the pointer in lp is good only while the message is being
    // handled.
    if (msg == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(lp);
    return false;
  };
  // The address of marker is the creation parameter, which RecordingProc stores as user data on
  // WM_CREATE, before it logs the message.
  HWND h = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL, kClass, &marker, 5, 6, 200, 100);
  ASSERT_TRUE(IsWindow(h));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0].msg, WM_CREATE);
  EXPECT_EQ(seen.lpCreateParams, &marker);
  EXPECT_EQ(seen.hwndParent, host);
  EXPECT_EQ(seen.x, 5);
  EXPECT_EQ(seen.cx, 200);
  EXPECT_EQ(seen.cy, 100);
  // A message that arrived before WM_CREATE would have been logged without the marker.
  for (const Msg& m : Log()) EXPECT_EQ(m.user, reinterpret_cast<LONG_PTR>(&marker)) << "message " << m.msg;

  // The vertical bar takes its width from the client.
  RECT rc{};
  ASSERT_TRUE(GetClientRect(h, &rc));
  EXPECT_EQ(rc.right, 200 - 17);
  EXPECT_EQ(rc.bottom, 100);
  // Exactly one WM_SIZE during creation, and it carries the client width of 183, not the outer
  // 200.
  auto sizes = Only({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(sizes[0].lp), 183);
  EXPECT_EQ(GET_Y_LPARAM(sizes[0].lp), 100);
  auto shows = Only({WM_SHOWWINDOW});
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wp, WPARAM{TRUE});
  EXPECT_EQ(GetParent(h), host);
}

TEST_F(WindowTest, CreationFailuresGiveNoWindow) {
  // An answer of -1 to WM_CREATE refuses the window. It then gets WM_DESTROY and nothing else: no
  // size and no show message.
  CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Codes(Log()), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  // Without this reset the creations below would be refused by the handler and not for their own
  // arguments.
  CurrentHandler() = nullptr;

  EXPECT_EQ(Make(WS_CHILD, u"No Such Class"), nullptr);
  // A child style with no parent must fail, and so must the next call, whose parent handle names
  // no window.
  EXPECT_EQ(CreateWindowExW(0, kClass, u"x", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(Make(WS_CHILD, kClass, nullptr, 0, 0, 10, 10, reinterpret_cast<HWND>(uintptr_t{0x12345})), nullptr);

  // A second registration of a name fails and leaves the first procedure.
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  wc.lpszClassName = u"test window class";  // names compare without case
  EXPECT_EQ(RegisterClassW(&wc), 0);
  Log().clear();
  ASSERT_NE(Make(), nullptr);
  // The rejected procedure logs nothing, so a filled log shows that the class still runs
  // RecordingProc.
  EXPECT_FALSE(Log().empty());
}

TEST_F(WindowTest, DestroySendsDestroyToTheWindowThenItsChildren) {
  // The numbers 1 and 2 are only tags. They end up as user data and tell the two windows apart in
  // the log.
  HWND parent = Make(WS_CHILD | WS_VISIBLE, kClass, reinterpret_cast<void*>(1));
  HWND child = Make(WS_CHILD | WS_VISIBLE, kClass, reinterpret_cast<void*>(2), 0, 0, 50, 50, parent);
  ASSERT_TRUE(child);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(parent));
  auto destroys = Only({WM_DESTROY});
  ASSERT_EQ(destroys.size(), 2u);
  // The parent hears of its end before the child does.
  EXPECT_EQ(destroys[0].user, 1);
  EXPECT_EQ(destroys[1].user, 2);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));

  // Deleting the host widget destroys the windows in it.
  HWND other = Make();
  Log().clear();
  // Goes through Qt and not DestroyWindow, yet the window inside must still get its WM_DESTROY and
  // both handles must go dead.
  delete win32::WidgetOf(host);
  EXPECT_EQ(Codes(Only({WM_DESTROY})), (std::vector<UINT>{WM_DESTROY}));
  EXPECT_FALSE(IsWindow(other));
  EXPECT_FALSE(IsWindow(host));
}

TEST_F(WindowTest, WindowMayDestroyItselfInItsOwnProcedure) {
  HWND h = Make();
  // Returning false after the destruction makes RecordingProc carry on into DefWindowProcW with a
  // handle that is already dead, which has to be tolerated.
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_LBUTTONDOWN) DestroyWindow(hwnd);
    return false;
  };
  ui.Click(h, 10, 10);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(ui.Pump());
  // The click's button release finds no window any more and must not be delivered.
  EXPECT_TRUE(Only({WM_LBUTTONUP}).empty());
}

TEST_F(WindowTest, ShowMoveAndEnable) {
  HWND h = Make(WS_CHILD);
  EXPECT_FALSE(IsWindowVisible(h));
  Log().clear();
  // ShowWindow returns whether the window was visible before, not whether it succeeded: false,
  // then true twice.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(h, SW_SHOWNORMAL));  // no change, no message
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  // Three calls but two messages, since the second call changed nothing.
  EXPECT_EQ(Codes(Only({WM_SHOWWINDOW})), (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW}));
  EXPECT_EQ(Only({WM_SHOWWINDOW})[1].wp, WPARAM{FALSE});

  ShowWindow(h, SW_SHOW);
  Log().clear();
  EXPECT_TRUE(MoveWindow(h, 0, 0, 300, 150, FALSE));
  auto sizes = Only({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lp, MAKELPARAM(300, 150));

  // The result tells whether the window was disabled before the call, hence false here and true
  // when it is enabled again below.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_FALSE(IsWindowEnabled(h));
  Log().clear();
  ui.Click(h, 10, 10);
  ui.Wheel(h, 10, 10, -120);
  ui.Key(h, VK_DELETE);
  EXPECT_TRUE(Log().empty());  // a disabled window gets no input
  EXPECT_TRUE(EnableWindow(h, TRUE));
  ui.Click(h, 10, 10);
  // The log was not cleared after enabling, so this exact list also shows that enabling logged
  // nothing.
  EXPECT_EQ(Codes(Log()), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(WindowTest, PostedMessagesFromAnotherThreadArriveInOrderOnTheGuiThread) {
  HWND h = Make();
  constexpr int kCount = 300;
  // The sender's index travels in wp and its negative in lp, which checks the order and that the
  // sign of lp survives.
  std::thread worker([h] {
    for (int i = 0; i < kCount; ++i) PostMessageW(h, WM_USER + 100, static_cast<WPARAM>(i), -i);
  });
  // The GUI thread is blocked here, so all 300 messages are queued before the first one is
  // handled.
  worker.join();
  ASSERT_TRUE(ui.Pump());
  auto posted = Only({WM_USER + 100});
  ASSERT_EQ(posted.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(posted[i].wp, static_cast<WPARAM>(i));
    EXPECT_EQ(posted[i].lp, -i);
    EXPECT_EQ(posted[i].thread, std::this_thread::get_id());
  }
}

TEST_F(WindowTest, PostingToADestroyedWindowIsHarmless) {
  HWND h = Make();
  // These posts are accepted but not pumped. Destroying the window must drop them from the queue.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
  DestroyWindow(h);
  EXPECT_FALSE(PostMessageW(h, WM_USER + 1, 0, 0));
  EXPECT_TRUE(ui.Pump());
  EXPECT_TRUE(Only({WM_USER + 1}).empty());

  // A new window in the same slot does not answer to the old handle.
  HWND next = Make();
  EXPECT_NE(next, h);
  EXPECT_FALSE(PostMessageW(h, WM_USER + 2, 0, 0));
  EXPECT_FALSE(IsWindow(h));

  // A worker that keeps posting while the window goes.
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::thread worker([&] {
    while (!stop)
      if (PostMessageW(next, WM_USER + 3, 0, 0)) ++accepted;
  });
  // Waits for more than 50 accepted posts, so that the window is destroyed in the middle of the
  // traffic.
  ui.PumpUntil([&] { return accepted > 50; });
  DestroyWindow(next);
  ui.Pump();
  // The flag has to be set before the join, as the worker loops until it sees it. Setting it only
  // after the destruction lets posts run against the dead handle too.
  stop = true;
  worker.join();
  EXPECT_TRUE(ui.Pump());
  // Only an upper bound can be checked: accepted messages that were still queued when the window
  // went are never handled.
  EXPECT_LE(Only({WM_USER + 3}).size(), static_cast<size_t>(accepted.load()));
}

TEST_F(WindowTest, SendFromAWorkerRunsOnTheGuiThreadAndReturnsTheAnswer) {
  HWND h = Make();
  CurrentHandler() = [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT* r) {
    if (msg != WM_USER + 1000) return false;
    *r = static_cast<LRESULT>(wp * 2);
    return true;
  };
  std::atomic<LRESULT> answer{-1};
  std::thread worker([&] { answer = SendMessageW(h, WM_USER + 1000, 21, 0); });
  // The worker waits in SendMessageW until this thread handles the message, so the loop must run
  // before the join; joining first would hang. The start value -1 marks that no answer has come,
  // and 21 * 2 = 42 cannot be mistaken for it.
  EXPECT_TRUE(ui.PumpUntil([&] { return answer != -1; }));
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(Only({WM_USER + 1000}).at(0).thread, std::this_thread::get_id());
  EXPECT_EQ(SendMessageW(h, WM_USER + 1000, 4, 0), 8);  // same thread: direct

  DestroyWindow(h);
  std::thread late([&] { answer = SendMessageW(h, WM_USER + 1000, 21, 0); });
  // Joining without pumping works here because a send to a destroyed window returns 0 without
  // needing the GUI thread.
  late.join();
  EXPECT_EQ(answer, 0);
}

TEST_F(WindowTest, HostWidgetTakesMessagesThroughItsProcedureAndIsFoundByClassAndCaption) {
  auto* form = new QWidget;
  form->setWindowTitle("Host Caption");
  HWND h = win32::WidgetWindow(form, u"TfrmHost");
  // A second call for the same widget gives the existing handle back.
  EXPECT_EQ(win32::WidgetWindow(form), h);
  EXPECT_EQ(win32::WidgetOf(h), form);
  EXPECT_EQ(FindWindowW(u"TfrmHost", u"Host Caption"), h);
  // A null caption matches any title, and class names compare without case.
  EXPECT_EQ(FindWindowW(u"tfrmhost", nullptr), h);
  EXPECT_EQ(FindWindowW(u"TfrmHost", u"Other"), nullptr);

  // From here on the widget's messages run through RecordingProc and show up in the shared log.
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc));
  EXPECT_TRUE(PostMessageW(h, 11027, 1, 2));
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Only({11027}).size(), 1u);

  const char16_t path[] = u"/home/u/a.pxs";
  // sizeof counts the closing NUL: 14 units, 28 bytes. The handler relies on it, since it builds
  // its string from the bare pointer.
  COPYDATASTRUCT cds{74, sizeof(path), const_cast<char16_t*>(path)};
  CurrentHandler() = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* r) {
    if (msg != WM_COPYDATA) return false;
    const auto* got = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    *r = got->dwData == 74 && std::u16string(static_cast<const char16_t*>(got->lpData)) == path ? 1 : 0;
    return true;
  };
  EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);

  delete form;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessageW(h, 11027, 0, 0));
}

TEST_F(WindowTest, TimersTickUntilKilled) {
  HWND h = Make();
  EXPECT_EQ(SetTimer(h, 7, 5, nullptr), UINT_PTR{7});
  EXPECT_TRUE(ui.PumpUntil([] { return Only({WM_TIMER}).size() >= 3; }));
  for (const Msg& m : Only({WM_TIMER})) EXPECT_EQ(m.wp, WPARAM{7});
  // The first call finds the timer and removes it; the second has nothing left to kill and says
  // so.
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));
  Log().clear();
  // The condition never holds, so the loop runs to its limit of 60. A tick still queued or a timer
  // still alive would land in the cleared log.
  ui.PumpUntil([] { return false; }, 60);
  EXPECT_TRUE(Only({WM_TIMER}).empty());
}
