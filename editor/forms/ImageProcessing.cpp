// The image edit dialog.
#include "ImageProcessing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSizeGrip>
#include <algorithm>
#include <climits>
#include <cmath>

#include "QVImageProcessing.h"
#include "QVTimeLine.h"
#include "StillEdit.h"
#include "kit/Bindings.h"
#include "kit/Log.h"
#include "kit/Prompts.h"
#include "win32/wstring.h"

namespace {
// The call table carries the timeline as void*, so its entries cast it back here.
CTimeLineInstance* Tl(void* h) { return static_cast<CTimeLineInstance*>(h); }

constexpr int kToolBarHeight = 48, kBottomBarHeight = 46;

// The editor calls a plain function and hands back the form it was given at creation. The form
// must live as long as the editor, which the destructor ensures by ending the editor itself.
void QV_STDCALL OnEditorNotice(unsigned code, int64_t value, void* form) {
  static_cast<TfrmImageProcessing*>(form)->Notify(code, value);
}

// The effect parameters the editor reports for the chosen effect.
struct ParamTarget {
  TfrmImageProcessing* form;
  // The next free label and slider pair during the enumeration, and the number of pairs in use
  // after it.
  int count = 0;
};

// Called for each parameter of the chosen effect. It fills and shows the next label and slider
// pair. A null parameter answers 0; a fourth or later one is passed over with 1, because the page
// has three pairs.
int QV_STDCALL OnEffectParam(const tagEffectParam* p, void* user) {
  if (!p) return 0;
  auto* t = static_cast<ParamTarget*>(user);
  if (t->count >= 3) return 1;
  QLabel* labels[] = {t->form->lblParam1, t->form->lblParam2, t->form->lblParam3};
  TOrvoTrackBar* bars[] = {t->form->tbParam1, t->form->tbParam2, t->form->tbParam3};
  // The name may fill its whole field without a NUL, so the search for the end stops at
  // kPixfxNameChars.
  labels[t->count]->setText(QString::fromUtf16(p->name, std::find(p->name, p->name + kPixfxNameChars, u'\0') - p->name));
  // Notify holds a LoadGuard around the enumeration, so moving the slider here does not run the
  // effect.
  bars[t->count]->SetPosition(p->defaultValue);
  labels[t->count]->show();
  bars[t->count]->show();
  ++t->count;
  return 1;
}

QWidget* Page(QStackedWidget* stack, const QString& name) {
  auto* p = new QWidget;
  p->setObjectName(name);
  stack->addWidget(p);
  return p;
}

QSpinBox* Spin(QWidget* parent, const QString& name, int x, int lo, int hi) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setGeometry(x, 12, 64, 24);
  s->setRange(lo, hi);
  return s;
}

// The maximum is set before the position, so that a start value such as 255 already lies within
// the range.
TOrvoTrackBar* Slider(QWidget* parent, const QString& name, int x, int w, int max, int value) {
  auto* b = new TOrvoTrackBar(parent, name);
  b->setGeometry(x, 10, w, 26);
  SkinClipBar(b, false);
  b->SetMax(max);
  b->SetPosition(value);
  return b;
}

// The low byte is red: Orange, 0x000080FF, has red 255, green 128 and blue 0. ShowFont looks an
// entry up by its exact value.
const struct {
  const char* name;
  uint32_t color;  // 0x00BBGGRR
} kFontColors[] = {{"White", 0x00FFFFFF}, {"Black", 0x00000000}, {"Red", 0x000000FF},   {"Yellow", 0x0000FFFF},
                   {"Green", 0x0000FF00}, {"Blue", 0x00FF0000},  {"Orange", 0x000080FF}, {"Gray", 0x00808080}};
}  // namespace

// The dialog reads and writes clip data through this table. It is static because the constructor
// keeps its address. A clip without a file name gives an empty string.
const TImageClipCalls& TimelineImageCalls() {
  static const TImageClipCalls calls{
      [](int i, void* h) { return KTGetMediaType(i, Tl(h)); },
      [](int i, void* h) {
        const WCHAR* p = KTGetMediaFileName(i, Tl(h));
        return p ? QString::fromUtf16(p) : QString();
      },
      [](int i, void* h) { return KTGetMediaColor(i, Tl(h)); },
      [](void* h) { return KTGetMediaDefaultWidth(Tl(h)); },
      [](void* h) { return KTGetMediaDefaultHeight(Tl(h)); },
      [](int i, void* h) { return KTGetMediaEditData(i, Tl(h)); },
      [](int i, void* d, void* h) { KTSetMediaEditData(i, d, Tl(h)); },
  };
  return calls;
}

TfrmImageProcessing::TfrmImageProcessing(QWidget* owner)
    : TSkinForm(owner, "frmImageProcessing"), calls_(&TimelineImageCalls()) {
  setWindowTitle("Image Processing");
  setStyleSheet("TfrmImageProcessing { background: #e8e8e8; }");
  setAutoFillBackground(true);
  // resizeEvent reaches the controls through their pointers, so they are built before the window
  // gets its size.
  BuildControls();
  setMinimumSize(800, 600);
  resize(987, 618);
  // Left and right arrows typed anywhere in the dialog but an edit box move
  // what the canvas has selected.
  qApp->installEventFilter(this);
}

TfrmImageProcessing::~TfrmImageProcessing() {
  // The filter goes before the editor, because eventFilter asks the editor for its canvas. A
  // dialog that was never shown has no editor to end.
  qApp->removeEventFilter(this);
  if (editor_) OrvoDeinitImageProcessing(editor_);
}

// Makes the five tool pages, the canvas and the bottom bar, then connects them. Start values are
// set before the handlers are connected, since there is no editor until FormShow. Controls placed
// at x 0 get their real place from resizeEvent and LayoutBottomBar.
void TfrmImageProcessing::BuildControls() {
  title = MakeTitleBar(this, "Edit Photo", 987);
  btnMax = MakeButton(this, "btnMax", "ClipMaximize", 0, 5);
  btnNormal = MakeButton(this, "btnNormal", "ClipRestore", 0, 5);
  btnNormal->hide();
  connect(btnMax, &QAbstractButton::clicked, [this] {
    // Maximised, the window fills the screen's work area.
    showMaximized();
    btnMax->hide();
    btnNormal->show();
  });
  connect(btnNormal, &QAbstractButton::clicked, [this] {
    showNormal();
    btnNormal->hide();
    btnMax->show();
  });

  pgcToolBar = new QStackedWidget(this);
  pgcToolBar->setObjectName("pgcToolBar");
  tsHome = Page(pgcToolBar, "tsHome");
  tsText = Page(pgcToolBar, "tsText");
  tsCrop = Page(pgcToolBar, "tsCrop");
  tsFilter = Page(pgcToolBar, "tsFilter");
  tsRotate = Page(pgcToolBar, "tsRotate");

  mbNew = MakeButton(tsHome, "mbNew", "ClipButton", 10, 11, "New");
  btnText = MakeButton(tsHome, "btnText", "ClipButton", 98, 11, "Text");
  btnCrop = MakeButton(tsHome, "btnCrop", "ClipButton", 186, 11, "Crop");
  btnFilter = MakeButton(tsHome, "btnFilter", "ClipButton", 274, 11, "Effects");
  btnRotate = MakeButton(tsHome, "btnRotate", "ClipButton", 362, 11, "Rotate");
  btnUndo = MakeButton(tsHome, "btnUndo", "ClipButton", 480, 11, "Undo");
  btnRedo = MakeButton(tsHome, "btnRedo", "ClipButton", 568, 11, "Redo");
  BtnSave = MakeButton(tsHome, "BtnSave", "ClipButton", 686, 11, "Save");

  btnNewText = MakeButton(tsText, "btnNewText", "ClipButton", 10, 11, "Add");
  btnDelText = MakeButton(tsText, "btnDelText", "ClipButton", 98, 11, "Delete");
  cmbFont = new QComboBox(tsText);
  cmbFont->setObjectName("cmbFont");
  cmbFont->setGeometry(190, 12, 160, 24);
  cmbFontColor = new QComboBox(tsText);
  cmbFontColor->setObjectName("cmbFontColor");
  cmbFontColor->setGeometry(356, 12, 90, 24);
  // The colour travels as the item's data, which FontRecord reads back and ShowFont searches.
  for (const auto& c : kFontColors) cmbFontColor->addItem(c.name, QVariant::fromValue(c.color));
  seFontSize = Spin(tsText, "seFontSize", 452, 1, 200);
  seFontSize->setValue(8);
  btnBold = MakeButton(tsText, "btnBold", "ClipLetter", 522, 13, "B");
  btnItalic = MakeButton(tsText, "btnItalic", "ClipLetter", 548, 13, "I");
  btnUnderline = MakeButton(tsText, "btnUnderline", "ClipLetter", 574, 13, "U");
  btnStrikeOut = MakeButton(tsText, "btnStrikeOut", "ClipLetter", 600, 13, "S");
  tbAlpha = Slider(tsText, "tbAlpha", 630, 150, 255, 255);
  btnBack = MakeButton(tsText, "btnBack", "ClipButton", 790, 11, "OK");

  MakeLabel(tsCrop, "lblCropLeft", "Left", 10, 15, 34);
  // The crop boxes allow just 0 until the Crop button learns the picture's size and widens their
  // ranges.
  seCropLeft = Spin(tsCrop, "seCropLeft", 44, 0, 0);
  MakeLabel(tsCrop, "lblCropTop", "Top", 116, 15, 30);
  seCropTop = Spin(tsCrop, "seCropTop", 146, 0, 0);
  MakeLabel(tsCrop, "lblCropWidth", "Width", 218, 15, 40);
  seCropWidth = Spin(tsCrop, "seCropWidth", 258, 0, 0);
  MakeLabel(tsCrop, "lblCropHeight", "Height", 330, 15, 44);
  seCropHeight = Spin(tsCrop, "seCropHeight", 374, 0, 0);
  btnResetCrop = MakeButton(tsCrop, "btnResetCrop", "ClipButton", 470, 11, "Reset");
  btnCancelCrop = MakeButton(tsCrop, "btnCancelCrop", "ClipButton", 558, 11, "Cancel");
  btnOKCrop = MakeButton(tsCrop, "btnOKCrop", "ClipButton", 646, 11, "OK");

  lblParam1 = MakeLabel(tsFilter, "lblParam1", QString(), 10, 15, 80);
  tbParam1 = Slider(tsFilter, "tbParam1", 90, 120, 100, 0);
  lblParam2 = MakeLabel(tsFilter, "lblParam2", QString(), 220, 15, 80);
  tbParam2 = Slider(tsFilter, "tbParam2", 300, 120, 100, 0);
  lblParam3 = MakeLabel(tsFilter, "lblParam3", QString(), 430, 15, 80);
  tbParam3 = Slider(tsFilter, "tbParam3", 510, 120, 100, 0);
  btnResetEffect = MakeButton(tsFilter, "btnResetEffect", "ClipButton", 646, 11, "Reset");
  btnCancelFilter = MakeButton(tsFilter, "btnCancelFilter", "ClipButton", 734, 11, "Cancel");
  btnOkFilter = MakeButton(tsFilter, "btnOkFilter", "ClipButton", 822, 11, "OK");

  btn90 = MakeButton(tsRotate, "btn90", "ClipRotateRight", 10, 9, "90");
  btnMinus90 = MakeButton(tsRotate, "btnMinus90", "ClipRotateLeft", 48, 9, "90");
  // The caption sits inside the ring of the turn picture, on its colour.
  for (QWidget* b : {btn90, btnMinus90}) {
    QPalette light = b->palette();
    light.setColor(QPalette::ButtonText, Qt::white);
    b->setPalette(light);
  }
  btnHFlip = MakeButton(tsRotate, "btnHFlip", "ClipButton", 96, 11, "H_Flip");
  btnVFlip = MakeButton(tsRotate, "btnVFlip", "ClipButton", 184, 11, "V_Flip");
  btnRotateReset = MakeButton(tsRotate, "btnRotateReset", "ClipButton", 290, 11, "Reset");
  btnRotateOK = MakeButton(tsRotate, "btnRotateOK", "ClipButton", 378, 11, "OK");
  for (QWidget* w : {btnResetCrop, btnResetEffect, btnRotateReset, btnDelText}) w->setEnabled(false);

  pnlCanvas = new QWidget(this);
  pnlCanvas->setObjectName("pnlCanvas");
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  btnPrevious = MakeButton(pnlBottom, "btnPrevious", "ClipButton", 0, 10, "Previous Photo");
  btnPrevious->Tag = 0;
  btnNext = MakeButton(pnlBottom, "btnNext", "ClipButton", 0, 10, "Next Photo");
  btnNext->Tag = 1;
  for (TPictureButton* b : {btnPrevious, btnNext}) b->resize(110, b->height());
  btnZoomIn = MakeButton(pnlBottom, "btnZoomIn", "ClipVolumeUp", 0, 10);
  btnZoomOut = MakeButton(pnlBottom, "btnZoomOut", "ClipVolumeDown", 0, 10);
  btnAutoSize = MakeButton(pnlBottom, "btnAutoSize", "ClipButton", 0, 10, "Fit to Screen");
  btnActualSize = MakeButton(pnlBottom, "btnActualSize", "ClipButton", 0, 10, "Actual Size");
  for (TPictureButton* b : {btnAutoSize, btnActualSize}) b->resize(100, b->height());
  seScale = new QDoubleSpinBox(pnlBottom);
  seScale->setObjectName("seScale");
  seScale->setRange(8, 3200);
  seScale->setSingleStep(5);
  seScale->setDecimals(0);
  seScale->setValue(100);
  seScale->resize(70, 24);
  lblPercent = MakeLabel(pnlBottom, "lblPercent", "%", 0, 0, 14);
  lblInfo = MakeLabel(this, "lblInfo", QString(), 10, 0, 600);
  auto* grip = new QSizeGrip(this);
  grip->setObjectName("grip");
  grip->resize(16, 16);

  // Tools.
  connect(btnText, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsText);
    OrvoBeginText(FontRecord(), editor_);
    OrvoNewText(editor_);
  });
  connect(btnNewText, &QAbstractButton::clicked, [this] {
    cmbFont->setFocus();
    OrvoNewText(editor_);
  });
  connect(btnDelText, &QAbstractButton::clicked, [this] {
    OrvoDeleteSelText(editor_);
    btnDelText->setEnabled(false);
  });
  connect(btnBack, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsHome);
    OrvoEndText(editor_);
    // The enabled state of BtnSave doubles as the mark for unsaved changes: AskToSave and Save
    // both test it. A new command that changes the picture must enable it too.
    BtnSave->setEnabled(true);
  });
  connect(cmbFont, &QComboBox::currentIndexChanged, [this] { FontChanged(ImageFontFace); });
  connect(cmbFontColor, &QComboBox::currentIndexChanged, [this] { FontChanged(ImageFontColor); });
  connect(seFontSize, &QSpinBox::valueChanged, [this] { FontChanged(ImageFontSize); });
  tbAlpha->OnTrackChange = [this](TOrvoTrackBar*, int64_t) {
    FontChanged(ImageFontAlpha);
    // Just a change by the user moves the focus. ShowFont also moves this slider, but under a
    // LoadGuard.
    if (!loading_) cmbFont->setFocus();
  };
  // Each letter in the style it toggles.
  for (int i = 0; TPictureButton* b : {btnBold, btnItalic, btnUnderline, btnStrikeOut}) {
    QFont letter = b->font();
    letter.setBold(i == 0);
    letter.setItalic(i == 1);
    letter.setUnderline(i == 2);
    letter.setStrikeOut(i == 3);
    b->setFont(letter);
    ++i;
    b->setCheckable(true);
    connect(b, &QAbstractButton::toggled, [this] {
      FontChanged(ImageFontStyle);
      if (!loading_) cmbFont->setFocus();
    });
  }

  connect(btnCrop, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsCrop);
    OrvoBeginCrop(editor_);
    // ProposeCrop divides by this size. It is read at the start of each crop because an earlier
    // crop or turn may have changed it.
    OrvoGetImageSize(&pictureW_, &pictureH_, editor_);
    // Without the guard, each range or value set below could call ProposeCrop with the boxes half
    // filled.
    LoadGuard g(loading_);
    for (auto [s, max] : {std::pair{seCropLeft, pictureW_}, {seCropWidth, pictureW_}, {seCropTop, pictureH_},
                          {seCropHeight, pictureH_}}) {
      s->setRange(0, std::max(max, 0));
      s->setValue(0);
    }
    btnResetCrop->setEnabled(OrvoCanRestoreCrop(editor_));
  });
  for (QSpinBox* s : {seCropLeft, seCropTop, seCropWidth, seCropHeight}) {
    connect(s, &QSpinBox::valueChanged, [this] {
      if (!loading_) ProposeCrop();
    });
    s->installEventFilter(this);  // Enter proposes too
  }
  connect(btnOKCrop, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsHome);
    // OK passes -1 and Cancel 0, and just OK marks the picture as changed. The effect page uses
    // the same two values.
    OrvoEndCrop(-1, editor_);
    btnResetCrop->setEnabled(true);
    BtnSave->setEnabled(true);
  });
  connect(btnCancelCrop, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsHome);
    OrvoEndCrop(0, editor_);
  });
  connect(btnResetCrop, &QAbstractButton::clicked, [this] {
    OrvoRestoreCrop(editor_);
    btnResetCrop->setEnabled(false);
  });

  connect(btnFilter, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsFilter);
    // Zoom stays off while the effect page is open. OK, Cancel and the editor's own end notice in
    // Notify each turn it on again, so another way out of the page must do the same.
    SetZoomControls(false);
    btnResetEffect->setEnabled(OrvoCanRestoreEffect(editor_));
    // Hidden before OrvoBeginEffect, so that a choice reported during that call can show its
    // sliders and they stay visible.
    for (QWidget* w : std::initializer_list<QWidget*>{lblParam1, lblParam2, lblParam3, tbParam1, tbParam2, tbParam3})
      w->hide();
    OrvoBeginEffect(editor_);
  });
  for (TOrvoTrackBar* b : {tbParam1, tbParam2, tbParam3})
    b->OnTrackChange = [this](TOrvoTrackBar*, int64_t) {
      // effectId_ is -1 until Notify hears of a chosen effect, and loading_ is set while Notify
      // moves the sliders. In both cases there is nothing to run.
      if (loading_ || effectId_ < 0) return;
      if (paramCount_ == 0) {
        OrvoExcuteEffect(effectId_, nullptr, 0, editor_);
        return;
      }
      // Sliders the effect does not use are sent as 0: two parameters at 40 and 60 give {40, 60,
      // 0} with a count of 2.
      const int32_t values[3] = {int32_t(tbParam1->Position()), paramCount_ > 1 ? int32_t(tbParam2->Position()) : 0,
                                 paramCount_ > 2 ? int32_t(tbParam3->Position()) : 0};
      OrvoExcuteEffect(effectId_, values, paramCount_, editor_);
    };
  connect(btnOkFilter, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsHome);
    OrvoEndEffect(-1, editor_);
    btnResetEffect->setEnabled(true);
    BtnSave->setEnabled(true);
    SetZoomControls(true);
  });
  connect(btnCancelFilter, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsHome);
    OrvoEndEffect(0, editor_);
    SetZoomControls(true);
  });
  connect(btnResetEffect, &QAbstractButton::clicked, [this] {
    OrvoRestoreEffect(editor_);
    btnResetEffect->setEnabled(false);
  });

  connect(btnRotate, &QAbstractButton::clicked, [this] {
    pgcToolBar->setCurrentWidget(tsRotate);
    btnRotateReset->setEnabled(OrvoCanRestoreRotate(editor_));
  });
  const std::pair<TPictureButton*, std::function<void()>> turns[] = {
      {btn90, [this] { OrvoRotateImage(1, editor_); }},
      {btnMinus90, [this] { OrvoRotateImage(3, editor_); }},
      {btnHFlip, [this] { OrvoFlipImage(1, editor_); }},
      {btnVFlip, [this] { OrvoFlipImage(2, editor_); }},
  };
  // op is captured by copy, because turns is gone when BuildControls returns and a reference would
  // dangle at the first click. Reset is enabled by what the editor reports after the step.
  for (const auto& [button, op] : turns)
    connect(button, &QAbstractButton::clicked, [this, op] {
      op();
      BtnSave->setEnabled(true);
      btnRotateReset->setEnabled(OrvoCanRestoreRotate(editor_));
    });
  connect(btnRotateReset, &QAbstractButton::clicked, [this] {
    OrvoRestoreRotate(editor_);
    btnRotateReset->setEnabled(false);
  });
  // Each turn or flip was carried out at its own click, so OK just goes back to the home page.
  connect(btnRotateOK, &QAbstractButton::clicked, [this] { pgcToolBar->setCurrentWidget(tsHome); });
  connect(btnUndo, &QAbstractButton::clicked, [this] {
    OrvoUndo(editor_);
    // Undo also leaves the picture different from what was last saved, so it counts as a change.
    BtnSave->setEnabled(true);
  });
  connect(btnRedo, &QAbstractButton::clicked, [this] {
    OrvoRedo(editor_);
    BtnSave->setEnabled(true);
  });
  connect(BtnSave, &QAbstractButton::clicked, [this] { Save(); });

  // Zoom and moves.
  connect(btnZoomIn, &QAbstractButton::clicked, [this] {
    // zoom_ is a factor and keeps what the editor returns, which may differ from what was asked: a
    // step up from 1.0 asks for 1.1, and the box shows the result in percent.
    zoom_ = OrvoScaleImage(zoom_ + 0.1, editor_);
    ShowZoom();
  });
  connect(btnZoomOut, &QAbstractButton::clicked, [this] {
    zoom_ = OrvoScaleImage(zoom_ - 0.1, editor_);
    ShowZoom();
  });
  connect(btnActualSize, &QAbstractButton::clicked, [this] {
    zoom_ = OrvoScaleImage(1.0, editor_);
    // This button and btnAutoSize take turns: each disables itself and enables the other. A resize
    // enables both, since the fitting scale depends on the canvas.
    btnActualSize->setEnabled(false);
    btnAutoSize->setEnabled(true);
    ShowZoom();
  });
  connect(btnAutoSize, &QAbstractButton::clicked, [this] {
    zoom_ = OrvoAutoSizeImage(editor_);
    btnAutoSize->setEnabled(false);
    btnActualSize->setEnabled(true);
    ShowZoom();
  });
  connect(seScale, &QDoubleSpinBox::valueChanged, [this](double v) {
    // ShowZoom writes a rounded percentage here. Sent back to the editor, it would replace the
    // exact zoom: 0.337 shows as 34 and would turn into 0.34.
    if (loading_) return;
    // The box keeps to 8..3200 %; the editor gets what the box shows.
    zoom_ = OrvoScaleImage(std::clamp(v, 8.0, 3200.0) / 100, editor_);
  });
  connect(btnPrevious, &QAbstractButton::clicked, [this] { Move(false); });
  connect(btnNext, &QAbstractButton::clicked, [this] { Move(true); });

  // LoadClip posts this message instead of fitting the picture itself, so that in FormShow the
  // editor has been told the canvas size by the time it is handled.
  OnMessage(kMsgFitPicture, [this](WPARAM w, LPARAM l) {
    const int width = int(w), height = int(l);
    const int room = pnlCanvas->height();
    // A picture that fits in both directions gets no new scale here.
    if (width > pnlCanvas->width() || height > room) {
      zoom_ = OrvoAutoSizeImage(editor_);
      LoadGuard g(loading_);
      seScale->setValue(std::round(zoom_ * 100));
    }
    // Text is added at a size that looks the same at any zoom.
    LoadGuard g(loading_);
    // At 100 % the size is 8, at 50 % it is 16. At 3200 % the division gives 0.25, which rounds to
    // 0 and is raised to 1, the smallest size the box takes.
    seFontSize->setValue(std::clamp(int(std::lround(800.0 / std::max(seScale->value(), 1.0))), 1, 200));
    return LRESULT(0);
  });
}

// Must be called before the dialog is shown, since FormShow loads the clip at index. The index
// counts from 0, so the last clip is count - 1.
void TfrmImageProcessing::SetTimelineImages(CTimeLineInstance* instance, int index, int count) {
  instance_ = instance;
  index_ = index;
  count_ = count;
}

void TfrmImageProcessing::FormShow() {
  // The set-up runs once. A second pass would create another editor and shift the tool row again.
  if (editor_) return;
  editor_ = OrvoInitImageProcessing(&OnEditorNotice, this, win32::WidgetWindow(pnlCanvas), 0);
  SetEmptyTools();
  btnPrevious->show();
  btnNext->show();
  pgcToolBar->setCurrentWidget(tsHome);
  {
    // Filling the list changes its current item, and unguarded that would send a font to the
    // editor before the choice below is made.
    LoadGuard g(loading_);
    cmbFont->clear();
    WCHAR name[32];
    for (int i = 0, n = OrvoGetFontCount(); i < n; ++i) cmbFont->addItem(QString::fromUtf16(OrvoGetFontName(i, name)));
    // Takes the second font, or the first if it is alone. An empty list gives -1, which is no
    // choice.
    cmbFont->setCurrentIndex(std::min(1, cmbFont->count() - 1));
  }
  EnableSteps();
  // No New command here: the row starts in its place.
  const int shift = btnText->x() - mbNew->x();
  mbNew->hide();
  for (QWidget* w : {btnText, btnCrop, btnFilter, btnRotate}) w->move(w->x() - shift, w->y());
  LoadClip();
  LayoutBottomBar();
  OrvoResizeImageCanvas(pnlCanvas->width(), pnlCanvas->height(), editor_);
}

// Turns the tools off when there is no usable picture. LoadClip enables Text, Crop, Effects and
// Rotate again; Undo and Redo wait for the editor's notices, and Save for a change.
void TfrmImageProcessing::SetEmptyTools() {
  for (QWidget* w : {btnText, btnCrop, btnFilter, BtnSave, btnRotate, btnRedo, btnUndo}) w->setEnabled(false);
}

// With three clips, index 0 enables just Next and index 2 just Previous. A single clip disables
// both.
void TfrmImageProcessing::EnableSteps() {
  btnPrevious->setEnabled(index_ > 0);
  btnNext->setEnabled(index_ < count_ - 1);
}

// Loads the clip at index_ into the editor together with its stored edits. It returns false, with
// the tools off, for a clip that is neither a picture nor a colour or that the editor cannot load;
// Move takes that as a sign to try the next one.
bool TfrmImageProcessing::LoadClip() {
  const int type = calls_->GetMediaType(index_, instance_);
  // Type 0 is loaded from its file below, type 1 as a plain colour.
  if (type != 0 && type != 1) {
    loaded_ = false;
    SetEmptyTools();
    return false;
  }
  // This edit data is freed once, after both branches, so neither of them may return early.
  void* data = calls_->GetMediaEditData(index_, instance_);
  int w = 0, h = 0;
  bool ok;
  if (type == 1) {
    const unsigned color = calls_->GetMediaColor(index_, instance_);
    // A colour has no size of its own and takes the timeline's default.
    w = calls_->GetMediaDefaultWidth(instance_);
    h = calls_->GetMediaDefaultHeight(instance_);
    ok = OrvoLoadFromDataColor(color, w, h, data, editor_);
    if (ok) {
      // Read back because the stored edits, a crop for instance, may have changed the size. The
      // fit message needs the result.
      OrvoGetImageSize(&w, &h, editor_);
      infoText_ = QString("Color size: %1 x %2").arg(w).arg(h);
      infoPath_.clear();
      ShowInfo();
    } else {
      WriteLog(QString("Failed to load color: %1").arg(color), llInfo);
    }
  } else {
    const QString path = calls_->GetMediaFileName(index_, instance_);
    ok = OrvoLoadFromData(win32::FromUtf8(path.toStdString()).c_str(), data, editor_);
    if (ok) {
      OrvoGetImageSize(&w, &h, editor_);
      infoText_ = QString("Image size: %1 x %2, File Name: ").arg(w).arg(h);
      // Kept apart from the text before it, so that ShowInfo can shorten the path alone.
      infoPath_ = path;
      ShowInfo();
    } else {
      WriteLog(QString("Failed to load file: %1").arg(path), llInfo);
    }
  }
  // The editor keeps its own copy of the edit data.
  MBFreeVideoEditContext(data);
  if (!ok) {
    loaded_ = false;
    SetEmptyTools();
    // AskToSave asks only in state 0, so a picture that failed to load can be left without a
    // question.
    saveState_ = 2;
    return false;
  }
  lblInfo->show();
  loaded_ = true;
  for (QWidget* w : {btnText, btnCrop, btnRotate, btnFilter}) w->setEnabled(true);
  // A picture just loaded has no unsaved changes, even if the one before it was left with Save
  // enabled.
  BtnSave->setEnabled(false);
  btnResetCrop->setEnabled(true);
  btnResetEffect->setEnabled(true);
  Post(kMsgFitPicture, WPARAM(w), LPARAM(h));
  return true;
}

// Goes one clip on or back and passes over those that LoadClip refuses: if clip 1 is refused, Next
// from 0 ends at 2. When the last clip in that direction is refused too, index_ stays there with
// the tools off.
void TfrmImageProcessing::Move(bool next) {
  const bool possible = next ? index_ < count_ - 1 : index_ > 0;
  if (possible) {
    // Asked before index_ changes, because Save writes to the clip at index_. Cancel leaves
    // everything as it is.
    if (!AskToSave()) return;
    saveState_ = 0;
    const int step = next ? 1 : -1;
    index_ += step;
    // LoadClip runs first for the current index, and the range is tested before each further step,
    // so index_ stays within 0 and count_ - 1.
    while (!LoadClip() && (next ? index_ < count_ - 1 : index_ > 0)) {
      saveState_ = 0;
      index_ += step;
    }
  }
  saveState_ = 0;
  EnableSteps();
}

// Returns false just when the user cancels, which tells Move and closeEvent to stay with this
// picture. With nothing changed it returns true without asking.
bool TfrmImageProcessing::AskToSave() {
  if (!BtnSave->isEnabled() || saveState_ != 0) return true;
  switch (kit::MessageBox(this, "Do you want to save the changes?", "Information", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      Save();
      return true;
    case IDNO:
      return true;
    default:
      return false;
  }
}

// Stores the editor's edits on the clip at index_ in the timeline; the picture file is not written
// here. Disabling the button clears the mark for unsaved changes.
void TfrmImageProcessing::Save() {
  if (!BtnSave->isEnabled()) return;
  calls_->SetMediaEditData(index_, OrvoSaveDataToStream(editor_), instance_);
  saveState_ = 0;
  BtnSave->setEnabled(false);
}

void TfrmImageProcessing::closeEvent(QCloseEvent* e) {
  if (!AskToSave()) {
    e->ignore();
    return;
  }
  TSkinForm::closeEvent(e);
}

// ---- editor notifications ----------------------------------------------------------------

void TfrmImageProcessing::Notify(unsigned code, int64_t value) {
  switch (code) {
    case ImageNotifyCrop:
      // INT64_MIN says the crop was ended in the editor, so the page closes without a call to
      // OrvoEndCrop. INT64_MAX says there is no area, and the boxes go to 0.
      if (value == INT64_MIN) {
        pgcToolBar->setCurrentWidget(tsHome);
        BtnSave->setEnabled(true);
        btnResetCrop->setEnabled(OrvoCanRestoreCrop(editor_));
      } else {
        int l = 0, t = 0, w = 0, h = 0;
        if (value != INT64_MAX) {
          // Four fields of 16 bits, from the top: left, top, width, height. The value
          // 0x000A001400640032 gives 10, 20, 100 and 50.
          const uint64_t v = uint64_t(value);
          l = int(v >> 48 & 0xFFFF), t = int(v >> 32 & 0xFFFF), w = int(v >> 16 & 0xFFFF), h = int(v & 0xFFFF);
        }
        // Without the guard, each box would send the area straight back to the editor through
        // ProposeCrop.
        LoadGuard g(loading_);
        seCropLeft->setValue(l);
        seCropTop->setValue(t);
        seCropWidth->setValue(w);
        seCropHeight->setValue(h);
      }
      break;
    case ImageNotifyEffect: {
      // The editor ended the effect itself. The steps match those of btnOkFilter, less the call to
      // OrvoEndEffect.
      if (value == INT64_MIN) {
        pgcToolBar->setCurrentWidget(tsHome);
        btnResetEffect->setEnabled(true);
        BtnSave->setEnabled(true);
        SetZoomControls(true);
        break;
      }
      // The value points to {current entry, enumerator}.
      const auto* choice = reinterpret_cast<const tagImageEffectChoice*>(static_cast<intptr_t>(value));
      // No choice or no entry gives -1, which keeps the sliders from running an effect.
      effectId_ = choice && choice->entry ? int(choice->entry->id) : -1;
      paramCount_ = 0;
      LoadGuard g(loading_);
      if (effectId_ >= 0 && choice->enumerator) {
        // The enumerator makes its calls before it returns, so the target can live on the stack
        // and its count can be read straight after.
        ParamTarget target{this};
        choice->enumerator(effectId_, &OnEffectParam, &target);
        paramCount_ = target.count;
      }
      QLabel* labels[] = {lblParam1, lblParam2, lblParam3};
      TOrvoTrackBar* bars[] = {tbParam1, tbParam2, tbParam3};
      const int32_t current[3] = {choice && choice->entry ? choice->entry->value1 : 0,
                                  choice && choice->entry ? choice->entry->value2 : 0,
                                  choice && choice->entry ? choice->entry->value3 : 0};
      // OnEffectParam has set the default values; the current ones now replace them. Pairs beyond
      // the count are hidden, as an effect shown before may have used more.
      for (int k = 0; k < 3; ++k) {
        if (k < paramCount_) {
          bars[k]->SetPosition(current[k]);
        } else {
          labels[k]->hide();
          bars[k]->hide();
        }
      }
      break;
    }
    case ImageNotifyRedo:
      // A notice that arrives while no picture is loaded must not enable the button. Undo follows
      // the same rule.
      btnRedo->setEnabled(value != 0 && loaded_);
      break;
    case ImageNotifyUndo:
      btnUndo->setEnabled(value != 0 && loaded_);
      break;
    case ImageNotifyText:
      // The special values are tested first, because anything else is taken as a pointer and read.
      // INT64_MIN disables Delete, INT64_MAX marks a change and enables Delete, and 0 opens the
      // text page.
      if (value == INT64_MIN) {
        btnDelText->setEnabled(false);
      } else if (value == INT64_MAX) {
        BtnSave->setEnabled(true);
        btnDelText->setEnabled(true);
      } else if (value == 0) {
        pgcToolBar->setCurrentWidget(tsText);
      } else {
        // The value points to the selected text's font.
        const tagOrvoFont font = *reinterpret_cast<const tagOrvoFont*>(static_cast<intptr_t>(value));
        ShowFont(font);
        OrvoBeginText(font, editor_);
        btnDelText->setEnabled(true);
        BtnSave->setEnabled(true);
      }
      break;
    default:
      break;
  }
}

// ---- text ------------------------------------------------------------------------------

tagOrvoFont TfrmImageProcessing::FontRecord() const {
  tagOrvoFont f{};
  // The face holds 32 units. Cutting the name at 31 leaves the last one as the NUL that the zeroed
  // record already contains.
  const std::u16string face = cmbFont->currentText().left(31).toStdU16String();
  std::copy(face.begin(), face.end(), f.face);
  f.size = seFontSize->value();
  const uint32_t color = cmbFontColor->currentData().toUInt();
  f.color = ColorAlphaToARGB(color, uint8_t(tbAlpha->Position()));
  // One bit for each style: 1 bold, 2 italic, 4 underline, 8 strike out. Bold and underlined gives
  // 5. ShowFont reads the same bits.
  f.style = (btnBold->isChecked() ? 1 : 0) | (btnItalic->isChecked() ? 2 : 0) | (btnUnderline->isChecked() ? 4 : 0) |
            (btnStrikeOut->isChecked() ? 8 : 0);
  return f;
}

// The whole font goes to the editor each time, and mask names the part that changed. Changes made
// under a LoadGuard send nothing.
void TfrmImageProcessing::FontChanged(int mask) {
  if (!loading_) OrvoSetFont(FontRecord(), mask, editor_);
}

void TfrmImageProcessing::ShowFont(const tagOrvoFont& font) {
  // The controls are set one by one. Unguarded, the first would send the editor a mix of the new
  // font and the old.
  LoadGuard g(loading_);
  const int face = cmbFont->findText(QString::fromUtf16(font.face, std::find(font.face, font.face + 32, u'\0') - font.face));
  // A font missing from the list leaves the box at its earlier choice, and a colour missing from
  // its list does the same below.
  if (face >= 0) cmbFont->setCurrentIndex(face);
  seFontSize->setValue(std::clamp(font.size, 1, 200));
  uint8_t alpha = 255;
  const uint32_t color = ARGBToColor(font.color, alpha);
  const int item = cmbFontColor->findData(QVariant::fromValue(color));
  if (item >= 0) cmbFontColor->setCurrentIndex(item);
  tbAlpha->SetPosition(alpha);
  btnBold->setChecked(font.style & 1);
  btnItalic->setChecked(font.style & 2);
  btnUnderline->setChecked(font.style & 4);
  btnStrikeOut->setChecked(font.style & 8);
}

// ---- crop and zoom ------------------------------------------------------------------------

void TfrmImageProcessing::ProposeCrop() {
  // The size is a divisor below, so without a known picture no area is proposed.
  if (pictureW_ <= 0 || pictureH_ <= 0) return;
  // The editor works in fractions of the picture: a left edge of 200 in a width of 800 is sent as
  // 0.25.
  const OrvoClipRect area{double(seCropLeft->value()) / pictureW_, double(seCropTop->value()) / pictureH_,
                          double(seCropWidth->value()) / pictureW_, double(seCropHeight->value()) / pictureH_};
  OrvoClipRect used{};
  OrvoSetCrop(area, &used, editor_);
  LoadGuard g(loading_);
  // The boxes show the area the editor really used. Rounding matters here: a product just below
  // 333 must show as 333, where plain truncation would give 332.
  seCropLeft->setValue(int(std::lround(used.x * pictureW_)));
  seCropTop->setValue(int(std::lround(used.y * pictureH_)));
  seCropWidth->setValue(int(std::lround(used.width * pictureW_)));
  seCropHeight->setValue(int(std::lround(used.height * pictureH_)));
}

void TfrmImageProcessing::SetZoomControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnZoomIn, btnZoomOut, btnActualSize, btnAutoSize, seScale, lblPercent})
    w->setEnabled(enabled);
}

void TfrmImageProcessing::ShowZoom() {
  {
    LoadGuard g(loading_);
    seScale->setValue(std::round(zoom_ * 100));
  }
  seScale->setFocus();
}

// ---- window ----------------------------------------------------------------------------------

void TfrmImageProcessing::ShowInfo() {
  // A file name too long for the line loses its middle, so that both the
  // folder it starts with and the file's own name stay readable.
  const QFontMetrics metrics = lblInfo->fontMetrics();
  // The path gets what the fixed text leaves: 380 pixels if the label is 600 wide and the text
  // takes 220. A negative rest counts as 0.
  const int room = lblInfo->width() - metrics.horizontalAdvance(infoText_);
  lblInfo->setText(infoText_ + metrics.elidedText(infoPath_, Qt::ElideMiddle, std::max(room, 0)));
}

void TfrmImageProcessing::resizeEvent(QResizeEvent* e) {
  TSkinForm::resizeEvent(e);
  const int w = width(), h = height();
  title.imgTitle->resize(w, title.imgTitle->height());
  title.btnClose->move(w - 26, 5);
  btnMax->move(w - 50, 5);
  btnNormal->move(w - 50, 5);
  title.btnMin->move(w - 74, 5);
  pgcToolBar->setGeometry(0, 30, w, kToolBarHeight);
  pnlCanvas->setGeometry(6, 30 + kToolBarHeight, w - 12, h - 30 - kToolBarHeight - kBottomBarHeight - 20);
  pnlBottom->setGeometry(0, h - kBottomBarHeight - 20, w, kBottomBarHeight);
  lblInfo->setGeometry(10, h - 20, w - 40, 18);
  // The label's width decides how much of the path fits, so the text is made again after each
  // resize.
  ShowInfo();
  if (auto* grip = findChild<QSizeGrip*>("grip")) grip->move(w - 16, h - 16);
  LayoutBottomBar();
  if (btnActualSize) {
    btnActualSize->setEnabled(true);
    btnAutoSize->setEnabled(true);
  }
  // Before FormShow there is no editor to tell; FormShow then passes on the canvas size itself.
  if (editor_) OrvoResizeImageCanvas(pnlCanvas->width(), pnlCanvas->height(), editor_);
}

void TfrmImageProcessing::LayoutBottomBar() {
  QWidget* group[] = {btnPrevious, btnNext, btnZoomIn, btnZoomOut, btnAutoSize, btnActualSize, seScale, lblPercent};
  int total = 0;
  for (QWidget* w : group) total += w->width();
  int x = (pnlBottom->width() - total - 48) / 2;
  const int buttonHeight = btnPrevious->height();
  for (QWidget* w : group) {
    int y = 10;
    if (w == seScale) y = 10 + (buttonHeight - seScale->height()) / 2;
    // Uses the place of seScale, which is already right because seScale comes before lblPercent in
    // the group.
    if (w == lblPercent) y = seScale->y() + (seScale->height() - lblPercent->height()) / 2;
    w->move(x, y);
    x += w->width() + 8;
  }
}

// Installed on the whole application, so it sees the events of other windows too. Each branch must
// check that the watched object belongs to this dialog before it takes an event.
bool TfrmImageProcessing::eventFilter(QObject* watched, QEvent* e) {
  // A double click on the title toggles maximised and normal.
  if (e->type() == QEvent::MouseButtonDblClick && (watched == title.imgTitle || watched == title.lblTitle)) {
    (isMaximized() ? btnNormal : btnMax)->click();
    return true;
  }
  if (e->type() != QEvent::KeyPress) return TSkinForm::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  // Null when the watched object is not a widget, which the arrow branch tests before using it.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Enter in a crop box proposes the area.
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      (watched == seCropLeft || watched == seCropTop || watched == seCropWidth || watched == seCropHeight)) {
    // Enter on an unchanged number sends no valueChanged, so the area is proposed from here.
    ProposeCrop();
    return true;
  }
  // Left and right arrows go to the canvas unless an edit box takes them.
  if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && widget && isAncestorOf(widget) &&
      !qobject_cast<QAbstractSpinBox*>(widget) && !qobject_cast<QComboBox*>(widget) && !widget->inherits("QLineEdit")) {
    QWidget* canvas = win32::WidgetOf(OrvoGetImageCanvas(editor_));
    // Not back up the canvas's own chain: a key it ignores goes to its
    // parents, which must not send it down again.
    if (canvas && widget != canvas && !widget->isAncestorOf(canvas)) {
      // The copy comes through this same filter with the canvas as its target, and the test widget
      // != canvas then lets it pass.
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
      QCoreApplication::sendEvent(canvas, &copy);
      return true;
    }
  }
  return TSkinForm::eventFilter(watched, e);
}

// Blocks until the dialog closes and returns its modal result. The clip is set before ShowModal
// because showing the dialog loads it, and the editor ends with the dialog on return.
int EditImageClips(QWidget* owner, CTimeLineInstance* instance, int index, int count) {
  TfrmImageProcessing dialog(owner);
  dialog.SetTimelineImages(instance, index, count);
  return dialog.ShowModal();
}
