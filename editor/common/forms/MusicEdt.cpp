// The music edit dialog.
#include "MusicEdt.h"

#include <QFileInfo>
#include <algorithm>

#include "QVDVDMenu.h"
#include "QVPlayerEx.h"
#include "QVTimeLine.h"
#include "kit/Prompts.h"
#include "win32/wstring.h"

namespace {
// Both libraries' handles travel as void* so that one TMusicCalls type serves them. The cast is
// unchecked, so Tl fits only a handle stored by LoadTimelineMusic, and Doc only one stored by
// LoadMenuMusic.
CTimeLineInstance* Tl(void* h) { return static_cast<CTimeLineInstance*>(h); }
CDVDDocument* Doc(void* h) { return static_cast<CDVDDocument*>(h); }

// The create record has a slot for a frame callback; this preview does nothing with frames, so the
// stub just returns 0.
int QV_STDCALL NoFrameWork(tagVideoFrame*, void*) { return 0; }

// The fixed width of 108 fits the two columns: a caption at x 14 ends at 122, before its value at
// 124, and one at 232 ends at 340, before 342.
QLabel* Caption(QWidget* parent, const QString& name, const QString& text, int x, int y) {
  return MakeLabel(parent, name, text, x, y, 108);
}
}  // namespace

// The lambdas capture nothing, so they convert to the plain function pointers of TMusicCalls. The
// table is a function-local static, built at the first call and alive until the program ends, so
// the dialog can keep its address. The entries must stay in the order of the struct's fields.
const TMusicCalls& TimelineMusicCalls() {
  static const TMusicCalls calls{
      [](int i, void* h) { return KTGetMusicClipStart(i, Tl(h)); },
      [](int i, void* h) { return KTGetMusicClipEnd(i, Tl(h)); },
      [](int i, void* h) { return KTGetMusicOriginalLength(i, Tl(h)); },
      [](int i, void* h) { return KTGetFadeInTime(i, Tl(h)); },
      [](int i, void* h) { return KTGetFadeOutTime(i, Tl(h)); },
      [](int i, void* h) { return KTGetMusicVolume(i, Tl(h)); },
      [](int i, int64_t v, void* h) { KTSetMusicClipStart(i, v, Tl(h)); },
      [](int i, int64_t v, void* h) { KTSetMusicClipEnd(i, v, Tl(h)); },
      [](int i, int on, void* h) { KTSetMusicClipValidate(i, on, Tl(h)); },
      [](int v, int i, void* h) { KTSetMusicVolume(v, i, Tl(h)); },
      [](int i, int64_t d, void* h) { KTSetFadeInTime(i, d, Tl(h)); },
      [](int i, int64_t d, void* h) { KTSetFadeOutTime(i, d, Tl(h)); },
  };
  return calls;
}

// The same table over the DVD document. As in the timeline's table, SetVolume takes the volume
// before the index, unlike the other setters; both are int, so the compiler would not notice a
// swap.
const TMusicCalls& MenuMusicCalls() {
  static const TMusicCalls calls{
      [](int i, void* h) { return DMGetMusicClipStart(i, Doc(h)); },
      [](int i, void* h) { return DMGetMusicClipEnd(i, Doc(h)); },
      [](int i, void* h) { return DMGetMusicOriginalLength(i, Doc(h)); },
      [](int i, void* h) { return DMGetFadeInTime(i, Doc(h)); },
      [](int i, void* h) { return DMGetFadeOutTime(i, Doc(h)); },
      [](int i, void* h) { return DMGetMusicVolume(i, Doc(h)); },
      [](int i, int64_t v, void* h) { DMSetMusicClipStart(i, v, Doc(h)); },
      [](int i, int64_t v, void* h) { DMSetMusicClipEnd(i, v, Doc(h)); },
      [](int i, int on, void* h) { DMSetMusicClipValidate(i, on, Doc(h)); },
      [](int v, int i, void* h) { DMSetMusicVolume(v, i, Doc(h)); },
      [](int i, int64_t d, void* h) { DMSetFadeInTime(i, d, Doc(h)); },
      [](int i, int64_t d, void* h) { DMSetFadeOutTime(i, d, Doc(h)); },
  };
  return calls;
}

// Builds all the widgets first and connects the handlers last, so the starting values set here run
// none of them. The music's own values arrive later: name, trim and length in Load, fades and
// volume in FormShow.
TfrmMusicEdt::TfrmMusicEdt(QWidget* owner)
    : TSkinForm(owner, "frmMusicEdt"), timelineCalls_(&TimelineMusicCalls()), menuCalls_(&MenuMusicCalls()) {
  setWindowTitle("Music Edit");
  resize(453, 252);
  setStyleSheet("TfrmMusicEdt { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, "Music Edit", 453);
  lblMusicName = MakeLabel(this, "lblMusicName", QString(), 14, 36, 425);
  atbClip = new TOrvoTrackBar(this, "atbClip");
  atbClip->setGeometry(14, 56, 425, 30);
  SkinClipBar(atbClip, true);
  Caption(this, "lblCapTrimStart", "Triming Starts At:", 14, 92);
  lblTrimStart = MakeLabel(this, "lblTrimStart", "00:00:00", 124, 92, 90);
  Caption(this, "lblCapTrimEnd", "Triming Ends At:", 232, 92);
  lblTrimEnd = MakeLabel(this, "lblTrimEnd", "00:00:00", 342, 92, 90);
  Caption(this, "lblCapTrimLength", "Trim Length:", 14, 112);
  lblTrimLength = MakeLabel(this, "lblTrimLength", "00:00:00", 124, 112, 90);
  Caption(this, "lblCapCurrentPos", "Current Position:", 232, 112);
  lblMusicCurrentPos = MakeLabel(this, "lblMusicCurrentPos", "00:00:00", 342, 112, 90);
  Caption(this, "lblCapTotalLength", "Total Length:", 14, 132);
  lblMusicTotalLength = MakeLabel(this, "lblMusicTotalLength", "00:00:00", 124, 132, 90);

  btnMinVolume = MakeButton(this, "btnMinVolume", "ClipVolumeDown", 14, 156);
  tbVolume = new TOrvoTrackBar(this, "tbVolume");
  tbVolume->setGeometry(40, 154, 160, 26);
  SkinClipBar(tbVolume, false);
  tbVolume->SetMax(200);
  tbVolume->SetPosition(100);
  btnMaxVolume = MakeButton(this, "btnMaxVolume", "ClipVolumeUp", 204, 156);

  cbFadein = new QCheckBox("Fade in", this);
  cbFadein->setObjectName("cbFadein");
  cbFadein->setGeometry(14, 188, 80, 20);
  seFadeIn = new QSpinBox(this);
  seFadeIn->setObjectName("seFadeIn");
  seFadeIn->setGeometry(94, 186, 56, 22);
  lblFadeInUnit = MakeLabel(this, "lblFadeInUnit", "second", 154, 188, 50);
  cbFadeout = new QCheckBox("Fade out", this);
  cbFadeout->setObjectName("cbFadeout");
  cbFadeout->setGeometry(232, 188, 80, 20);
  seFadeOut = new QSpinBox(this);
  seFadeOut->setObjectName("seFadeOut");
  seFadeOut->setGeometry(314, 186, 56, 22);
  lblFadeOutUnit = MakeLabel(this, "lblFadeOutUnit", "second", 374, 188, 50);
  // A hidden fade holds 0; typing keeps to 1..600 (see FadeChanged).
  for (QSpinBox* s : {seFadeIn, seFadeOut}) {
    s->setRange(0, 600);
    // Equals the initial fadeInValue_ and fadeOutValue_, the values FadeChanged falls back to.
    s->setValue(3);
  }

  btnPlay = MakeButton(this, "btnPlay", "ClipPlay", 14, 216);
  btnPause = MakeButton(this, "btnPause", "ClipPause", 48, 216);
  btnStop = MakeButton(this, "btnStop", "ClipStop", 82, 216);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 272, 218, "OK");
  btnExit = MakeButton(this, "btnExit", "ClipButton", 360, 218, "Cancel");
  // Never shown; it exists to give the player a window handle in FormShow.
  pnlPlay = new QWidget(this);
  pnlPlay->setObjectName("pnlPlay");
  pnlPlay->setGeometry(0, 0, 4, 4);
  pnlPlay->hide();
  SetPlayState(2);

  atbClip->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) {
    if (loading_) return;
    OrvoSeek(TimeFromBar(v), player_);
    lblMusicCurrentPos->setText(TimeText(TimeFromBar(v)));
  };
  atbClip->OnSetStartChange = [this](TOrvoTrackBar*, int64_t) { MarkerChanged(true); };
  atbClip->OnSetEndChange = [this](TOrvoTrackBar*, int64_t) { MarkerChanged(false); };
  // Not held back by loading_, unlike the clip bar's handler: a volume set by code is meant to
  // reach the player too.
  tbVolume->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) { OrvoSetPlayerVolume(int(v), player_); };
  // The buttons move the bar by one step and leave the player to the bar's own handler. The new
  // position is held between 0 and Max.
  connect(btnMaxVolume, &QAbstractButton::clicked, [this] { tbVolume->SetPosition(std::min<int64_t>(tbVolume->Position() + 1, tbVolume->Max())); });
  connect(btnMinVolume, &QAbstractButton::clicked, [this] { tbVolume->SetPosition(std::max<int64_t>(tbVolume->Position() - 1, 0)); });
  connect(seFadeIn, &QSpinBox::valueChanged, [this] { FadeChanged(seFadeIn, seFadeOut, fadeInValue_); });
  connect(seFadeOut, &QSpinBox::valueChanged, [this] { FadeChanged(seFadeOut, seFadeIn, fadeOutValue_); });
  // The value is offered before the edit is shown. Unticking leaves the number in the hidden edit;
  // WriteBack goes by the box and stores 0.
  connect(cbFadein, &QCheckBox::toggled, [this](bool on) {
    if (on) OfferFade(seFadeIn, seFadeOut, fadeInValue_);
    RefreshFadeVisibility();
  });
  connect(cbFadeout, &QCheckBox::toggled, [this](bool on) {
    if (on) OfferFade(seFadeOut, seFadeIn, fadeOutValue_);
    RefreshFadeVisibility();
  });
  ConnectPlayPause(btnPlay, btnPause, [this] { return player_; }, [this](int state) { SetPlayState(state); });
  connect(btnStop, &QAbstractButton::clicked, [this] {
    OrvoStop(player_);
    SetPlayState(2);
    LoadGuard g(loading_);  // the thumb goes home; the player is not moved
    atbClip->SetPosition(0);
  });
  // Until OK, changes live in the widgets alone, so Cancel needs nothing undone. WriteBack comes
  // first, so the values are stored by the time the modal result is set.
  connect(btnOK, &QAbstractButton::clicked, [this] {
    WriteBack();
    SetModalResult(mrOk);
  });
  connect(btnExit, &QAbstractButton::clicked, [this] { SetModalResult(mrCancel); });

  FollowPlayerPosition(this, atbClip, lblMusicCurrentPos, loading_);
  OnMessage(kMsgPlayerEnd, [this](WPARAM, LPARAM) {
    atbClip->SetPosition(0);  // not guarded: the player seeks home too
    lblMusicCurrentPos->setText(TimeText(0));
    SetPlayState(2);
    return LRESULT(0);
  });
}

TfrmMusicEdt::~TfrmMusicEdt() { OrvoDestroyPlayerInstance(player_); }

// Keeps the pointers, so both tables must outlive the dialog. Call it before loading, because Load
// already reads through the chosen table.
void TfrmMusicEdt::SetCalls(const TMusicCalls* timeline, const TMusicCalls* menu) {
  timelineCalls_ = timeline;
  menuCalls_ = menu;
}

void TfrmMusicEdt::LoadTimelineMusic(int index, const QString& path, CTimeLineInstance* instance) {
  // Must be set before Load, which picks its call table by mode_; the wrong table would cast the
  // handle to the wrong type.
  mode_ = 0;
  Load(index, path, instance);
}

void TfrmMusicEdt::LoadMenuMusic(int index, const QString& path, CDVDDocument* document) {
  mode_ = 1;
  Load(index, path, document);
}

// Reads the trim and the length through the mode's table and keeps index and handle for FormShow
// and WriteBack. It must run before the form is shown, since FormShow opens path_ and reads the
// fades with these values.
void TfrmMusicEdt::Load(int index, const QString& path, void* handle) {
  path_ = path;
  lblMusicName->setText(QFileInfo(path).fileName());
  index_ = index;
  handle_ = handle;
  const TMusicCalls& c = Calls();
  int64_t s = c.GetClipStart(index, handle), e = c.GetClipEnd(index, handle);
  const int64_t l = c.GetOriginalLength(index, handle);
  // A piece never trimmed (start equal to end) opens whole, as the video
  // dialog does: read literally it would show an empty selection.
  if (s == e) {
    s = 0;
    e = l;
  }
  trimLength_ = e - s;
  {
    // Without the guard, moving the thumb would seek the player, and moving the markers would run
    // MarkerChanged on a half-loaded bar, which could clear the fades.
    LoadGuard g(loading_);
    atbClip->SetMax(BarFromTime(l));
    atbClip->SetEndPos(BarFromTime(e));
    atbClip->SetStartPos(BarFromTime(s));
    atbClip->SetPosition(atbClip->StartPos());
  }
  lblTrimStart->setText(TimeText(s));
  lblTrimEnd->setText(TimeText(e));
  lblTrimLength->setText(TimeText(e - s));
  lblMusicCurrentPos->setText(TimeText(s));
  lblMusicTotalLength->setText(TimeText(l));
  // Max is in milliseconds and the division truncates: 1999 gives 1 and warns, 2000 gives 2 and
  // passes. Two fades of the minimum 1 second each need 2 seconds.
  if (atbClip->Max() / 1000 < 2) {
    kit::MessageBox(this, "The music is too short to have the fade_in or fade_out effect.", "Warning",
                    MB_OK | MB_ICONWARNING);
    for (QWidget* w : {static_cast<QWidget*>(cbFadein), static_cast<QWidget*>(cbFadeout),
                       static_cast<QWidget*>(seFadeIn), static_cast<QWidget*>(seFadeOut)})
      w->setEnabled(false);
  }
}

void TfrmMusicEdt::FormShow() {
  // Created once and kept until the destructor, so showing the form again makes no second player.
  // Events reach the form as posted messages, because PostPlayerEvent gets Handle() as its user
  // value.
  if (!player_) {
    const tagPlayerCreateInfo rec{win32::WidgetWindow(pnlPlay), &NoFrameWork, this, &PostPlayerEvent, Handle(), 0};
    player_ = OrvoCreatePlayerInstance(&rec, 0);
    if (player_) OrvoInitFile(win32::FromUtf8(path_.toStdString()).c_str(), player_);
  }
  SetPlayState(2);
  const TMusicCalls& c = Calls();
  {
    // Ticking the boxes and setting the edits would otherwise run OfferFade and FadeChanged, which
    // could replace the stored durations. As the guard also stops them from recording the accepted
    // values, these are copied by hand below.
    LoadGuard g(loading_);
    ShowFade(cbFadein, seFadeIn, lblFadeInUnit, c.GetFadeIn(index_, handle_));
    ShowFade(cbFadeout, seFadeOut, lblFadeOutUnit, c.GetFadeOut(index_, handle_));
    fadeInValue_ = seFadeIn->value();
    fadeOutValue_ = seFadeOut->value();
  }
  tbVolume->SetPosition(c.GetVolume(index_, handle_));
  // Sent explicitly as well, so the new player gets its volume even if the bar already stood at
  // that position.
  OrvoSetPlayerVolume(int(tbVolume->Position()), player_);
  title.imgDS->setVisible(mode_ == 0);
  title.imgDVD->setVisible(mode_ == 1);
}

// Shows a stored duration in whole seconds, cut off and capped at 600: 25000000 units give 2. A
// duration of 0 unticks the box and hides the edit. Call it under a LoadGuard, or the edit's
// handler would judge the value as if typed.
void TfrmMusicEdt::ShowFade(QCheckBox* box, QSpinBox* edit, QLabel* unit, int64_t duration) {
  box->setChecked(duration != 0);
  edit->setVisible(duration != 0);
  unit->setVisible(duration != 0);
  edit->setValue(duration != 0 ? int(std::clamp<int64_t>(duration / kUnitsPerSecond, 0, 600)) : 0);
}

void TfrmMusicEdt::RefreshFadeVisibility() {
  seFadeIn->setVisible(cbFadein->isChecked());
  lblFadeInUnit->setVisible(cbFadein->isChecked());
  seFadeOut->setVisible(cbFadeout->isChecked());
  lblFadeOutUnit->setVisible(cbFadeout->isChecked());
}

// The one place that changes playState_, so the buttons always match it.
void TfrmMusicEdt::SetPlayState(int state) {
  playState_ = state;
  EnablePlayButtons(state, btnPlay, btnPause, btnStop);
}

// Takes the new trim from the bar and drops both fades when they no longer fit together. With
// fades of 3 and 3 seconds, a trim of 6 seconds keeps them (60000000 is not greater than
// 60000000), while one of 5 seconds sets both to 0.
void TfrmMusicEdt::MarkerChanged(bool start) {
  if (loading_) return;
  const int64_t s = TimeFromBar(atbClip->StartPos()), e = TimeFromBar(atbClip->EndPos());
  trimLength_ = e - s;
  if ((int64_t(seFadeIn->value()) + seFadeOut->value()) * kUnitsPerSecond > trimLength_) {
    // FadeChanged refuses values below 1, so without the guard it would put the old fades back in
    // place of the 0.
    LoadGuard g(loading_);
    seFadeIn->setValue(0);
    seFadeOut->setValue(0);
    fadeInValue_ = fadeOutValue_ = 0;
    RefreshFadeVisibility();
  }
  (start ? lblTrimStart : lblTrimEnd)->setText(TimeText(start ? s : e));
  lblTrimLength->setText(TimeText(trimLength_));
}

// Accepts the edit's new value or puts back the last accepted one. With a 10 second trim and the
// other fade at 4, a 6 is accepted and a 7 is undone. The guard keeps the restoring setValue from
// calling this handler again.
void TfrmMusicEdt::FadeChanged(QSpinBox* edit, QSpinBox* other, int& accepted) {
  if (loading_) return;
  const int v = edit->value();
  // Typed values keep to 1..600 and, with the other fade, to the trim.
  if (v < 1 || (int64_t(v) + other->value()) * kUnitsPerSecond > trimLength_) {
    LoadGuard g(loading_);
    edit->setValue(accepted);
    return;
  }
  accepted = v;
}

void TfrmMusicEdt::OfferFade(QSpinBox* edit, QSpinBox* other, int& accepted) {
  // A box the user ticks must not show the 0 a hidden fade holds, or OK
  // would store no fade: offer 3 s, or what the trim leaves beside the other.
  if (loading_ || edit->value() >= 1) return;
  // Whole seconds left beside the other fade: a trim of 5.5 seconds with the other at 4 leaves 5 -
  // 4 = 1, so 1 is offered instead of 3. A negative remainder is clamped to 0.
  const int64_t room = trimLength_ / kUnitsPerSecond - other->value();
  LoadGuard g(loading_);
  edit->setValue(int(std::clamp<int64_t>(room, 0, 3)));
  accepted = edit->value();
}

void TfrmMusicEdt::WriteBack() {
  const TMusicCalls& c = Calls();
  // Times return in whole milliseconds, since the bar holds no finer steps: a start loaded as
  // 12345678 sits at 1234 and is stored as 12340000.
  const int64_t s = TimeFromBar(atbClip->StartPos()), e = TimeFromBar(atbClip->EndPos());
  c.SetClipStart(index_, s, handle_);
  c.SetClipEnd(index_, e, handle_);
  // The conditional applies to the whole test: 1 when either marker has left its end of the bar, 0
  // when the full length is selected. A piece that Load opened whole and nobody trimmed therefore
  // gets 0.
  c.SetClipValidate(index_, atbClip->StartPos() > 0 || atbClip->EndPos() < atbClip->Max() ? 1 : 0, handle_);
  c.SetVolume(int(tbVolume->Position()), index_, handle_);
  // An unticked box stores 0 whatever its hidden edit holds, and ShowFade reads 0 back as no fade.
  // A ticked 3 is stored as 30000000.
  c.SetFadeIn(index_, cbFadein->isChecked() ? int64_t(seFadeIn->value()) * kUnitsPerSecond : 0, handle_);
  c.SetFadeOut(index_, cbFadeout->isChecked() ? int64_t(seFadeOut->value()) * kUnitsPerSecond : 0, handle_);
}
