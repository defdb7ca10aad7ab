/*
 * Builds and tears down the world a form test runs in. SetUp points the user folder and both
 * template stores at a scratch folder, then starts the timeline library and creates an instance;
 * TearDown undoes this from the instance outwards. The helpers share that folder and instance, and
 * those that wait do so by running the event loop.
 */
#include "effect_fixture.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include "MotionTemplates.h"
#include "QVTextEffect.h"
#include "test_paths.h"

// Exported by the text effect library for tools and tests.
void SetTextEffectStorePath(const std::string& path);

void EffectFormTest::SetUp() {
  dir = testsupport::ScratchDir();
  setenv("QV_USER_DIR", dir.c_str(), 1);
  // Stores of the test's own: saves and deletes never touch the build's.
  const std::filesystem::path bin = QCoreApplication::applicationDirPath().toStdString();
  // The text effect library is shut down before its store file is copied and its path switched.
  OrvoDeinitializeTextEffect();
  std::filesystem::copy_file(bin / "QVTextEffect2.dll", dir / "QVTextEffect2.dll");
  SetTextEffectStorePath((dir / "QVTextEffect2.dll").string());
  motiondef::MotionTemplates().SetFolder(dir.string());
  motiondef::MotionTemplates().Release();
  ASSERT_EQ(OrvoInitializeTimeLine(), 1);
  tagTimeLineCreateInfo info{nullptr, nullptr, nullptr, nullptr};
  timeline = KTCreateTimeLineInstance(&info);
  ASSERT_NE(timeline, nullptr);
}

void EffectFormTest::TearDown() {
  KTDestroyTimeLineInstance(timeline);
  OrvoDeinitializeTextEffect();
  SetTextEffectStorePath("");
  unsetenv("QV_USER_DIR");
}

void EffectFormTest::PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // On a timeout the assertion returns from this function only, so the calling test runs on with
    // the failure recorded.
    ASSERT_LT(timer.elapsed(), 120000) << "timed out";
    ui.Pump();
    QThread::msleep(2);
  }
}

void EffectFormTest::AddClips(int count) {
  const int first = KTGetElementCount(ListMedia, timeline);
  // Clip 0 is 0xFF305090 and clip 1 0xFF7070A0; from clip 4 the sum carries past 24 bits, but the
  // alpha byte stays 0xFF.
  for (int i = 0; i < count; ++i) KTAddColor(0xFF000000u | (0x305090u + 0x402010u * unsigned(i)), timeline);
  PumpUntil([&] { return KTGetElementCount(ListMedia, timeline) >= first + count; });
}

QString EffectFormTest::WritePicture(const QString& name, unsigned argb) {
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(argb);
  const QString path = Scratch(name);
  img.save(path, "PNG");
  return path;
}

QString EffectFormTest::Scratch(const QString& name) const {
  return QString::fromStdString((dir / name.toStdString()).string());
}
