#pragma once
// A window class whose procedure records every message, and a fixture with a
// host widget to create such windows in.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "win32/uiharness.h"
#include "win32/window.h"

namespace winui_test {

struct Msg {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LONG_PTR user;  // the window's user data when the message arrived
  std::thread::id thread;
};

inline std::vector<Msg>& Log() {
  static std::vector<Msg> log;
  return log;
}

// Optional per-test handling; its answer is returned when it gives one.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Handler& CurrentHandler() {
  static Handler h;
  return h;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  Log().push_back({msg, wp, lp, GetWindowLongPtrW(hwnd, GWLP_USERDATA), std::this_thread::get_id()});
  LRESULT answer = 0;
  if (CurrentHandler() && CurrentHandler()(hwnd, msg, wp, lp, &answer)) return answer;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

constexpr const WCHAR* kClass = u"Test Window Class";        // double clicks, arrow cursor
constexpr const WCHAR* kPlainClass = u"Plain Window Class";  // no double clicks, no cursor

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
      wc.lpfnWndProc = RecordingProc;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = kClass;
      RegisterClassW(&wc);
      WNDCLASSW plain{};
      plain.lpfnWndProc = RecordingProc;
      plain.lpszClassName = kPlainClass;
      RegisterClassW(&plain);
      return true;
    }();
    (void)registered;
    host = ui.Host(400, 300);
    Log().clear();
    CurrentHandler() = nullptr;
  }
  void TearDown() override { CurrentHandler() = nullptr; }

  HWND Make(DWORD style = WS_CHILD | WS_VISIBLE, const WCHAR* cls = kClass, void* param = nullptr, int x = 0,
            int y = 0, int w = 200, int h = 100, HWND parent = nullptr) {
    return CreateWindowExW(0, cls, u"Test", style, x, y, w, h, parent ? parent : host, nullptr, nullptr, param);
  }

  // The messages of the given kinds, in order.
  static std::vector<Msg> Only(std::initializer_list<UINT> kinds) {
    std::vector<Msg> out;
    for (const Msg& m : Log())
      for (UINT k : kinds)
        if (m.msg == k) out.push_back(m);
    return out;
  }
  static std::vector<UINT> Codes(const std::vector<Msg>& msgs) {
    std::vector<UINT> out;
    for (const Msg& m : msgs) out.push_back(m.msg);
    return out;
  }

  win32::testing::UiHarness ui;
  HWND host = nullptr;
};

}  // namespace winui_test
