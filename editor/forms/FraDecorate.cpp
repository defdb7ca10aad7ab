// The decoration frame.
#include "FraDecorate.h"

#include <algorithm>

#include "QVDecorate.h"
#include "QVTimeLine.h"

namespace {
constexpr int64_t kDecorationLength = 70000000;  // 7 s
constexpr ListType kDecorationTrack = ListDecorate;
constexpr int kFilter = 0;
}  // namespace

TfraDecorate::TfraDecorate(QWidget* parent, const QString& name) : TKitFrame(parent, name) {
  resize(kWideWidth, 330);
  pnlDecorate = new TFocusPanel(this, "pnlDecorate");
  pnlDecorate->setGeometry(0, 0, 380, 330);
  labelType = MakeLabel(this, "labelType", "Type:", 392, 4, 60);
  cmbDecorateType = MakeCombo(this, "cmbDecorateType", {"Filter", "Photo Frame", "Banner"}, 452, 2, 100);
  labelType->hide();
  cmbDecorateType->hide();
  for (int i = 0; i < 4; ++i) {
    lblParam[i] =
        MakeLabel(this, QString("lblParam%1").arg(i + 1), QString("Param%1").arg(i + 1), 392, 34 + 52 * i, 160);
    seParam[i] = new TSpinEdit(this, QString("seParam%1").arg(i + 1), 0, 100, 392, 54 + 52 * i, 100);
    seParam[i]->setProperty("Tag", i);
    lblParam[i]->setEnabled(false);
    seParam[i]->setEnabled(false);
    seParam[i]->OnChange = [this, i] { ParamEdit(i); };
  }
  btnAdd = MakeButton(this, "btnAdd", "ClipButton", 392, 296, "Add");
  btnUpdate = MakeButton(this, "btnUpdate", "ClipButton", 478, 296, "Update");
  connect(btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
  connect(btnUpdate, &QAbstractButton::clicked, this, [this] { btnUpdateClick(); });
  connect(cmbDecorateType, &QComboBox::currentIndexChanged, this, [this](int i) {
    // ShowParams sets this box with loaded_ false. Passing that change on would set the picker's
    // type again and clear the entry just chosen. An index of -1 means the box has no choice.
    if (!loaded_ || i < 0) return;
    QVSetDecorateType(DecorateType(i), picker_);
    ResetParams();
  });
  OnResize(pnlDecorate, [this](int w, int h) { QVResizeView(w, h, picker_); });
  OnResize(this, [this](int w, int h) { Layout(w, h); });
}

// At its full width the frame puts the parameters beside the picker; in the
// main window's narrow effect panel they go below it, so that every control
// stays inside the panel.
void TfraDecorate::Layout(int w, int h) {
  if (w >= kWideWidth) {
    pnlDecorate->setGeometry(0, 0, 380, h);
    return;
  }
  // The space under the picker: a gap of 6, four rows of 28, another 6 and the buttons' 26, 150 in
  // all. A height of 330 leaves the picker 180; from 210 down it stays at 60.
  const int below = 6 + 4 * 28 + 6 + 26;
  pnlDecorate->setGeometry(0, 0, w, std::max(60, h - below));
  int y = pnlDecorate->height() + 6;
  // The spin box gets 100 or half the width, whichever is less, and the label the rest less a gap
  // of 6: a width of 180 gives 90 and 84.
  const int spinWidth = std::min(100, w / 2);
  for (int i = 0; i < 4; ++i, y += 28) {
    lblParam[i]->setGeometry(0, y + 3, w - spinWidth - 6, 18);
    seParam[i]->setGeometry(w - spinWidth, y, spinWidth, 24);
  }
  y += 6;
  btnAdd->setGeometry(0, y, 80, 26);
  btnUpdate->setGeometry(86, y, 80, 26);
}

// Runs before the base class deletes the child widgets, so the picker goes while the panel it was
// created in still exists.
TfraDecorate::~TfraDecorate() { ReleasePicker(); }

// Starts afresh on a timeline: no current decoration, no parameters and a new picker. The old
// picker is released first, so a repeated call leaves none behind that still calls this frame.
void TfraDecorate::AttachTimeline(CTimeLineInstance* instance) {
  Changed = false;
  paramCount_ = 0;
  current_ = -1;
  timeline_ = instance;
  loaded_ = true;
  ReleasePicker();
  tagDecorateInstanceInfo info{};
  info.parent = win32::WidgetWindow(pnlDecorate);
  info.callback = &PickerCallback;
  // PickerCallback gets this pointer back and casts it to the frame, so the picker must not
  // outlive the frame.
  info.user = this;
  info.background = 0xFFF1F1F1;
  picker_ = QVCreateDecorateInstance(&info);
  QVSetDecorateSize(80, 60, picker_);
  QVResizeView(pnlDecorate->width(), pnlDecorate->height(), picker_);
}

void TfraDecorate::ReleasePicker() {
  QVDeleteDecorateInstance(picker_);
  picker_ = nullptr;
}

void TfraDecorate::EnableControls(bool enable) {
  QVEnableView(enable ? TRUE : FALSE, picker_);
  for (QWidget* w : std::initializer_list<QWidget*>{cmbDecorateType, btnAdd, btnUpdate, labelType})
    w->setEnabled(enable);
  for (int i = 0; i < 4; ++i) {
    // Parameters that the shown decoration does not have stay disabled even when the frame is
    // enabled: with paramCount_ at 2, the first two pairs follow enable.
    lblParam[i]->setEnabled(enable && i < paramCount_);
    seParam[i]->setEnabled(enable && i < paramCount_);
  }
}

CDecorateObject* TfraDecorate::CurrentObject() const {
  // Tracks add on their loading thread: an index just returned may have no
  // item yet, and then only the picker and the frame's controls change.
  return current_ >= 0 ? KTGetDecorateObject(current_, timeline_) : nullptr;
}

void QV_STDCALL TfraDecorate::PickerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  static_cast<TfraDecorate*>(user)->PickerNotice(code, int(param), int(value));
}

// A double click counts as a choice followed by Add, so the parameters are shown first. Other
// codes are ignored.
void TfraDecorate::PickerNotice(unsigned code, int type, int index) {
  if (code != kDecorateNotifyClick && code != kDecorateNotifyDoubleClick) return;
  ShowParams(type, index);
  if (code == kDecorateNotifyDoubleClick) {
    btnAddClick();
    KTSetTimeLineViewMode(1, timeline_);
  }
}

// Fills the parameter rows for an entry. Values come from the current timeline item if there is
// one, otherwise from the picker's entry. loaded_ stays false throughout, so neither the type box
// nor ParamEdit takes the filling for a user's edit.
void TfraDecorate::ShowParams(int type, int index) {
  loaded_ = false;
  cmbDecorateType->setCurrentIndex(type);
  // A negative index means no entry and gives no parameters. More than four are cut to the four
  // rows the frame has.
  const int n = index < 0 ? 0 : std::clamp(QVGetDecorateParamCount(DecorateType(type), index), 0, 4);
  paramCount_ = n;
  // Type 0 takes values from 0 to 100, the other types from -100 to 100. The range is set before
  // the value, because a spin box forces a value into its present range.
  const int low = type == kFilter ? 0 : -100;
  CDecorateObject* item = CurrentObject();
  for (int i = 0; i < 4; ++i) {
    seParam[i]->setRange(low, 100);
    if (i < n) {
      const WCHAR* name = QVGetDecorateParamName(DecorateType(type), index, i);
      lblParam[i]->setText(name ? QString::fromUtf16(name) : QString());
      seParam[i]->setValue(item ? QVGetDecorateParamValueEx(i, item)
                                : QVGetDecorateParamValue(DecorateType(type), index, i));
    } else {
      lblParam[i]->setText(QString("Param%1").arg(i + 1));
      seParam[i]->setValue(0);
    }
    lblParam[i]->setEnabled(i < n);
    seParam[i]->setEnabled(i < n);
  }
  loaded_ = true;
}

void TfraDecorate::ResetParams() {
  // Puts back the earlier state instead of true, so a reset made during a load would not end that
  // load's protection.
  const bool was = loaded_;
  loaded_ = false;
  paramCount_ = 0;
  for (int i = 0; i < 4; ++i) {
    lblParam[i]->setText(QString("Param%1").arg(i + 1));
    lblParam[i]->setEnabled(false);
    seParam[i]->setEnabled(false);
    seParam[i]->setValue(0);
  }
  loaded_ = was;
}

void TfraDecorate::ShowDecoration(int index) {
  // Kept even when the item cannot be found yet, so later edits and Update aim at this index.
  current_ = index;
  CDecorateObject* object = CurrentObject();
  if (!object) {
    ShowParams(QVGetSelectType(picker_), QVGetSelectIndex(picker_));
    return;
  }
  const DecorateType type = QVGetDecorateType(object);
  const int entry = QVGetDecorateIndexByID(type, QVGetDecorateID(object));
  // The picker clears its choice when its type changes: the type first.
  QVSetDecorateType(type, picker_);
  QVSetSelectIndex(entry, picker_);
  for (int i = 0; i < QVGetDecorateParamCountEx(object); ++i)
    QVSetSelectParamValue(QVGetDecorateParamValueEx(i, object), i, picker_);
  ShowParams(type, entry);
}

void TfraDecorate::btnAddClick() {
  // The cast to int lets a negative type be seen as no choice. Without a timeline there is no play
  // position to add at.
  if (int(QVGetSelectType(picker_)) < 0 || QVGetSelectIndex(picker_) < 0 || !timeline_) return;
  CDecorateObject* object = QVGetSelectDecorate(picker_);
  if (!object) return;
  Changed = true;
  QVSetDecorateTrackStart(KTGetCurPlayTime(timeline_), object);
  QVSetDecorateTrackLength(kDecorationLength, object);
  current_ = KTAddDecorate(object, timeline_);  // the timeline keeps the object
}

void TfraDecorate::btnUpdateClick() {
  if (int(QVGetSelectType(picker_)) < 0 || QVGetSelectIndex(picker_) < 0 || current_ < 0) return;
  CDecorateObject* object = QVGetSelectDecorate(picker_);
  if (!object) return;
  Changed = true;
  KTUpdateDecorate(current_, object, timeline_);  // keeps place and length, takes the object
  KTUpdateObject(current_, kDecorationTrack, timeline_);
}

void TfraDecorate::ParamEdit(int p) {
  // Edits of disabled rows and values set by the frame itself stop here. Past this point the value
  // goes to the picker first, so parameters can be set before anything has been added, and then to
  // the current item.
  if (!seParam[p]->isEnabled() || !CorrectSpin(seParam[p], "-1") || !loaded_) return;
  const int value = seParam[p]->value();
  QVSetSelectParamValue(value, p, picker_);
  if (current_ < 0) return;
  if (CDecorateObject* item = CurrentObject()) {
    QVSetDecorateParamValueEx(p, value, item);
    Changed = true;
    KTUpdateObject(current_, kDecorationTrack, timeline_);
  }
}
