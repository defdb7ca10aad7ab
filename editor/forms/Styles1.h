#pragma once
// The styles dialog: one media clip shown together with further pictures
// or videos in an animated arrangement, edited in a style edit instance
// that draws a preview and a storyboard of the style's objects and writes
// every edit straight into the clip's element, with the style templates in
// a thumbnail explorer beside it.
#include <QCheckBox>
#include <QLabel>
#include <atomic>

#include "EffectParts.h"

class CMultiClipObject;

// The style edit instance's message for the end of the preview.
constexpr UINT kMsgStylePlayEnd = 2024;

class TfrmStyles1 : public TSkinForm {
 public:
  explicit TfrmStyles1(QWidget* owner);
  ~TfrmStyles1() override;

  void SetStyleObject(CMultiClipObject* element) { element_ = element; }
  // The start folder of the file choice (the main window's media folder)
  // and the media filter of its file dialogs.
  void SetFileFolder(const QString& folder) { folder_ = folder; }
  QString FileFolder() const { return folder_; }
  void SetMediaFilter(const QString& filter) { mediaFilter_ = filter; }
  void* Edit() const { return edit_; }
  ExplorerInstance* Explorer() const { return explorer_; }
  bool Modified() const { return modified_; }

  // The template explorer's notices (selection 10000, double click 10003).
  void ExplorerNotice(unsigned code, intptr_t param, int64_t value);
  // The edit instance's notices 101-104, on the GUI thread.
  void EditNotice(int code, double first, double second);

  TitleBar title;
  QWidget *pnlTemplateborder, *pnlTemplate, *pnlMotion, *pnlMotionStoryBoard;
  TPictureButton *btnPlay, *btnStop, *btnUpdateObject, *btnMaxVolume, *btnMinVolume, *btnOK, *btnCancel;
  QComboBox* cmbSynchronousType;
  TOrvoTrackBar* tbVolume;
  QCheckBox* cbMute;
  QLabel* lblNote;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  static void QV_STDCALL EditCallback(int code, double first, double second, void* user);
  static void QV_STDCALL ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user);
  void Open();
  void SoundControls(int object);
  void SetSound(bool on);
  void Play();
  void Stop();
  void UpdateFiles();
  int Active() const;

  CMultiClipObject* element_ = nullptr;
  ExplorerInstance* explorer_ = nullptr;
  void* edit_ = nullptr;
  QString folder_;
  QString mediaFilter_ = "All File(*.*)|*.*|";
  std::atomic<bool> loaded_{false};
  bool modified_ = false;
  bool closeButton_ = false;
};
