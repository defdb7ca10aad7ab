// The styles dialog.
#include "Styles1.h"

#include <QFileInfo>

#include "MotionEdit.h"
#include "MultiClipObject.h"
#include "StyleEdit.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"

// Builds and connects the controls only. The explorer and the edit instance are made by Open at
// the first show, so the handlers here rely on that having happened.
TfrmStyles1::TfrmStyles1(QWidget* owner)
    : TEffectEditDialog(owner, "frmStyles1", "Styles", "pnlTemplateborder", 516, WYRestoreMultiStyles,
                        kMsgStylePlayEnd),
      folder_(GetMyDocumentsFolder()) {
  pnlTemplateborder = templateFrame_;
  btnUpdateObject = MakeButton(this, "btnUpdateObject", "ClipButton", 318, 470, "Update File...");
  btnUpdateObject->setGeometry(318, 470, 110, 26);
  MakeLabel(this, "lblDisplay", "Display:", 444, 474, 56);
  cmbSynchronousType = MakeCombo(this, "cmbSynchronousType", {"Truncated", "Loop", "Stretch"}, 502, 472, 120);
  // The two sound buttons share one spot and are shown in turn. The visible one tells the current
  // state and a click reverses it: btnMaxVolume means the sound is on, so clicking it calls
  // SetSound(false).
  btnMaxVolume = MakeButton(this, "btnMaxVolume", "ClipSoundOn", 318, 508);
  btnMinVolume = MakeButton(this, "btnMinVolume", "ClipSoundOff", 318, 508);
  btnMinVolume->hide();
  tbVolume = new TOrvoTrackBar(this, "tbVolume");
  tbVolume->setGeometry(348, 506, 200, 26);
  SkinClipBar(tbVolume, false);
  tbVolume->SetMax(200);
  tbVolume->SetPosition(100);
  cbMute = new QCheckBox("Mute", this);
  cbMute->setObjectName("cbMute");
  cbMute->setGeometry(540, 514, 80, 20);
  // The box stays hidden, but SoundControls and SetSound keep its check mark in step with the
  // buttons.
  cbMute->hide();

  connect(btnPlay, &QAbstractButton::clicked, this, [this] { Play(); });
  connect(btnStop, &QAbstractButton::clicked, this, [this] { Stop(); });
  connect(btnUpdateObject, &QAbstractButton::clicked, this, [this] { UpdateFiles(); });
  connect(btnMaxVolume, &QAbstractButton::clicked, this, [this] { SetSound(false); });
  connect(btnMinVolume, &QAbstractButton::clicked, this, [this] { SetSound(true); });
  connect(cbMute, &QCheckBox::clicked, this, [this](bool checked) {
    if (cbMute->property("Tag").toInt() == 0) SetSound(!checked);
  });
  // Tag is 1 while the code itself moves the bar, so a position just read from an object is not
  // written back to the active one.
  tbVolume->OnTrackChange = [this](TOrvoTrackBar* bar, int64_t position) {
    if (bar->property("Tag").toInt() == 0) WYSetObjectAudioVolume(int(position), Active(), edit_);
  };
  // loaded_ is false while the code sets the index, which keeps a displayed value from being
  // stored again and counted as an edit.
  connect(cmbSynchronousType, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loaded_ || i < 0) return;
    WYSetStyleSynchronizeType(i, Active(), edit_);
    modified_ = true;
  });
  // The preview ran to its end by itself, so the buttons return to the state Stop gives them,
  // without a call to stop the motion.
  OnMessage(kMsgStylePlayEnd, [this](WPARAM, LPARAM) {
    btnPlay->setEnabled(true);
    btnStop->setEnabled(false);
    SoundControls(Active());
    return 0;
  });
}

TfrmStyles1::~TfrmStyles1() {
  // From here a change of the synchronize box is ignored, so its handler no longer reaches the
  // edit instance being taken down.
  loaded_ = false;
  OrvoStopMotion(edit_);
  OrvoDeinitEditMultiObject(edit_);  // no notice comes after this returns
  OrvoDestroyExplorer(explorer_);
}

int TfrmStyles1::Active() const { return WYGetActiveObjectIndex(edit_); }

void TfrmStyles1::FormShow() {
  // Replacing a file needs an object above 0 to be active, so the button stays off until
  // SoundControls finds one.
  btnUpdateObject->setEnabled(false);
  // explorer_ also serves as the mark that Open has run; later shows keep the same explorer and
  // edit instance.
  if (!explorer_) Open();
}

void TfrmStyles1::Open() {
  CreateExplorer();
  // The last argument carries the template's object count inside a pointer-sized value. It is a
  // number, not an address, and must never be dereferenced.
  for (int i = 0; i < QVGetStyleTemplateCount(); ++i)
    AddTemplateItem(explorer_, QVGetStyleTemplateIconData(i), QVGetStyleTemplateName(i), QVGetStyleTemplateDesc(i),
                    QVGetStyleTemplateID(i), reinterpret_cast<void*>(intptr_t(QVGetStyleTemplateObjectCount(i))));
  const tagMotionEditHost host = Host();
  // element_ is handed over here and only here, so SetStyleObject has to be called before the
  // first show.
  edit_ = OrvoInitEditMultiObjectEx(&host, element_, 0);
  OrvoResizeStoryBoard(pnlMotionStoryBoard->width(), pnlMotionStoryBoard->height(), edit_);
  // Loading the initial synchronize type must not look like an edit, hence the flag around it and
  // modified_ cleared at the end.
  loaded_ = false;
  cmbSynchronousType->setCurrentIndex(WYGetStyleSynchronizeType(0, edit_));
  SoundControls(0);
  loaded_ = true;
  modified_ = false;
}

// Makes the sound controls and the update button match one object, or disables them all when the
// index is negative, as Play does with -1. The Tag marks are set first and cleared last so that
// the handlers take none of this for user input.
void TfrmStyles1::SoundControls(int object) {
  cbMute->setProperty("Tag", 1);
  tbVolume->setProperty("Tag", 1);
  if (object < 0) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnUpdateObject, cbMute, btnMinVolume, btnMaxVolume, tbVolume})
      w->setEnabled(false);
    cbMute->setChecked(false);
  } else {
    // Object 0 cannot have its file replaced here; UpdateFiles refuses it as well.
    btnUpdateObject->setEnabled(object > 0);
    const bool exists = WYObjectAudioExist(object, edit_);
    const bool on = WYObjectAudioValidate(object, edit_);
    cbMute->setEnabled(exists);
    cbMute->setChecked(!on);
    tbVolume->SetPosition(WYGetObjectAudioVolume(object, edit_));
    btnMinVolume->setEnabled(exists);
    btnMaxVolume->setEnabled(exists);
    // The button shown says whether this object's sound is on: a muted
    // object shows the "off" button and no live volume bar.
    btnMaxVolume->setVisible(on);
    btnMinVolume->setVisible(!on);
    // The bar needs both: an object without audio has no volume to set, and a muted one keeps its
    // bar disabled until the sound is turned on.
    tbVolume->setEnabled(exists && on);
  }
  cbMute->setProperty("Tag", 0);
  tbVolume->setProperty("Tag", 0);
}

// Stores the state in the edit instance for the active object, then brings the buttons, the bar
// and the hidden check box into line with it.
void TfrmStyles1::SetSound(bool on) {
  const int a = Active();
  WYSetObjectAudioValidate(on ? TRUE : FALSE, a, edit_);
  btnMinVolume->setVisible(!on);
  btnMaxVolume->setVisible(on);
  tbVolume->setEnabled(on);
  // The bar becomes usable again, so it is reloaded with the object's stored volume; the Tag keeps
  // this from being written back.
  if (on) {
    tbVolume->setProperty("Tag", 1);
    tbVolume->SetPosition(WYGetObjectAudioVolume(a, edit_));
    tbVolume->setProperty("Tag", 0);
  }
  cbMute->setProperty("Tag", 1);
  cbMute->setChecked(!on);
  cbMute->setProperty("Tag", 0);
  modified_ = true;
}

void TfrmStyles1::EditNotice(int code, double, double) {
  // A range test: it depends on the edit codes from kMotionEditPosition to kMotionEditRotate
  // having consecutive places in the enumeration.
  if (code >= kMotionEditPosition && code <= kMotionEditRotate) {
    modified_ = true;
  } else if (code == kMotionEditChoice) {
    // Another object was chosen, so its values are displayed. The flag stops the box from writing
    // the new object's type back to it.
    loaded_ = false;
    cmbSynchronousType->setCurrentIndex(OrvoGetMotionSynchronousType(edit_));
    loaded_ = true;
    SoundControls(Active());
  }
}

void TfrmStyles1::Play() {
  OrvoPlayMotion(edit_);
  btnStop->setEnabled(true);
  btnPlay->setEnabled(false);
  // Locks the file and sound controls during the preview; Stop or the play end message enables
  // them again for the active object.
  SoundControls(-1);
}

void TfrmStyles1::Stop() {
  OrvoStopMotion(edit_);
  btnStop->setEnabled(false);
  btnPlay->setEnabled(true);
  SoundControls(Active());
}

// The item index arrives in different arguments: in value for a selection change, where param must
// be 1, and in param for a double click. Other notices are ignored.
void TfrmStyles1::ExplorerNotice(unsigned code, intptr_t param, int64_t value) {
  int index;
  if (code == ExplorerSelectionChanged && param == 1)
    index = int(value);
  else if (code == ExplorerDoubleClick)
    index = int(param);
  else
    return;
  loaded_ = false;
  // The running preview is stopped before the template replaces the arrangement it is playing.
  // loaded_ stays false until the new preview has started, so the synchronize box stores nothing
  // meanwhile.
  OrvoStopMotion(edit_);
  unsigned id = 0;
  if (index >= 0 && OrvoGetReservedData(index, &id, nullptr, explorer_)) QVCopyFromTemplateEx(id, edit_);
  modified_ = true;
  Play();
  loaded_ = true;
}

// Replaces the files of consecutive objects, beginning with the active one, by the files chosen in
// the dialog.
void TfrmStyles1::UpdateFiles() {
  const int f = Active();
  if (f <= 0) return;
  QStringList paths;
  int filterIndex = 1;
  if (!kit::OpenFileDialog(this, "Open", mediaFilter_, folder_, true, paths, &filterIndex) || paths.isEmpty()) return;
  // Remembered so that the next choice starts in the same folder; FileFolder hands it on to
  // callers.
  folder_ = QFileInfo(paths.first()).absolutePath();
  const int count = WYGetStyleObjectCount(edit_);
  // File k goes to object f + k and surplus files are dropped. With object 2 active, four objects
  // and three files, objects 2 and 3 are updated and the third file is not used.
  for (int k = 0; k < paths.size() && f + k < count; ++k) {
    const std::u16string path = paths[k].toStdU16String();
    // A failure is reported for that file alone, and the loop goes on with the next one.
    if (!OrvoUpdateMotionClipFile(f + k, path.c_str(), edit_))
      kit::MessageBox(this, QString("Sorry. Failed to update the file %1.").arg(paths[k]), "Information",
                      MB_OK | MB_ICONWARNING);
  }
  // Read again because a new file may differ from the old one in having sound.
  SoundControls(f);
  modified_ = true;
}
