/*
 * Runs a modal window in which the user adds, inserts, deletes, sorts and views the clips of a
 * clip list through an embedded explorer control. RunMediaExplorer hands over the list, FormShow
 * creates the control on it, and menu and button commands become calls on that control. The
 * control answers through ExplorerCallback and Notice, which update the Delete button, the context
 * menu and the loading window. The items are recorded at show and again just before the control is
 * destroyed, so the caller can ask after closing whether anything changed.
 */
#include "MediaExplorer.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "ClipDialogs.h"
#include "EditorConfig.h"
#include "Explorer.h"
#include "Pavonex.h"
#include "kit/Bindings.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"

namespace {

constexpr int kWidth = 980;
constexpr int kHeight = 645;
constexpr int kTitleHeight = 30;
constexpr int kToolHeight = 53;

// An item given a group becomes a radio item, because a QActionGroup is exclusive by default:
// checking one unchecks the rest. Without a group it stays a plain command.
QAction* Item(QMenu* menu, const char* name, const QString& text, QActionGroup* group = nullptr) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  if (group) {
    a->setCheckable(true);
    group->addAction(a);
  }
  return a;
}

// The four sort keys as radio items; prefix + key is each item's name.
void SortItems(QMenu* menu, const QString& prefix, QAction*& fileName, QAction*& takeTime, QAction*& modifyDate,
               QAction*& fileSize) {
  auto* group = new QActionGroup(menu);
  auto item = [&](const char* key, const char* text) {
    // The temporary Latin-1 buffer lives until the end of this full expression, which is long
    // enough because setObjectName stores its own QString.
    return Item(menu, (prefix + key).toLatin1().constData(), text, group);
  };
  fileName = item("FileName", "File Name");
  takeTime = item("TakeTime", "Take Time");
  modifyDate = item("ModifyDate", "Modify Date");
  fileSize = item("FileSize", "File Size");
}

}  // namespace

TfrmMediaExplorer::TfrmMediaExplorer(QWidget* owner) : TSkinForm(owner, "frmMediaExplorer") {
  setObjectName("frmMediaExplorer");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("QWidget#frmMediaExplorer { background: #f1f1f1; }");
  setWindowTitle("Media Explorer");
  resize(kWidth, kHeight);
  // QMenu::popup returns at once, so a notice that opens the context menu does not wait for the
  // user's choice. Being a replaceable function, it also lets a caller observe or replace the
  // popup.
  popupMenu = [](QMenu* menu, QPoint at) { menu->popup(at); };

  imgTitle = MakeLabel(this, "imgTitle", QString(), 0, 0, kWidth, kTitleHeight);
  imgTitle->setPixmap(QPixmap(GetSkinFile("ExplorerTitle.bmp")));
  imgTitle->setScaledContents(true);
  lblTitle = MakeLabel(this, "lblTitle", "Media Explorer", 12, 6, 400, 18);
  lblTitle->setStyleSheet("color: white; font-weight: bold;");
  AddDragHandle(imgTitle);
  AddDragHandle(lblTitle);
  // Both labels are watched because lblTitle lies on top of imgTitle; a double click on the text
  // would otherwise miss the maximise toggle.
  imgTitle->installEventFilter(this);
  lblTitle->installEventFilter(this);
  btnMinimize = MakeButton(this, "btnMinimize", "ExplorerMinimize", 0, 5);
  btnMaximize = MakeButton(this, "btnMaximize", "ExplorerMaximize", 0, 5);
  btnClose = MakeButton(this, "btnClose", "ExplorerClose", 0, 5);

  imgToolBar = MakeLabel(this, "imgToolBar", QString(), 0, kTitleHeight, kWidth, kToolHeight);
  imgToolBar->setPixmap(QPixmap(GetSkinFile("ExplorerToolBar.bmp")));
  imgToolBar->setScaledContents(true);
  const int ty = kTitleHeight + 11;
  btnAddFile = MakeButton(this, "btnAddFile", "ExplorerTool", 12, ty, "Add File");
  btnAddColor = MakeButton(this, "btnAddColor", "ExplorerTool", 104, ty, "Add Color");
  btnDelete = MakeButton(this, "btnDelete", "ExplorerTool", 196, ty, "Delete");
  btnDelete->setEnabled(false);
  btnMin = MakeButton(this, "btnMin", "ExplorerSmaller", 300, ty + 6);
  tbThumbnailSize = new TOrvoTrackBar(this, "tbThumbnailSize");
  tbThumbnailSize->setGeometry(322, ty + 3, 160, 24);  // the thumb's height, centred on the -/+ keys
  SkinClipBar(tbThumbnailSize, false);
  tbThumbnailSize->SetMax(210);
  // The change handler is attached further down, so this start value does not reach thumbnail_
  // from here; FormShow calls the handler itself once the explorer exists.
  tbThumbnailSize->SetPosition(60);
  btnMax = MakeButton(this, "btnMax", "ExplorerBigger", 486, ty + 6);
  btnSortBy = MakeButton(this, "btnSortBy", "ExplorerTool", 520, ty, "Sort By");
  btnViewStyle = MakeButton(this, "btnViewStyle", "ExplorerTool", 612, ty, "View Style");

  pnlMediaList = new TFocusPanel(this, "pnlMediaList");
  pnlMediaList->installEventFilter(this);

  // Menus. Each sort key has a twin in the context menu's submenu.
  ppSortBy = new QMenu(this);
  ppSortBy->setObjectName("ppSortBy");
  SortItems(ppSortBy, "mi", miFileName, miTakeTime, miModifyDate, miFileSize);
  ppExplorer = new QMenu(this);
  ppExplorer->setObjectName("ppExplorer");
  miAddFile = Item(ppExplorer, "miAddFile", "Add File");
  miAddColor = Item(ppExplorer, "miAddColor", "Add Color");
  miInsertFile = Item(ppExplorer, "miInsertFile", "Insert File");
  miInsertColor = Item(ppExplorer, "miInsertColor", "Insert Color");
  ppExplorer->addSeparator();
  miSortByMenu = ppExplorer->addMenu("Sort By");
  miSortByMenu->setObjectName("miSortBy");
  SortItems(miSortByMenu, "miSort", miSortFileName, miSortTakeTime, miSortModifyDate, miSortFileSize);
  ppExplorer->addSeparator();
  miDelete = Item(ppExplorer, "miDelete", "Delete");
  miClear = Item(ppExplorer, "miClear", "Clear");
  pmViewStyle = new QMenu(this);
  pmViewStyle->setObjectName("pmViewStyle");
  auto* viewGroup = new QActionGroup(pmViewStyle);
  miDetail = Item(pmViewStyle, "miDetail", "Detail View", viewGroup);
  miNormal = Item(pmViewStyle, "miNormal", "Normal View", viewGroup);
  miOnlyThumbnail = Item(pmViewStyle, "miOnlyThumbnail", "No Caption", viewGroup);
  miNormal->setChecked(true);

  auto on = [this](QAbstractButton* b, std::function<void()> fn) { connect(b, &QAbstractButton::clicked, this, fn); };
  auto act = [this](QAction* a, std::function<void()> fn) { connect(a, &QAction::triggered, this, fn); };
  // Index -1 means append. The insert commands read popupTag_ when they fire, not when they are
  // connected, so they use the item of the latest right click.
  on(btnAddFile, [this] { AddFiles(-1); });
  act(miAddFile, [this] { AddFiles(-1); });
  act(miInsertFile, [this] { AddFiles(popupTag_); });
  on(btnAddColor, [this] { AddColor(-1); });
  act(miAddColor, [this] { AddColor(-1); });
  act(miInsertColor, [this] { AddColor(popupTag_); });
  on(btnDelete, [this] { DeleteSelected(); });
  act(miDelete, [this] { DeleteSelected(); });
  act(miClear, [this] { Clear(); });
  for (QAction* a : {miFileName, miTakeTime, miModifyDate, miFileSize, miSortFileName, miSortTakeTime,
                     miSortModifyDate, miSortFileSize})
    act(a, [this, a] { SortBy(a); });
  for (QAction* a : {miDetail, miNormal, miOnlyThumbnail}) act(a, [this, a] { SetViewStyle(a); });
  auto below = [](QWidget* b) { return b->mapToGlobal(QPoint(0, b->height())); };
  on(btnSortBy, [this, below] { popupMenu(ppSortBy, below(btnSortBy)); });
  on(btnViewStyle, [this, below] { popupMenu(pmViewStyle, below(btnViewStyle)); });
  tbThumbnailSize->OnTrackChange = [this](TOrvoTrackBar*, int64_t position) {
    // Positions 0 to 210 give heights 30 to 240. Dividing before multiplying keeps the width a
    // multiple of 4, at roughly 4:3: position 60 gives 120x90, and position 61 gives 120x91.
    const int h = static_cast<int>(position) + 30;
    thumbnail_ = QSize(h / 3 * 4, h);
    if (explorer_) OrvoSetThumbnailSize(thumbnail_.width(), thumbnail_.height(), explorer_);
  };
  // Each key moves the bar by 5 and stops at the ends: 3 goes to 0, and 208 goes to 210.
  on(btnMin, [this] { tbThumbnailSize->SetPosition(std::max<int64_t>(0, tbThumbnailSize->Position() - 5)); });
  on(btnMax, [this] {
    tbThumbnailSize->SetPosition(std::min<int64_t>(tbThumbnailSize->Max(), tbThumbnailSize->Position() + 5));
  });
  on(btnClose, [this] { CloseExplorer(); });
  on(btnMaximize, [this] { ToggleMaximised(); });
  on(btnMinimize, [this] { showMinimized(); });

  // A hidden widget gets its resize event only when it is shown, so the layout is run by hand
  // here. Until then the title buttons sit at x 0 and the media panel has no proper size.
  QResizeEvent layout(size(), size());
  resizeEvent(&layout);
}

TfrmMediaExplorer::~TfrmMediaExplorer() {
  // Covers a window destroyed without having been closed. The body runs before Qt deletes the
  // child widgets, so the explorer goes while its parent panel still exists.
  if (explorer_) OrvoDestroyExplorer(explorer_);
  explorer_ = nullptr;
}

// ---------------------------------------------------------------- show and close

tagExplorerInstanceInfo TfrmMediaExplorer::CreationRecord() {
  tagExplorerInstanceInfo info{};
  info.parent = win32::WidgetWindow(pnlMediaList);
  info.callback = &TfrmMediaExplorer::ExplorerCallback;
  // ExplorerCallback is static and gets the window back from this pointer, so the explorer must
  // not outlive the form.
  info.user = this;
  info.list = list_;
  info.oneRow = 0;
  info.singleSelection = 0;
  info.viewMode = 0;
  info.noDrag = 0;
  info.deleteKey = 1;
  // Opaque ARGB, the same grey as the form's style sheet, so the list blends into the window.
  info.backgroundColor = 0xFFF1F1F1;
  info.textColor = 0xFF1F1F1F;
  info.selectionColor = 0xFF316AC5;
  info.outlineColor = 0xFFA6A19D;
  info.focusColor = 0;  // the explorer's default
  return info;
}

void TfrmMediaExplorer::FormShow() {
  // A later show with the explorer still alive must not create a second one or reset the baseline
  // for Changed. Without a list there is nothing to show, so SetClipList has to come before the
  // first show.
  if (explorer_ || !list_) return;
  const tagExplorerInstanceInfo info = CreationRecord();
  explorer_ = OrvoCreateExplorer(&info);
  OrvoResizeExplorer(pnlMediaList->width(), pnlMediaList->height(), explorer_);
  tbThumbnailSize->OnTrackChange(tbThumbnailSize, tbThumbnailSize->Position());
  mediaFolder_ = editor::ReadConfigString("SYS_CONFIG", "Default Media Open Dir", QString());
  // The remembered folder may have been removed or never set; the documents folder then takes its
  // place.
  if (mediaFolder_.isEmpty() || !QFileInfo(mediaFolder_).isDir()) mediaFolder_ = GetMyDocumentsFolder();
  if (!loading_) loading_ = new TfrmFileLoading(this);
  changed_ = false;
  closed_ = false;
  // Baseline for Changed, taken after the explorer is created and before the user can edit.
  itemsAtShow_ = Items();
  btnDelete->setEnabled(OrvoGetSelectedIndex(explorer_) >= 0);
}

// Returns the object pointers in list order. In this code they are only compared, never
// dereferenced, so a snapshot may hold pointers to items deleted since.
std::vector<CElementObject*> TfrmMediaExplorer::Items() const {
  std::vector<CElementObject*> items;
  if (!list_) return items;
  list_->BeginUpdateItem();
  for (int i = 0, n = list_->GetCount(); i < n; ++i) items.push_back(list_->GetObjectW(i));
  list_->EndUpdateItem();
  return items;
}

// Order counts: A, B, C dragged to B, A, C is a change, and dragging it back is none. A command of
// this window sets changed_ for good, even if the user later reverses it by hand.
bool TfrmMediaExplorer::Changed() const {
  // Deletions by key and reorders by dragging change the items without a
  // command of ours: compare what the track holds with what it held.
  return changed_ || (closed_ ? itemsAtClose_ : Items()) != itemsAtShow_;
}

void TfrmMediaExplorer::CloseExplorer() {
  // The snapshot must precede the destruction and the close. close() delivers closeEvent, which
  // finds closed_ set and explorer_ null and so repeats neither step.
  if (!closed_) {
    itemsAtClose_ = Items();
    closed_ = true;
  }
  if (explorer_) OrvoDestroyExplorer(explorer_);
  explorer_ = nullptr;
  close();
}

void TfrmMediaExplorer::closeEvent(QCloseEvent* e) {
  // Does the same work for a close that does not come through btnClose, such as Alt+F4.
  if (!closed_) {
    itemsAtClose_ = Items();
    closed_ = true;
  }
  if (explorer_) OrvoDestroyExplorer(explorer_);
  explorer_ = nullptr;
  TSkinForm::closeEvent(e);
}

// ---------------------------------------------------------------- explorer notices

void QV_STDCALL TfrmMediaExplorer::ExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  static_cast<TfrmMediaExplorer*>(user)->Notice(code, param, value);
}

// The meaning of param and value depends on code: param is an item index for a right click, a
// caption pointer for a failed load and a percentage for a loaded item.
void TfrmMediaExplorer::Notice(unsigned code, intptr_t param, int64_t value) {
  switch (code) {
    case ExplorerSelectionChanged:
      btnDelete->setEnabled(OrvoGetSelectedIndex(explorer_) >= 0);
      break;
    case ExplorerRightButton: {
      const int item = static_cast<int>(param);
      // A negative index means the click hit no item. Insert and Delete need a target and are
      // disabled; the Add, Sort By and Clear items stay available.
      const bool on = item >= 0;
      for (QAction* a : {miInsertFile, miInsertColor, miDelete}) a->setEnabled(on);
      btnDelete->setEnabled(on);
      // Stored before the menu opens, because the insert commands run later, after this notice has
      // returned.
      popupTag_ = item;
      // The position is packed with x in the high and y in the low 32 bits, relative to the panel:
      // 0x0000006400000032 is (100, 50). The int32_t casts keep negative coordinates negative.
      const QPoint at(static_cast<int32_t>(value >> 32), static_cast<int32_t>(value & 0xFFFFFFFF));
      popupMenu(ppExplorer, pnlMediaList->mapToGlobal(at));
      break;
    }
    case ExplorerLoadFailed: {
      // The loading thread: the caption is ours only during the call, and
      // the notice is shown by the GUI thread.
      const auto* caption = reinterpret_cast<const WCHAR*>(param);
      // fromUtf16 copies the caption, so the text remains valid after the explorer takes its
      // buffer back. A null caption gives an empty name.
      kit::PostNotice(QString("Failed to load file %1").arg(caption ? QString::fromUtf16(caption) : QString()),
                      "Warning", MB_ICONWARNING);
      break;
    }
    case ExplorerItemLoaded:
      if (loading_) loading_->SetPercent(static_cast<int>(param));
      break;
    case ExplorerLoadEnded:
      if (loading_) loading_->Close();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- commands

void TfrmMediaExplorer::AddFiles(int index) {
  QStringList files;
  int filterIndex = 1;
  if (!kit::OpenFileDialog(this, "Add File", TfrmPavonex::MediaFilter(), mediaFolder_, true, files, &filterIndex) ||
      files.isEmpty())
    return;
  // The array has one buffer per chosen file, while n counts the filled ones. Since n advances
  // only on success, the filled slots stay contiguous: if the second of three paths is too long,
  // the third goes into slot 1 and n is 2. Freeing still needs the full size of 3, not n.
  WCHAR** array = nullptr;
  int n = 0;
  if (!AllocPathArray(array, static_cast<int>(files.size()))) return;
  // A path that does not fit a buffer is left out rather than cut short.
  for (const QString& f : files)
    if (SetPathBuffer(array, n, f)) ++n;
  // Must come before the add, since the loading thread can send notices before ShowLoading below
  // is reached.
  if (loading_) loading_->Arm();
  const int result = index < 0 ? OrvoAddFiles(array, n, explorer_) : OrvoInsertFiles(index, array, n, explorer_);
  FreePathArray(array, static_cast<int>(files.size()));
  // The folder of the first file becomes the start folder next time; the configuration is written
  // only when it differs.
  const QString folder = editor::FolderOfNoSlash(files.first());
  if (folder != mediaFolder_) {
    mediaFolder_ = folder;
    editor::WriteConfigString("SYS_CONFIG", "Default Media Open Dir", mediaFolder_);
  }
  changed_ = true;
  if (result >= 0 && n > 0 && loading_) loading_->ShowLoading("Please Wait...");
}

void TfrmMediaExplorer::AddColor(int index) {
  uint32_t color = 0x00FFFFFF;
  if (!kit::ColorDialog(this, color)) return;
  // The dialog's colour has a zero top byte, whereas the explorer calls take ARGB.
  const uint32_t argb = ColorToARGB(color);
  if (index < 0)
    OrvoAddColor(argb, explorer_);
  else
    OrvoInsertColor(index, argb, explorer_);
  changed_ = true;
}

void TfrmMediaExplorer::DeleteSelected() {
  OrvoDeleteSelClip(explorer_);
  changed_ = true;
  // The selected clips are gone, so the button goes off at once without relying on a selection
  // notice.
  btnDelete->setEnabled(false);
}

void TfrmMediaExplorer::Clear() {
  KEClearClip(explorer_);
  changed_ = true;
  btnDelete->setEnabled(false);
}

void TfrmMediaExplorer::SortBy(QAction* item) {
  struct Key {
    QAction *menu, *twin;
    CompareType type;
  };
  const Key keys[] = {{miFileName, miSortFileName, CompareFileName},
                      {miFileSize, miSortFileSize, CompareFileSize},
                      {miModifyDate, miSortModifyDate, CompareModifyDate},
                      {miTakeTime, miSortTakeTime, CompareTakeDate}};
  for (const Key& k : keys) {
    if (item != k.menu && item != k.twin) continue;
    // The two menus have separate groups, so both twins are checked to keep them in step.
    // setChecked does not emit triggered, so this does not call SortBy again.
    k.menu->setChecked(true);
    k.twin->setChecked(true);
    // One counter serves all keys: odd values sort descending, even ones ascending. The direction
    // therefore flips with each sort command, also when the key changes.
    ++sortCounter_;
    OrvoSortExplorer(k.type, sortCounter_ % 2 ? SortDescending : SortAscending, explorer_);
    return;
  }
}

void TfrmMediaExplorer::SetViewStyle(QAction* item) {
  const int mode = item == miDetail ? ExplorerViewDetails : item == miNormal ? ExplorerViewNormal : ExplorerViewThumbnails;
  item->setChecked(true);
  OrvoSetViewMode(mode, explorer_);
}

// ---------------------------------------------------------------- layout

void TfrmMediaExplorer::ToggleMaximised() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

bool TfrmMediaExplorer::eventFilter(QObject* watched, QEvent* e) {
  // The explorer is not laid out by Qt, so it is told of each new panel size. The event then
  // continues to the base class.
  if (watched == pnlMediaList && e->type() == QEvent::Resize && explorer_)
    OrvoResizeExplorer(pnlMediaList->width(), pnlMediaList->height(), explorer_);
  if ((watched == imgTitle || watched == lblTitle) && e->type() == QEvent::MouseButtonDblClick) {
    ToggleMaximised();
    // Consumes the double click so that the base class does not handle it as well.
    return true;
  }
  return TSkinForm::eventFilter(watched, e);
}

void TfrmMediaExplorer::resizeEvent(QResizeEvent* e) {
  TSkinForm::resizeEvent(e);
  const int w = width();
  imgTitle->setGeometry(0, 0, w, kTitleHeight);
  imgToolBar->setGeometry(0, kTitleHeight, w, kToolHeight);
  // The title buttons keep their distance from the right edge; at width 980 they stand at 954, 930
  // and 906.
  btnClose->move(w - 26, 5);
  btnMaximize->move(w - 50, 5);
  btnMinimize->move(w - 74, 5);
  // The list takes what the two bars leave, 562 of 645 pixels in height. Setting it triggers the
  // panel's resize event, which eventFilter passes to the explorer.
  pnlMediaList->setGeometry(0, kTitleHeight + kToolHeight, w, height() - kTitleHeight - kToolHeight);
  FitToScreen();
  SetRoundRegion(this, width(), height());
}

void TfrmMediaExplorer::FitToScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen || isMaximized()) return;
  const QRect full = screen->geometry();
  const QRect avail = screen->availableGeometry();
  // A side panel leaves the full height; a bottom or top panel the width.
  const bool vertical = avail.width() < full.width() && avail.height() == full.height();
  // With a 40 pixel bottom panel on a 1920x1080 screen, a window 1080 high is set to the free
  // 1920x1040 area. The geometry comparison matters because setGeometry leads back here through
  // resizeEvent, and without it a window already in place would be set again.
  if ((vertical && width() >= full.width()) || (!vertical && height() >= full.height()))
    if (geometry() != avail) setGeometry(avail);
}

// ---------------------------------------------------------------- the main window's command

int RunMediaExplorer(QWidget* owner, CClipList* list, bool& changed) {
  TfrmMediaExplorer window(owner);
  window.SetClipList(list);
  if (owner) {
    const QRect o = owner->frameGeometry();
    window.move(o.center() - QPoint(window.width() / 2, window.height() / 2));
  }
  const int result = window.ShowModal();
  // Asked after the modal loop, when the explorer is gone, so the answer rests on the items
  // recorded at closing. It is written whatever the result is.
  changed = window.Changed();
  return result;
}
