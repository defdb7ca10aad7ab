// Text needs the application object; make it once, on the main thread,
// before any test draws.
#include <gtest/gtest.h>

#include "gdiplus/gdiplus.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(Gdiplus::EnsureGuiApplication(), Gdiplus::Ok); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
