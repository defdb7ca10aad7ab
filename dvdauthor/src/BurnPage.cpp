// The burn page: output settings written into the document at once, and
// the start command with its checks.
#include <QDir>
#include <QFileInfo>

#include "Countries.h"
#include "CreateProgress.h"
#include "MainForm.h"
#include "QVBurner.h"
#include "QVDVDMenu.h"
#include "Services.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"

namespace {

// The result is a temporary: its c_str() holds until the end of the call it is passed to and must
// not be kept beyond that.
std::u16string W(const QString& s) { return s.toStdU16String(); }
// A null from the library becomes an empty string, so the callers can test for a blank setting
// without a check of their own.
QString Q(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

// An empty path stays empty instead of turning into the root folder; DVDFolderCheck relies on this
// to notice a blank box.
QString WithSeparator(QString p) {
  if (!p.isEmpty() && !p.endsWith('/')) p += '/';
  return p;
}

// A chosen folder gets its own sub-folder (DVD/ or tmp/) unless its last
// component already is that one.
QString WithSubFolder(const QString& folder, const QString& sub) {
  // Cleaning drops a trailing slash, without which fileName() would be empty. For DVD,
  // /home/a/DVD/ stays as it is, while /home/a becomes /home/a/DVD/.
  QString f = QDir::cleanPath(folder);
  if (QFileInfo(f).fileName() == sub) return WithSeparator(f);
  return WithSeparator(WithSeparator(f) + sub);
}

struct ReadyMessage {
  int code;
  const char* text;
  const char* title;
  UINT flags;
};
// DiscCheck compares codes for equality, so a sum such as 3 matches no row. It falls back on the
// last row, which therefore has to remain the hardware message.
const ReadyMessage kReadyMessages[] = {
    {1, "Please insert a disc first.", "Information", MB_RETRYCANCEL | MB_ICONWARNING},
    {2, "Please insert a disc that can be written.", "Information", MB_RETRYCANCEL | MB_ICONWARNING},
    {4, "The disk does not match the DVD drive, thus cannot be read or written. Please get another one.",
     "Information", MB_RETRYCANCEL | MB_ICONWARNING},
    {8,
     "This disk is not blank (If the disc is erasable, you can use Rubitor delete the content). Please insert a "
     "blank disk and press the Retry.",
     "Information", MB_RETRYCANCEL | MB_ICONQUESTION},
    {16, "This disk is not blank. Please insert a blank one and press the Retry.", "Information",
     MB_RETRYCANCEL | MB_ICONWARNING},
    {32, "Sorry. The DVD drive is not closed yet. Please make sure it stays closed before pressing Retry.",
     "Information", MB_RETRYCANCEL | MB_ICONWARNING},
    {64, "Sorry. There were something wrong with the hardware causing the failure of burning DVD files.", "Warning",
     MB_RETRYCANCEL | MB_ICONWARNING},
};

}  // namespace

// Builds the widgets first and connects them afterwards, so the first items and the checked ISO
// box set here do not run handlers that write to the document. The detail rows lie below the start
// button, which lets ToggleDetail hide them by shrinking the panel.
void TfrmDiscwright::BuildBurnPage() {
  pnlDVDBurn = new QWidget(tsBurn);
  pnlDVDBurn->setObjectName("pnlDVDBurn");
  pnlDVDBurn->setAttribute(Qt::WA_StyledBackground, true);
  pnlDVDBurn->setStyleSheet("QWidget#pnlDVDBurn { background: #f6f6f6; border: 1px solid #c8d0da; }");
  pnlDVDBurn->resize(560, 420);
  auto label = [this](const QString& name, const QString& text, int y) {
    auto* l = new QLabel(text, pnlDVDBurn);
    l->setObjectName(name);
    l->setGeometry(20, y, 110, 24);
    return l;
  };
  auto combo = [this](const QString& name, int y, const QStringList& items = {}) {
    auto* c = new QComboBox(pnlDVDBurn);
    c->setObjectName(name);
    c->addItems(items);
    c->setGeometry(134, y, 300, 24);
    return c;
  };
  auto edit = [this](const QString& name, int y) {
    auto* e = new TButtonEdit(pnlDVDBurn, name);
    e->setGeometry(134, y, 400, 24);
    return e;
  };
  lblBurnName = label("lblBurnName", "Burner Name:", 20);
  cmbBurnName = combo("cmbBurnName", 20);
  chkNotBurn = new QCheckBox("Not Burn", pnlDVDBurn);
  chkNotBurn->setObjectName("chkNotBurn");
  chkNotBurn->setGeometry(444, 20, 100, 24);
  chkCreateISO = new QCheckBox("Create ISO File", pnlDVDBurn);
  chkCreateISO->setObjectName("chkCreateISO");
  chkCreateISO->setGeometry(134, 54, 200, 24);
  chkCreateISO->setChecked(true);
  lblISOFileName = label("lblISOFileName", "ISO Name: ", 86);
  beISOFileName = edit("beISOFileName", 86);
  lblBurnLabel = label("lblBurnLabel", "Label:", 120);
  edtBurnLabel = new QLineEdit(pnlDVDBurn);
  edtBurnLabel->setObjectName("edtBurnLabel");
  edtBurnLabel->setGeometry(134, 120, 300, 24);
  lblDVDPath = label("lblDVDPath", "DVD Path:", 154);
  beDVDPath = edit("beDVDPath", 154);
  lblDVDTempPath = label("lblDVDTempPath", "Temp Path:", 188);
  beDVDTempPath = edit("beDVDTempPath", 188);
  btnDetail = new TPictureButton(pnlDVDBurn, "btnDetail");
  btnDetail->setGeometry(20, 226, 24, 24);
  btnStart = new TPictureButton(pnlDVDBurn, "btnStart");
  btnStart->LoadSkin("BurnStart");
  btnStart->setGeometry(420, 222, 120, 36);
  lblAspect = label("lblAspect", "Aspect", 270);
  // The order of the items counts: AspectChanged stores the row plus 1, and SelectAspect turns the
  // document's 2 back into row 1.
  cmbAspect = combo("cmbAspect", 270, {"16:9", "4:3"});
  lblNorm = label("lblNorm", "TV standard:", 304);
  // These are matched by their text in NormChanged and FillBurnPage, so the wording must agree
  // there while the order is free.
  cmbNorm = combo("cmbNorm", 304, {"NTSC", "PAL", "SECAM"});
  cmbNorm->setFixedWidth(200);
  BtnNormHelp = new TPictureButton(pnlDVDBurn, "BtnNormHelp");
  BtnNormHelp->LoadSkin("DWButton");
  BtnNormHelp->SetCaption("Help...");
  BtnNormHelp->setGeometry(344, 303, 80, 26);
  lblLanguage = label("lblLanguage", "Language:", 338);
  cmbLanguage = combo("cmbLanguage", 338);
  lblAudioCodec = label("lblAudioCodec", "Audio Codec:", 372);
  cmbAudioCodec = combo("cmbAudioCodec", 372, {"AC3", "MP2"});

  connect(cmbBurnName, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Clearing the list also reports a change, with no text and index -1, which must not reach the
    // document as a burner.
    if (!cmbBurnName->currentText().isEmpty()) DMSetBurnerIndex(i, document_);
  });
  connect(chkNotBurn, &QCheckBox::toggled, this, [this] { NotBurnClicked(); });
  connect(chkCreateISO, &QCheckBox::toggled, this, [this] { CreateISOClicked(); });
  connect(edtBurnLabel, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The tag is 1 while code shows the document's label, so that only other changes of the text
    // are stored.
    if (edtBurnLabelTag == 0) DMSetBurnLabel(W(t).c_str(), document_);
  });
  // There is no guard here: a name set by code is stored just like a typed one. EnterBurnPage and
  // ChooseISOFile count on that and do not store the name themselves.
  connect(beISOFileName, &QLineEdit::textChanged, this,
          [this](const QString& t) { DMSetISOImage(W(t).c_str(), document_); });
  connect(beISOFileName->button, &QAction::triggered, this, [this] { ChooseISOFile(); });
  connect(beDVDPath->button, &QAction::triggered, this, [this] { ChooseDVDFolder(false); });
  connect(beDVDTempPath->button, &QAction::triggered, this, [this] { ChooseDVDFolder(true); });
  connect(btnDetail, &QAbstractButton::clicked, this, [this] { ToggleDetail(); });
  connect(cmbAspect, &QComboBox::currentIndexChanged, this, [this] { AspectChanged(); });
  connect(cmbNorm, &QComboBox::currentTextChanged, this, [this] { NormChanged(); });
  connect(cmbLanguage, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Filling or reloading the list raises loading_, so showing a document's language does not
    // count as the user's choice.
    if (!loading_ && i >= 0) DMSetDVDLanguage(i, document_);
  });
  connect(cmbAudioCodec, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Row 0, AC3, is stored as 2 and row 1, MP2, as 0. FillBurnPage makes the reverse step, so the
    // two must change together.
    if (!loading_ && i >= 0) DMSetDVDAudioCodec(i == 0 ? 2 : 0, document_);
  });
  connect(btnStart, &QAbstractButton::clicked, this, [this] { StartBurn(); });
  connect(BtnNormHelp, &QAbstractButton::clicked, this, [this] {
    // The dialog stores the standard; the list only shows it.
    const QString name = ChooseStandardByCountry(this, document_);
    if (name.isEmpty()) return;
    // A counter rather than a flag, so nested loads keep the handlers quiet until the outermost
    // one is done.
    ++loading_;
    cmbNorm->setCurrentText(name);
    --loading_;
  });
}

void TfrmDiscwright::SelectAspect() {
  // The tag keeps AspectChanged out, which would otherwise pull the focus to this list when the
  // page is merely being filled.
  cmbAspectTag = 1;
  cmbAspect->setCurrentIndex(DMGetDVDAspect(document_) == 2 ? 1 : 0);
  cmbAspectTag = 0;
}

// Sets the page up in two steps: the check boxes from whether a burner is present, then the fields
// from the document. In the second step loading_ is raised, so the lists do not write back what
// they have just been given.
void TfrmDiscwright::FillBurnPage() {
  ++loading_;
  // The language names do not depend on the document, so they are added once; the row chosen here
  // gives way to the document's language further down.
  if (!languagesFilled_) {
    for (int i = 0; i < DMGetDVDLanguageCount(); ++i) cmbLanguage->addItem(Q(DMGetDVDLanguageName(i)));
    cmbLanguage->setCurrentIndex(29);
    languagesFilled_ = true;
  }
  --loading_;
  // With a burner the page starts with burning on and no ISO file; without one it is the other way
  // round, so there is an output in both cases.
  if (cmbBurnName->count() > 0) {
    cmbBurnName->setEnabled(true);
    cmbBurnName->setCurrentIndex(0);
    DMSetBurnerIndex(0, document_);
    chkNotBurn->setChecked(false);
    beISOFileName->setEnabled(false);
    chkCreateISO->setChecked(false);
  } else {
    cmbBurnName->setEnabled(false);
    chkNotBurn->setChecked(true);
    beISOFileName->setEnabled(true);
    chkCreateISO->setChecked(true);
  }
  // A toggle that did not change the state still needs its handling.
  NotBurnClicked();
  CreateISOClicked();
  ++loading_;
  beISOFileName->setText(Q(DMGetISOImage(document_)));
  edtBurnLabelTag = 1;
  edtBurnLabel->setText(Q(DMGetBurnLabel(document_)));
  edtBurnLabelTag = 0;
  beDVDPath->setText(Q(DMGetDVDFilePath(document_)));
  beDVDTempPath->setText(Q(DMGetDVDTempPath(document_)));
  SelectAspect();
  const int standard = DMGetDVDStandard(document_);
  // The document's numbers are 1 for NTSC and 0 for PAL, and any other shows as SECAM; NormChanged
  // writes the same numbers.
  cmbNorm->setCurrentText(standard == 1 ? "NTSC" : standard == 0 ? "PAL" : "SECAM");
  cmbLanguage->setCurrentIndex(DMGetDVDLanguage(document_));
  cmbAudioCodec->setCurrentIndex(DMGetDVDAudioCodec(document_) == 2 ? 0 : 1);
  --loading_;
}

// Shows what the document holds and then gives the blank paths a default, so a path chosen earlier
// is left alone.
void TfrmDiscwright::EnterBurnPage() {
  beISOFileName->setText(Q(DMGetISOImage(document_)));
  beDVDPath->setText(Q(DMGetDVDFilePath(document_)));
  beDVDTempPath->setText(Q(DMGetDVDTempPath(document_)));
  edtBurnLabelTag = 1;
  edtBurnLabel->setText(Q(DMGetBurnLabel(document_)));
  edtBurnLabelTag = 0;
  const QString docs = WithSeparator(myDocuments_);
  if (beISOFileName->text().isEmpty()) {
    // A saved project lends its folder and name: /home/a/trip.v2.prj gives /home/a/trip.v2.iso.
    // Without a project a unique name in the documents folder is used.
    beISOFileName->setText(!projectPath_.isEmpty()
                               ? QDir(QFileInfo(projectPath_).path()).filePath(QFileInfo(projectPath_).completeBaseName() + ".iso")
                               : GetUniqueFileName(docs, "brentiax dvd", ".iso"));
  }
  if (beDVDPath->text().isEmpty()) {
    beDVDPath->setText(docs + "DVD/");
    // Unlike the ISO name, the two folder boxes have no handler for changed text, so a path set
    // here must be stored by hand.
    DMSetDVDFilePath(W(beDVDPath->text()).c_str(), document_);
  }
  if (beDVDTempPath->text().isEmpty()) {
    beDVDTempPath->setText(docs + "Temp/");
    DMSetDVDTempPath(W(beDVDTempPath->text()).c_str(), document_);
  }
  SelectAspect();
  currentPage_ = 3;
}

void TfrmDiscwright::FillBurnerList() {
  cmbBurnName->clear();
  for (int i = 0; i < KBGetBurnerCount(); ++i) cmbBurnName->addItem(Q(KBGetBurnerName(i)));
  // Without a burner, writing an ISO file is the output that remains, so both boxes take the same
  // value.
  const bool none = cmbBurnName->count() == 0;
  chkNotBurn->setChecked(none);
  chkCreateISO->setChecked(none);
  // The boxes signal nothing when their state stays the same, so the handlers are called directly
  // to bring the fields and the document into line.
  NotBurnClicked();
  CreateISOClicked();
  cmbBurnName->setCurrentIndex(0);
}

void TfrmDiscwright::NotBurnClicked() {
  const bool notBurn = chkNotBurn->isChecked();
  cmbBurnName->setEnabled(!notBurn && cmbBurnName->count() > 0);
  UpdateLabelState();
  if (notBurn) {
    DMSetBurnDVD(0, document_);
    // Clearing runs the label's text handler, so the document's label is emptied too unless
    // edtBurnLabelTag is set.
    edtBurnLabel->clear();
  } else {
    if (cmbBurnName->count() > 0) {
      // Switching burning on goes back to the first burner. It is also stored directly, because
      // the list reports nothing if row 0 was already current.
      cmbBurnName->setCurrentIndex(0);
      DMSetBurnerIndex(0, document_);
    }
    DMSetBurnDVD(1, document_);
  }
}

void TfrmDiscwright::CreateISOClicked() {
  const bool iso = chkCreateISO->isChecked();
  DMSetCreateISOImage(iso ? 1 : 0, document_);
  // This has to come before UpdateLabelState, which reads the box's enabled state to learn whether
  // an ISO file is wanted.
  beISOFileName->setEnabled(iso);
  UpdateLabelState();
}

void TfrmDiscwright::UpdateLabelState() {
  // The label is usable if an ISO file is made or a disc is burnt, and greyed out when neither is
  // the case.
  edtBurnLabel->setEnabled(!(!beISOFileName->isEnabled() && chkNotBurn->isChecked()));
}

void TfrmDiscwright::ChooseISOFile() {
  const QString current = beISOFileName->text();
  const QString folder = current.isEmpty() ? myDocuments_ : QFileInfo(current).path();
  QString name;
  if (kit::SaveFileDialog(this, "Save As", "ISO Image File(*.iso)|*.iso", folder, QString(), false, name)) {
    const QFileInfo fi(name);
    // The extension is replaced or added: both disc.img and disc end up as disc.iso. The existence
    // check below then looks at this final name.
    beISOFileName->setText(QDir(fi.path()).filePath(fi.completeBaseName() + ".iso"));
  }
  const QString path = beISOFileName->text();
  if (!path.isEmpty() && QFileInfo::exists(path) &&
      kit::MessageBox(this,
                      QStringLiteral("The ISO File %1 is already in this folder. If you choose Yes, the ISO file will "
                                     "be lost. Do you want to replace it?")
                          .arg(path),
                      "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // Clearing also empties the document's ISO name, and StartBurn then stops with a message until
    // a new one is given.
    beISOFileName->clear();
    beISOFileName->setFocus();
  }
}

void TfrmDiscwright::ChooseDVDFolder(bool temp) {
  TButtonEdit* edit = temp ? beDVDTempPath : beDVDPath;
  const QString start = edit->text().isEmpty() ? myDocuments_ : edit->text();
  QString folder;
  const bool chosen = kit::FolderDialog(this, temp ? "Select DVD Temp Path" : "Select DVD Video Path", start, folder);
  // An empty folder leaves the box unchanged. A cancelled dialog goes on, so a path already typed
  // in is still created or checked below.
  if (chosen && folder.isEmpty()) return;
  if (chosen) edit->setText(WithSubFolder(folder, temp ? "tmp" : "DVD"));
  // The temporary folder is created and stored at once; the output folder goes through
  // DVDFolderCheck, which may ask first and stores the path itself.
  if (temp) {
    kit::EnsureFolder(edit->text());
    DMSetDVDTempPath(W(edit->text()).c_str(), document_);
  } else {
    DVDFolderCheck();
  }
}

void TfrmDiscwright::ToggleDetail() {
  // Tag holds the state of the panel, 0 for folded and 1 for unfolded, and a click goes to the
  // other one.
  const bool show = btnDetail->Tag == 0;
  btnDetail->Tag = show ? 1 : 0;
  for (QWidget* w : {static_cast<QWidget*>(lblAspect), static_cast<QWidget*>(cmbAspect),
                     static_cast<QWidget*>(lblNorm), static_cast<QWidget*>(cmbNorm),
                     static_cast<QWidget*>(BtnNormHelp), static_cast<QWidget*>(lblLanguage),
                     static_cast<QWidget*>(cmbLanguage), static_cast<QWidget*>(lblAudioCodec),
                     static_cast<QWidget*>(cmbAudioCodec)})
    w->setVisible(show);
  // By the positions from BuildBurnPage the last row ends at 395, or the start button at 257, so
  // the panel becomes 415 or 277 pixels high.
  const int bottom = show ? cmbAudioCodec->geometry().bottom() : btnStart->geometry().bottom();
  pnlDVDBurn->resize(pnlDVDBurn->width(), bottom + 20);
  const QString base = show ? "burnup" : "burndown";
  btnDetail->LoadPictures(base + "_up.bmp", base + "_over.bmp", base + "_down.bmp");
  // Centred in the page, 50 pixels above the middle.
  const QSize page = pgcDiscwright->size();
  // On a page of 900 by 600 the unfolded panel goes to (170, 42). On one 450 high the result would
  // be -33, and the limit of 0 keeps the panel's top in view.
  pnlDVDBurn->move((page.width() - pnlDVDBurn->width()) / 2,
                   std::max(0, (page.height() - pnlDVDBurn->height()) / 2 - 50));
}

void TfrmDiscwright::AspectChanged() {
  if (cmbAspectTag) return;
  const int item = cmbAspect->currentIndex();
  const int docItem = DMGetDVDAspect(document_) == 2 ? 1 : 0;
  // The question is asked only if the row differs from the document. On Cancel, SelectAspect puts
  // the list back to the document's aspect, so the two agree again.
  if (item != docItem && item >= 0) {
    if (ConfirmAspectChange())
      DMSetDVDAspect(item + 1, document_);
    else
      SelectAspect();
  }
  cmbAspect->setFocus();
}

bool TfrmDiscwright::ConfirmAspectChange() {
  return kit::MessageBox(this,
                         "The parameters are not compatible with the menu setting. Some setting information may be "
                         "lost if the process continues.",
                         "Warning", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void TfrmDiscwright::NormChanged() {
  // Set while a standard is merely being shown, by FillBurnPage or after the country dialog, which
  // has stored it already.
  if (loading_) return;
  const QString t = cmbNorm->currentText();
  if (t == "NTSC") DMSetDVDStandard(1, document_);
  else if (t == "PAL") DMSetDVDStandard(0, document_);
  else if (t == "SECAM") DMSetDVDStandard(2, document_);
}

// ---- start command ----

bool TfrmDiscwright::DVDFolderCheck() {
  // P always ends with a separator, so the two sub-folders are P + name.
  const QString p = WithSeparator(beDVDPath->text());
  if (p.isEmpty()) return false;
  // A folder that does not exist yet can hold no DVD files, so it is created and accepted without
  // a question.
  if (!QFileInfo(p).isDir()) {
    if (!kit::EnsureFolder(p)) return false;
    DMSetDVDFilePath(W(p).c_str(), document_);
    return true;
  }
  // One of the two folders is enough to ask; other files in the output folder are no reason to.
  if (!QFileInfo(p + "VIDEO_TS").isDir() && !QFileInfo(p + "AUDIO_TS").isDir()) {
    DMSetDVDFilePath(W(p).c_str(), document_);
    return true;
  }
  if (kit::MessageBox(this,
                      QStringLiteral("There are already some DVD files in the %1. Do you want to replace them? If you "
                                     "select Yes, you will lose some DVD files.")
                          .arg(p),
                      "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // After a No the path is not stored, and the false returned here makes StartBurn give up.
    beDVDPath->clear();
    beDVDPath->setFocus();
    return false;
  }
  // Nothing is deleted here: the output job replaces the old folders only
  // once the new ones are complete.
  DMSetDVDFilePath(W(p).c_str(), document_);
  return true;
}

// Compares the estimated size with the free space of the output and temporary volumes. The result
// is a question rather than a refusal, so the user may go on with too little space.
bool TfrmDiscwright::FreeSpaceCheck() {
  const int64_t estimate = DMEstimateDVDSize(document_);
  const TVolume out = Services().volumeOf(beDVDPath->text());
  const TVolume tmp = Services().volumeOf(beDVDTempPath->text());
  auto ask = [this](const TVolume& v) {
    return kit::MessageBox(this,
                           QStringLiteral("The disk %1 space is probably not large enough to store the DVD file. Do "
                                          "you still want to proceed?")
                               .arg(v.mountPoint),
                           "Warning", MB_YESNO | MB_ICONWARNING) == IDYES;
  };
  bool ok = true;
  // Two equal ids mean one shared volume, but an id of 0 does not count as a match, so such
  // volumes are checked one by one.
  if (out.id != tmp.id || out.id == 0) {
    // Since &= does not stop early, the second volume is asked about even after a No to the first;
    // one No is enough to fail the check.
    if (estimate >= out.freeBytes) ok &= ask(out);
    if (estimate >= tmp.freeBytes) ok &= ask(tmp);
  } else if (2 * estimate >= out.freeBytes) {
    // Temporary and output data share the volume: counted once, needed twice.
    ok &= ask(out);
  }
  return ok;
}

// Asks the drive again after each Retry until it is ready or the user cancels. The code -1 stands
// for a missing burner, which a retry cannot mend, so it ends the loop at once.
bool TfrmDiscwright::DiscCheck() {
  for (;;) {
    int code = Services().checkBurnerReady(cmbBurnName->currentIndex());
    if (code == 0) return true;
    if (code == -1) {
      kit::MessageBox(this, "The burner's name cannot be left blank.", "Information", MB_OK | MB_ICONWARNING);
      return false;
    }
    // A code of 128, for example, matches no row and keeps this message.
    const ReadyMessage* m = &kReadyMessages[std::size(kReadyMessages) - 1];  // unknown codes: the hardware one
    for (const ReadyMessage& r : kReadyMessages)
      if (r.code == code) m = &r;
    if (kit::MessageBox(this, m->text, m->title, m->flags) != IDRETRY) return false;
  }
}

// Goes through the checks in turn and returns at the first that fails, before the job is created.
// Settings stored on the way stay in the document, so a second press starts again from the boxes
// as they are then.
void TfrmDiscwright::StartBurn() {
  if (!kit::EnsureFolder(beDVDPath->text())) {
    kit::MessageBox(this,
                    "Sorry. The DVD output path does not exist and can not be created automatically. Please create "
                    "it yourself.",
                    "Warning", MB_OK | MB_ICONWARNING);
    beDVDPath->setFocus();
    return;
  }
  if (!kit::EnsureFolder(beDVDTempPath->text())) {
    kit::MessageBox(this,
                    "Sorry. The DVD temporary path does not exist and can not be created automatically. Please "
                    "create it yourself.",
                    "Warning", MB_OK | MB_ICONWARNING);
    beDVDTempPath->setFocus();
    return;
  }
  // The job works in the folder just made, also when it was typed in.
  DMSetDVDTempPath(W(beDVDTempPath->text()).c_str(), document_);
  // This comes before the space check because it settles the output folder and can still empty its
  // box.
  if (!DVDFolderCheck()) return;
  if (!FreeSpaceCheck()) return;
  // The box is enabled exactly when CreateISOClicked last saw an ISO file wanted, so its state
  // stands for the check box here.
  if (beISOFileName->isEnabled()) {
    const QString iso = beISOFileName->text();
    if (iso.isEmpty()) {
      kit::MessageBox(this, "ISO File Name cannot be left blank.", "Information", MB_OK | MB_ICONWARNING);
      beISOFileName->setFocus();
      return;
    }
    // Found out now rather than after the titles and menus were encoded.
    if (!kit::EnsureFolder(QFileInfo(iso).absolutePath())) {
      kit::MessageBox(this,
                      "Sorry. The folder of the ISO file does not exist and can not be created automatically. Please "
                      "create it yourself.",
                      "Warning", MB_OK | MB_ICONWARNING);
      beISOFileName->setFocus();
      return;
    }
    const TVolume v = Services().volumeOf(iso);
    // Asks for twice the estimate on the ISO file's volume: with 4 GB estimated, 8 GB free still
    // brings the question and a little more does not.
    if (2 * DMEstimateDVDSize(document_) >= v.freeBytes &&
        kit::MessageBox(this,
                        QStringLiteral("The disk %1 probably does not have enough free space to store the DVD ISO "
                                       "file. Do you still want to proceed?")
                            .arg(v.mountPoint),
                        "Warning", MB_YESNO | MB_ICONWARNING) != IDYES) {
      beISOFileName->setFocus();
      return;
    }
  }
  // The job runs these programs only after encoding every title: a missing
  // one is told before the work starts.
  QStringList tools = {"dvdauthor", "spumux"};
  // This program is needed for an ISO file and for a burn; a job that only writes the DVD folders
  // does without it.
  if (beISOFileName->isEnabled() || !chkNotBurn->isChecked()) tools << "genisoimage";
  for (const QString& tool : tools) {
    if (Services().toolInstalled(tool)) continue;
    kit::MessageBox(this,
                    QStringLiteral("Sorry. The program %1, which making a DVD needs, is not installed. Please install "
                                   "it first.")
                        .arg(tool),
                    "Warning", MB_OK | MB_ICONWARNING);
    return;
  }
  if (chkNotBurn->isChecked()) {
    DMSetBurnDVD(0, document_);
  } else {
    // The disc is looked at after the paths, space and programs, so the user is not asked to
    // change discs for a job that would then stop on one of those.
    if (!DiscCheck()) return;
    DMSetBurnDVD(1, document_);
    // Stores the row now selected, which is the same burner that DiscCheck has just found ready.
    DMSetBurnerIndex(cmbBurnName->currentIndex(), document_);
  }
  TfrmCreateProgress job(document_, this);
  // The list has to be handed over before ShowModal, which returns only when the job's window has
  // closed; the job object ends with this method.
  job.SetUnloadedFiles(UnloadedFiles());
  job.ShowModal();
}
