#pragma once
// A fixture for tests of pages and documents: the library-wide resource
// library on a store of the test's own, pictures of chosen sizes added to
// it, titles made on the spot, and the log lines written meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "MenuResMgr.h"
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

}  // namespace menutest
