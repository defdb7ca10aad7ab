#pragma once
// Tests that keep the library's files (store, sample pictures) in a fresh
// folder of their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "TransitionIconMgr.h"
#include "test_paths.h"

class TransitionFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::ScratchDir();
    UseTransitionFolder(folder_.string());
  }
  void TearDown() override { UseTransitionFolder(""); }

  std::filesystem::path folder_;
};
