#pragma once
// A main window over a real timeline instance, with scratch user folders and
// every prompt scripted.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <filesystem>
#include <memory>

#include "ClipList.h"
#include "EditorConfig.h"
#include "Pavonex.h"
#include "QVSoundCapture.h"
#include "QVTimeLine.h"
#include "TimeLineDoc.h"
#include "dsound/dsound.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "test_paths.h"
#include "win32/uiharness.h"

// Loads run on the tracks' threads; a loaded machine may take long.
constexpr int kWait = 60000;

struct PavonexTest : ::testing::Test {
  win32::testing::UiHarness ui;
  std::filesystem::path dir = testsupport::ScratchDir();
  std::unique_ptr<TfrmPavonex> main;

  void SetUp() override {
    std::filesystem::create_directories(dir / "user");
    std::filesystem::create_directories(dir / "home/Documents");
    setenv("QV_USER_DIR", (dir / "user").c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    ASSERT_TRUE(OrvoInitializeTimeLine());
  }
  void TearDown() override {
    main.reset();  // its destroy deinitialises the timeline libraries
    unsetenv("QV_USER_DIR");
    if (testDevices) {
      QVDeinitializeSoundDevice();
      dsound::UseSystemCaptureDevices();
    }
  }

  // Capture devices in place of the machine's, the capture library started
  // afresh over them: silent ones that record, or ones that cannot be opened.
  void UseCaptureDevices(int count, bool opens = true) {
    dsound::TestCaptureSetup setup;
    for (int i = 0; i < count; ++i) {
      dsound::TestCaptureDevice d;
      d.description = u"Test Microphone " + std::u16string(1, char16_t(u'1' + i));
      d.pcmName = "capture";
      d.config = opens ? "pcm.capture { type null }" : "pcm.capture { type";
      d.formats = {{8000, 16, 2}};
      setup.devices.push_back(d);
    }
    QVDeinitializeSoundDevice();
    dsound::UseTestCaptureDevices(setup);
    testDevices = true;
    QVInitializeSoundDevice();
  }
  bool testDevices = false;

  QString Path(const std::string& rel) const { return QString::fromStdString((dir / rel).string()); }

  // Makes and shows the main window; the script answers the show's prompts.
  TfrmPavonex* Show(const QStringList& args = {}) {
    main = std::make_unique<TfrmPavonex>();
    main->SetCommandLine(args);
    main->popupMenu = [this](QMenu* menu, QPoint at) {
      popups.push_back(menu);
      popupAt = at;
    };
    main->show();
    ui.Pump();
    return main.get();
  }
  std::vector<QMenu*> popups;
  QPoint popupAt;

  // A small picture file (made once per path).
  QString Picture(const std::string& rel, QRgb colour = 0xFF3080C0) {
    std::filesystem::create_directories((dir / rel).parent_path());
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(colour);
    img.save(Path(rel));
    return Path(rel);
  }
  // Runs the event loop until every load posted to the media track has
  // ended (the track's load-complete event), then until the windows have
  // taken what the loads told them.
  void WaitForMediaLoads() {
    CClipList* media = KTGetTimelineDoc(main->GetTimeLineInstance())->GetMediaList();
    ASSERT_TRUE(ui.PumpUntil([&] { return media->LoadComplete(); }, kWait));
    ui.Pump();
  }
  // Adds pictures through the Add Media command and waits for the track.
  void AddPictures(const QStringList& files) {
    const int before = KTGetElementCount(ListMedia, main->GetTimeLineInstance());
    kit::PromptScript script;
    script.AnswerFiles(files);
    main->btnAddMedia->click();
    ASSERT_TRUE(ui.PumpUntil([&] {
      return KTGetElementCount(ListMedia, main->GetTimeLineInstance()) == before + files.size();
    }, kWait));
    ui.Pump();
  }
  QString Config() const {
    QFile f(editor::ConfigPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};
