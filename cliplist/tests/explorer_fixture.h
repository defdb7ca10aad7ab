#pragma once
// Shared pieces of the explorer tests: generated pictures, a recorder of
// host notices, a light list for layout and input tests, and a fixture
// with a host window.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Explorer.h"
#include "QVMemoryStream.h"
#include "win32/uiharness.h"
#include "win32/wstring.h"

namespace explorer_test {

// A picture of w x h: a diagonal gradient from colour a to colour b with a
// white disc in the middle, so thumbnails show where they were cut.
inline tagVideoFrame MakePicture(int w, int h, uint32_t a = 0xFF2060C0, uint32_t b = 0xFFE0A020) {
  tagVideoFrame f{};
  mallocFrame(f, w, h);
  auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(f.bits + static_cast<size_t>(y) * f.pitch);
    for (int x = 0; x < w; ++x) {
      const int t = (x + y) * 255 / std::max(1, w + h - 2);
      uint32_t px = 0xFF000000u;
      for (int s : {16, 8, 0}) px |= static_cast<uint32_t>((channel(a, s) * (255 - t) + channel(b, s) * t) / 255) << s;
      const int dx = x - w / 2, dy = y - h / 2, r = std::min(w, h) / 5;
      row[x] = dx * dx + dy * dy < r * r ? 0xFFFFFFFFu : px;
    }
  }
  return f;
}

// Writes a generated picture as PNG (or JPEG when the name says so).
inline std::u16string WritePicture(const std::filesystem::path& path, int w, int h, uint32_t a = 0xFF2060C0,
                                   uint32_t b = 0xFFE0A020) {
  tagVideoFrame f = MakePicture(w, h, a, b);
  const std::u16string name = win32::FromUtf8(path.string());
  const bool jpeg = path.extension() == ".jpg";
  EXPECT_TRUE(saveFrameToFile(f, name.c_str(), jpeg ? EncoderJPEG : EncoderPNG, 90));
  freeFrame(f);
  return name;
}

// The PNG bytes of a generated picture.
inline CQVMemoryStream* PictureStream(int w, int h, uint32_t a = 0xFF2060C0) {
  tagVideoFrame f = MakePicture(w, h, a);
  auto* s = new CQVMemoryStream;
  EXPECT_TRUE(saveFrameToStream(f, s, EncoderPNG, 100));
  freeFrame(f);
  return s;
}

// The path array the add exports take.
inline std::vector<WCHAR*> Raw(std::vector<std::u16string>& paths) {
  std::vector<WCHAR*> raw;
  for (auto& p : paths) raw.push_back(p.data());
  return raw;
}

// Records host notices; safe from any thread.
struct NoticeLog {
  struct Notice {
    UINT code;
    INT_PTR param;
    int64_t value;
    std::string caption;  // for the notices that carry one
  };

  static void QV_STDCALL Record(UINT code, INT_PTR param, int64_t value, void* user) {
    auto* log = static_cast<NoticeLog*>(user);
    Notice n{code, param, value, {}};
    if ((code == ExplorerLoadFailed || code == ExplorerLoadBegins) && param)
      n.caption = win32::ToUtf8(reinterpret_cast<const WCHAR*>(param));
    {
      std::lock_guard<std::mutex> lk(log->mutex);
      log->notices.push_back(std::move(n));
    }
    log->changed.notify_all();
  }

  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> lk(mutex);
    return std::exchange(notices, {});
  }
  std::vector<UINT> Codes() {
    std::vector<UINT> out;
    for (const Notice& n : Take()) out.push_back(n.code);
    return out;
  }
  size_t Count(UINT code) {
    std::lock_guard<std::mutex> lk(mutex);
    size_t c = 0;
    for (const Notice& n : notices) c += n.code == code;
    return c;
  }
  // Waits until `times` notices of code have come, however long the
  // loading threads take on a busy machine (the test's own timeout stops a
  // wait that never ends).
  bool WaitFor(UINT code, size_t times = 1) {
    std::unique_lock<std::mutex> lk(mutex);
    changed.wait(lk, [&] {
      size_t c = 0;
      for (const Notice& n : notices) c += n.code == code;
      return c >= times;
    });
    return true;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Notice> notices;
};

// Plain items that load at once and draw no thumbnail; the reserved id
// tells them apart.
class BoxList : public CClipList {
 public:
  ~BoxList() override { StopLoading(); }
  void AddBoxes(int n) {
    for (int i = 0; i < n; ++i) {
      auto* item = new CElementObject;
      item->SetReservedData(static_cast<unsigned>(GetCount()), nullptr);
      AddObject(item, true);
    }
  }
  std::vector<unsigned> Ids() {
    std::vector<unsigned> out;
    for (int i = 0; i < GetCount(); ++i) out.push_back(GetObjectW(i)->GetReserved1());
    return out;
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = 0; i < GetCount(); ++i)
      if (GetSelected(i)) out.push_back(i);
    return out;
  }
};

// Windows need a widget application, and the first explorer would make a
// plain one: the harness comes first, before any test runs.
struct HarnessEnvironment : ::testing::Environment {
  void SetUp() override { harness = std::make_unique<win32::testing::UiHarness>(); }
  std::unique_ptr<win32::testing::UiHarness> harness;
};
inline ::testing::Environment* const kHarnessEnvironment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

// A host window of 600 x 400 and an explorer view inside it.
class ExplorerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { host = ui.Host(600, 400); }

  // A view over list, created with the given settings (parent, list and
  // notice recorder filled in).
  CWin32ExplorerView* MakeView(CClipList* list, tagExplorerInstanceInfo info = {}) {
    info.parent = host;
    info.list = list;
    if (!info.callback) {
      info.callback = &NoticeLog::Record;
      info.user = &log;
    }
    view = std::make_unique<CWin32ExplorerView>(info);
    view->AddSubject(list);
    list->AddObserver(view.get());
    ui.Pump();
    return view.get();
  }
  // A view over `boxes` holding n plain items.
  CWin32ExplorerView* MakeBoxView(int n, tagExplorerInstanceInfo info = {}) {
    boxes.AddBoxes(n);
    return MakeView(&boxes, info);
  }
  // An explorer with its own picture list in the host window, reporting
  // to log.
  ExplorerInstance* MakeExplorer() {
    tagExplorerInstanceInfo info{};
    info.parent = host;
    info.callback = &NoticeLog::Record;
    info.user = &log;
    return OrvoCreateExplorer(&info);
  }
  HWND Window() const { return view->GetWindow(); }

  win32::testing::UiHarness ui;
  HWND host = nullptr;
  NoticeLog log;
  BoxList boxes;
  std::unique_ptr<CWin32ExplorerView> view;
};

}  // namespace explorer_test
