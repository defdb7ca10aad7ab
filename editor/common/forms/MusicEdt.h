#pragma once
// The music edit dialog of both programs: trims a piece of music, sets its
// volume and its fades, previewing it in a sound-only player. Mode 0 edits
// an item of the timeline's music track (the slideshow editor), mode 1 the
// background music of a DVD menu page (the DVD authoring program).
//
// Use: create, call LoadTimelineMusic or LoadMenuMusic, ShowModal, and
// with mrOk mark the project modified; then delete the dialog.
#include <QCheckBox>
#include <QSpinBox>
#include <QWidget>
#include <cstdint>

#include "ClipDialogs.h"

class CTimeLineInstance;
class CDVDDocument;

// The library calls of one mode; handle is the timeline instance or the DVD
// document. Tests put recorders in their place.
struct TMusicCalls {
  int64_t (*GetClipStart)(int index, void* handle);
  int64_t (*GetClipEnd)(int index, void* handle);
  int64_t (*GetOriginalLength)(int index, void* handle);
  int64_t (*GetFadeIn)(int index, void* handle);
  int64_t (*GetFadeOut)(int index, void* handle);
  int (*GetVolume)(int index, void* handle);
  void (*SetClipStart)(int index, int64_t start, void* handle);
  void (*SetClipEnd)(int index, int64_t end, void* handle);
  void (*SetClipValidate)(int index, int on, void* handle);
  void (*SetVolume)(int volume, int index, void* handle);
  void (*SetFadeIn)(int index, int64_t duration, void* handle);
  void (*SetFadeOut)(int index, int64_t duration, void* handle);
};
const TMusicCalls& TimelineMusicCalls();
const TMusicCalls& MenuMusicCalls();

class TfrmMusicEdt : public TSkinForm {
 public:
  explicit TfrmMusicEdt(QWidget* owner);
  ~TfrmMusicEdt() override;

  void LoadTimelineMusic(int index, const QString& path, CTimeLineInstance* instance);
  void LoadMenuMusic(int index, const QString& path, CDVDDocument* document);
  // Tests: the calls each mode makes.
  void SetCalls(const TMusicCalls* timeline, const TMusicCalls* menu);

  int Mode() const { return mode_; }
  int PlayState() const { return playState_; }
  void* Player() const { return player_; }

  TitleBar title;
  QLabel* lblMusicName;
  TOrvoTrackBar* atbClip;
  QLabel *lblTrimStart, *lblTrimEnd, *lblTrimLength, *lblMusicCurrentPos, *lblMusicTotalLength;
  TOrvoTrackBar* tbVolume;
  TPictureButton *btnMinVolume, *btnMaxVolume;
  QCheckBox *cbFadein, *cbFadeout;
  QSpinBox *seFadeIn, *seFadeOut;
  QLabel *lblFadeInUnit, *lblFadeOutUnit;
  TPictureButton *btnPlay, *btnPause, *btnStop;
  TPictureButton *btnOK, *btnExit;
  QWidget* pnlPlay;

 protected:
  void FormShow() override;

 private:
  void Load(int index, const QString& path, void* handle);
  const TMusicCalls& Calls() const { return mode_ == 1 ? *menuCalls_ : *timelineCalls_; }
  void SetPlayState(int state);
  void MarkerChanged(bool start);
  void FadeChanged(QSpinBox* edit, QSpinBox* other, int& accepted);
  void OfferFade(QSpinBox* edit, QSpinBox* other, int& accepted);
  void ShowFade(QCheckBox* box, QSpinBox* edit, QLabel* unit, int64_t duration);
  void RefreshFadeVisibility();
  void WriteBack();

  int mode_ = 0;
  QString path_;
  int index_ = 0;
  void* handle_ = nullptr;
  void* player_ = nullptr;
  int64_t trimLength_ = 0;
  int playState_ = 2;
  int loading_ = 0;
  int fadeInValue_ = 3, fadeOutValue_ = 3;
  const TMusicCalls* timelineCalls_;
  const TMusicCalls* menuCalls_;
};
