#pragma once
// Ground of the effect form tests: an offscreen application, a scratch user
// folder holding the test's own template stores (text effects and motions,
// copied from the delivered ones), and a real timeline instance with the
// libraries started and colour clips on its media track.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>

#include "QVTimeLine.h"
#include "win32/uiharness.h"

class EffectFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appends colour clips and waits until the track holds count of them.
  void AddClips(int count);
  // Runs the event loop until done() holds; fails the test on a timeout.
  void PumpUntil(const std::function<bool()>& done);
  // A small picture file in the scratch folder.
  QString WritePicture(const QString& name, unsigned argb);
  QString Scratch(const QString& name) const;

  win32::testing::UiHarness ui;
  std::filesystem::path dir;
  TimeLineInstance timeline = nullptr;
};
