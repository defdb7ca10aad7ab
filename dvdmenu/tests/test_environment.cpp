// The libraries the titles' timeline documents draw on, started once for
// the test program.
#include <gtest/gtest.h>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVDecorate.h"

namespace {
class DVDMenuEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(InitializeBasekit(), 0);
    ASSERT_EQ(QVInitializeMedialib(), 1);
    ASSERT_EQ(OrvoInitializeMultiStyles(), 1);
    ASSERT_EQ(QVInitializeDecorate(), 1);
  }
  void TearDown() override {
    QVDeinitializeDecorate();
    OrvoDeinitializeMultiStyles();
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DVDMenuEnvironment);
}  // namespace
