#pragma once
// The image edit dialog: the tool bar of the still-image editor, which
// shows and edits the still pictures (photos and colours) of the media
// track in its canvas. Edits are saved into the clip's edit data; Previous
// and Next step through the track's stills without closing.
//
// The main window opens it through EditImageClips.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWidget>

#include "ClipDialogs.h"
#include "OrvoTypes.h"

class CTimeLineInstance;

// The timeline calls of the dialog; tests put a fake track in their place.
struct TImageClipCalls {
  int (*GetMediaType)(int index, void* instance);  // 0 image, 1 colour, others not stills
  QString (*GetMediaFileName)(int index, void* instance);
  unsigned (*GetMediaColor)(int index, void* instance);
  int (*GetMediaDefaultWidth)(void* instance);
  int (*GetMediaDefaultHeight)(void* instance);
  void* (*GetMediaEditData)(int index, void* instance);  // the caller frees it
  void (*SetMediaEditData)(int index, void* data, void* instance);
};
const TImageClipCalls& TimelineImageCalls();

constexpr UINT kMsgFitPicture = 1525;

class TfrmImageProcessing : public TSkinForm {
 public:
  explicit TfrmImageProcessing(QWidget* owner);
  ~TfrmImageProcessing() override;

  void SetTimelineImages(CTimeLineInstance* instance, int index, int count);
  void SetCalls(const TImageClipCalls* calls) { calls_ = calls; }

  int Index() const { return index_; }
  bool Loaded() const { return loaded_; }
  int SaveState() const { return saveState_; }
  double Zoom() const { return zoom_; }
  void* Editor() const { return editor_; }

  TitleBar title;
  TPictureButton *btnMax, *btnNormal;
  QStackedWidget* pgcToolBar;
  QWidget *tsHome, *tsText, *tsCrop, *tsFilter, *tsRotate;
  TPictureButton *mbNew, *btnText, *btnCrop, *btnFilter, *btnRotate, *btnUndo, *btnRedo, *BtnSave;
  TPictureButton *btnNewText, *btnDelText, *btnBold, *btnItalic, *btnUnderline, *btnStrikeOut, *btnBack;
  QComboBox *cmbFont, *cmbFontColor;
  QSpinBox* seFontSize;
  TOrvoTrackBar* tbAlpha;
  QSpinBox *seCropLeft, *seCropTop, *seCropWidth, *seCropHeight;
  TPictureButton *btnResetCrop, *btnCancelCrop, *btnOKCrop;
  TOrvoTrackBar *tbParam1, *tbParam2, *tbParam3;
  QLabel *lblParam1, *lblParam2, *lblParam3;
  TPictureButton *btnResetEffect, *btnCancelFilter, *btnOkFilter;
  TPictureButton *btn90, *btnMinus90, *btnHFlip, *btnVFlip, *btnRotateReset, *btnRotateOK;
  QWidget *pnlCanvas, *pnlBottom;
  TPictureButton *btnPrevious, *btnNext, *btnZoomIn, *btnZoomOut, *btnAutoSize, *btnActualSize;
  QDoubleSpinBox* seScale;
  QLabel *lblPercent, *lblInfo;

  // The editor's notifications (GUI thread).
  void Notify(unsigned code, int64_t value);

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildControls();
  void Move(bool next);
  bool LoadClip();
  void SetEmptyTools();
  bool AskToSave();  // false: Cancel
  void Save();
  tagOrvoFont FontRecord() const;
  void FontChanged(int mask);
  void ShowFont(const tagOrvoFont& font);
  void ProposeCrop();
  void SetZoomControls(bool enabled);
  void ShowZoom();
  void LayoutBottomBar();
  void EnableSteps();
  // The information line: infoText_ followed by infoPath_, shortened to fit.
  void ShowInfo();

  const TImageClipCalls* calls_;
  CTimeLineInstance* instance_ = nullptr;
  int index_ = 0, count_ = 0;
  void* editor_ = nullptr;
  bool loaded_ = false;
  int saveState_ = 0;
  double zoom_ = 1.0;
  int pictureW_ = 0, pictureH_ = 0;
  int effectId_ = -1, paramCount_ = 0;
  int loading_ = 0;
  QString infoText_, infoPath_;
};

// Opens the dialog on media clip index of the timeline's count clips; the
// project counts as modified afterwards whatever the result.
int EditImageClips(QWidget* owner, CTimeLineInstance* instance, int index, int count);
