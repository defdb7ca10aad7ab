// Text needs the application object, and the preview's panels a widget
// application: the window harness makes it once, on the main thread,
// before any test draws.
#include <gtest/gtest.h>

#include "gdiplus/gdiplus.h"
#include "gui_harness.h"

win32::testing::UiHarness& TextEffectHarness() {
  static auto* harness = new win32::testing::UiHarness;
  return *harness;
}

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TextEffectHarness();
    ASSERT_EQ(Gdiplus::EnsureGuiApplication(), Gdiplus::Ok);
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
