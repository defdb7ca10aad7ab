#pragma once
// Helpers of the decoration tests: frames freed at the end of a scope,
// generated pictures, a catalogue over a fresh store, and the window
// harness (made first, since windows need the widget application).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "OrvoTypes.h"
#include "VideoFrame.h"
#include "win32/uiharness.h"

namespace decorate_test {

struct Frame {
  tagVideoFrame f{};
  Frame(int w, int h, uint32_t argb = 0);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t argb);
};

// A PNG of w x h in one colour, with a marker colour in its top-left
// pixel when marker is not 0.
std::filesystem::path WritePng(const std::filesystem::path& path, int w, int h, uint32_t argb, uint32_t marker = 0);
std::u16string U16(const std::filesystem::path& path);

win32::testing::UiHarness& Harness();

// A catalogue started over a new, empty store in the test's scratch folder.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Drops the catalogue and starts a new one over the same store.
  void Reopen();
  // Adds a w x h picture of one colour; the result of QVAddDecorate.
  int AddPicture(int type, const char* name, uint32_t argb, const OrvoClipRect* rect = nullptr, int w = 40,
                 int h = 30, uint32_t marker = 0);

  std::filesystem::path dir_;
  std::filesystem::path store_;
};

}  // namespace decorate_test
