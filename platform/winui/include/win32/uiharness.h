#pragma once
// A harness for tests of windows: an offscreen application, host widgets to
// create windows in, injected mouse, wheel and key input, an event pump, and
// pixel grabs. Input goes through Qt's events, so it reaches the window
// procedure the way a user's input does.
//
// Create the harness before anything else makes a Qt application object in
// the test program: windows need a widget application.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/window.h"

namespace win32::testing {

// A window's pixels: 32-bit ARGB, rows top-down.
struct QV_API Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool SavePng(const std::string& path) const;
};

class QV_API UiHarness {
 public:
  // Makes sure an application exists (offscreen unless QT_QPA_PLATFORM says
  // otherwise); it lives until the test program ends.
  UiHarness();
  // Destroys the host widgets it made, and so the windows inside them.
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // A shown, active top-level host widget of the given size, by handle.
  HWND Host(int width, int height);

  // Mouse input at client coordinates of hwnd. msg is one of WM_MOUSEMOVE
  // and the button messages (down, up, double click); keys are MK_ flags
  // (buttons held during a move, MK_SHIFT, MK_CONTROL). While a window has
  // the capture, the input goes to it, at the same screen point.
  void Mouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys = 0);
  void Click(HWND hwnd, int x, int y, WPARAM keys = 0);        // left down, up
  void DoubleClick(HWND hwnd, int x, int y, WPARAM keys = 0);  // down, up, double click, up
  // One wheel turn of delta (120 a notch; negative towards the user).
  void Wheel(HWND hwnd, int x, int y, int delta, WPARAM keys = 0);
  // Key input to hwnd; keys holds MK_SHIFT and MK_CONTROL.
  void KeyDown(HWND hwnd, int vk, WPARAM keys = 0);
  void KeyUp(HWND hwnd, int vk, WPARAM keys = 0);
  void Key(HWND hwnd, int vk, WPARAM keys = 0);

  // Runs the event loop until every posted message has been handled and
  // pending repaints are done; false on timeout.
  bool Pump(int timeoutMs = 60000);
  // Runs the event loop until done() holds; false on timeout. The limit is a
  // safety net for a hang, generous enough for a saturated machine.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000);

  // Paints the window as it would be shown (WM_PAINT first when part of it
  // is invalid) and returns its pixels, scroll bars and child windows
  // included.
  Capture Grab(HWND hwnd);

 private:
  struct Hosts;
  std::unique_ptr<Hosts> hosts_;
};

}  // namespace win32::testing
