// The text effect template editor.
#include "EffectTemplateCustomize.h"

#include <QFontDialog>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "QVTextEffect.h"
#include "TemplateInfo.h"
#include "kit/Bindings.h"
#include "win32/window.h"

namespace {

// The catalogue and the accessors of one phase on the preview.
struct PhaseCalls {
  // The catalogue numbers effects from 0 to count() - 1; getIndex and setIndex use the same
  // numbers, which are also the rows of the name combo.
  int (*count)();
  const WCHAR* (*name)(int);
  int (*getIndex)(CTextEffectInstance*);
  // Durations cross this table in 100-ns units, while the spin edits show milliseconds.
  int64_t (*getDuration)(CTextEffectInstance*);
  TextDirection (*getDirection)(CTextEffectInstance*);
  TextPosition (*getH)(CTextEffectInstance*);
  // Custom positions are fractions: the spin edits show them times 1000, so 0.25 reads as 250.
  double (*getCustomH)(CTextEffectInstance*);
  TextPosition (*getV)(CTextEffectInstance*);
  double (*getCustomV)(CTextEffectInstance*);
  void (*setIndex)(int, CTextEffectInstance*);
  void (*setDuration)(int64_t, CTextEffectInstance*);
  void (*setDirection)(TextDirection, CTextEffectInstance*);
  void (*setH)(TextPosition, CTextEffectInstance*);
  void (*setCustomH)(double, CTextEffectInstance*);
  void (*setV)(TextPosition, CTextEffectInstance*);
  void (*setCustomV)(double, CTextEffectInstance*);
};

// The initialisers are positional and must follow the field order of PhaseCalls. The H and V
// accessors have identical signatures, so swapping them would still compile and exchange the two
// axes.
#define QV_PHASE_CALLS(P)                                                                                            \
  PhaseCalls {                                                                                                       \
    OrvoGet##P##EffectCount, OrvoGet##P##EffectName, QVGet##P##EffectIndex, QVGet##P##EffectDuration,                \
        QVGet##P##EffectDirection, QVGet##P##EffectHPosition, QVGet##P##EffectCustomHPos, QVGet##P##EffectVPosition, \
        QVGet##P##EffectCustomVPos, QVSet##P##EffectIndex, QVSet##P##EffectDuration, QVSet##P##EffectDirection,      \
        QVSet##P##EffectHPosition, QVSet##P##EffectCustomHPos, QVSet##P##EffectVPosition, QVSet##P##EffectCustomVPos \
  }
// Indexed by the phase number, in the same order as phases[] and the box names in the constructor.
const PhaseCalls kPhases[3] = {QV_PHASE_CALLS(Entrance), QV_PHASE_CALLS(Remain), QV_PHASE_CALLS(Exit)};
#undef QV_PHASE_CALLS

// Position combos cast their row straight to TextPosition, so the "Custom" row must sit at this
// value.
constexpr int kCustom = int(TextPosition::Custom);
// In milliseconds. The maximum becomes 60,000,000,000 units of 100 ns, more than 32 bits hold, so
// the conversion has to stay in int64_t.
constexpr int kMaxDuration = 6000000;
// With a gap of 3 the boxes start at 10, 271 and 532, and the last one ends at 790.
constexpr int kPhaseBoxWidth = 258;  // three across the form, 10 pixels from its edges

QString Str(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
}  // namespace

// Only builds and connects the controls; preview_ stays null until FormShow. Starting values are
// set before the handlers are attached, because a handler run at this point would pass that null
// to the library.
TfrmEffectTemplateCustomize::TfrmEffectTemplateCustomize(QWidget* owner, CTextEffectContext* context)
    : TSkinForm(owner, "frmEffectTemplateCustomize"), context_(context) {
  setWindowTitle("Text Effect Template Customize");
  resize(800, 616);
  setStyleSheet("TfrmEffectTemplateCustomize { background: #e8e8e8; }");
  setAutoFillBackground(true);
  title = MakeTitleBar(this, "Text Effect Template Customize", 800);
  title.btnMin->setObjectName("btnMinimize");

  pnlTextEffectTemplatePreview = MakePanel(this, "pnlTextEffectTemplatePreview", 10, 40, 432, 243);
  pnlTextEffectTemplatePreview->setStyleSheet("background: #202020;");
  pnlTextEffectTemplatePreview->setAutoFillBackground(true);
  MakeLabel(this, "lblCaption", "Caption:", 10, 288, 80);
  mmCaption = new TMemo(this, "mmCaption", 100);
  mmCaption->setGeometry(10, 306, 432, 50);
  mmCaption->SetText("Input Text");
  btnFont = MakeButton(this, "btnFont", "ClipButton", 10, 362, "Font...");
  MakeLabel(this, "lblSynchronous", "Synchronous Type:", 100, 366, 120);
  cmbSynchronousType = MakeCombo(this, "cmbSynchronousType", {"Truncated", "Loop", "Stretch"}, 222, 364, 110);
  MakeLabel(this, "lblTransparent", "Transparent:", 10, 398, 80);
  tbTransparent = new TOrvoTrackBar(this, "tbTransparent");
  tbTransparent->setGeometry(96, 394, 346, 26);
  SkinClipBar(tbTransparent, false);
  // The bar's range is that of an alpha byte, so its position goes into the font colour unscaled.
  tbTransparent->SetMax(255);
  tbTransparent->SetPosition(255);

  MakeLabel(this, "lblTemplates", "Templates:", 456, 40, 120);
  lbTextEffectList = new QListWidget(this);
  lbTextEffectList->setObjectName("lbTextEffectList");
  lbTextEffectList->setGeometry(456, 60, 334, 326);
  btnSaveAs = MakeButton(this, "btnSaveAs", "ClipButton", 620, 392, "Save As...");
  btnDelete = MakeButton(this, "btnDelete", "ClipButton", 708, 392, "Delete");
  // Stays off until TemplateClick finds a template that may be deleted.
  btnDelete->setEnabled(false);

  for (int p = 0; p < 3; ++p)
    BuildPhase(p, QStringList{"Entrance", "Remain", "Exit"}[p], 10 + p * (kPhaseBoxWidth + 3));

  btnApply = MakeButton(this, "btnApply", "ClipButton", 620, 584, "OK");
  btnCancle = MakeButton(this, "btnCancle", "ClipButton", 708, 584, "Cancel");

  connect(btnApply, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancle, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnFont, &QAbstractButton::clicked, this, [this] { ChooseFont(); });
  connect(btnSaveAs, &QAbstractButton::clicked, this, [this] { SaveAs(); });
  connect(btnDelete, &QAbstractButton::clicked, this, [this] { DeleteTemplate(); });
  connect(lbTextEffectList, &QListWidget::itemClicked, this, [this] { TemplateClick(); });
  mmCaption->OnChange = [this] {
    if (Loading()) return;
    const std::u16string text = mmCaption->Text().toStdU16String();
    QVSetTextEffectCaption(text.c_str(), preview_);
  };
  connect(cmbSynchronousType, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!Loading()) QVSetTextEffectSynchronousType(SynchronousType(i), preview_);
  });
  // Reads the whole font record, replaces the alpha and writes it back, so typeface, size and RGB
  // survive. Position 128 gives a colour of the form 0x80RRGGBB.
  tbTransparent->OnTrackChange = [this](TOrvoTrackBar*, int64_t position) {
    if (Loading()) return;
    tagOrvoFont font{};
    QVGetTextEffectFont(&font, preview_);
    font.color = SetARGBAlpha(font.color, uint8_t(position));
    QVSetTextEffectFont(&font, preview_);
  };
  // A cancelled dialog returns false and leaves font as it was; ChooseFont relies on that result
  // to stop before changing anything.
  chooseFont = [this](QFont& font) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, this, "Font");
    if (ok) font = f;
    return ok;
  };
}

TfrmEffectTemplateCustomize::~TfrmEffectTemplateCustomize() {
  // Playback ends before the instance it runs on is released.
  QVStopTextEffect(preview_);
  QVDeinitTextEffectInstance(preview_);
}

// Creates the controls of phase p and ties them to the matching row of kPhases. Values go from
// control to preview through the handlers here, and from preview to control through LoadControls.
void TfrmEffectTemplateCustomize::BuildPhase(int p, const QString& name, int x) {
  Phase& ph = phases[p];
  ph.box = new QGroupBox(name, this);
  ph.box->setObjectName("gb" + name);
  ph.box->setGeometry(x, 430, kPhaseBoxWidth, 146);
  QWidget* b = ph.box;
  QStringList effects;
  for (int i = 0; i < kPhases[p].count(); ++i) effects << Str(kPhases[p].name(i));
  const QStringList anchors{"Near", "Center", "Far", "Custom"};
  // Three boxes side by side leave little room: the columns are measured in
  // the box's font, so that no label runs under its control and the anchor
  // lists show their longest entry whole. The first three rows' controls
  // start after their own short labels, the two position rows' after theirs.
  const QFontMetrics fm(b->font());
  const auto widest = [&fm](const QStringList& texts, int extra) {
    int w = 0;
    for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t) + extra);
    return w;
  };
  const int labelWidth = widest({"Name:", "Duration:", "Direction:"}, 2);
  const int positionLabelWidth = widest({"Horizontal Position:", "Vertical Position:"}, 2);
  // The inner right edge is 258 - 8 = 250. If the position labels measure 110 and the anchor list
  // 80, xp is 122 and the position edit gets 250 - 122 - 80 - 4 = 44 pixels, starting at 206.
  const int x0 = 8 + labelWidth + 4, xp = 8 + positionLabelWidth + 4, right = kPhaseBoxWidth - 8;
  const int unitWidth = widest({"millsecond"}, 2);
  const int anchorWidth = widest(anchors, 30);
  const int positionWidth = right - xp - anchorWidth - 4;
  MakeLabel(b, "lbl" + name + "Name", "Name:", 8, 20, labelWidth);
  ph.cmbName = MakeCombo(b, "cmb" + name + "Name", effects, x0, 18, right - x0);
  ph.cmbName->setCurrentIndex(effects.isEmpty() ? -1 : 0);
  MakeLabel(b, "lbl" + name + "Duration", "Duration:", 8, 44, labelWidth);
  ph.seDuration = new TSpinEdit(b, "se" + name + "Duration", 0, kMaxDuration, x0, 42, right - unitWidth - 4 - x0);
  ph.seDuration->setValue(1000);
  MakeLabel(b, "lbl" + name + "Unit", "millsecond", right - unitWidth, 44, unitWidth);
  MakeLabel(b, "lbl" + name + "Direction", "Direction:", 8, 68, labelWidth);
  ph.cmbDirection =
      MakeCombo(b, "cmb" + name + "Direction", {"None", "Left", "Top", "Right", "Bottom"}, x0, 66, right - x0);
  MakeLabel(b, "lbl" + name + "HPosition", "Horizontal Position:", 8, 92, positionLabelWidth);
  ph.cmbHPosition = MakeCombo(b, "cmb" + name + "HPosition", anchors, xp, 90, anchorWidth);
  ph.seHPosition = new TSpinEdit(b, "se" + name + "HPosition", -1000, 1000, right - positionWidth, 90, positionWidth);
  MakeLabel(b, "lbl" + name + "VPosition", "Vertical Position:", 8, 116, positionLabelWidth);
  ph.cmbVPosition = MakeCombo(b, "cmb" + name + "VPosition", anchors, xp, 114, anchorWidth);
  ph.seVPosition = new TSpinEdit(b, "se" + name + "VPosition", -1000, 1000, right - positionWidth, 114, positionWidth);
  // The position edits are narrow: their text takes the arrows' room (the
  // keys and the wheel still step them).
  for (TSpinEdit* e : {ph.seHPosition, ph.seVPosition}) e->setButtonSymbols(QAbstractSpinBox::NoButtons);

  // The handlers below hold references to c and ph after this method returns. Both stay valid:
  // kPhases is static and ph is an element of the dialog's own array.
  const PhaseCalls& c = kPhases[p];
  connect(ph.cmbName, &QComboBox::currentIndexChanged, this, [this, &c](int i) {
    if (!Loading()) c.setIndex(i, preview_);
  });
  ph.seDuration->OnChange = [this, &c, &ph] {
    // An entry of 7000000 is rewritten to 6000000, and the handler run by that rewrite sets the
    // duration; this run then stops. A plain 2500 passes at once and becomes 25,000,000 units.
    if (Loading() || !CorrectSpin(ph.seDuration, "0")) return;
    c.setDuration(UnitsOfMilliseconds(ph.seDuration->value()), preview_);
  };
  connect(ph.cmbDirection, &QComboBox::currentIndexChanged, this, [this, &c](int i) {
    // The row is the enum value, so the items of the direction list must keep the order of
    // TextDirection.
    if (!Loading()) c.setDirection(TextDirection(i), preview_);
  });
  connect(ph.cmbHPosition, &QComboBox::currentIndexChanged, this, [this, &c, &ph](int i) {
    if (Loading()) return;
    c.setH(TextPosition(i), preview_);
    // The number applies to a custom anchor only, so its edit is locked for the other three.
    ph.seHPosition->setEnabled(i == kCustom);
  });
  connect(ph.cmbVPosition, &QComboBox::currentIndexChanged, this, [this, &c, &ph](int i) {
    if (Loading()) return;
    c.setV(TextPosition(i), preview_);
    ph.seVPosition->setEnabled(i == kCustom);
  });
  ph.seHPosition->OnChange = [this, &c, &ph] {
    // A lone minus turns into "-1" at once, the smallest negative step, so a negative number can
    // be typed on from there. The range of -1000 to 1000 becomes -1.0 to 1.0.
    if (Loading() || !CorrectSpin(ph.seHPosition, "-1")) return;
    c.setCustomH(ph.seHPosition->value() / 1000.0, preview_);
  };
  ph.seVPosition->OnChange = [this, &c, &ph] {
    if (Loading() || !CorrectSpin(ph.seVPosition, "-1")) return;
    c.setCustomV(ph.seVPosition->value() / 1000.0, preview_);
  };
}

void TfrmEffectTemplateCustomize::LoadControls() {
  // While the guard is held, Loading() is true and the handlers return early. Without it, each
  // control filled here would write back into the preview that is still being read.
  LoadGuard g(loading_);
  for (int p = 0; p < 3; ++p) {
    const PhaseCalls& c = kPhases[p];
    Phase& ph = phases[p];
    ph.cmbName->setCurrentIndex(c.getIndex(preview_));
    // Integer division drops the part below a millisecond: 12,345,678 units show as 1234. The
    // preview keeps its exact duration until the edit is changed.
    ph.seDuration->setValue(int(MillisecondsOf(c.getDuration(preview_))));
    ph.cmbDirection->setCurrentIndex(int(c.getDirection(preview_)));
    const int h = int(c.getH(preview_)), v = int(c.getV(preview_));
    ph.cmbHPosition->setCurrentIndex(h);
    ph.cmbVPosition->setCurrentIndex(v);
    // Rounded, not truncated, because a product such as 289.9999 has to show as 290.
    ph.seHPosition->setValue(int(std::lround(c.getCustomH(preview_) * 1000)));
    ph.seVPosition->setValue(int(std::lround(c.getCustomV(preview_) * 1000)));
    // The combo handlers skip their enabling while loading, so it is repeated here.
    ph.seHPosition->setEnabled(h == kCustom);
    ph.seVPosition->setEnabled(v == kCustom);
  }
  cmbSynchronousType->setCurrentIndex(int(QVGetTextEffectSynchronousType(preview_)));
  tagOrvoFont record{};
  QVGetTextEffectFont(&record, preview_);
  // The alpha is the top byte of the colour.
  tbTransparent->SetPosition(record.color >> 24);
  const WCHAR* caption = QVGetTextEffectCaption(preview_);
  mmCaption->SetText(Str(caption));
  QFont font;
  uint32_t color = 0;
  RecordToFont(record, font, color);
  mmCaption->setFont(font);
}

void TfrmEffectTemplateCustomize::FillTemplateList() {
  lbTextEffectList->clear();
  // Row i stands for template i; TemplateClick and DeleteTemplate pass rows to the library as
  // template indexes.
  for (int i = 0; i < OrvoGetTextEffectCount(); ++i) lbTextEffectList->addItem(Str(OrvoGetTextEffectName(i)));
}

void TfrmEffectTemplateCustomize::FormShow() {
  // The preview and the template list are made at the first show: building
  // the form alone starts nothing.
  if (!preview_) {
    FillTemplateList();
    const std::u16string background = ProgramFile("A.bmp").toStdU16String();
    const tagTextEffectInstanceInfo info{win32::WidgetWindow(pnlTextEffectTemplatePreview), nullptr, nullptr};
    preview_ = QVInitTextEffectInstance(background.c_str(), context_, &info);
    // Needs the new preview, since it reads every value from it. Later shows skip this block and
    // only start playback again.
    LoadControls();
  }
  QVPlayTextEffect(preview_);
}

void TfrmEffectTemplateCustomize::ChooseFont() {
  tagOrvoFont record{};
  QVGetTextEffectFont(&record, preview_);
  QFont font;
  uint32_t color = 0;
  RecordToFont(record, font, color);
  if (!chooseFont(font)) return;
  // Sizes under 20 points are raised to 20. A font sized in pixels reports a point size of -1 and
  // is raised too.
  if (font.pointSize() < 20) font.setPointSize(20);
  mmCaption->setFont(font);
  // The font dialog sets no colour, so the one read from the preview is kept, with its alpha taken
  // from the slider.
  const tagOrvoFont chosen = FontToRecord(font, color, uint8_t(tbTransparent->Position()));
  QVSetTextEffectFont(&chosen, preview_);
}

void TfrmEffectTemplateCustomize::TemplateClick() {
  const int t = FirstRowOfSelection(lbTextEffectList);
  if (t < 0) return;
  QVCopyFromEffectTemplate(t, preview_);
  // The copy replaced the preview's settings, so the controls are read again before playback
  // restarts.
  LoadControls();
  QVPlayTextEffect(preview_);
  // Delete is offered only for IDs with the top bit set: 0x80000000 enables it, 0x7FFFFFFF does
  // not.
  btnDelete->setEnabled(OrvoGetTextEffectID(t) >= 0x80000000u);
}

void TfrmEffectTemplateCustomize::SaveAs() {
  TfrmTemplateInfo info(this);
  info.Mode = TfrmTemplateInfo::ModeTextEffect;
  if (info.ShowModal() != mrOk) return;
  const std::u16string name = info.GetTemplateName().toStdU16String();
  QVSaveAsEffectTemplate(name.c_str(), nullptr, preview_, 1);
  // Appended without refilling the list, so the selection and the Delete button stay as they are.
  lbTextEffectList->addItem(info.GetTemplateName());
}

void TfrmEffectTemplateCustomize::DeleteTemplate() {
  // With equal names in rows 3 and 7 and row 7 selected, t is 3: template 3 and row 3 both go,
  // which keeps rows and indexes in step.
  const int t = FirstRowOfSelection(lbTextEffectList);
  if (t < 0) return;
  OrvoDeleteTextEffect(t);
  // takeItem hands the item over to the caller, who has to delete it.
  delete lbTextEffectList->takeItem(t);
  // There is no row before the first, so the selection is cleared.
  if (t == 0) {
    lbTextEffectList->setCurrentRow(-1);
    btnDelete->setEnabled(false);
    return;
  }
  // Rows before t did not shift, so t - 1 is still valid in both lists. Moving the selection from
  // code raises no itemClicked: the preview keeps its settings.
  lbTextEffectList->setCurrentRow(t - 1);
  btnDelete->setEnabled(OrvoGetTextEffectID(t - 1) >= 0x80000000u);
}
