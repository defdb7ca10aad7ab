/*
 * Shows one kind of menu resource in an explorer list hosted by a panel, and lets the user pick,
 * import or delete an entry. The list is created on first show and reports back through a plain
 * callback, which hands its notices to the form; from these the form decides which buttons and
 * fields are usable. Kind 2, the title frames, also gets a picture and four numbers for its area,
 * loaded when one of the user's own frames is selected. The caller reads the modal result and then
 * asks for the selected id, so the form has to outlive that question.
 */
#include "ResourceSel.h"

#include <QResizeEvent>

#include "About.h"
#include "ClipDialogs.h"
#include "Explorer.h"
#include "MenuLists.h"
#include "QVDVDMenu.h"
#include "kit/Prompts.h"
#include "win32/window.h"

namespace {

// The user pointer is the form that FormShow put into info.user, so the explorer must not outlive
// the form; the destructor sees to that.
void QV_STDCALL OnExplorerNotice(unsigned code, intptr_t param, int64_t value, void* user) {
  static_cast<TfrmResourceSel*>(user)->ExplorerNotice(code, param, value);
}

// Kinds 0 and 1 share one title. A kind outside the list gives an empty heading.
QString KindTitle(unsigned kind) {
  switch (kind) {
    case 0:
    case 1: return "Background";
    case 2: return "Title Frame";
    case 5: return "Play Button";
    case 6: return "Previous Button";
    case 7: return "Next Button";
    default: return QString();
  }
}

QString KindFilter(unsigned kind) {
  switch (kind) {
    case 0:
    case 1: return "Background Image(*.jpg, *.jpeg, *.jpe)|*.jpg; *.jpeg; *jpe";
    case 2: return "Frame Image(*.png)|*.png";
    case 5: return "Play Button Image(*.png)|*.png";
    case 6: return "Previous Button Image(*.png)|*.png";
    case 7: return "Next Button Image(*.png)|*.png";
    default: return QString();
  }
}

// With the range at 0 to 0 a box can hold nothing but 0, so LoadFrameArea has to raise the maximum
// before it sets a value.
QSpinBox* MakeSpin(QWidget* parent, const char* name, int x, int y) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setGeometry(x, y, 70, 22);
  s->setRange(0, 0);
  s->setEnabled(false);
  return s;
}

}  // namespace

TfrmResourceSel::TfrmResourceSel(QWidget* owner, unsigned kind) : TSkinForm(owner, "frmResourceSel"), kind_(kind) {
  // Title frames need 640 pixels: the editor column starts at 480 and its picture is 148 wide,
  // which ends at 628 and leaves a margin of 12.
  const bool frames = kind == 2;
  setFixedSize(frames ? 640 : 480, 420);
  setStyleSheet("QWidget#frmResourceSel { background: #f1f1f1; }");
  setAttribute(Qt::WA_StyledBackground);
  MakeBoxTitle(this, imgTitle, lblTitle, "Resource Select");
  setWindowTitle("Resource Select");
  btnClose = MakeButton(this, "btnClose", "AboutClose", width() - 26, 5);
  lblResTitle = MakeLabel(this, "lblResTitle", KindTitle(kind), 12, 38, 300);
  lblResTitle->setStyleSheet("font-weight: bold;");
  pnlResExplorer = new QWidget(this);
  pnlResExplorer->setObjectName("pnlResExplorer");
  pnlResExplorer->setGeometry(12, 60, 456, 300);

  // The frame area editor, beside the list; only title frames show it.
  const int ax = 480;
  imgBorder1 = MakeLabel(this, "imgBorder1", QString(), ax, 60, 148, 110);
  imgBorder1->setStyleSheet("border: 1px solid #7c7c7c; background: white;");
  imgBorder1->setAlignment(Qt::AlignCenter);
  lblX = MakeLabel(this, "lblX", "x:", ax, 184, 24);
  lblY = MakeLabel(this, "lblY", "y:", ax, 212, 24);
  lblW = MakeLabel(this, "lblW", "w:", ax, 240, 24);
  lblH = MakeLabel(this, "lblH", "h:", ax, 268, 24);
  seX = MakeSpin(this, "seX", ax + 28, 182);
  seY = MakeSpin(this, "seY", ax + 28, 210);
  seW = MakeSpin(this, "seW", ax + 28, 238);
  seH = MakeSpin(this, "seH", ax + 28, 266);
  btnSet = MakeButton(this, "btnSet", "AboutButton", ax + 28, 300, "Set");
  for (QWidget* w : std::initializer_list<QWidget*>{lblX, lblY, lblW, lblH, btnSet}) w->setEnabled(false);
  // The editor's widgets exist for the other kinds too, merely hidden, so EnableAreaEditor and
  // ShowFramePicture can use them without asking for the kind.
  for (QWidget* w : std::initializer_list<QWidget*>{imgBorder1, lblX, lblY, lblW, lblH, seX, seY, seW, seH, btnSet})
    w->setVisible(frames);

  btnImport = MakeButton(this, "btnImport", "AboutButton", 12, height() - 44, "Import");
  btnDel = MakeButton(this, "btnDel", "AboutButton", 100, height() - 44, "Delete");
  btnDel->setEnabled(false);
  btnOK = MakeButton(this, "btnOK", "AboutButton", width() - 184, height() - 44, "OK");
  btnCancel = MakeButton(this, "btnCancel", "AboutButton", width() - 92, height() - 44, "Cancel");

  connect(btnClose, &QAbstractButton::clicked, this, [this] {
    SetModalResult(mrCancel);
    close();
  });
  connect(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnOK, &QAbstractButton::clicked, this, [this] { Confirm(); });
  connect(btnImport, &QAbstractButton::clicked, this, [this] { Import(); });
  connect(btnDel, &QAbstractButton::clicked, this, [this] { DeleteSelected(); });
  connect(btnSet, &QAbstractButton::clicked, this, [this] { SetFrameArea(); });
  SetRoundRegion(this, width(), height());
}

// This body runs before Qt deletes the child widgets, so the explorer goes while the panel it sits
// in still exists.
TfrmResourceSel::~TfrmResourceSel() {
  if (explorer_) OrvoDestroyExplorer(explorer_);
}

void TfrmResourceSel::FormShow() {
  // A second show keeps the list and its items; creating it again would lose the first instance.
  if (!explorer_) {
    tagExplorerInstanceInfo info{};
    info.parent = win32::WidgetWindow(pnlResExplorer);
    info.callback = OnExplorerNotice;
    info.user = this;
    info.oneRow = 0;
    info.singleSelection = 1;
    info.viewMode = ExplorerViewThumbnails;
    info.noDrag = 1;
    info.deleteKey = 0;
    // The colours carry alpha in the top byte; this one equals the form's own #f1f1f1, so the list
    // blends into it.
    info.backgroundColor = 0xFFF1F1F1;
    info.textColor = 0xFF171717;
    info.selectionColor = 0xFF316AC5;
    info.outlineColor = 0xFF7C7C7C;
    explorer_ = OrvoCreateExplorer(&info);
    OrvoResizeExplorer(pnlResExplorer->width(), pnlResExplorer->height(), explorer_);
    FillResourceList(explorer_, kind_);
  }
  // Centres the form on its owner: with the owner's centre at (500, 400), a 480 by 420 form moves
  // to (260, 190).
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmResourceSel::resizeEvent(QResizeEvent* e) {
  TSkinForm::resizeEvent(e);
  // A resize can arrive before FormShow has made the list.
  if (explorer_) OrvoResizeExplorer(pnlResExplorer->width(), pnlResExplorer->height(), explorer_);
}

// The id comes from the data stored with the item, not from its position, and -1 also covers a
// list that is not created yet or a failed read.
int TfrmResourceSel::SelectedID() const {
  unsigned id = 0;
  void* ptr = nullptr;
  if (!explorer_ || OrvoGetSelectedIndex(explorer_) < 0 || !OrvoGetSelectedReservedData(&id, &ptr, explorer_))
    return -1;
  return int(id);
}

void TfrmResourceSel::ExplorerNotice(unsigned code, intptr_t param, int64_t value) {
  if (code == ExplorerDoubleClick) {
    // A double click on an item accepts at once, without passing through Confirm; a negative param
    // means empty space and leaves the form open.
    if (param >= 0) SetModalResult(mrOk);
    return;
  }
  if (code != ExplorerSelectionChanged) return;
  // The item's position is in the low 32 bits of value. It counts only when param is 1; otherwise
  // the notice is treated as no selection.
  const int index = int(uint32_t(value));
  const bool userItem = param == 1 && IsUserResourceItem(explorer_, kind_, index);
  if (kind_ == 2) {
    EnableAreaEditor(userItem);
    ShowFramePicture(param == 1 ? index : -1);
    if (userItem) LoadFrameArea(ReservedIdOf(explorer_, index));
  } else if (kind_ <= 1 || (kind_ >= 5 && kind_ <= 7)) {
    btnDel->setEnabled(userItem);
  }
}

void TfrmResourceSel::EnableAreaEditor(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{lblX, lblY, lblW, lblH, seX, seY, seW, seH, btnSet})
    w->setEnabled(on);
  // Delete follows Set, so built-in frames can be neither changed nor deleted. DeleteSelected
  // relies on this for the button kinds as well.
  btnDel->setEnabled(btnSet->isEnabled());
}

void TfrmResourceSel::LoadFrameArea(int id) {
  loadingArea_ = true;
  // The maxima come first because a spin box clamps: a stored x of 10 would turn into 0 while the
  // maximum is still 0.
  const int maxW = DMGetFrameMaxWidth(id), maxH = DMGetFrameMaxHeight(id);
  seX->setMaximum(maxW);
  seW->setMaximum(maxW);
  seY->setMaximum(maxH);
  seH->setMaximum(maxH);
  const SpumuxButton r = DMGetFrameValidateRect(id);
  seX->setValue(r.x);
  seY->setValue(r.y);
  seW->setValue(r.width);
  seH->setValue(r.height);
  loadingArea_ = false;
}

void TfrmResourceSel::ShowFramePicture(int index) {
  // Built-in frames show theirs too, and no selection shows none rather
  // than the frame chosen before.
  QPixmap shown;
  // The stream belongs to this method once it is returned and is freed below, also when its bytes
  // do not decode.
  if (CQVMemoryStream* icon = index >= 0 ? DMGetMenuResourceIconData(kind_, index) : nullptr) {
    QPixmap p;
    p.loadFromData(static_cast<const uchar*>(icon->GetData()), uint(icon->GetLength()));
    // The label is 148 by 110, so the picture must fit 144 by 106: one of 120 by 90 is shown at
    // 141 by 106.
    if (!p.isNull()) shown = p.scaled(imgBorder1->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    BKFreeMemoryStream(icon);
  }
  imgBorder1->setPixmap(shown);
}

void TfrmResourceSel::SetFrameArea() {
  const int id = SelectedID();
  // Without a selection the id is -1 and the user gets the same failure message as when the
  // library refuses the area.
  if (id >= 0 && DMSetFrameValidateRect(seX->value(), seY->value(), seW->value(), seH->value(), id))
    kit::MessageBox(this, "Set the title frame area.", "Information", MB_OK | MB_ICONINFORMATION);
  else
    kit::MessageBox(this, "Failed to set title frame area.", "Information", MB_OK | MB_ICONWARNING);
}

void TfrmResourceSel::Import() {
  QStringList files;
  if (!kit::OpenFileDialog(this, QString(), KindFilter(kind_), QString(), false, files)) return;
  QStringList refused;
  for (const QString& path : files) {
    const std::u16string wide = path.toStdU16String();
    const int index = DMAddMenuResource(kind_, reinterpret_cast<const WCHAR*>(wide.c_str()), 1);
    if (index < 0) {
      refused << path;
      // One refused file does not stop the rest; the names are gathered for a single message at
      // the end.
      continue;
    }
    AddResourceItem(explorer_, kind_, index);
  }
  // The library refuses what is not a picture of the kind; say so rather
  // than leave the user wondering why nothing appeared.
  if (!refused.isEmpty())
    kit::MessageBox(this, QString("The file could not be imported:\n%1").arg(refused.join('\n')), "Information",
                    MB_OK | MB_ICONWARNING);
}

void TfrmResourceSel::DeleteSelected() {
  // The id has to be read while the item is still selected, since removing it from the list takes
  // its stored data along.
  const int id = SelectedID();
  if (id < 0) return;
  DMDeleteMenuResource(kind_, id);
  OrvoDeleteSelClip(explorer_);
  EnableAreaEditor(false);
  ShowFramePicture(-1);
}

void TfrmResourceSel::Confirm() {
  if (!explorer_ || OrvoGetSelectedIndex(explorer_) < 0) {
    kit::MessageBox(this, "Please select one resource.", "Information", MB_OK | MB_ICONINFORMATION);
    return;
  }
  SetModalResult(mrOk);
}
