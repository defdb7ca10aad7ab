#pragma once
// The output job window: hands the DVD document to the output engine, lists
// the engine's sub-jobs with a progress bar each, reports the end and may
// shut the machine down. The engine reports on its own thread; the job list
// is shared with it under one lock, and every control changes on the GUI
// thread through posted messages.
#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QTreeWidget>
#include <mutex>
#include <vector>

#include "Services.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

constexpr UINT kMsgJobRows = 1124;
constexpr UINT kMsgJobProgress = 1125;  // wParam: row
constexpr UINT kMsgJobDone = 1126;      // wParam: row, -1 when unknown
constexpr UINT kMsgJobEnd = 1127;       // wParam: end state

struct TDVDJob {
  QString name;
  int firstId = 0;
  int secondId = 0;
  int percent = 0;
};

class TfrmCreateProgress : public TSkinForm {
 public:
  TfrmCreateProgress(CDVDDocument* document, QWidget* owner);
  ~TfrmCreateProgress() override;

  // The engine's callback (its thread).
  static void QV_STDCALL JobCallback(unsigned code, intptr_t param, int64_t value, void* user);

  // Tests: what the list holds and the bar of a row.
  int JobCount() const;
  int RowPercent(int row) const;
  // Files the titles could not load; a DVD made without them is reported
  // as incomplete. Set before the show.
  void SetUnloadedFiles(const QStringList& files) { unloaded_ = files; }
  void* Job() const { return job_; }

  QLabel* imgTitle;
  QLabel* lblTitle;
  QTreeWidget* lvJobs;
  QCheckBox* chkAutohalt;
  TPictureButton* btnCancel;
  TPictureButton* btnMinimize;
  TPictureButton* btnClose;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Notify(unsigned code, intptr_t param, int64_t value);
  void BuildRows();
  void SetRowPercent(int row, int percent);
  void JobEnded(int state);
  // Logs the end and asks the machine to shut down; false when it refused.
  bool ShutDown(int state);
  int IndexOf(int firstId, int secondId) const;  // under the lock

  CDVDDocument* document_;
  void* job_ = nullptr;
  bool started_ = false;
  mutable std::mutex lock_;
  std::vector<TDVDJob> jobs_;
  QStringList unloaded_;
};
