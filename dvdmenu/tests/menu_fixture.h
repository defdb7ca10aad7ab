#pragma once
// A fixture for tests of pages and documents: the library-wide resource
// library on a store of the test's own, pictures of chosen sizes added to
// it, titles made on the spot, and the log lines written meanwhile.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "DVDDocument.h"
#include "MenuResMgr.h"
#include "QVDVDMenu.h"
#include "TimeLineDoc.h"
#include "media_fixtures.h"
#include "qvlog.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace menutest {

constexpr int64_t kSecond = 10000000;

class MenuLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    DeleteMenuResMgr();
    SetMenuStorePath((dir_ / kMenuStoreName).string());
    qvlog::SetLineSink([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(logMutex_);
      log_.push_back(line);
    });
  }
  void TearDown() override {
    qvlog::SetLineSink({});
    DeleteMenuResMgr();
    SetMenuStorePath("");
  }
  CMenuResMgr* Mgr() { return GetMenuResMgr(); }
  // A picture of that size added as an item of kind; its id.
  int AddPicture(unsigned kind, int w, int h, uint32_t argb = 0xFF2080C0) {
    const auto path = dir_ / ("pic" + std::to_string(pictures_++) + ".png");
    fixtures::WritePng(path, w, h, argb);
    const int index = Mgr()->AddResource(kind, fixtures::U16(path).c_str(), 0);
    return Mgr()->GetResourceID(kind, index);
  }
  // A slideshow project of one colour clip of that length.
  std::u16string Project(const char* name, int64_t length, uint32_t argb = 0xFF406080) {
    CTimeLineDoc doc;
    doc.AddColor(argb, true);
    doc.SetElementTrackLength(0, length, ListMedia);
    const std::u16string path = fixtures::U16(dir_ / name);
    EXPECT_TRUE(doc.WriteToFile(path.c_str()));
    return path;
  }
  int LogCount(const std::string& text) {
    std::lock_guard<std::mutex> hold(logMutex_);
    int n = 0;
    for (const std::string& l : log_) n += l.find(text) != std::string::npos;
    return n;
  }
  std::filesystem::path dir_;
  int pictures_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// What a document's host is told.
struct Notice {
  unsigned code;
  intptr_t param;
  int64_t value;
  bool operator==(const Notice&) const = default;
};

// A DVD document made through the flat layer, whose notices are kept (the
// many position notices only when asked for), and a one-second test video
// to add as titles.
class DiscFixture : public MenuLibrary {
 protected:
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user) {
    auto* self = static_cast<DiscFixture*>(user);
    std::lock_guard<std::mutex> hold(self->noticeMutex_);
    if (code != DVDNotifyPosition || self->keepPositions_) self->notices_.push_back({code, param, value});
    self->changed_.notify_all();
  }
  void SetUp() override {
    MenuLibrary::SetUp();
    fixtures::VideoSpec spec;
    spec.width = 64, spec.height = 48, spec.seconds = 1.0;
    fixtures::WriteVideo(dir_ / "clip.mkv", spec);
    doc_ = DMCreateDVDDocument(&DiscFixture::Callback, this);
  }
  void TearDown() override {
    DMDestroyDVDDocument(doc_);
    MenuLibrary::TearDown();
  }
  void AddTitles(int n, const std::u16string& path = {}) {
    const std::u16string p = path.empty() ? fixtures::U16(dir_ / "clip.mkv") : path;
    for (int i = 0; i < n; ++i) doc_->GetTitles()->AddFile(p.c_str(), nullptr, true);
  }
  void KeepPositions(bool keep) {
    std::lock_guard<std::mutex> hold(noticeMutex_);
    keepPositions_ = keep;
  }
  std::vector<Notice> TakeNotices() {
    std::lock_guard<std::mutex> hold(noticeMutex_);
    return std::exchange(notices_, {});
  }
  // Waits for a notice that the predicate accepts; returns it.
  template <typename Pred>
  Notice WaitFor(Pred pred) {
    std::unique_lock<std::mutex> hold(noticeMutex_);
    for (;;) {
      for (size_t i = 0; i < notices_.size(); ++i)
        if (pred(notices_[i])) {
          const Notice n = notices_[i];
          notices_.erase(notices_.begin(), notices_.begin() + long(i) + 1);
          return n;
        }
      changed_.wait(hold);
    }
  }
  CDVDDocument* doc_ = nullptr;
  std::mutex noticeMutex_;
  std::condition_variable changed_;
  std::vector<Notice> notices_;
  bool keepPositions_ = false;  // guarded by noticeMutex_
};

}  // namespace menutest
