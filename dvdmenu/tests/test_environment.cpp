// The libraries the titles' timeline documents draw on, started once for
// the test program.
#include <gtest/gtest.h>

#include <memory>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "win32/uiharness.h"

namespace {
class DVDMenuEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The edit view's windows need a widget application: made before any
    // picture or text makes a plain one.
    harness_ = std::make_unique<win32::testing::UiHarness>();
    ASSERT_EQ(InitializeBasekit(), 0);
    ASSERT_EQ(QVInitializeMedialib(), 1);
    ASSERT_EQ(OrvoInitializeMultiStyles(), 1);
    ASSERT_EQ(QVInitializeDecorate(), 1);
  }
  void TearDown() override {
    QVDeinitializeDecorate();
    OrvoDeinitializeMultiStyles();
  }

 private:
  std::unique_ptr<win32::testing::UiHarness> harness_;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DVDMenuEnvironment);
}  // namespace
