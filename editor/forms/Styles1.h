#pragma once
// The styles dialog: one media clip shown together with further pictures
// or videos in an animated arrangement, edited in a style edit instance
// that draws a preview and a storyboard of the style's objects and writes
// every edit straight into the clip's element, with the style templates in
// a thumbnail explorer beside it.
#include <QCheckBox>

#include "EffectEditDialog.h"

class CMultiClipObject;

// The style edit instance's message for the end of the preview.
constexpr UINT kMsgStylePlayEnd = 2024;

class TfrmStyles1 : public TEffectEditDialog {
 public:
  explicit TfrmStyles1(QWidget* owner);
  ~TfrmStyles1() override;

  void SetStyleObject(CMultiClipObject* element) { element_ = element; }
  // The start folder of the file choice (the main window's media folder)
  // and the media filter of its file dialogs.
  void SetFileFolder(const QString& folder) { folder_ = folder; }
  QString FileFolder() const { return folder_; }
  void SetMediaFilter(const QString& filter) { mediaFilter_ = filter; }

  void ExplorerNotice(unsigned code, intptr_t param, int64_t value) override;
  void EditNotice(int code, double first, double second) override;

  QWidget* pnlTemplateborder;
  TPictureButton *btnUpdateObject, *btnMaxVolume, *btnMinVolume;
  QComboBox* cmbSynchronousType;
  TOrvoTrackBar* tbVolume;
  QCheckBox* cbMute;

 protected:
  void FormShow() override;

 private:
  void Open();
  void SoundControls(int object);
  void SetSound(bool on);
  void Play();
  void Stop();
  void UpdateFiles();
  int Active() const;

  CMultiClipObject* element_ = nullptr;
  QString folder_;
  QString mediaFilter_ = "All File(*.*)|*.*|";
};
