#pragma once
// The video output window: the user picks a device category, a profile and
// format from the catalogue, quality and codec details and the output file;
// Start hands the project's document to the output engine, which reports
// progress and the end through a callback. Every choice is written at once
// into the document's output settings, so it is saved with the project.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "QVPavonex.h"
#include "kit/ComboBox.h"
#include "kit/FmtcatClass.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"

class CTimeLineInstance;
struct tagFileFormatContext;

// Messages the engine callback posts to the window.
constexpr UINT kMsgVideoOutProgress = 2024;
constexpr UINT kMsgVideoOutEnd = 2025;

// One output category: its button, the out type stored in the document, the
// catalogue sub-id it lists and the prefix of its skin pictures.
struct TVideoOutCategory {
  const char* button;
  int outType;
  unsigned subId;
  const char* skin;
  const char* caption;
};
constexpr int kVideoOutCategories = 5;
extern const TVideoOutCategory kVideoOutCategoryTable[kVideoOutCategories];
constexpr int kAllVideoCategory = 4;  // index of the all-video row

// The output engine's job calls; the real engine unless a test replaces them.
struct TVideoOutEngine {
  PXJobHandle (*create)(CTimeLineDoc*, NotifyCallback, void*) = PXCreateVideoOut;
  BOOL (*start)(PXJobHandle) = PXStartVideoOut;
  void (*stop)(PXJobHandle) = PXStopVideoOut;
  void (*destroy)(PXJobHandle) = PXDestoryVideoOut;
};

class TfrmVideoOut : public TSkinForm {
 public:
  // instance: the timeline every document call goes through (null only for
  // the language tool, which never shows the window).
  TfrmVideoOut(QWidget* owner, CTimeLineInstance* instance);
  ~TfrmVideoOut() override;

  // The project's path; empty for a project never saved. Set before the show.
  void SetProjectPath(const QString& path) { projectPath_ = path; }
  // Files of the project that could not be loaded; a video made without
  // them is reported as incomplete. Set before the show.
  void SetUnloadedFiles(const QStringList& files) { unloaded_ = files; }
  // Asks to stop a running job (the stop question); true when no job runs
  // afterwards.
  bool CancelRunningJob();
  // Releases the job (the engine lets go of the document); idle afterwards.
  void ReleaseJob();
  // The engine's callback: stores the time left and posts 2024 or 2025.
  // Any thread.
  static void QV_STDCALL EngineCallback(unsigned code, intptr_t param, int64_t value, void* user);

  TVideoOutEngine engine;

  // ---- commands, as the controls run them ----
  void ChooseCategory(int category);  // row of kVideoOutCategoryTable
  void SelectProfileItem(const QString& title, int formatXml, int profileXml);
  bool ChooseOutputFile();
  void StartClicked();  // start while idle, the stop question while running
  void ToggleDetails();

  // ---- state, for the main window and tests ----
  int CurrentCategory() const { return category_; }
  bool Running() const { return btnStart->Tag == 1; }
  PXJobHandle Job() const { return job_; }
  TOrvoComBobox* ProfilePopup() const { return popup_; }
  const TFmtcatClass* Reader() const { return reader_.get(); }
  int64_t LastRemainingTime() const { return remaining_.load(); }

  // ---- controls ----
  QLabel *ImgTopMid, *ImgTitle, *lblTitle;
  TPictureButton *btnMinimize, *btnClose;
  TPictureButton *btnHDVideo, *btniPadVideo, *btniPhone4Video, *btnPSPVideo, *btnAllVideo;
  QWidget* pnlSettings;
  QLabel *imgEnabled, *imgDisabled;
  QLabel *lblProfile, *lblVideoQuality, *lblAudioQuality, *lblOutFile, *lblRemainTime;
  TPictureButton *btnProfile, *btnDetail, *btnOpenPath, *btnStart;
  QComboBox *cmbVideoQuality, *cmbAudioQuality;
  QGroupBox *gbVideo, *gbAudio;
  QComboBox *cmbVideoCodecName, *cmbResolution, *cmbFrameRate, *cmbVideoBitrate;
  QComboBox *cmbAudioCodecName, *cmbSampleRate, *cmbAudioBitrate, *cmbChannel;
  QLineEdit* beOutFile;
  QAction* beOutFileButton;  // the edit's button
  QCheckBox* chkAutohalt;
  QProgressBar* psProgress;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TPictureButton* CategoryButton(int category) const;
  tagFileFormatContext* Block() const;
  void BuildPopup(int category);
  void ApplyEntry(int p, int f);
  void SetQuality(int p, int f);
  void LoadDetailLists(int p, int f);
  void FillVideoLists(int k, bool defaults);
  void FillAudioLists(int k, bool defaults);
  void VideoDetailChanged(QComboBox* box);
  void AudioDetailChanged(QComboBox* box);
  void QualityChanged(bool video);
  void ReloadCategorySkins();
  void ReplaceOutFileExtension();
  bool SetBlockPath(const QString& path);
  void CopyOutFileToBlock() { SetBlockPath(beOutFile->text()); }
  void SetRunning(bool running);
  void ShowDetailSkin();
  void Progress(WPARAM w);
  void End(int outcome);
  QString IncompleteText() const;
  bool AskStop();
  int EntryProfile() const;
  int EntryFormat() const;

  CTimeLineInstance* instance_;
  QString projectPath_;
  QStringList unloaded_;
  TOrvoComBobox* popup_ = nullptr;
  std::unique_ptr<TFmtcatClass> reader_;
  bool listsLoaded_ = true;
  PXJobHandle job_ = nullptr;
  std::atomic<int64_t> remaining_{0};
  int category_ = kAllVideoCategory;
};

// Runs the window modally for the main window's project (the main window's
// Create Video command).
void RunVideoOut(QWidget* owner, CTimeLineInstance* instance, const QString& projectPath,
                 const QStringList& unloaded = {});
// The window RunVideoOut shows, while it exists; null otherwise.
TfrmVideoOut* CurrentVideoOut();
