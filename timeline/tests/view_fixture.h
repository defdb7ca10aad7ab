#pragma once
// Shared ground of the timeline view tests: an instance whose view lives in
// a host panel of the test harness, a recorder of host notices, small
// projects, and grabs saved beside the build.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TimeLineInstance.h"
#include "TimeLineView.h"
#include "gdiplus/gdiplus.h"
#include "timeline_fixtures.h"
#include "win32/uiharness.h"

namespace viewtest {

using tlt::kSecond;

struct Notice {
  unsigned code;
  intptr_t param;
  int64_t value;
  bool operator==(const Notice& o) const { return code == o.code && param == o.param && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "{" << n.code << ", 0x" << std::hex << n.param << ", " << std::dec << n.value << "}";
}

// Host notices; they arrive on the UI, decode and player threads.
class Notices {
 public:
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user) {
    auto* self = static_cast<Notices*>(user);
    std::lock_guard<std::mutex> g(self->mutex_);
    // Positions come from the player's thread at its own pace: kept apart.
    if (code == TimeLinePlayPosition) return;
    self->list_.push_back({code, param, value});
    self->changed_.notify_all();
  }
  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Notice> out;
    out.swap(list_);
    return out;
  }
  std::vector<unsigned> TakeCodes() {
    std::vector<unsigned> codes;
    for (const Notice& n : Take()) codes.push_back(n.code);
    return codes;
  }
  // Waits (up to a minute) until a notice with this code has arrived.
  bool WaitFor(unsigned code) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::minutes(1), [&] {
      for (const Notice& n : list_)
        if (n.code == code) return true;
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notice> list_;
};

// The one harness of the program: made before anything else starts a Qt
// application (the timeline tests' environment starts the foundation
// library, which makes one without widgets).
win32::testing::UiHarness& Harness();

// An instance with its view in a panel of the given size (or headless).
class ViewFixture : public ::testing::Test {
 protected:
  void Make(int width = 1000, int height = 260, bool window = true) {
    panel_ = window ? ui_.Host(width, height) : nullptr;
    tagTimeLineCreateInfo info{nullptr, panel_, &Notices::Callback, &notices_};
    instance_ = std::make_unique<CTimeLineInstance>(info);
    view_ = instance_->GetView();
    Pump();
  }
  void TearDown() override {
    instance_.reset();
    if (panel_) DestroyWindow(panel_);
  }

  CTimeLineDoc& Doc() { return *instance_->GetDocument(); }
  HWND Window() { return view_->GetWindow(); }
  void Pump() { ASSERT_TRUE(ui_.Pump()); }
  // Waits until the player has carried out the seek to p.
  void WaitForPosition(int64_t p) {
    ASSERT_TRUE(ui_.PumpUntil([&] { return instance_->GetPlayPosition() == p; }, 60000)) << p;
  }

  // Colour clips of the given lengths, loaded and laid out.
  void AddClips(std::initializer_list<int64_t> lengths) {
    tlt::AddColorClips(Doc(), lengths);
    Pump();
  }
  // A music item at (start, length) from a short generated sound.
  void AddMusic(int64_t start, int64_t length, const char* name = "tone.wav");
  // A text item and a decoration at (start, length).
  void AddText(const char16_t* caption, int64_t start, int64_t length);
  void AddDecoration(int64_t start, int64_t length);

  // The back buffer's pixel at (x, y).
  uint32_t Buffer(int x, int y) {
    Gdiplus::Color c;
    view_->GetBackBuffer()->GetPixel(x, y, &c);
    return c.GetValue();
  }
  win32::testing::Capture Grab() { return ui_.Grab(Window()); }
  // Saves a grab as name.png in the build's screenshot folder.
  void Save(const win32::testing::Capture& capture, const std::string& name) {
    const char* dir = std::getenv("QV_VIEW_SHOTS");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(capture.SavePng(std::string(dir) + "/" + name + ".png"));
  }

  // Input at client points of the view.
  void Press(int x, int y, WPARAM keys = 0) { ui_.Mouse(Window(), WM_LBUTTONDOWN, x, y, keys); }
  void MoveTo(int x, int y) { ui_.Mouse(Window(), WM_MOUSEMOVE, x, y, MK_LBUTTON); }
  void Release(int x, int y) { ui_.Mouse(Window(), WM_LBUTTONUP, x, y); }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    MoveTo(x1, y1);
    Release(x1, y1);
    Pump();
  }

  win32::testing::UiHarness& ui_ = Harness();
  Notices notices_;
  HWND panel_ = nullptr;
  std::unique_ptr<CTimeLineInstance> instance_;
  CWin32TimeLineView* view_ = nullptr;
};

}  // namespace viewtest
