#pragma once
// A fresh user folder per test and an application for the windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <filesystem>

#include "test_paths.h"
#include "win32/uiharness.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testsupport::ScratchDir();
    setenv("QV_USER_DIR", scratch_.c_str(), 1);
    setenv("HOME", scratch_.c_str(), 1);
  }
  void TearDown() override { unsetenv("QV_USER_DIR"); }
  QString Scratch(const std::string& name = {}) const { return QString::fromStdString((scratch_ / name).string()); }

  win32::testing::UiHarness ui_;
  std::filesystem::path scratch_;
};
