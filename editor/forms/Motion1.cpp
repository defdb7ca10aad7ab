// The motion dialog.
#include "Motion1.h"

#include <cmath>

#include "MotionEdit.h"
#include "MultiClipObject.h"
#include "PathEdit.h"
#include "TemplateInfo.h"
#include "kit/Prompts.h"

namespace {
// Rounds to the nearest thousandth instead of cutting off, so 1.2346 shows as 1235. ValueEdit
// divides by 1000 on the way back.
int Thousandths(double v) { return int(std::lround(v * 1000)); }
// The position in this list is the style number: StyleEdit passes the combo index on unchanged and
// LoadControls uses the stored style as an index, so "Accelerate" is 2. Reordering the names would
// change what each one sets.
const QStringList kStyles{"Linear", "Smooth", "Accelerate", "Decelerate"};
}  // namespace

// Builds the controls only; the explorer and the edit instance are made in Open at the first show.
// From then on edits run both ways: the controls write through ValueEdit and StyleEdit, and the
// instance reports its own changes through EditNotice. The loaded_ flag keeps one direction from
// echoing into the other.
TfrmMotion1::TfrmMotion1(QWidget* owner)
    : TEffectEditDialog(owner, "frmMotion1", "Motion", "pnlTemplateFrame", 486, QVRestoreMotionContext,
                        kMsgMotionPlayEnd) {
  pnlTemplateFrame = templateFrame_;
  btnSaveAs = MakeButton(this, "btnSaveAs", "ClipButton", 10, 534, "Save As...");
  btnDelete = MakeButton(this, "btnDelete", "ClipButton", 100, 534, "Delete");
  btnDelete->setEnabled(false);
  BuildStateRow();
  BuildChangeRow();

  connect(btnSaveAs, &QAbstractButton::clicked, this, [this] { SaveAs(); });
  connect(btnDelete, &QAbstractButton::clicked, this, [this] { DeleteTemplate(); });
  connect(btnPlay, &QAbstractButton::clicked, this, [this] { Play(); });
  connect(btnStop, &QAbstractButton::clicked, this, [this] { Stop(); });
  // A preview that runs to its end posts this message, which gives the controls back just as Stop
  // does for a preview the user breaks off.
  OnMessage(kMsgMotionPlayEnd, [this](WPARAM, LPARAM) {
    EnableEditing(true);
    return 0;
  });
}

// Both instances are closed here, while the child panels still exist; Qt deletes the child widgets
// only later, in the base destructor.
TfrmMotion1::~TfrmMotion1() {
  loaded_ = false;
  OrvoDeinitEditMotion(edit_);  // no notice comes after this returns
  OrvoDestroyExplorer(explorer_);
}

void TfrmMotion1::BuildStateRow() {
  pnlStateInfo = MakePanel(this, "pnlStateInfo", 318, 470, 472, 80);
  QWidget* p = pnlStateInfo;
  MakeLabel(p, "lblPosition", "Position(x1000):", 0, 6, 110);
  sePositionX = new TSpinEdit(p, "sePositionX", -1000000, 1000, 112, 4, 90);
  MakeLabel(p, "lblX", "x", 206, 6, 10);
  sePositionY = new TSpinEdit(p, "sePositionY", -1000000, 1000, 218, 4, 90);
  MakeLabel(p, "lblZoom", "Zoom(x1000):", 0, 36, 110);
  // The minimum of 1 is a zoom of 0.001, so the field can't send zero; the maximum is 32.0.
  seZoom = new TSpinEdit(p, "seZoom", 1, 32000, 112, 34, 90);
  MakeLabel(p, "lblRotate", "Rotate(x1000):", 218, 36, 96);
  seRotate = new TSpinEdit(p, "seRotate", -360000, 360000, 316, 34, 90);
  btnReset = MakeButton(p, "btnReset", "ClipButton", 380, 4, "Reset");
  sePositionX->OnChange = [this] { ValueEdit(sePositionX, OrvoSetMotionPositionX); };
  sePositionY->OnChange = [this] { ValueEdit(sePositionY, OrvoSetMotionPositionY); };
  seZoom->OnChange = [this] { ValueEdit(seZoom, OrvoSetMotionZoom); };
  seRotate->OnChange = [this] { ValueEdit(seRotate, OrvoSetMotionRotate); };
  connect(btnReset, &QAbstractButton::clicked, this, [this] {
    sePositionX->SetValue(0);
    sePositionY->SetValue(0);
    seRotate->SetValue(0);
    // The fields hold thousandths, so 1000 is a zoom of 1.0, the neutral value, while the other
    // three go to 0.
    seZoom->SetValue(1000);
  });
}

void TfrmMotion1::BuildChangeRow() {
  // Takes the same rectangle as pnlStateInfo; ShowRow makes one of the two visible at a time.
  pnlChangeInfo = MakePanel(this, "pnlChangeInfo", 318, 470, 472, 80);
  QWidget* p = pnlChangeInfo;
  MakeLabel(p, "lblPathStyle", "Path Style:", 0, 6, 90);
  cmbPathStyle = MakeCombo(p, "cmbPathStyle", kStyles, 92, 4, 140);
  MakeLabel(p, "lblRotateStyle", "Rotate Style:", 240, 6, 88);
  cmbRotateStyle = MakeCombo(p, "cmbRotateStyle", kStyles, 330, 4, 140);
  MakeLabel(p, "lblZoomStyle", "Zoom Style:", 0, 36, 90);
  cmbZoomStyle = MakeCombo(p, "cmbZoomStyle", kStyles, 92, 34, 140);
  auto* effectLabel = MakeLabel(p, "lblEffectStyle", "Effect Style:", 240, 36, 88);
  cmbEffectStyle = MakeCombo(p, "cmbEffectStyle", kStyles, 330, 34, 140);
  btnEditPath = MakeButton(p, "btnEditPath", "ClipButton", 400, 60, "Edit...");
  // Preset before the signals are connected, so this doesn't reach StyleEdit.
  for (QComboBox* c : {cmbPathStyle, cmbRotateStyle, cmbZoomStyle, cmbEffectStyle}) c->setCurrentIndex(1);
  effectLabel->hide();
  cmbEffectStyle->hide();
  btnEditPath->hide();
  connect(cmbPathStyle, &QComboBox::currentIndexChanged, this, [this](int i) { StyleEdit(OrvoSetMotionPathStyle, i); });
  connect(cmbRotateStyle, &QComboBox::currentIndexChanged, this,
          [this](int i) { StyleEdit(OrvoSetMotionRotateStyle, i); });
  connect(cmbZoomStyle, &QComboBox::currentIndexChanged, this, [this](int i) { StyleEdit(OrvoSetMotionZoomStyle, i); });
  connect(cmbEffectStyle, &QComboBox::currentIndexChanged, this,
          [this](int i) { StyleEdit(OrvoSetMotionEffectStyle, i); });
  connect(btnEditPath, &QAbstractButton::clicked, this, [this] { EditPath(); });
}

// The explorer doubles as the mark that Open has run, so showing the dialog again keeps the
// running edit instance and its values.
void TfrmMotion1::FormShow() {
  ShowRow(true);
  if (!explorer_) Open();
}

void TfrmMotion1::Open() {
  CreateExplorer();
  // Each item carries its template's ID as reserved data. ExplorerNotice and DeleteTemplate read
  // that ID back instead of relying on the item's place in the explorer.
  for (int i = 0; i < QVGetMotionTemplateCount(); ++i)
    AddTemplateItem(explorer_, QVGetMotionTemplateIconData(i), QVGetMotionTemplateName(i), nullptr,
                    QVGetMotionTemplateID(i), nullptr);
  const tagMotionEditHost host = Host();
  edit_ = OrvoInitEditMotionEx(&host, element_);
  OrvoResizeStoryBoard(pnlMotionStoryBoard->width(), pnlMotionStoryBoard->height(), edit_);
  // Filling the controls fires their change handlers; with loaded_ false these return before
  // writing anything back or setting modified_.
  loaded_ = false;
  LoadControls();
  loaded_ = true;
  // Cleared last, because a value notice that arrives while the instance opens sets modified_
  // through EditNotice.
  modified_ = false;
}

// Copies the instance's current values into both rows, whichever is visible. Callers clear loaded_
// first, since this method doesn't; otherwise each control set here would be written back as a
// user edit.
void TfrmMotion1::LoadControls() {
  sePositionX->setValue(Thousandths(OrvoGetMotionPositionX(edit_)));
  sePositionY->setValue(Thousandths(OrvoGetMotionPositionY(edit_)));
  seRotate->setValue(Thousandths(OrvoGetMotionRotate(edit_)));
  seZoom->setValue(Thousandths(OrvoGetMotionZoom(edit_)));
  cmbPathStyle->setCurrentIndex(OrvoGetMotionPathStyle(edit_));
  cmbRotateStyle->setCurrentIndex(OrvoGetMotionRotateStyle(edit_));
  cmbZoomStyle->setCurrentIndex(OrvoGetMotionZoomStyle(edit_));
  cmbEffectStyle->setCurrentIndex(OrvoGetMotionEffectStyle(edit_));
}

void TfrmMotion1::ShowRow(bool state) {
  pnlStateInfo->setVisible(state);
  pnlChangeInfo->setVisible(!state);
  pnlMotionStoryBoard->raise();
}

// Mirrors a change made in the edit instance into the controls. For position, first and second are
// x and y; zoom and rotation use only first; for a choice, first tells which row to show. The test
// at the top relies on the handled codes lying between kMotionEditPosition and kMotionEditChoice,
// and leaves the flags alone for others.
void TfrmMotion1::EditNotice(int code, double first, double second) {
  if (code < kMotionEditPosition || code > kMotionEditChoice) return;
  loaded_ = false;
  switch (code) {
    case kMotionEditPosition:
      sePositionX->setValue(Thousandths(first));
      sePositionY->setValue(Thousandths(second));
      break;
    case kMotionEditZoom:
      seZoom->setValue(Thousandths(first));
      break;
    case kMotionEditRotate:
      seRotate->setValue(Thousandths(first));
      break;
    case kMotionEditChoice: {
      // A choice brings no values with it, so all the controls are read again from the instance.
      LoadControls();
      const bool state = first == 0;
      QWidget* const stateRow[] = {sePositionX, sePositionY, seZoom, seRotate};
      QWidget* const changeRow[] = {cmbPathStyle, cmbRotateStyle, cmbZoomStyle, cmbEffectStyle};
      for (QWidget* w : state ? stateRow : changeRow) w->setEnabled(true);
      ShowRow(state);
      break;
    }
  }
  loaded_ = true;
  // Choosing another part of the motion only changes what is shown, so it doesn't count as a
  // modification.
  if (code != kMotionEditChoice) modified_ = true;
}

// Sends one field to the instance through the given setter, with 1500 going out as 1.5. The text
// is checked by CorrectSpin even during loading; a rejected text or a load stops before the setter
// and leaves modified_ as it was.
void TfrmMotion1::ValueEdit(TSpinEdit* edit, BOOL(QV_STDCALL* setter)(double, void*)) {
  if (!CorrectSpin(edit, "-1") || !loaded_) return;
  setter(edit->value() / 1000.0, edit_);
  modified_ = true;
}

void TfrmMotion1::StyleEdit(BOOL(QV_STDCALL* setter)(int, void*), int style) {
  // A combo box reports index -1 when nothing is selected, which is no style number.
  if (!loaded_ || style < 0) return;
  setter(style, edit_);
  modified_ = true;
}

// Covers both rows, so it holds whichever one is visible. Play and Stop are always set to opposite
// states.
void TfrmMotion1::EnableEditing(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{sePositionX, sePositionY, seZoom, seRotate, cmbPathStyle,
                                                    cmbRotateStyle, cmbZoomStyle, cmbEffectStyle, btnReset})
    w->setEnabled(on);
  btnPlay->setEnabled(on);
  btnStop->setEnabled(!on);
}

void TfrmMotion1::Play() {
  // Locked before playback starts, so that an end message handled during the call isn't overridden
  // by a late lock.
  EnableEditing(false);
  OrvoPlayMotion(edit_);
}

void TfrmMotion1::Stop() {
  EnableEditing(true);
  OrvoStopMotion(edit_);
}

// Applies the template the user picked and previews it. The item index arrives in value for a
// selection but in param for a double click; a selection change with param 0 means that nothing is
// selected, and other codes are ignored.
void TfrmMotion1::ExplorerNotice(unsigned code, intptr_t param, int64_t value) {
  int index;
  if (code == ExplorerSelectionChanged && param == 0) {
    btnDelete->setEnabled(false);
    return;
  } else if (code == ExplorerSelectionChanged && param == 1) {
    index = int(value);
  } else if (code == ExplorerDoubleClick) {
    index = int(param);
  } else {
    return;
  }
  loaded_ = false;
  // Ends a running preview before the template replaces the motion being played.
  Stop();
  unsigned id = 0;
  // A negative index or a failed lookup leaves known false, so no template is copied and the
  // controls keep their values.
  const bool known = index >= 0 && OrvoGetReservedData(index, &id, nullptr, explorer_);
  if (known) {
    QVCopyFromTemplateEx(id, edit_);
    LoadControls();
  }
  modified_ = true;
  Play();
  // Only IDs from kFirstUserTemplateId upwards may be deleted. A double click leaves the button as
  // the last selection set it.
  if (code == ExplorerSelectionChanged) btnDelete->setEnabled(known && id >= kFirstUserTemplateId);
  loaded_ = true;
}

void TfrmMotion1::SaveAs() {
  TfrmTemplateInfo info(this);
  info.Mode = TfrmTemplateInfo::ModeMotion;
  if (info.ShowModal() != mrOk) return;
  // Held in named strings because the call below takes raw pointers into them; a temporary would
  // be gone by then.
  const std::u16string name = info.GetTemplateName().toStdU16String();
  const std::u16string icon = info.GetIconFile().toStdU16String();
  // An empty icon name is passed as null. The result is the new template's index, used below to
  // fetch its icon, name and ID for the explorer; a negative one means nothing was saved, and no
  // item is added.
  const int index = QVSaveAsTemplate(name.c_str(), icon.empty() ? nullptr : icon.c_str(), edit_, 1);
  if (index < 0) return;
  AddTemplateItem(explorer_, QVGetMotionTemplateIconData(index), QVGetMotionTemplateName(index), nullptr,
                  QVGetMotionTemplateID(index), nullptr);
}

void TfrmMotion1::DeleteTemplate() {
  // This value marks "no selection": if the call below doesn't fill in an ID, nothing is deleted.
  unsigned id = 0xFFFFFFFFu;
  OrvoGetSelectedReservedData(&id, nullptr, explorer_);
  if (id != 0xFFFFFFFFu) {
    QVDeleteMotionTemplateEx(id);
    // The template and its thumbnail are removed separately; both must go, or the explorer would
    // keep an item whose ID no longer exists.
    OrvoDeleteSelClip(explorer_);
  }
  btnDelete->setEnabled(false);
}

void TfrmMotion1::EditPath() {
  // The path editor works on the same edit instance and writes while the user types. Nothing is
  // copied back here, and the motion counts as modified even if the window is closed without OK.
  TfrmPathEdit path(this, edit_);
  path.ShowModal();
  modified_ = true;
}
