#pragma once
// The test program's window harness (offscreen widget application, panels,
// grabs), made before the first test.
#include "win32/uiharness.h"

win32::testing::UiHarness& TextEffectHarness();
