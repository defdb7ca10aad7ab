#pragma once
// A main window per test over a fresh user folder, with the machine staged:
// the documents folder, volumes, the burner's answers and the editor start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>

#include "LoadProcess.h"
#include "MainForm.h"
#include "QVDVDMenu.h"
#include "Services.h"
#include "TimeLineDoc.h"
#include "kit/Prompts.h"
#include "kit/SkinForm.h"
#include "kit/TestSupport.h"
#include "test_paths.h"
#include "win32/uiharness.h"

using kit::testing::CaptionFaults;

class DiscwrightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testsupport::ScratchDir();
    setenv("QV_USER_DIR", scratch_.c_str(), 1);
    setenv("HOME", scratch_.c_str(), 1);
    docs_ = Scratch("docs");
    QDir().mkpath(docs_);
    ResetServices();
    Services().myDocuments = [this] { return docs_; };
    Services().volumeOf = [this](const QString& path) {
      // The longest staged mount point that holds the path.
      TVolume best;
      for (const auto& [mount, v] : volumes_)
        if (path.startsWith(mount) && mount.size() > best.mountPoint.size()) best = v;
      return best.id ? best : TVolume{999, "/", int64_t(1) << 50};
    };
    Services().startEditor = [this](const QStringList& args) {
      editorStarts_.push_back(args);
      return true;
    };
    Services().shutDown = [this] {
      ++shutdowns_;
      return true;
    };
    ASSERT_EQ(OrvoInitializeDVDMenu(), 1);
  }
  void TearDown() override {
    form_.reset();  // releases the menu library too
    ResetServices();
    unsetenv("QV_USER_DIR");
  }

  QString Scratch(const std::string& name = {}) const { return QString::fromStdString((scratch_ / name).string()); }

  // The main window, created and shown with the command line.
  TfrmDiscwright* Start(const QStringList& args = {}) {
    form_ = std::make_unique<TfrmDiscwright>();
    form_->FormCreate();
    form_->SetCommandLine(args);
    form_->show();
    ui_.Pump();
    return form_.get();
  }

  void StageVolume(const QString& mount, uint64_t id, int64_t freeBytes) { volumes_[mount] = {id, mount, freeBytes}; }

  // A slideshow project of colour clips, one second each.
  QString WriteShow(const std::string& name, int seconds = 1) {
    CTimeLineDoc doc;
    for (int i = 0; i < seconds; ++i) {
      doc.AddColor(0xFF000000u | unsigned(0x304080 + i * 0x402010), true);
      doc.SetElementTrackLength(i, 10000000, ListMedia);
    }
    const QString path = Scratch(name);
    EXPECT_TRUE(doc.WriteToFile(path.toStdU16String().c_str()));
    return path;
  }

  // Adds titles as the add command does and waits until the busy window
  // has closed on the list's own notice.
  void AddTitles(kit::PromptScript& script, const QStringList& paths) {
    script.AnswerFiles(paths);
    const int shows = form_->BusyShows();
    form_->AddTitles();
    ASSERT_EQ(form_->BusyShows(), shows + 1);
    ASSERT_TRUE(ui_.PumpUntil([&] { return DMGetTitleCount(form_->Document()) == int(paths.size()); }, 60000));
    ui_.Pump();
  }

  static QStringList Texts(const kit::PromptScript& script) {
    QStringList t;
    for (const kit::PromptCall& c : script.Calls())
      if (c.kind == kit::PromptCall::Message || c.kind == kit::PromptCall::Notice) t << c.text;
    return t;
  }

  win32::testing::UiHarness ui_;
  std::filesystem::path scratch_;
  QString docs_;
  std::map<QString, TVolume> volumes_;
  std::vector<QStringList> editorStarts_;
  int shutdowns_ = 0;
  std::unique_ptr<TfrmDiscwright> form_;
};
