#pragma once
// The video clip edit dialog: trim, the clip's own sound, and the picture
// settings of its video edit context (crop, colour effects, watermark,
// deinterlacing), with the source and the result side by side in the clip
// player.
//
// The main window opens it through EditVideoClip; the set-up calls below
// are for tests and other callers that hold the values already.
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <functional>
#include <vector>

#include "ClipDialogs.h"
#include "OrvoTypes.h"
#include "VideoEditContext.h"

class CTimeLineInstance;

// The timeline calls of the dialog; tests put recorders in their place.
struct TVideoClipCalls {
  BOOL (*AudioExist)(int index, void* instance);
  BOOL (*AudioValidate)(int index, void* instance);
  int (*GetAudioVolume)(int index, void* instance);
  int64_t (*GetOriginalLength)(int index, void* instance);
  int64_t (*GetClipStart)(int index, void* instance);
  int64_t (*GetClipEnd)(int index, void* instance);
  void (*SetClipValidate)(int index, int on, void* instance);
  void (*SetClipStart)(int index, int64_t start, void* instance);
  void (*SetClipEnd)(int index, int64_t end, void* instance);
  void (*SetAudioValidate)(BOOL on, int index, void* instance);
  void (*SetAudioVolume)(int volume, int index, void* instance);
};
const TVideoClipCalls& TimelineVideoCalls();

// One effect the bitmap effect library offers (at most three parameters;
// only each one's default value, at byte 132 of its description, is used).
struct TEffectInfo {
  int32_t id = 0;
  QString name;
  int32_t paramCount = 0;
  unsigned char params[3][136] = {};
  int32_t Default(int k) const;
};
constexpr int kMaxEffectTable = 128;

class TfrmVideoProcessing : public TSkinForm {
 public:
  explicit TfrmVideoProcessing(QWidget* owner);
  ~TfrmVideoProcessing() override;

  // Keeps the path and takes the context (null: a new one); the dialog frees
  // it when destroyed.
  void SetVideoSource(const QString& path, void* editContext);
  void SetTimelineMedia(CTimeLineInstance* instance, int index);
  void SetCalls(const TVideoClipCalls* calls) { calls_ = calls; }
  // Chooses the watermark font (the font dialog unless a test sets it).
  std::function<bool(QFont& font, uint32_t& color)> chooseFont;

  void* EditContext() const { return ctx_; }
  void* Player() const { return player_; }
  bool Modified() const { return modified_; }
  int PlayState() const { return playState_; }
  int VideoWidth() const { return w_; }
  int VideoHeight() const { return h_; }
  const std::vector<TEffectInfo>& Effects() const { return effects_; }

  TitleBar title;
  QWidget* pnlPlayer;
  TOrvoTrackBar *atbClip, *tbVolume;
  TPictureButton *btnPlay, *btnPause, *btnStop, *btnNextFrame, *btnStartPoint, *btnEndPoint, *btnReset;
  TPictureButton *btnMaxVolume, *btnMinVolume;
  QLabel *lblCurrentPos, *lblTotalLength, *lblTrimStart, *lblTrimStop, *lblTrimLength;
  TPictureButton *btnCrop, *btnEffect, *btnWatermark, *btnDeinterlace;
  QStackedWidget* pgcParamSet;
  QWidget *tsCrop, *tsEffect, *tsWatermark, *tsDeinterlace;
  TPictureButton *btnOK, *btnCancel;
  // Crop page.
  QCheckBox *cbEnableCrop, *cbCrop;
  QSpinBox *seCropleft, *seCropTop, *seCropWidth, *seCropHeight;
  QLabel *lblOriginal, *lblOriginalSize, *lblCropPos, *lblCropSize, *lblCropLeft, *lblCropTop, *lblCropW, *lblCropH;
  QRadioButton *rb4x3, *rb16x9, *rbKeepOriginal;
  // Effect page.
  QCheckBox* cbEnableEffect;
  TOrvoTrackBar *atbBrightness, *atbContrast;
  QLabel *lblBrightness, *lblContrast, *lblEffect;
  QComboBox* cmbEffectList;
  // Watermark page.
  QCheckBox* cbEnableWatermark;
  QRadioButton *rbText, *rbImage;
  QLineEdit *EdtText, *beImage;
  TPictureButton *btnFont, *btnImage;
  TOrvoTrackBar* atbWatermarkTransparency;
  QSpinBox *seWatermarkLeft, *seWatermarkTop, *seWatermarkWidth, *seWatermarkHeight;
  QLabel *lblWatermarkLeft, *lblWatermarkTop, *lblWatermarkWidth, *lblWatermarkHeight, *lblTransparency;
  // Deinterlace page.
  QCheckBox* cbEnableDeinterlace;
  QSpinBox *seStart, *seEnd;
  QLabel *lblStart, *lblEnd;

  // Writes trim, sound and picture settings back (OK, or Yes on closing).
  void WriteBack();
  // The image choice of the watermark page (the button of beImage).
  void ChooseWatermarkImage();

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildControls();
  void BuildPages();
  void ShowPage(int page);
  void SetPlayState(int state);
  void ShowTrimLabels();
  void LoadCropPage();
  void LoadEffectPage();
  void LoadWatermarkPage();
  void LoadDeinterlacePage();
  void EnableCropControls();
  void EnableEffectControls();
  void EnableWatermarkControls();
  void CropSpinChanged(QSpinBox* edit);
  void WatermarkSpinChanged(QSpinBox* edit);
  void ApplyBarEffect(uint32_t id, int value);
  void SendTextWatermark();
  void SendImageWatermark();
  void SetWatermarkRegion();
  void TakeDeinterlaceRange();
  bool Loading() const { return loading_ > 0; }
  void Modify() { modified_ = true; }
  void EffectChanged();

  const TVideoClipCalls* calls_;
  QString path_;
  void* ctx_ = nullptr;
  CTimeLineInstance* instance_ = nullptr;
  int index_ = 0;
  void* player_ = nullptr;
  int w_ = 0, h_ = 0;
  int64_t length_ = 0;
  bool modified_ = false;
  int playState_ = 2;
  int loading_ = 0;
  OrvoClipRect cropArea_{0, 0, 1, 1};
  tagWatermarkInfo watermark_{};
  tagOrvoFont watermarkFont_{};
  QFont fontChoice_;
  uint32_t fontColor_ = 0x00FFFFFF;
  int64_t deinterlaceStart_ = 0, deinterlaceEnd_ = 0;
  std::vector<TEffectInfo> effects_;
  int listEffectIndex_ = -1;
};

// Opens the dialog for media clip index of the timeline: the clip's file
// and a copy of its edit context go in; with OK the context is stored back
// into the clip. The clip is refreshed in every case. Returns mrOk or
// mrCancel.
int EditVideoClip(QWidget* owner, CTimeLineInstance* instance, int index);
