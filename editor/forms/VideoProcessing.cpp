// The video clip edit dialog and its four picture pages.
#include "VideoProcessing.h"

#include <QCloseEvent>
#include <QFontDialog>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "QVPlayerEx.h"
#include "QVTimeLine.h"
#include "StillEdit.h"
#include "VideoFrame.h"
#include "kit/Bindings.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/PathField.h"
#include "kit/Prompts.h"
#include "pixfx.h"
#include "win32/wstring.h"

namespace {
// Takes the void pointer the call table carries back to the timeline type; no check is made, so
// callers must pass a CTimeLineInstance.
CTimeLineInstance* Tl(void* h) { return static_cast<CTimeLineInstance*>(h); }

// The same grey as the dialog's own style sheet (#e8e8e8) with FF in the top byte, so the player
// panel blends into the window around it.
constexpr uint32_t kPlayerBackground = 0xFFE8E8E8;
// These numbers are both the page index in pgcParamSet and the index in ShowPage's button array,
// so the order in which BuildPages adds the pages has to match them.
constexpr int kPageCrop = 0, kPageEffect = 1, kPageWatermark = 2, kPageDeinterlace = 3;
// The two effects that have a track bar of their own. LoadEffectPage keeps them out of the effect
// list, and ApplyBarEffect finds their entries in the edit context by these ids.
constexpr uint32_t kBrightnessId = 2, kContrastId = 3;
// Characters without the closing NUL: 259 and the NUL make 260 UTF-16 units, or 520 bytes, in the
// watermark record.
constexpr int kMaxImagePath = 259;

// Called by the player with the context FormShow put in the creation record, which is why the
// destructor destroys the player before it frees that context.
int QV_STDCALL DoVideoEffect(tagVideoFrame* frame, void* ctx) {
  // On the player's thread: only the edit context is touched.
  MBDoVideoEffect(frame, ctx);
  return -1;
}

QSpinBox* Spin(QWidget* parent, const QString& name, int x, int y, int w = 70) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setGeometry(x, y, w, 22);
  return s;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 140) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setGeometry(x, y, w, 20);
  return c;
}

QRadioButton* Radio(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 110) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(name);
  r->setGeometry(x, y, w, 20);
  return r;
}

// The range has to come first, because a spin box clamps a value to the range it has at that
// moment. With Qt's default range of 0 to 99, setting 1920 first would leave 99.
void SetSpin(QSpinBox* s, int lo, int hi, int v) {
  s->setRange(lo, hi);
  s->setValue(v);
}

// Rounds to the nearest integer, halves away from zero. Pixels stored as fractions need this on
// the way back: 0.29 * 100 is slightly below 29 in a double and a plain cast would give 28.
int Round(double v) { return int(std::lround(v)); }
}  // namespace

// The default value of parameter k, taken from bytes 132 to 135 of its raw 136-byte record; memcpy
// avoids a misaligned read. An index outside the stored parameters gives 0, so a caller can ask
// for all three without looking at paramCount.
int32_t TEffectInfo::Default(int k) const {
  if (k < 0 || k >= paramCount) return 0;
  int32_t v;
  std::memcpy(&v, params[k] + 132, 4);
  return v;
}

// The timeline calls the dialog makes through calls_, built once and shared. Mind the argument
// order: the two audio setters take the value before the clip index, the clip setters take the
// index first.
const TVideoClipCalls& TimelineVideoCalls() {
  static const TVideoClipCalls calls{
      [](int i, void* h) { return KTMediaAudioExist(i, Tl(h)); },
      [](int i, void* h) { return KTMediaAudioValidate(i, Tl(h)); },
      [](int i, void* h) { return KTGetMediaAudioVolume(i, Tl(h)); },
      [](int i, void* h) { return KTGetMediaOriginalLength(i, Tl(h)); },
      [](int i, void* h) { return KTGetMediaClipStart(i, Tl(h)); },
      [](int i, void* h) { return KTGetMediaClipEnd(i, Tl(h)); },
      [](int i, int on, void* h) { KTSetMediaClipValidate(i, on, Tl(h)); },
      [](int i, int64_t v, void* h) { KTSetMediaClipStart(i, v, Tl(h)); },
      [](int i, int64_t v, void* h) { KTSetMediaClipEnd(i, v, Tl(h)); },
      [](BOOL on, int i, void* h) { KTSetMediaAudioValidate(on, i, Tl(h)); },
      [](int v, int i, void* h) { KTSetMediaAudioVolume(v, i, Tl(h)); },
  };
  return calls;
}

// ---- creation -------------------------------------------------------------------

TfrmVideoProcessing::TfrmVideoProcessing(QWidget* owner)
    : TSkinForm(owner, "frmVideoProcessing"), calls_(&TimelineVideoCalls()) {
  setWindowTitle("Video Edit");
  resize(792, 629);
  setStyleSheet("TfrmVideoProcessing { background: #e8e8e8; }");
  setAutoFillBackground(true);
  // BuildControls has to run before BuildPages, which adds its pages to the pgcParamSet created
  // there; ShowPage further down needs both, as it touches the stack and the page buttons.
  BuildControls();
  BuildPages();
  // The effect table, from the bitmap effect library.
  OrvoEnumEffect(
      [](const tagEffectDesc* d, void* user) -> int {
        if (!d) return 0;
        auto* table = static_cast<std::vector<TEffectInfo>*>(user);
        // A full table takes no more entries, but the callback still returns 1, the same value as
        // after a stored effect.
        if (table->size() >= size_t(kMaxEffectTable)) return 1;
        TEffectInfo info;
        info.id = d->id;
        // The name ends at its first NUL, or after kPixfxNameChars characters when there is none,
        // so a name that fills its array is not read past the end.
        info.name = QString::fromUtf16(d->name, std::find(d->name, d->name + kPixfxNameChars, u'\0') - d->name);
        if (d->enumParams)
          d->enumParams(
              d->id,
              [](const tagEffectParam* p, void* u) -> int {
                if (!p) return 0;
                auto* e = static_cast<TEffectInfo*>(u);
                // Keeps the first three parameter records, which is as many as the add call in the
                // effect list handler passes on; later ones are dropped. The 136 bytes include the
                // default value that Default reads at offset 132.
                if (e->paramCount < 3) std::memcpy(e->params[e->paramCount++], p, 136);
                return 1;
              },
              &info);
        table->push_back(std::move(info));
        return 1;
      },
      &effects_);
  ShowPage(kPageCrop);
  // The font picker is a replaceable function. This default one leaves the colour as it was, and
  // returns false on cancel, on which the Font button's handler changes nothing.
  chooseFont = [this](QFont& font, uint32_t&) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, this);
    if (ok) font = f;
    return ok;
  };
}

TfrmVideoProcessing::~TfrmVideoProcessing() {
  // The player first: after that no callback touches the context.
  OrvoDestroyPlayerInstance(player_);
  MBFreeVideoEditContext(ctx_);
}

// Creates the controls outside the pages at fixed positions and wires them. The player does not
// exist yet, so the handlers read player_ when they run and must not copy its value here.
void TfrmVideoProcessing::BuildControls() {
  title = MakeTitleBar(this, "Video Edit", 792);
  pnlPlayer = new QWidget(this);
  pnlPlayer->setObjectName("pnlPlayer");
  pnlPlayer->setGeometry(10, 36, 772, 296);
  atbClip = new TOrvoTrackBar(this, "atbClip");
  atbClip->setGeometry(20, 338, 752, 30);
  SkinClipBar(atbClip, true);
  btnPlay = MakeButton(this, "btnPlay", "ClipPlay", 20, 374);
  btnPause = MakeButton(this, "btnPause", "ClipPause", 54, 374);
  btnStop = MakeButton(this, "btnStop", "ClipStop", 88, 374);
  btnNextFrame = MakeButton(this, "btnNextFrame", "ClipNextFrame", 122, 374);
  btnStartPoint = MakeButton(this, "btnStartPoint", "ClipStartPoint", 170, 374);
  btnEndPoint = MakeButton(this, "btnEndPoint", "ClipEndPoint", 204, 374);
  btnReset = MakeButton(this, "btnReset", "ClipReset", 238, 374);
  MakeLabel(this, "lblCapTrimStart", "Start:", 286, 380, 40);
  lblTrimStart = MakeLabel(this, "lblTrimStart", "00:00:00", 326, 380, 64);
  MakeLabel(this, "lblCapTrimStop", "End:", 396, 380, 34);
  lblTrimStop = MakeLabel(this, "lblTrimStop", "00:00:00", 430, 380, 64);
  MakeLabel(this, "lblCapTrimLength", "Length:", 500, 380, 50);
  lblTrimLength = MakeLabel(this, "lblTrimLength", "00:00:00", 550, 380, 64);
  lblCurrentPos = MakeLabel(this, "lblCurrentPos", "00:00:00", 640, 380, 60);
  MakeLabel(this, "lblSlash", "/", 700, 380, 10);
  lblTotalLength = MakeLabel(this, "lblTotalLength", "00:00:00", 712, 380, 64);
  // The two sound buttons lie on the same spot and one of them is shown at a time. Which one it is
  // also serves as the mute state: WriteBack asks whether btnMaxVolume is visible.
  btnMaxVolume = MakeButton(this, "btnMaxVolume", "ClipSoundOn", 20, 412);
  btnMinVolume = MakeButton(this, "btnMinVolume", "ClipSoundOff", 20, 412);
  tbVolume = new TOrvoTrackBar(this, "tbVolume");
  tbVolume->setGeometry(50, 410, 200, 26);
  SkinClipBar(tbVolume, false);
  // The bar runs from 0 to 200 and starts at 100. FormShow replaces that with the clip's own
  // volume when its audio is switched on.
  tbVolume->SetMax(200);
  tbVolume->SetPosition(100);
  btnCrop = MakeButton(this, "btnCrop", "video_edit", 20, 446, "Crop");
  btnEffect = MakeButton(this, "btnEffect", "video_edit", 136, 446, "Effect");
  btnWatermark = MakeButton(this, "btnWatermark", "video_edit", 252, 446, "Watermark");
  btnDeinterlace = MakeButton(this, "btnDeinterlace", "video_edit", 368, 446, "Deinterlace");
  auto* separator = MakeLabel(this, "imgSeparator", QString(), 1, 476, 790, 2);
  separator->setStyleSheet("background: #9aa4b0;");
  pgcParamSet = new QStackedWidget(this);
  pgcParamSet->setObjectName("pgcParamSet");
  pgcParamSet->setGeometry(10, 478, 772, 104);
  btnOK = MakeButton(this, "btnOK", "ClipButton", 604, 592, "OK");
  btnCancel = MakeButton(this, "btnCancel", "ClipButton", 694, 592, "Cancel");
  SetPlayState(2);

  connect(btnCrop, &QAbstractButton::clicked, [this] { ShowPage(kPageCrop); });
  connect(btnEffect, &QAbstractButton::clicked, [this] { ShowPage(kPageEffect); });
  connect(btnWatermark, &QAbstractButton::clicked, [this] { ShowPage(kPageWatermark); });
  connect(btnDeinterlace, &QAbstractButton::clicked, [this] { ShowPage(kPageDeinterlace); });

  // The player is handed over as a function because it is created later, in FormShow; a pointer
  // taken here would not follow that.
  ConnectPlayPause(btnPlay, btnPause, [this] { return player_; }, [this](int state) { SetPlayState(state); });
  // Stepping pauses first and moves the buttons to state 1, so a single frame can also be stepped
  // to out of running playback.
  connect(btnNextFrame, &QAbstractButton::clicked, [this] {
    OrvoPause(player_);
    SetPlayState(1);
    OrvoNextFrame(player_);
  });
  connect(btnStop, &QAbstractButton::clicked, [this] {
    OrvoStop(player_);
    atbClip->SetPosition(0);  // seeks home through the bar's event
    SetPlayState(2);
  });
  // The bar counts in its own units, so its position is turned into a time before it is shown or
  // sought. The Loading check keeps positions set under a LoadGuard, as in FormShow, from seeking
  // the player.
  atbClip->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) {
    if (Loading()) return;
    lblCurrentPos->setText(TimeText(TimeFromBar(v)));
    OrvoSeek(TimeFromBar(v), player_);
  };
  atbClip->OnSetStartChange = [this](TOrvoTrackBar*, int64_t) {
    if (Loading()) return;
    ShowTrimLabels();
    Modify();
  };
  // Both markers can share one handler because ShowTrimLabels reads the start and the end afresh
  // and ignores which of them moved.
  atbClip->OnSetEndChange = atbClip->OnSetStartChange;
  // The marker goes to the play position. Labels and the modified flag are not touched here; they
  // are the work of the bar's OnSetStartChange handler.
  connect(btnStartPoint, &QAbstractButton::clicked, [this] { atbClip->SetStartPos(atbClip->Position()); });
  connect(btnEndPoint, &QAbstractButton::clicked, [this] { atbClip->SetEndPos(atbClip->Position()); });
  connect(btnReset, &QAbstractButton::clicked, [this] {
    // Remembered so that the reset can tell whether it moved anything: with the markers already at
    // 0 and Max, the clip does not become modified.
    const int64_t before[2] = {atbClip->StartPos(), atbClip->EndPos()};
    {
      // The guard silences the marker handlers during the reset, where the start is already new
      // and the end still old. Labels and the modified flag are dealt with once afterwards.
      LoadGuard g(loading_);
      atbClip->SetStartPos(0);
      atbClip->SetMax(BarFromTime(length_));
      atbClip->SetEndPos(atbClip->Max());
    }
    // The labels follow, and a reset that moved a marker is a change.
    ShowTrimLabels();
    if (before[0] != atbClip->StartPos() || before[1] != atbClip->EndPos()) Modify();
  });
  tbVolume->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) {
    if (!Loading()) OrvoSetPlayerVolume(int(v), player_);
  };
  // Mutes the player but leaves the bar's position alone, so that btnMinVolume can bring back the
  // same volume. With the bar at 120, muting sends 0 and unmuting sends 120 again.
  connect(btnMaxVolume, &QAbstractButton::clicked, [this] {
    OrvoSetPlayerVolume(0, player_);
    btnMaxVolume->hide();
    tbVolume->setEnabled(false);
    btnMinVolume->show();
  });
  connect(btnMinVolume, &QAbstractButton::clicked, [this] {
    OrvoSetPlayerVolume(int(tbVolume->Position()), player_);
    btnMaxVolume->show();
    tbVolume->setEnabled(true);
    btnMinVolume->hide();
  });
  // WriteBack comes before the result is set, because EditVideoClip passes the edit context to the
  // timeline as soon as ShowModal returns mrOk, and by then the context must hold the final
  // values.
  connect(btnOK, &QAbstractButton::clicked, [this] {
    WriteBack();
    SetModalResult(mrOk);
    hide();
  });
  connect(btnCancel, &QAbstractButton::clicked, [this] {
    // Clearing the flag keeps closeEvent from asking about changes the user has just chosen to
    // drop.
    modified_ = false;
    SetModalResult(mrCancel);
    hide();
  });

  FollowPlayerPosition(this, atbClip, lblCurrentPos, loading_);
  OnMessage(kMsgPlayerEnd, [this](WPARAM, LPARAM) {
    SetPlayState(2);
    return LRESULT(0);
  });
  // The player posts the crop area in pixels after it was changed in the picture. The boxes are
  // filled under the guard, or CropSpinChanged would send the same area back to the player, one
  // box at a time and with half the values still old.
  OnMessage(kMsgPlayerCrop, [this](WPARAM w, LPARAM l) {
    int left, top, width, height;
    UnpackPlayerArea(PostedValue(w, l), left, top, width, height);
    // The division below needs a known frame size, so without one the message is dropped.
    if (w_ <= 0 || h_ <= 0) return LRESULT(0);
    LoadGuard g(loading_);
    seCropleft->setValue(left);
    seCropTop->setValue(top);
    seCropWidth->setValue(width);
    seCropHeight->setValue(height);
    // The area is kept as fractions of the frame: a left edge of 480 in a frame 1920 wide is
    // stored as 0.25.
    cropArea_ = {double(left) / w_, double(top) / h_, double(width) / w_, double(height) / h_};
    return LRESULT(0);
  });
  OnMessage(kMsgPlayerWatermark, [this](WPARAM w, LPARAM l) {
    int left, top, width, height;
    UnpackPlayerArea(PostedValue(w, l), left, top, width, height);
    LoadGuard g(loading_);
    // A position outside the box's range becomes 0 and is not clamped to the nearer end. With a
    // range of 0 to 1920, both -5 and 2000 give 0, where the spin box alone would have made 1920
    // of the latter. Width and height are left to the box's own clamping.
    const auto within = [](QSpinBox* s, int v) { return v >= s->minimum() && v <= s->maximum() ? v : 0; };
    seWatermarkLeft->setValue(within(seWatermarkLeft, left));
    seWatermarkTop->setValue(within(seWatermarkTop, top));
    seWatermarkWidth->setValue(width);
    seWatermarkHeight->setValue(height);
    return LRESULT(0);
  });
}

// Builds the four pages and their handlers. Starting values are mostly set before the matching
// signal is connected, so they do not run a handler while there is neither a player nor an edit
// context.
void TfrmVideoProcessing::BuildPages() {
  tsCrop = new QWidget;
  tsCrop->setObjectName("tsCrop");
  tsEffect = new QWidget;
  tsEffect->setObjectName("tsEffect");
  tsWatermark = new QWidget;
  tsWatermark->setObjectName("tsWatermark");
  tsDeinterlace = new QWidget;
  tsDeinterlace->setObjectName("tsDeinterlace");
  // The pages are created without a parent; the stack becomes their owner here. The order gives
  // them the indexes of the kPage constants.
  for (QWidget* p : {tsCrop, tsEffect, tsWatermark, tsDeinterlace}) pgcParamSet->addWidget(p);

  // Crop.
  cbEnableCrop = Check(tsCrop, "cbEnableCrop", "Enable Crop", 10, 6);
  lblOriginal = MakeLabel(tsCrop, "lblOriginal", "Original Size:", 10, 36, 90);
  lblOriginalSize = MakeLabel(tsCrop, "lblOriginalSize", "0*0", 100, 36, 90);
  lblCropPos = MakeLabel(tsCrop, "lblCropPos", "Position:", 200, 8, 60);
  lblCropLeft = MakeLabel(tsCrop, "lblCropLeft", "Left", 262, 8, 40);
  seCropleft = Spin(tsCrop, "seCropleft", 302, 6);
  lblCropTop = MakeLabel(tsCrop, "lblCropTop", "Top", 384, 8, 40);
  seCropTop = Spin(tsCrop, "seCropTop", 424, 6);
  lblCropSize = MakeLabel(tsCrop, "lblCropSize", "Size:", 200, 38, 60);
  lblCropW = MakeLabel(tsCrop, "lblCropW", "Width", 262, 38, 40);
  seCropWidth = Spin(tsCrop, "seCropWidth", 302, 36);
  lblCropH = MakeLabel(tsCrop, "lblCropH", "Height", 384, 38, 40);
  seCropHeight = Spin(tsCrop, "seCropHeight", 424, 36);
  cbCrop = Check(tsCrop, "cbCrop", "Crop", 520, 6, 80);
  rb4x3 = Radio(tsCrop, "rb4x3", "4:3", 600, 6, 60);
  rb16x9 = Radio(tsCrop, "rb16x9", "16:9", 600, 30, 60);
  rbKeepOriginal = Radio(tsCrop, "rbKeepOriginal", "Keep Original", 600, 54, 120);
  // Checked before the toggled handlers exist, so the choice has no effect on the player until the
  // Crop box is ticked.
  rb16x9->setChecked(true);
  connect(cbEnableCrop, &QCheckBox::toggled, [this](bool on) {
    if (Loading()) return;
    OrvoEnableCrop(on, player_);
    MBSetCropValidate(on, ctx_);
    // Crop rectangles are fractions of the frame, so this one is the whole picture; the player is
    // given it both when crop is switched on and when it is switched off.
    const OrvoClipRect whole{0, 0, 1, 1};
    OrvoSetCrop(&whole, player_);
    EnableCropControls();
    Modify();
  });
  connect(cbCrop, &QCheckBox::toggled, [this](bool on) {
    if (Loading()) return;
    // Unchecking frees the crop's shape again.
    OrvoForceClipAspect(on ? (rb4x3->isChecked() ? 2 : rb16x9->isChecked() ? 1 : 3) : 0, player_);
    EnableCropControls();
  });
  // The aspect code that goes with each button. The cbCrop handler above picks from the same
  // codes, 2 for 4:3, 1 for 16:9 and 3 for the original shape, so the two places must agree.
  const std::pair<QRadioButton*, int> aspects[] = {{rb4x3, 2}, {rb16x9, 1}, {rbKeepOriginal, 3}};
  for (auto [rb, aspect] : aspects)
    connect(rb, &QRadioButton::toggled, [this, aspect](bool on) {
      // A change of choice fires toggled for two buttons, the one going off and the one going on;
      // the test on the flag makes one player call out of it.
      if (!Loading() && on && player_) OrvoForceClipAspect(aspect, player_);
    });
  // The handler is told which box moved, because CropSpinChanged keeps that one and adjusts its
  // partner.
  for (QSpinBox* s : {seCropleft, seCropTop, seCropWidth, seCropHeight})
    connect(s, &QSpinBox::valueChanged, [this, s] { CropSpinChanged(s); });

  // Effects.
  cbEnableEffect = Check(tsEffect, "cbEnableEffect", "Enable Effect", 10, 6);
  lblBrightness = MakeLabel(tsEffect, "lblBrightness", "Brightness", 10, 36, 80);
  atbBrightness = new TOrvoTrackBar(tsEffect, "atbBrightness");
  atbBrightness->setGeometry(92, 32, 200, 26);
  lblContrast = MakeLabel(tsEffect, "lblContrast", "Contrast", 10, 68, 80);
  atbContrast = new TOrvoTrackBar(tsEffect, "atbContrast");
  atbContrast->setGeometry(92, 64, 200, 26);
  // Range and middle position are set before OnTrackChange is assigned further down, so setting up
  // the bars adds no effect.
  for (TOrvoTrackBar* b : {atbBrightness, atbContrast}) {
    SkinClipBar(b, false);
    b->SetMax(100);
    b->SetPosition(50);
  }
  lblEffect = MakeLabel(tsEffect, "lblEffect", "Effect", 330, 36, 60);
  cmbEffectList = new QComboBox(tsEffect);
  cmbEffectList->setObjectName("cmbEffectList");
  cmbEffectList->setGeometry(392, 32, 200, 24);
  cmbEffectList->setEditable(false);
  // Ticking the box puts the page into its neutral state: both bars in the middle and the list on
  // None. While a page is loading the handler does nothing, so the effects already in the context
  // survive the tick LoadEffectPage sets.
  connect(cbEnableEffect, &QCheckBox::toggled, [this](bool on) {
    if (Loading()) return;
    EnableEffectControls();
    if (on) {
      atbBrightness->SetPosition(50);
      atbContrast->SetPosition(50);
      cmbEffectList->setCurrentIndex(0);
    } else {
      MBDelVideoEffect(kBrightnessId, ctx_);
      MBDelVideoEffect(kContrastId, ctx_);
      if (cmbEffectList->currentIndex() > 0 && listEffectIndex_ >= 0) MBDelVideoEffectEx(listEffectIndex_, ctx_);
      listEffectIndex_ = -1;
    }
    EffectChanged();
  });
  atbBrightness->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) { ApplyBarEffect(kBrightnessId, int(v)); };
  atbContrast->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) { ApplyBarEffect(kContrastId, int(v)); };
  connect(cmbEffectList, &QComboBox::currentIndexChanged, [this](int item) {
    if (Loading()) return;
    // listEffectIndex_ is the context index of the effect picked from the list, or -1 for none.
    // The previous pick is taken out before a new one goes in, so choices replace each other and
    // do not pile up.
    if (listEffectIndex_ >= 0) {
      MBDelVideoEffectEx(listEffectIndex_, ctx_);
      listEffectIndex_ = -1;
    }
    // Item 0 is None: the old effect has been removed by now and nothing is added in its place.
    if (item > 0) {
      const QString name = cmbEffectList->itemText(item);
      const TEffectInfo* chosen = nullptr;
      for (const TEffectInfo& e : effects_)
        if (e.name == name) chosen = &e;  // the last of that name
      // The list offers no parameters, so the effect starts with the defaults from its
      // description; a parameter it does not have is passed as 0.
      if (chosen)
        listEffectIndex_ =
            MBAddVideoEffect(unsigned(chosen->id), chosen->Default(0), chosen->Default(1), chosen->Default(2), ctx_);
    }
    EffectChanged();
  });

  // Watermark.
  cbEnableWatermark = Check(tsWatermark, "cbEnableWatermark", "Enable Watermark", 10, 6);
  rbText = Radio(tsWatermark, "rbText", "Text", 10, 34, 60);
  EdtText = new QLineEdit(tsWatermark);
  EdtText->setObjectName("EdtText");
  EdtText->setGeometry(72, 32, 200, 22);
  btnFont = MakeButton(tsWatermark, "btnFont", "ClipButton", 280, 30, "Font");
  rbImage = Radio(tsWatermark, "rbImage", "Image", 10, 64, 60);
  beImage = new QLineEdit(tsWatermark);
  beImage->setObjectName("beImage");
  beImage->setGeometry(72, 62, 200, 22);
  // The path cannot be typed. It comes from ChooseWatermarkImage, which checks its length, or from
  // a saved record.
  beImage->setReadOnly(true);
  kit::ShowPathFromStart(beImage);
  btnImage = MakeButton(tsWatermark, "btnImage", "ClipButton", 280, 60, "...");
  lblTransparency = MakeLabel(tsWatermark, "lblTransparency", "Transparency", 380, 8, 90);
  atbWatermarkTransparency = new TOrvoTrackBar(tsWatermark, "atbWatermarkTransparency");
  atbWatermarkTransparency->setGeometry(472, 4, 200, 26);
  SkinClipBar(atbWatermarkTransparency, false);
  atbWatermarkTransparency->SetMax(255);
  atbWatermarkTransparency->SetPosition(255);
  lblWatermarkLeft = MakeLabel(tsWatermark, "lblWatermarkLeft", "Left", 380, 38, 40);
  seWatermarkLeft = Spin(tsWatermark, "seWatermarkLeft", 420, 36);
  lblWatermarkTop = MakeLabel(tsWatermark, "lblWatermarkTop", "Top", 500, 38, 40);
  seWatermarkTop = Spin(tsWatermark, "seWatermarkTop", 540, 36);
  lblWatermarkWidth = MakeLabel(tsWatermark, "lblWatermarkWidth", "Width", 380, 68, 40);
  seWatermarkWidth = Spin(tsWatermark, "seWatermarkWidth", 420, 66);
  lblWatermarkHeight = MakeLabel(tsWatermark, "lblWatermarkHeight", "Height", 500, 68, 40);
  seWatermarkHeight = Spin(tsWatermark, "seWatermarkHeight", 540, 66);
  rbText->setChecked(true);
  EdtText->setText("Input Text");
  connect(rbText, &QRadioButton::toggled, [this](bool on) {
    if (!Loading() && on) SendTextWatermark();
  });
  connect(EdtText, &QLineEdit::textChanged, [this] {
    if (!Loading()) SendTextWatermark();
  });
  // Switching to the picture asks for a file when none has been chosen yet, and otherwise sends
  // the current one again. If that question is cancelled, ChooseWatermarkImage has switched back
  // to text by the time the controls are enabled, so this step must stay last.
  connect(rbImage, &QRadioButton::toggled, [this](bool on) {
    if (Loading() || !on || w_ <= 0 || h_ <= 0) return;
    if (beImage->text().isEmpty())
      ChooseWatermarkImage();
    else
      SendImageWatermark();
    Modify();
    EnableWatermarkControls();
  });
  connect(btnImage, &QAbstractButton::clicked, [this] { ChooseWatermarkImage(); });
  connect(cbEnableWatermark, &QCheckBox::toggled, [this](bool on) {
    if (Loading() || w_ <= 0 || h_ <= 0) return;
    // A text watermark can be sent at once from what is on the page, so ticking the box shows it
    // before the user edits anything.
    if (on && rbText->isChecked()) SendTextWatermark();
    if (on) {
      MBSetWatermarkValidate(TRUE, ctx_);
    } else {
      OrvoSetWatermark(nullptr, player_);
      MBSetWatermarkValidate(FALSE, ctx_);
    }
    EnableWatermarkControls();
    Modify();
  });
  // Changes the transparency alone, without sending the whole record again. watermark_ is kept in
  // step because WriteBack falls back on it when there is no player.
  atbWatermarkTransparency->OnTrackChange = [this](TOrvoTrackBar*, int64_t v) {
    if (Loading()) return;
    OrvoSetWatermarkTransparent(int(v), player_);
    watermark_.transparency = int(v);
    Modify();
  };
  connect(btnFont, &QAbstractButton::clicked, [this] {
    // The picker works on copies, so a cancelled choice leaves the current font and colour as they
    // were.
    QFont font = fontChoice_;
    uint32_t color = fontColor_;
    if (!chooseFont || !chooseFont(font, color)) return;
    fontChoice_ = font;
    fontColor_ = color;
    // Kept in its own field as well as sent to the player, because SendTextWatermark clears the
    // record on each call and fills the font in again from here.
    watermarkFont_ = FontToRecord(font, color, 255);
    OrvoSetWatermarkFont(&watermarkFont_, player_);
    Modify();
  });
  for (QSpinBox* s : {seWatermarkLeft, seWatermarkTop, seWatermarkWidth, seWatermarkHeight})
    connect(s, &QSpinBox::valueChanged, [this, s] { WatermarkSpinChanged(s); });

  // Deinterlace.
  cbEnableDeinterlace = Check(tsDeinterlace, "cbEnableDeinterlace", "Enable Deinterlace", 10, 6, 180);
  lblStart = MakeLabel(tsDeinterlace, "lblStart", "Start (second)", 10, 38, 100);
  seStart = Spin(tsDeinterlace, "seStart", 112, 36);
  lblEnd = MakeLabel(tsDeinterlace, "lblEnd", "End (second)", 200, 38, 90);
  seEnd = Spin(tsDeinterlace, "seEnd", 292, 36);
  // A wide fixed range, as the clip's length is not known yet; the end box's handler later brings
  // its value down to that length.
  for (QSpinBox* s : {seStart, seEnd}) s->setRange(0, 10000);
  // Switching on starts with the whole clip, switching off clears both ends. The new ends reach
  // the edit context later, through TakeDeinterlaceRange after an edit or through WriteBack on OK.
  connect(cbEnableDeinterlace, &QCheckBox::toggled, [this](bool on) {
    if (Loading()) return;
    deinterlaceStart_ = deinterlaceEnd_ = 0;
    if (on) {
      deinterlaceEnd_ = length_;
      OrvoEnableDeinterlaced(TRUE, player_);
      MBSetDeinterlacedValidate(TRUE, ctx_);
      OrvoSetDeinterlaced(0, length_, player_);
    } else {
      OrvoEnableDeinterlaced(FALSE, player_);
      MBSetDeinterlacedValidate(FALSE, ctx_);
    }
    {
      // The boxes show whole seconds, rounded down. The guard keeps them from calling
      // TakeDeinterlaceRange, which would replace the exact end by the shown one: a clip of 12.7
      // seconds shows 12 but is still processed to its end.
      LoadGuard g(loading_);
      seStart->setValue(int(deinterlaceStart_ / kUnitsPerSecond));
      seEnd->setValue(int(deinterlaceEnd_ / kUnitsPerSecond));
    }
    seStart->setEnabled(on);
    seEnd->setEnabled(on);
    Modify();
  });
  connect(seEnd, &QSpinBox::valueChanged, [this](int v) {
    if (Loading()) return;
    {
      LoadGuard g(loading_);
      // The last whole second of the clip. For a clip of 12.7 seconds an entry of 20 becomes 12.
      // An end within the clip but not after the start sends the start to 0: start 8 with end 5
      // gives the range 0 to 5.
      const int most = int(length_ / kUnitsPerSecond);
      if (v > most)
        seEnd->setValue(most);
      else if (seStart->value() >= v)
        seStart->setValue(0);
    }
    // Taken after the guard has gone, so it reads the corrected values of both boxes and sends
    // them once.
    TakeDeinterlaceRange();
    Modify();
  });
  connect(seStart, &QSpinBox::valueChanged, [this](int v) {
    if (Loading()) return;
    if (v >= seEnd->value()) {
      LoadGuard g(loading_);
      // The start gives way and stays one second before the end: with end 10, an entry of 12
      // becomes 9. The lower bound of 0 covers an end of 0.
      seStart->setValue(std::max(0, seEnd->value() - 1));
    }
    TakeDeinterlaceRange();
    Modify();
  });
}

// ---- set-up and opening -----------------------------------------------------------

void TfrmVideoProcessing::SetVideoSource(const QString& path, void* editContext) {
  path_ = path;
  // The comparison allows the same context to be set twice; freeing it then would leave ctx_
  // pointing at released memory.
  if (ctx_ && ctx_ != editContext) MBFreeVideoEditContext(ctx_);
  // Edit data of another kind (a still's) is not this dialog's to edit.
  if (editContext && MBGetEditDataKind(editContext) != EditDataVideo) {
    WriteLog("Edit data of a still given to the video dialog; starting from none: " + path, llWarning);
    MBFreeVideoEditContext(editContext);
    editContext = nullptr;
  }
  // Without usable edit data the dialog starts from a new context, so the pages and the player
  // have one to work on.
  ctx_ = editContext ? editContext : MBMallocVideoEditContext();
}

// The instance and index go with each call made through calls_. FormShow already needs them, so
// this must be called before the dialog is shown.
void TfrmVideoProcessing::SetTimelineMedia(CTimeLineInstance* instance, int index) {
  instance_ = instance;
  index_ = index;
}

// Runs the real opening, in a fixed order: context, player, sound, length and trim markers, then
// the pages, which rely on all of these.
void TfrmVideoProcessing::FormShow() {
  if (player_) return;  // shown again after a minimise
  if (!ctx_) ctx_ = MBMallocVideoEditContext();
  ShowPage(pgcParamSet->currentIndex());
  // The context has to exist by now, because the player keeps using the pointer given here for
  // each frame. Player events arrive at this window through PostPlayerEvent.
  const tagPlayerCreateInfo rec{win32::WidgetWindow(pnlPlayer), &DoVideoEffect, ctx_, &PostPlayerEvent, Handle(),
                                kPlayerBackground};
  player_ = OrvoCreatePlayerInstance(&rec, 1);
  // A clip that does not open is only logged; the dialog still comes up with the player it has.
  if (player_ && !OrvoInitFile(win32::FromUtf8(path_.toStdString()).c_str(), player_))
    WriteLog("Failed to open the clip in the player: " + path_, llWarning);
  SetPlayState(2);

  const bool sound = calls_->AudioExist(index_, instance_);
  btnMinVolume->setEnabled(sound);
  tbVolume->setEnabled(sound);
  btnMaxVolume->setEnabled(sound);
  if (calls_->AudioValidate(index_, instance_)) {
    {
      // The guard stops the bar from setting the player's volume itself; the line after the block
      // sends it once, also when the bar already stood at that value.
      LoadGuard g(loading_);
      tbVolume->SetPosition(calls_->GetAudioVolume(index_, instance_));
    }
    OrvoSetPlayerVolume(int(tbVolume->Position()), player_);
    btnMaxVolume->show();
    btnMinVolume->hide();
  } else {
    OrvoSetPlayerVolume(0, player_);
    btnMinVolume->show();
    tbVolume->setEnabled(false);
    btnMaxVolume->hide();
  }

  // Needed by what follows: the bar's maximum, the labels and later the end of the deinterlace
  // range.
  length_ = calls_->GetOriginalLength(index_, instance_);
  lblTotalLength->setText(TimeText(length_));
  const int64_t s = calls_->GetClipStart(index_, instance_), e = calls_->GetClipEnd(index_, instance_);
  {
    LoadGuard g(loading_);
    atbClip->SetMax(BarFromTime(length_));
    // Equal start and end mean that the clip has no trim of its own, so the markers go to both
    // ends of the bar. SetMax has to come before this, because the end is read from Max.
    if (s == e) {
      atbClip->SetEndPos(atbClip->Max());
      atbClip->SetPosition(0);
      atbClip->SetStartPos(0);
    } else {
      atbClip->SetEndPos(BarFromTime(e));
      atbClip->SetPosition(0);
      atbClip->SetStartPos(BarFromTime(s));
    }
  }
  // The labels are written here by hand, because the guard above keeps the marker handlers from
  // doing it.
  if (s == e) {
    lblTrimStart->setText("00:00:00");
    lblTrimStop->setText(TimeText(length_));
    lblTrimLength->setText(TimeText(length_));
  } else {
    lblTrimStart->setText(TimeText(s));
    lblTrimStop->setText(TimeText(e));
    lblTrimLength->setText(TimeText(e - s));
  }
  // The crop page comes first: it reads the frame size into w_ and h_, and the watermark page uses
  // both for its ranges and for turning fractions into pixels.
  LoadCropPage();
  LoadEffectPage();
  LoadWatermarkPage();
  LoadDeinterlacePage();
  title.imgDS->show();
  title.imgDVD->hide();
}

// Shows a page and marks its button by giving it the pressed picture for all three of its states,
// so hovering does not change it. The others get their normal set back.
void TfrmVideoProcessing::ShowPage(int page) {
  pgcParamSet->setCurrentIndex(page);
  TPictureButton* buttons[] = {btnCrop, btnEffect, btnWatermark, btnDeinterlace};
  for (int i = 0; i < 4; ++i) {
    if (i == page)
      buttons[i]->LoadPictures("video_edit_down.bmp", "video_edit_down.bmp", "video_edit_down.bmp");
    else
      buttons[i]->LoadPictures("video_edit_up.bmp", "video_edit_over.bmp", "video_edit_down.bmp");
    buttons[i]->update();
  }
}

// State 0 is playing, 1 paused and 2 stopped. EffectChanged also relies on it: in any state but 0
// it decodes the frame on show again.
void TfrmVideoProcessing::SetPlayState(int state) {
  playState_ = state;
  EnablePlayButtons(state, btnPlay, btnPause, btnStop);
}

// Works from the bar's markers, converted to times first, so the length is the difference of the
// two times shown beside it.
void TfrmVideoProcessing::ShowTrimLabels() {
  const int64_t s = TimeFromBar(atbClip->StartPos()), e = TimeFromBar(atbClip->EndPos());
  lblTrimStart->setText(TimeText(s));
  lblTrimStop->setText(TimeText(e));
  lblTrimLength->setText(TimeText(e - s));
}

// ---- loading the pages ---------------------------------------------------------------

void TfrmVideoProcessing::LoadCropPage() {
  tagPlayerMediaInfo info{};
  OrvoGetMediaInfo(&info, player_);
  // With no player the zeroed info is not offered as a result; a null is passed in its place.
  FirstVideoSize(player_ ? &info : nullptr, w_, h_);
  // Without a frame size no fraction can be turned into pixels. The page stays unloaded, and the
  // handlers that divide by w_ or h_ check for this case themselves.
  if (w_ < 1 || h_ < 1) {
    WriteLog(QString("Error Video Size(%1x%2)").arg(w_).arg(h_), llError);
    EnableCropControls();
    return;
  }
  LoadGuard g(loading_);
  cbCrop->setChecked(false);
  // The boxes start with the whole frame, which is what they show as long as no crop is saved.
  SetSpin(seCropWidth, 0, w_, w_);
  SetSpin(seCropHeight, 0, h_, h_);
  SetSpin(seCropleft, 0, w_, 0);
  SetSpin(seCropTop, 0, h_, 0);
  lblOriginalSize->setText(QString("%1*%2").arg(w_).arg(h_));
  if (MBGetCropValidate(ctx_)) {
    OrvoClipRect area{0, 0, 1, 1};
    MBGetCropRect(&area, ctx_);
    // The exact fractions are kept next to the rounded pixels, so opening and saving without a
    // change does not shift the crop. In a frame 1920 wide, a saved x of 0.25 shows as 480.
    cropArea_ = area;
    cbEnableCrop->setChecked(true);
    OrvoEnableCrop(TRUE, player_);
    OrvoSetCrop(&area, player_);
    seCropleft->setValue(Round(w_ * area.x));
    seCropTop->setValue(Round(h_ * area.y));
    seCropWidth->setValue(Round(w_ * area.width));
    seCropHeight->setValue(Round(h_ * area.height));
  } else {
    cbEnableCrop->setChecked(false);
    OrvoEnableCrop(FALSE, player_);
  }
  EnableCropControls();
}

// The three shape buttons need both boxes ticked; the rest of the page follows cbEnableCrop alone.
void TfrmVideoProcessing::EnableCropControls() {
  const bool on = cbEnableCrop->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblOriginal, lblOriginalSize, lblCropPos, lblCropSize, lblCropLeft,
                                                    lblCropTop, lblCropW, lblCropH, seCropleft, seCropTop, seCropWidth,
                                                    seCropHeight, cbCrop})
    w->setEnabled(on);
  for (QWidget* w : {rb4x3, rb16x9, rbKeepOriginal}) w->setEnabled(on && cbCrop->isChecked());
}

// Rebuilds the list and shows the effects stored in the context. It must run under the guard:
// clearing the list and moving the bars fires handlers that would remove or add effects in that
// same context.
void TfrmVideoProcessing::LoadEffectPage() {
  LoadGuard g(loading_);
  cmbEffectList->clear();
  cmbEffectList->addItem("None");
  for (const TEffectInfo& e : effects_)
    if (e.id != int(kBrightnessId) && e.id != int(kContrastId)) cmbEffectList->addItem(e.name);
  cmbEffectList->setCurrentIndex(0);
  const int n = MBGetVideoEffectCount(ctx_);
  cbEnableEffect->setChecked(n > 0);
  for (int i = 0; i < n; ++i) {
    tagVideoEffectEntry entry{};
    if (!MBGetVideoEffect(i, &entry, ctx_)) continue;
    if (entry.id == kBrightnessId) {
      atbBrightness->SetPosition(entry.value1);
    } else if (entry.id == kContrastId) {
      atbContrast->SetPosition(entry.value1);
    } else {
      const auto it = std::find_if(effects_.begin(), effects_.end(), [&](const TEffectInfo& e) { return e.id == int(entry.id); });
      if (it == effects_.end()) continue;  // an effect this library does not know
      const int item = cmbEffectList->findText(it->name);
      // Item 0 is None and -1 means not found, so neither selects anything. With several list
      // effects stored, the last one ends up selected.
      if (item > 0) {
        cmbEffectList->setCurrentIndex(item);
        // The position in the context, not in the effect table; the list handler removes the
        // effect by this index when another one is picked.
        listEffectIndex_ = i;
      }
    }
  }
  EnableEffectControls();
}

void TfrmVideoProcessing::EnableEffectControls() {
  const bool on = cbEnableEffect->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{atbBrightness, atbContrast, cmbEffectList, lblBrightness,
                                                    lblContrast, lblEffect})
    w->setEnabled(on);
}

void TfrmVideoProcessing::LoadWatermarkPage() {
  LoadGuard g(loading_);
  // The inner maximum keeps the range valid when the frame size is unknown: with w_ at 0 it is 2
  // to 2, not 2 to 0.
  SetSpin(seWatermarkWidth, 2, std::max(w_, 2), 100);
  SetSpin(seWatermarkHeight, 2, std::max(h_, 2), 20);
  SetSpin(seWatermarkLeft, 0, std::max(w_, 0), 0);
  SetSpin(seWatermarkTop, 0, std::max(h_, 0), 0);
  watermarkFont_ = FontToRecord(fontChoice_, fontColor_, 255);
  watermarkFont_.style = 0;
  cbEnableWatermark->setChecked(false);
  rbText->setChecked(true);
  rbImage->setChecked(false);
  EdtText->setText("Input Text");
  atbWatermarkTransparency->SetPosition(255);
  // The page starts from no watermark, in the boxes and in the player; a saved one is put in by
  // the block below.
  OrvoSetWatermark(nullptr, player_);
  if (MBGetWatermarkValidate(ctx_)) {
    cbEnableWatermark->setChecked(true);
    OrvoSetWatermark(MBGetWatermark(ctx_), player_);
    // The area is asked back from the player after the record was handed over, and is turned into
    // pixels of the full frame. It starts zeroed, which would leave the position boxes at 0 and
    // the size boxes at their minimum of 2.
    OrvoClipRect r{};
    OrvoGetWatermarkRegion(&r, player_);
    seWatermarkLeft->setValue(Round(w_ * r.x));
    seWatermarkTop->setValue(Round(h_ * r.y));
    seWatermarkWidth->setValue(Round(w_ * r.width));
    seWatermarkHeight->setValue(Round(h_ * r.height));
    // Read from the context when there is no player.
    if (!player_ || !OrvoGetWatermark(&watermark_, player_)) std::memcpy(&watermark_, MBGetWatermark(ctx_), sizeof watermark_);
    atbWatermarkTransparency->SetPosition(watermark_.transparency);
    if (watermark_.kind == WatermarkText) {
      rbText->setChecked(true);
      EdtText->setEnabled(true);
      EdtText->setText(QString::fromUtf16(watermark_.text, std::find(watermark_.text, watermark_.text + 256, u'\0') - watermark_.text));
    } else if (watermark_.kind == WatermarkImage) {
      rbImage->setChecked(true);
      // A picture's path starts in the text field and runs on into the font field, so it is copied
      // by offset from the whole record. The buffer is zeroed and one unit longer than the copy,
      // so the path is terminated at any length.
      WCHAR path[260] = {};
      std::memcpy(path, reinterpret_cast<const char*>(&watermark_) + offsetof(tagWatermarkInfo, text), 259 * 2);
      beImage->setEnabled(true);
      beImage->setText(QString::fromUtf16(path));
    } else {
      // In an exclusive group Qt does not let the checked button be switched off. Exclusivity is
      // lifted for a moment so that neither kind is selected for a record that is neither text nor
      // picture.
      rbText->setAutoExclusive(false);
      rbText->setChecked(false);
      rbImage->setChecked(false);
      rbText->setAutoExclusive(true);
      EdtText->clear();
      beImage->clear();
    }
  }
  EnableWatermarkControls();
}

// The width and height boxes are hidden for text and shown for a picture, matching the send
// methods: a text record goes out with a size of 1.0 by 1.0, a picture record with the size from
// the boxes.
void TfrmVideoProcessing::EnableWatermarkControls() {
  const bool on = cbEnableWatermark->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{rbText, rbImage, atbWatermarkTransparency, seWatermarkLeft,
                                                    seWatermarkTop, lblTransparency, lblWatermarkLeft, lblWatermarkTop})
    w->setEnabled(on);
  EdtText->setEnabled(on && rbText->isChecked());
  btnFont->setEnabled(on && rbText->isChecked());
  beImage->setEnabled(on && rbImage->isChecked());
  btnImage->setEnabled(on && rbImage->isChecked());
  const bool size = on && rbImage->isChecked();
  for (QWidget* w : {lblWatermarkWidth, lblWatermarkHeight}) w->setVisible(size);
  for (QWidget* w : {seWatermarkWidth, seWatermarkHeight}) w->setVisible(size);
}

// Fills the page from the context and then brings the player into line. The range is sent only
// when deinterlacing is on; otherwise both ends are held at 0.
void TfrmVideoProcessing::LoadDeinterlacePage() {
  const bool on = MBGetDeinterlacedValidate(ctx_);
  {
    LoadGuard g(loading_);
    cbEnableDeinterlace->setChecked(on);
    if (on) {
      deinterlaceStart_ = MBGetDeinterlacedStart(ctx_);
      deinterlaceEnd_ = MBGetDeinterlacedEnd(ctx_);
    } else {
      deinterlaceStart_ = deinterlaceEnd_ = 0;
    }
    seStart->setValue(int(deinterlaceStart_ / kUnitsPerSecond));
    seEnd->setValue(int(deinterlaceEnd_ / kUnitsPerSecond));
    seStart->setEnabled(on);
    seEnd->setEnabled(on);
  }
  OrvoEnableDeinterlaced(on, player_);
  if (on) OrvoSetDeinterlaced(deinterlaceStart_, deinterlaceEnd_, player_);
}

// ---- page handlers ---------------------------------------------------------------------

void TfrmVideoProcessing::CropSpinChanged(QSpinBox* edit) {
  if (Loading()) return;
  {
    // The partner keeps the area inside the frame.
    LoadGuard g(loading_);
    // The edited box keeps its value and the other one gives way. In a frame 1920 wide with left
    // and width adding up to 2200, editing left to 1000 cuts the width of 1200 to 920, while
    // editing width to 1200 moves left from 1000 to 720.
    if (edit == seCropleft && seCropleft->value() + seCropWidth->value() > w_)
      seCropWidth->setValue(Round(w_ - seCropleft->value()));
    else if (edit == seCropWidth && seCropleft->value() + seCropWidth->value() > w_)
      seCropleft->setValue(Round(w_ - seCropWidth->value()));
    else if (edit == seCropTop && seCropTop->value() + seCropHeight->value() > h_)
      seCropHeight->setValue(Round(h_ - seCropTop->value()));
    else if (edit == seCropHeight && seCropTop->value() + seCropHeight->value() > h_)
      seCropTop->setValue(Round(h_ - seCropHeight->value()));
  }
  if (w_ < 1 || h_ < 1) return;
  cropArea_ = {double(seCropleft->value()) / w_, double(seCropTop->value()) / h_, double(seCropWidth->value()) / w_,
               double(seCropHeight->value()) / h_};
  // The player gets the area for the view and the context gets it for the saved edit data, so both
  // have to be told of each change.
  OrvoSetCrop(&cropArea_, player_);
  MBSetCropRect(-1, cropArea_.x, cropArea_.y, cropArea_.width, cropArea_.height, ctx_);
  Modify();
}

void TfrmVideoProcessing::ApplyBarEffect(uint32_t id, int value) {
  if (Loading()) return;
  // An effect already in the context is updated in place. Adding one for each move of the bar
  // would stack brightness on brightness; this way a bar keeps to one entry.
  const int i = MBGetVideoEffectIndex(id, ctx_);
  if (i < 0)
    MBAddVideoEffect(id, value, 0, 0, ctx_);
  else
    MBUpdateVideoEffect(i, id, value, 0, 0, ctx_);
  EffectChanged();
}

// The player applies the effects to each frame it decodes; while it does
// not play, the frame on show is decoded again so that the output view
// shows the change at once.
void TfrmVideoProcessing::EffectChanged() {
  Modify();
  if (playState_ != 0 && player_) OrvoSeek(TimeFromBar(atbClip->Position()), player_);
}

// Builds the whole record from the page and sends it to the player. It runs for each change of the
// text. When the picture is selected no record is sent, but the controls are refreshed and the
// clip still counts as modified.
void TfrmVideoProcessing::SendTextWatermark() {
  if (w_ <= 0 || h_ <= 0) return;
  if (rbText->isChecked()) {
    tagWatermarkInfo& r = watermark_;
    // Clearing the record first also removes a picture path left from before, which may have run
    // into the font field; the font is therefore filled in afterwards.
    r = tagWatermarkInfo{};
    r.kind = WatermarkText;
    r.region = {double(seWatermarkLeft->value()) / w_, double(seWatermarkTop->value()) / h_, 1.0, 1.0};
    r.transparency = int(atbWatermarkTransparency->Position());
    // At most 255 units are copied into the field of 256. The copy brings no NUL of its own: the
    // cleared record supplies it.
    const std::u16string text = EdtText->text().left(255).toStdU16String();
    std::copy(text.begin(), text.end(), r.text);
    r.font = watermarkFont_;
    OrvoSetWatermark(&r, player_);
  }
  EnableWatermarkControls();
  Modify();
}

// Does nothing until the picture button is selected, a path is present and the frame size is
// known. It does not mark the clip as modified; the callers do that.
void TfrmVideoProcessing::SendImageWatermark() {
  if (w_ <= 0 || h_ <= 0 || !rbImage->isChecked() || beImage->text().isEmpty()) return;
  tagWatermarkInfo& r = watermark_;
  r = tagWatermarkInfo{};
  r.kind = WatermarkImage;
  r.region = {double(seWatermarkLeft->value()) / w_, double(seWatermarkTop->value()) / h_,
              double(seWatermarkWidth->value()) / w_, double(seWatermarkHeight->value()) / h_};
  r.transparency = int(atbWatermarkTransparency->Position());
  // The path runs on into the font field (259 characters and a NUL).
  const std::u16string path = beImage->text().left(kMaxImagePath).toStdU16String();
  // The size counts the closing NUL as well: the longest path, 259 characters, takes 260 * 2 = 520
  // bytes from the start of the text field. The font of a picture record is therefore not usable
  // as a font.
  std::memcpy(reinterpret_cast<char*>(&r) + offsetof(tagWatermarkInfo, text), path.c_str(), (path.size() + 1) * 2);
  OrvoSetWatermark(&r, player_);
}

void TfrmVideoProcessing::ChooseWatermarkImage() {
  if (w_ <= 0 || h_ <= 0) return;
  QStringList files;
  // The file type selected when the dialog opens, the first of the three in the filter text.
  int filter = 1;
  bool chosen = kit::OpenFileDialog(this, "Open", "JPEG File(*.jpg, *.jpeg)|*.jpg; *.jpeg|PNG File(*.png)|*.png|BMP File(*.bmp)|*.bmp",
                                    QString(), false, files, &filter) &&
                !files.isEmpty();
  // A path the record cannot hold whole counts as no choice: cut, it would
  // name another file.
  if (chosen && files.front().toStdU16String().size() > size_t(kMaxImagePath)) {
    WriteLog("Watermark picture path too long, not used: " + files.front(), llWarning);
    chosen = false;
  }
  if (chosen) {
    {
      // Selecting the picture button would otherwise run its toggled handler, which sends the
      // watermark too; here it is sent once, after the path is in place.
      LoadGuard g(loading_);
      beImage->setText(files.front());
      rbImage->setChecked(true);
    }
    SendImageWatermark();
  } else {
    // With no usable file the page goes back to the text watermark, so the picture button is never
    // left selected over an empty path.
    rbText->setChecked(true);
    SendTextWatermark();
    rbText->setFocus();
  }
  EnableWatermarkControls();
  Modify();
}

// Corrects the partner of the edited box under the guard, then sends the area once. A size that no
// longer fits moves the position back; for a picture, a position too far out shrinks the size.
void TfrmVideoProcessing::WatermarkSpinChanged(QSpinBox* edit) {
  if (Loading() || w_ <= 0 || h_ <= 0) return;
  {
    LoadGuard g(loading_);
    if (edit == seWatermarkWidth && seWatermarkLeft->value() + seWatermarkWidth->value() > w_)
      seWatermarkLeft->setValue(Round(w_ - seWatermarkWidth->value()));
    else if (edit == seWatermarkHeight && seWatermarkTop->value() + seWatermarkHeight->value() > h_)
      seWatermarkTop->setValue(Round(h_ - seWatermarkHeight->value()));
    if (rbImage->isChecked()) {
      // The limit for a moved picture is the cropped size when crop is on. With a crop width of
      // 800 and a watermark 200 wide, a left of 700 cuts the width to 100.
      const int pw = cbEnableCrop->isChecked() ? seCropWidth->value() : w_;
      const int ph = cbEnableCrop->isChecked() ? seCropHeight->value() : h_;
      if (edit == seWatermarkLeft && seWatermarkLeft->value() + seWatermarkWidth->value() > pw)
        seWatermarkWidth->setValue(Round(pw - seWatermarkLeft->value()));
      else if (edit == seWatermarkTop && seWatermarkTop->value() + seWatermarkHeight->value() > ph)
        seWatermarkHeight->setValue(Round(ph - seWatermarkTop->value()));
    }
  }
  SetWatermarkRegion();
  Modify();
}

// Turns the boxes into fractions of the visible picture, which is the cropped area when the
// context has crop switched on. For a frame 1920 wide cropped to half, a left of 96 is 96 / 960 =
// 0.1.
void TfrmVideoProcessing::SetWatermarkRegion() {
  double a = w_, b = h_;
  if (MBGetCropValidate(ctx_)) {
    // At least 1, because the crop boxes allow a size of 0 and this value is divided by below. It
    // is held in a double, so the division keeps its fraction.
    a = std::max(1, Round(w_ * cropArea_.width));
    b = std::max(1, Round(h_ * cropArea_.height));
  }
  const OrvoClipRect r{seWatermarkLeft->value() / a, seWatermarkTop->value() / b, seWatermarkWidth->value() / a,
                       seWatermarkHeight->value() / b};
  OrvoSetWatermarkRegion(&r, player_);
}

// The single place where the two boxes become a time range, for the fields, the context and the
// player together. The seconds are widened to 64 bits before they are multiplied, so the product
// cannot overflow an int.
void TfrmVideoProcessing::TakeDeinterlaceRange() {
  deinterlaceStart_ = int64_t(seStart->value()) * kUnitsPerSecond;
  deinterlaceEnd_ = int64_t(seEnd->value()) * kUnitsPerSecond;
  MBSetDeinterlacedStart(deinterlaceStart_, ctx_);
  MBSetDeinterlacedEnd(deinterlaceEnd_, ctx_);
  OrvoSetDeinterlaced(deinterlaceStart_, deinterlaceEnd_, player_);
}

// ---- writing back and closing -----------------------------------------------------------

void TfrmVideoProcessing::WriteBack() {
  // Markers at both ends mean no trim: it is switched off and the start and end are not written.
  if (atbClip->StartPos() == 0 && atbClip->EndPos() == atbClip->Max()) {
    calls_->SetClipValidate(index_, 0, instance_);
  } else {
    calls_->SetClipValidate(index_, 1, instance_);
    calls_->SetClipStart(index_, TimeFromBar(atbClip->StartPos()), instance_);
    calls_->SetClipEnd(index_, TimeFromBar(atbClip->EndPos()), instance_);
  }
  // isVisibleTo asks whether the button would show if the dialog did, so the answer holds even
  // while the window itself is hidden. A muted clip has its audio switched off and its stored
  // volume left alone.
  if (btnMaxVolume->isVisibleTo(this)) {
    calls_->SetAudioValidate(TRUE, index_, instance_);
    calls_->SetAudioVolume(int(tbVolume->Position()), index_, instance_);
  } else {
    calls_->SetAudioValidate(FALSE, index_, instance_);
  }
  if (cbEnableCrop->isChecked()) {
    MBSetCropValidate(TRUE, ctx_);
    // The dialog's own copy is the starting value, for the case without a player; otherwise the
    // player's area is asked for, which includes a crop set in the picture itself.
    OrvoClipRect area = cropArea_;
    if (player_) OrvoGetCrop(&area, player_);
    MBSetCropRect(-1, area.x, area.y, area.width, area.height, ctx_);
  } else {
    MBSetCropValidate(FALSE, ctx_);
  }
  if (cbEnableWatermark->isChecked()) {
    MBSetWatermarkValidate(TRUE, ctx_);
    // As with the crop, the player's record is preferred, since font and area changes are sent
    // there without being copied into watermark_.
    tagWatermarkInfo info = watermark_;
    if (player_) OrvoGetWatermark(&info, player_);
    MBSetWatermark(&info, ctx_);
  } else {
    MBSetWatermarkValidate(FALSE, ctx_);
  }
  if (cbEnableDeinterlace->isChecked()) {
    MBSetDeinterlacedValidate(TRUE, ctx_);
    MBSetDeinterlacedStart(deinterlaceStart_, ctx_);
    MBSetDeinterlacedEnd(deinterlaceEnd_, ctx_);
  } else {
    MBSetDeinterlacedValidate(FALSE, ctx_);
  }
  modified_ = false;
}

void TfrmVideoProcessing::closeEvent(QCloseEvent* e) {
  // Asks only about unsaved changes when no result has been set yet, so OK and Cancel are not
  // followed by a second question.
  if (modified_ && ModalResult() == mrNone) {
    switch (kit::MessageBox(this, "Do you want to save the changes?", "Information", MB_YESNOCANCEL | MB_ICONQUESTION)) {
      case IDYES:
        WriteBack();
        // Saving from this question has to count as OK, because EditVideoClip stores the edit data
        // for mrOk and no other result.
        SetModalResult(mrOk);
        break;
      case IDNO:
        break;
      // Cancel, or any other answer, keeps the dialog open with its changes.
      default:
        e->ignore();
        return;
    }
  }
  TSkinForm::closeEvent(e);
}

// Runs the dialog for one clip of the timeline and returns its modal result. Source and clip are
// set before ShowModal, since FormShow reads both.
int EditVideoClip(QWidget* owner, CTimeLineInstance* instance, int index) {
  TfrmVideoProcessing dialog(owner);
  const WCHAR* path = KTGetMediaFileName(index, instance);
  dialog.SetVideoSource(path ? QString::fromUtf16(path) : QString(), KTGetMediaEditData(index, instance));
  dialog.SetTimelineMedia(instance, index);
  const int result = dialog.ShowModal();
  // The edit data goes back to the timeline on mrOk alone, while the object update below runs
  // after any result.
  if (result == mrOk) KTSetMediaEditData(index, dialog.EditContext(), instance);
  KTUpdateObject(index, ListType(0), instance);
  return result;
}
