// The menu page: the page editor over one menu page of the project, the
// template and layout lists, the items and music of a page, and the menu
// aspect. Its three library windows live only while the page is shown.
#include <QEvent>
#include <QFileInfo>
#include <optional>

#include "Explorer.h"
#include "MainForm.h"
#include "MenuLists.h"
#include "MenuText.h"
#include "MenuView.h"
#include "MusicEdt.h"
#include "PreviewKeys.h"
#include "QVDVDMenu.h"
#include "ResourceSel.h"
#include "kit/Bindings.h"
#include "kit/Prompts.h"
#include "win32/window.h"

namespace {

// Label and pattern alternate between the bars, so an added format needs both halves.
// kit::OpenFileDialog in ChooseMenuMusic gets this string.
const char* const kMusicFilter =
    "All File(*.*)|*.*|MPEG Layer 3 File(*.mp3)|*.mp3|Windows Media Audio(*.wma)|*.wma|Wave Audio "
    "Format(*.wav)|*.wav|Vorbis Audio File(*.ogg)|*.ogg|Audio Interchange File Format(*.aiff)|*.aiff|Advanced Audio "
    "Coding(*.aac)|*.aac|Dolby Digital Audio(*.ac3)|*.ac3|MPEG-4 Audio File(*.m4a)|*.m4a";

// All bits set. SelectedId loads it before asking the library, so an id that was left unwritten
// reads as no selection.
constexpr unsigned kNoId = 0xFFFFFFFF;

// A null pointer gives an empty string. The characters are copied, so the result outlives the
// library's buffer; ChooseMenuMusic relies on this when it keeps the old path across an update.
QString FromW(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

// Runs fn whenever the watched panel changes size: the library windows in
// the page's panels follow their panels.
class ResizeHook : public QObject {
 public:
  // The panel becomes the hook's parent, so Qt deletes the hook with the panel and the caller need
  // not keep the pointer.
  ResizeHook(QWidget* panel, std::function<void()> fn) : QObject(panel), fn_(std::move(fn)) {
    panel->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) fn_();
    // Returning false lets the panel handle the event as usual; the hook just listens.
    return false;
  }

 private:
  std::function<void()> fn_;
};

// Makes a single-selection thumbnail list filling its parent panel. The user pointer comes back in
// each callback and must outlive the list. The result may be null; otherwise the caller owns it,
// and LeaveMenuPage destroys it.
ExplorerInstance* CreateMenuList(QWidget* parent, NotifyCallback callback, void* user, bool oneRow,
                                 uint32_t background, QSize thumbnail) {
  tagExplorerInstanceInfo info{};
  info.parent = win32::WidgetWindow(parent);
  info.callback = callback;
  info.user = user;
  info.oneRow = oneRow ? 1 : 0;
  info.singleSelection = 1;
  info.viewMode = ExplorerViewThumbnails;
  info.noDrag = 1;
  info.deleteKey = oneRow ? 0 : 1;  // the template list only
  info.backgroundColor = background;
  info.textColor = 0xFF171717;
  info.selectionColor = 0xFF316AC5;
  info.outlineColor = 0xFF7C7C7C;
  ExplorerInstance* e = OrvoCreateExplorer(&info);
  // The size is set at once because a ResizeHook reports later changes, not the size the panel
  // already has.
  if (e) {
    OrvoSetThumbnailSize(thumbnail.width(), thumbnail.height(), e);
    OrvoResizeExplorer(parent->width(), parent->height(), e);
  }
  return e;
}

// Tiles of a list of 16:9 pictures keep the width of their 4:3 size and
// take the pictures' own height, so that a wide picture fills its tile.
QSize TileFor(QSize normal, bool wide) { return wide ? QSize(normal.width(), (normal.width() * 9 + 8) / 16) : normal; }

// The 4:3 sizes. In TileFor the +8 rounds the height to the nearest pixel: 120 wide gives 1088 /
// 16 = 68, and 80 wide gives 728 / 16, cut to 45.
constexpr QSize kLayoutTile(80, 60), kTemplateTile(120, 90);

// The selected item's reserved id; nullopt without a selection.
std::optional<unsigned> SelectedId(ExplorerInstance* e) {
  unsigned id = kNoId;
  void* ptr = nullptr;
  // A null list counts as no selection, so callers can pass an explorer pointer without testing it
  // first.
  if (!e || !OrvoGetSelectedReservedData(&id, &ptr, e) || id == kNoId) return std::nullopt;
  return id;
}

}  // namespace

// Must run once per form: a second call would connect each signal again and add a second set of
// hooks. The handlers read menuInstance_ when they run, so a new editor on each visit to the page
// needs no rewiring.
void TfrmDiscwright::ConnectMenuPage() {
  FillColorList(cmbBgColor);
  cmbBgColor->setPlaceholderText("Color");
  cmbBgColor->setCurrentIndex(-1);
  // currentIndexChanged also fires when code sets the index, not just when the user does. Code
  // that sets either combo box later raises loading_ around it so that the handler returns early.
  connect(cmbTemplateType, &QComboBox::currentIndexChanged, this, [this] { MenuAspectChanged(); });
  connect(cmbBgColor, &QComboBox::currentIndexChanged, this, [this] { MenuBackgroundColorChanged(); });
  connect(btnNextPage, &QAbstractButton::clicked, this, [this] { MenuNextPage(); });
  connect(btnPrePage, &QAbstractButton::clicked, this, [this] { MenuPreviousPage(); });
  connect(btnUpdateBg, &QAbstractButton::clicked, this, [this] { UpdateMenuBackground(); });
  connect(btnAddTitleFrame, &QAbstractButton::clicked, this, [this] { AddMenuTitleFrame(); });
  connect(btnAddText, &QAbstractButton::clicked, this, [this] { AddMenuTextAt(20, 20); });
  connect(btnEdit, &QAbstractButton::clicked, this, [this] { EditMenuItem(); });
  connect(btnDelete, &QAbstractButton::clicked, this, [this] { DeleteMenuItem(); });
  connect(chkShowGrid, &QCheckBox::toggled, this, [this](bool on) { DMShowGrid(on ? 1 : 0, menuInstance_); });
  connect(beAddMusic->button, &QAction::triggered, this, [this] { ChooseMenuMusic(); });
  connect(btnEdtMusic, &QAbstractButton::clicked, this, [this] { EditMenuMusic(); });
  connect(btnDelMusic, &QAbstractButton::clicked, this, [this] { DeleteMenuMusic(); });
  connect(btnSaveTemplate, &QAbstractButton::clicked, this, [this] { SaveMenuTemplate(); });
  connect(btnDelTemplate, &QAbstractButton::clicked, this, [this] { DeleteMenuTemplate(); });
  connect(btnSetDefTemplate, &QAbstractButton::clicked, this, [this] { SetDefaultMenuTemplate(); });
  connect(btnSaveLayout, &QAbstractButton::clicked, this, [this] { SaveMenuLayout(); });
  connect(btnDelLayout, &QAbstractButton::clicked, this, [this] { DeleteMenuLayout(); });
  // The three hooks share one function. A panel may be resized while the page is hidden, which is
  // why ResizeMenuWindows tests each window before using it.
  for (QWidget* panel : {pnlTemplateList, pnlLayout, pnlMenuEdit})
    new ResizeHook(panel, [this] { ResizeMenuWindows(); });
  RefreshMusicButtons();
}

// ---- entering and leaving ----

void TfrmDiscwright::EnterMenuPage() {
  // loading_ is a counter, not a flag, so guarded sections can nest without an inner one ending
  // the outer one's protection.
  ++loading_;
  cmbTemplateType->setCurrentIndex(DMGetDVDAspect(document_) == DVDAspectNormal ? 1 : 0);
  --loading_;
  ClearColorChoice();
  // Read after the combo box is set, since LayoutKind and TemplateAspect take their answer from
  // it. Done earlier, the lists would be filled for the previous aspect.
  const bool wide = LayoutKind() == MenuWideLayout;
  layoutExplorer_ = CreateMenuList(pnlLayout, &TfrmDiscwright::LayoutExplorerCallback, this, true, 0xFFF2F1F1,
                                   TileFor(kLayoutTile, wide));
  FillResourceList(layoutExplorer_, unsigned(LayoutKind()));
  templateExplorer_ = CreateMenuList(pnlTemplateList, &TfrmDiscwright::TemplateExplorerCallback, this, false,
                                     0xFFF6F6F6, TileFor(kTemplateTile, wide));
  FillTemplateList(templateExplorer_, TemplateAspect());

  // The index is kept between visits and the preview page moves it too, so it may no longer name a
  // page. The first page is then shown instead.
  CMenuDocument* page = DMGetMenuDocumentFromDVD(menuPageIndex_, document_);
  if (!page) {
    menuPageIndex_ = 0;
    page = DMGetMenuDocumentFromDVD(0, document_);
  }
  const MenuViewHost host{win32::WidgetWindow(pnlMenuEdit), &TfrmDiscwright::MenuEditorCallback, this, 0};
  menuInstance_ = DMCreateMenuInstanceEx(page, &host);
  DMResizeMenuView(pnlMenuEdit->width(), pnlMenuEdit->height(), menuInstance_);
  // The check box keeps its state while the page is hidden, but the editor is new and has to be
  // told.
  DMShowGrid(chkShowGrid->isChecked() ? 1 : 0, menuInstance_);
  btnPrePage->setEnabled(menuPageIndex_ > 0);
  // Indexes count from 0: with three pages, index 2 is the last and Next goes off.
  btnNextPage->setEnabled(menuPageIndex_ < DMGetMenuCount(document_) - 1);
  // Adding a title frame goes with Next: both need a page after this one, as AddMenuTitleFrame
  // checks again.
  btnAddTitleFrame->setEnabled(btnNextPage->isEnabled());
  beAddMusic->setText(FromW(DMGetMenuMusic(menuPageIndex_, document_)));
  RefreshMusicButtons();
  currentPage_ = 1;
  // The editor and both lists are new and nothing has been picked in them, so the buttons that act
  // on a selection start disabled. The notify handlers turn them on.
  btnEdit->setEnabled(false);
  btnDelete->setEnabled(false);
  btnDelTemplate->setEnabled(false);
  btnSetDefTemplate->setEnabled(false);
  btnDelLayout->setEnabled(false);
}

// Works whether or not the windows exist, so a second call does nothing. Clearing the pointers is
// what makes later resizes and the handlers that test menuInstance_ skip the destroyed windows.
void TfrmDiscwright::LeaveMenuPage() {
  if (templateExplorer_) OrvoDestroyExplorer(templateExplorer_);
  if (layoutExplorer_) OrvoDestroyExplorer(layoutExplorer_);
  if (menuInstance_) DMDestoryMenuInstance(menuInstance_);
  templateExplorer_ = layoutExplorer_ = nullptr;
  menuInstance_ = nullptr;
}

void TfrmDiscwright::ResizeMenuWindows() {
  if (templateExplorer_) OrvoResizeExplorer(pnlTemplateList->width(), pnlTemplateList->height(), templateExplorer_);
  if (layoutExplorer_) OrvoResizeExplorer(pnlLayout->width(), pnlLayout->height(), layoutExplorer_);
  if (menuInstance_) DMResizeMenuView(pnlMenuEdit->width(), pnlMenuEdit->height(), menuInstance_);
}

// ---- pages of the menu ----

int TfrmDiscwright::MenuPageOfEditor() const {
  // Asks the library where the editor's page now stands instead of using menuPageIndex_, because
  // adding or deleting frames can move it. Callers that check treat a negative result as no such
  // page.
  return DMIndexOfMenu(DMGetMenuDocument(menuInstance_), document_);
}

// 1 for the 16:9 list, 0 for 4:3; -1 with no aspect chosen.
int TfrmDiscwright::TemplateAspect() const {
  // Three numberings meet here. Combo item 1 (4:3) is template aspect 0 and document aspect 2;
  // item 0 (16:9) is template aspect 1 and document aspect 1.
  const int item = cmbTemplateType->currentIndex();
  return item == 0 ? 1 : item == 1 ? 0 : -1;
}

// The same choice as a resource kind. Handlers test for -1 before casting to unsigned, where it
// would turn into a huge kind.
int TfrmDiscwright::LayoutKind() const {
  const int item = cmbTemplateType->currentIndex();
  return item == 0 ? MenuWideLayout : item == 1 ? MenuNormalLayout : -1;
}

// Binds another page to the editor and brings the buttons, colour list and music into line with
// it. If there is no document for the index, it returns before anything changes.
void TfrmDiscwright::ShowMenuPage(int index) {
  CMenuDocument* page = DMGetMenuDocumentFromDVD(index, document_);
  if (!page || !menuInstance_) return;
  menuPageIndex_ = index;
  const bool last = index == DMGetMenuCount(document_) - 1;
  btnAddTitleFrame->setEnabled(!last);
  btnNextPage->setEnabled(!last);
  btnPrePage->setEnabled(index > 0);
  DMSetMenuDocument(page, menuInstance_);
  ClearColorChoice();
  beAddMusic->setText(FromW(DMGetMenuMusic(index, document_)));
  btnEdit->setEnabled(false);
  btnDelete->setEnabled(false);
  RefreshMusicButtons();
}

// Has no upper bound of its own; ShowMenuPage gives up when the index has no page.
void TfrmDiscwright::MenuNextPage() { ShowMenuPage(menuPageIndex_ + 1); }

void TfrmDiscwright::MenuPreviousPage() {
  if (menuPageIndex_ <= 0) return;
  ShowMenuPage(menuPageIndex_ - 1);
}

// After frames come or go the pages are re-balanced: the page bound to the
// editor may have become the last one, or stopped being it.
void TfrmDiscwright::RefreshMenuNavigation() {
  // The editor stays on its page while the numbering around it changes. If three pages shrink to
  // two while index 1 is shown, that page is now the last, and both Next and adding a title frame
  // go off.
  const int i = MenuPageOfEditor();
  if (i < 0) return;
  const int count = DMGetMenuCount(document_);
  menuPageIndex_ = i;
  btnPrePage->setEnabled(i > 0);
  btnNextPage->setEnabled(i < count - 1);
  btnAddTitleFrame->setEnabled(btnNextPage->isEnabled());
}

// ---- items of the page ----

std::optional<int> TfrmDiscwright::PickMenuResource(unsigned kind) {
  // Cancel gives nullopt, and callers then leave the page as it was.
  TfrmResourceSel picker(this, kind);
  if (picker.ShowModal() != mrOk) return std::nullopt;
  // Set here once the user presses OK, so ReplaceFrameImage and PickMenuButton need not do it
  // themselves.
  clean_ = false;
  return picker.SelectedID();
}

void TfrmDiscwright::UpdateMenuBackground() {
  // Only 4:3 asks for the normal pictures; any other state of the combo box gets the wide ones.
  if (const auto id = PickMenuResource(cmbTemplateType->currentIndex() == 1 ? MenuNormalBackground
                                                                               : MenuWideBackground))
    DMSetBackgroundImage(*id, menuInstance_);
  clean_ = false;
}

void TfrmDiscwright::AddMenuTitleFrame() {
  // Every title already has its frame when the page is the last one.
  const int page = MenuPageOfEditor();
  if (page < 0 || page >= DMGetMenuCount(document_) - 1) return;
  const auto id = PickMenuResource(MenuTitleFrame);
  if (!id) return;
  // The result is the new frame's index on the page; a negative one means no frame was added, and
  // the selection and its buttons are left alone.
  const int index = DMAddFrame(*id, menuInstance_);
  if (index >= 0) {
    // The editor redraws the page with nothing selected: the new frame
    // becomes the selection so that Edit and Delete act on it.
    menuInstance_->View()->Update(UpdateFrame, index);
    btnEdit->setEnabled(true);
    // The library decides whether a frame may be deleted, so Delete can stay off while Edit is on.
    btnDelete->setEnabled(DMCanDelFrame(index, menuInstance_) != 0);
  }
  RefreshMenuNavigation();
}

// Fills text from the dialog and returns true on OK. On cancel, text is untouched. With existing
// false, the dialog opens without loading the text passed in.
bool TfrmDiscwright::EditMenuTextDialog(MenuText& text, bool existing) {
  TfrmMenuText dialog(this);
  if (existing) dialog.Load(text);
  if (dialog.ShowModal() != mrOk) return false;
  // The dialog does not decide where a text stands. The position is saved around Save, so an
  // edited text stays in place whatever Save writes there.
  const OrvoPoint pos = text.pos;
  dialog.Save(text);
  text.pos = pos;
  clean_ = false;
  return true;
}

// x and y are in page units, not window pixels. The Add Text button passes a fixed point; a double
// click passes one already converted by MenuEditorNotify.
void TfrmDiscwright::AddMenuTextAt(int x, int y) {
  if (!menuInstance_) return;
  MenuText text{};
  if (!EditMenuTextDialog(text, false)) return;
  text.pos = {double(x), double(y)};
  if (DMAddMenuText(&text, menuInstance_) < 0) return;
  btnEdit->setEnabled(true);
  btnDelete->setEnabled(true);
}

void TfrmDiscwright::EditMenuTextAt(int index) {
  const MenuText* current = DMGetMenuText(index, menuInstance_);
  if (!current) return;
  // The dialog edits a copy: cancel leaves the page's text as it was, and OK hands the whole copy
  // back under the same index.
  MenuText text = *current;
  if (EditMenuTextDialog(text, true)) DMSetMenuText(index, &text, menuInstance_);
}

void TfrmDiscwright::ReplaceFrameImage(int index) {
  if (const auto id = PickMenuResource(MenuTitleFrame)) DMSetFrame(*id, index, menuInstance_);
}

// Shared by the Edit button and a double click. Each navigation button has its own resource kind
// and its own setter; other types are ignored.
void TfrmDiscwright::PickMenuButton(int type) {
  switch (type) {
    case MenuSelectPlay:
      if (const auto id = PickMenuResource(MenuPlayButton)) DMSetPlayButton(*id, menuInstance_);
      break;
    case MenuSelectNext:
      if (const auto id = PickMenuResource(MenuNextButton)) DMSetNextButton(*id, menuInstance_);
      break;
    case MenuSelectPrevious:
      if (const auto id = PickMenuResource(MenuPreviousButton)) DMSetPreviousButton(*id, menuInstance_);
      break;
    default:
      break;
  }
}

// The same dispatch as a double click in MenuEditorNotify, except that the item comes from the
// editor's current selection rather than from the click.
void TfrmDiscwright::EditMenuItem() {
  const int type = DMGetSelectedType(menuInstance_);
  const int index = DMGetSelectedIndex(menuInstance_);
  switch (type) {
    case MenuSelectFrame: ReplaceFrameImage(index); break;
    case MenuSelectPlay:
    case MenuSelectNext:
    case MenuSelectPrevious: PickMenuButton(type); break;
    case MenuSelectText: EditMenuTextAt(index); break;
    default: break;
  }
}

void TfrmDiscwright::DeleteMenuItem() {
  const int type = DMGetSelectedType(menuInstance_);
  const int index = DMGetSelectedIndex(menuInstance_);
  // Just frames and texts can go. A selected play, next or previous button matches neither test
  // and stays on the page.
  if (type == MenuSelectFrame) DMDelFrame(index, menuInstance_);
  else if (type == MenuSelectText) DMDelMenuText(index, menuInstance_);
  btnDelete->setEnabled(false);
  btnEdit->setEnabled(false);
  // Deleting a frame can shift titles between pages or change how many there are, so the page
  // index and buttons are worked out again.
  RefreshMenuNavigation();
  clean_ = false;
}

// The list shows no colour for a newly bound page: the library does not
// tell a page's colour, and any colour chosen then is applied.
void TfrmDiscwright::ClearColorChoice() {
  ++loading_;
  // Clearing also lets the same colour be chosen again: a combo box signals only a change, so a
  // colour left over from the last page could not be applied to this one.
  cmbBgColor->setCurrentIndex(-1);
  --loading_;
}

void TfrmDiscwright::MenuBackgroundColorChanged() {
  if (loading_ || cmbBgColor->currentIndex() < 0 || !menuInstance_) return;
  DMSetBackgroundColor(ColorToARGB(cmbBgColor->currentData().value<uint32_t>()), menuInstance_);
  clean_ = false;
}

// ---- music of the page ----

void TfrmDiscwright::RefreshMusicButtons() {
  // Judged by the text in the edit, not by the project, so call this after each change to the
  // text. An empty text or a missing file turns both buttons off.
  const bool exists = QFileInfo(beAddMusic->text()).isFile();
  btnEdtMusic->setEnabled(exists);
  btnDelMusic->setEnabled(exists);
}

void TfrmDiscwright::ChooseMenuMusic() {
  QStringList files;
  int filterIndex = 1;
  if (!kit::OpenFileDialog(this, "Open", kMusicFilter, folders_[fdMusicOpen], false, files, &filterIndex) ||
      files.isEmpty())
    return;
  const QString file = files.first();
  beAddMusic->setText(file);
  const int i = MenuPageOfEditor();
  // Fetched before the update, since it decides whether to ask about replacing and is what the
  // edit goes back to if the user says no or the library refuses.
  const QString current = FromW(DMGetMenuMusic(i, document_));
  // Held in a variable because c_str() points into it and must stay valid through the library
  // call.
  const std::u16string path = file.toStdU16String();
  bool refused = false;
  if (!current.isEmpty()) {
    if (kit::MessageBox(this,
                        QStringLiteral("Are you sure about replacing the default music %1 with %2?").arg(current, file),
                        "Information", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      refused = !DMUpdateMenuMusic(i, path.c_str(), document_);
    } else {
      // The edit names the page's music again, so the music dialog edits
      // the file the page plays.
      beAddMusic->setText(current);
    }
  } else {
    refused = !DMUpdateMenuMusic(i, path.c_str(), document_);
  }
  if (refused) {
    kit::MessageBox(this, QStringLiteral("Failed to add the music %1 to the menu").arg(file), "Warning",
                    MB_OK | MB_ICONINFORMATION);
    // The page keeps whatever music it had.
    beAddMusic->setText(current);
    beAddMusic->setFocus();
  }
  RefreshMusicButtons();
  clean_ = false;
  // The folder is remembered even when the user declined the replacement; the configuration is
  // written just when the folder differs.
  const QString folder = QFileInfo(file).absolutePath();
  if (folder != folders_[fdMusicOpen]) {
    folders_[fdMusicOpen] = folder;
    WriteConfig();
  }
}

void TfrmDiscwright::EditMenuMusic() {
  TfrmMusicEdt dialog(this);
  // The dialog gets the path from the edit, which is why ChooseMenuMusic puts the old path back
  // when a new one is not taken.
  dialog.LoadMenuMusic(MenuPageOfEditor(), beAddMusic->text(), document_);
  if (dialog.ShowModal() == mrOk) clean_ = false;
}

void TfrmDiscwright::DeleteMenuMusic() {
  if (kit::MessageBox(this, "Are you sure about deleting the music from this menu?", "Information",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  DMDeleteMenuMusic(MenuPageOfEditor(), document_);
  beAddMusic->clear();
  clean_ = false;
  RefreshMusicButtons();
}

// ---- templates and layouts ----

void TfrmDiscwright::SaveMenuTemplate() {
  const int aspect = TemplateAspect();
  const int index = DMSaveAsTemplate(menuInstance_, 1);
  if (index < 0 || aspect < 0) return;
  // One thumbnail is added for the new template instead of refilling the list, so the existing
  // thumbnails and the scroll position need not be rebuilt.
  AddMenuTemplateItem(templateExplorer_, aspect, index);
}

void TfrmDiscwright::DeleteMenuTemplate() {
  // The id must be read before the thumbnail is removed, because it comes from the selection.
  // Aspect and id together name the template.
  const auto id = SelectedId(templateExplorer_);
  const int aspect = TemplateAspect();
  if (!id || aspect < 0) return;
  DMDelMenuTemplate(aspect, int(*id));
  OrvoDeleteSelClip(templateExplorer_);
  btnDelTemplate->setEnabled(false);
  btnSetDefTemplate->setEnabled(false);
}

void TfrmDiscwright::SetDefaultMenuTemplate() {
  // Built-in templates qualify too: TemplateNotify enables this button for any selected item, but
  // Delete for user templates alone.
  const auto id = SelectedId(templateExplorer_);
  const int aspect = TemplateAspect();
  if (id && aspect >= 0) DMSetDefaultMenuTemplate(aspect, int(*id));
}

void TfrmDiscwright::SaveMenuLayout() {
  const int kind = LayoutKind();
  const int index = DMSaveLayout(menuInstance_, nullptr, 1);
  if (index < 0 || kind < 0) return;
  AddResourceItem(layoutExplorer_, unsigned(kind), index);
}

void TfrmDiscwright::DeleteMenuLayout() {
  const auto id = SelectedId(layoutExplorer_);
  const int kind = LayoutKind();
  if (!id || kind < 0) return;
  // Layouts are one kind of menu resource, so the general resource call deletes them, where
  // templates have their own.
  DMDeleteMenuResource(unsigned(kind), int(*id));
  OrvoDeleteSelClip(layoutExplorer_);
  btnDelLayout->setEnabled(false);
}

// ---- the menu aspect ----

void TfrmDiscwright::MenuAspectChanged() {
  const int item = cmbTemplateType->currentIndex();
  if (loading_ || item < 0 || !menuInstance_) return;
  // Item 0 stands for aspect 1 and item 1 for aspect 2. Choosing the aspect the disc already has
  // ends here, without a question or a rebuild.
  if (DMGetDVDAspect(document_) == item + 1) return;
  // Every page is rebuilt from the new aspect's template: the user's page
  // edits go, so the user says so first.
  if (!ConfirmAspectChange()) {
    // The user said no: the combo box goes back to the disc's aspect, guarded so that this does
    // not start the handler again.
    ++loading_;
    cmbTemplateType->setCurrentIndex(DMGetDVDAspect(document_) == DVDAspectNormal ? 1 : 0);
    --loading_;
    return;
  }
  clean_ = false;
  // The thumbnails still carry ids of the old aspect, while TemplateAspect and LayoutKind already
  // answer for the new one. Left in place, an id could be looked up in the wrong list.
  KEClearClip(templateExplorer_);
  KEClearClip(layoutExplorer_);
  DMSetDVDAspect(item + 1, document_);
  // The editor's page went with the old pages: bind the new first page
  // before anything can draw.
  DMSetMenuDocument(DMGetMenuDocumentFromDVD(0, document_), menuInstance_);
  ClearColorChoice();
  menuPageIndex_ = 0;
  const bool wide = LayoutKind() == MenuWideLayout;
  const QSize templateTile = TileFor(kTemplateTile, wide), layoutTile = TileFor(kLayoutTile, wide);
  // Tile sizes change while the lists are empty, so the thumbnails added next are laid out at the
  // new size from the start.
  OrvoSetThumbnailSize(templateTile.width(), templateTile.height(), templateExplorer_);
  OrvoSetThumbnailSize(layoutTile.width(), layoutTile.height(), layoutExplorer_);
  FillTemplateList(templateExplorer_, TemplateAspect());
  FillResourceList(layoutExplorer_, unsigned(LayoutKind()));
  // The editor takes the template numbering, 1 for wide and 0 for 4:3, not the 1 and 2 used for
  // the document above.
  DMSetMenuAspect(TemplateAspect(), menuInstance_);
  beAddMusic->setText(FromW(DMGetMenuMusic(0, document_)));
  RefreshMusicButtons();
  btnPrePage->setEnabled(false);
  btnNextPage->setEnabled(DMGetMenuCount(document_) > 1);
  btnAddTitleFrame->setEnabled(btnNextPage->isEnabled());
  for (QWidget* b : {btnDelTemplate, btnDelLayout, btnSetDefTemplate, btnDelete, btnEdit}) b->setEnabled(false);
}

// ---- the page's library windows report ----

void QV_STDCALL TfrmDiscwright::TemplateExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  // The library takes a plain function, so the form travels as the user pointer given at creation.
  // The other two callbacks work the same way.
  if (user) static_cast<TfrmDiscwright*>(user)->TemplateNotify(code, param, value);
}

void QV_STDCALL TfrmDiscwright::LayoutExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmDiscwright*>(user)->LayoutNotify(code, param, value);
}

void QV_STDCALL TfrmDiscwright::MenuEditorCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmDiscwright*>(user)->MenuEditorNotify(code, param, value);
}

// Only 10000 and 10003 are handled, both on the GUI thread; the load
// notices of the lists' decode threads fall through untouched.
void TfrmDiscwright::TemplateNotify(unsigned code, intptr_t param, int64_t value) {
  // This test has to come first: the other codes can arrive on decode threads, and the lines below
  // read and change widgets, which Qt allows on the GUI thread alone.
  if (code != 10000 && code != 10003) return;
  const int aspect = TemplateAspect();
  if (aspect < 0) return;
  if (code == 10000) {
    // Judged by the item's id: the list's positions drift from the
    // library's once the Delete key removed a thumbnail.
    const bool selected = param != 0;
    // The item's id is the low 32 bits of value; the casts drop the upper half, so 0x100000007
    // gives 7.
    btnDelTemplate->setEnabled(selected &&
                               IsUserTemplateItem(templateExplorer_, aspect, int(uint32_t(uint64_t(value)))));
    btnSetDefTemplate->setEnabled(selected);
  } else {
    // For 10003, param is the item's position, where 0 is the first thumbnail. For 10000 it is a
    // yes or no, where 0 means nothing is selected.
    ApplyListItem(templateExplorer_, param, [this](int id) { DMLoadFromTemplate(id, menuInstance_); });
  }
}

void TfrmDiscwright::LayoutNotify(unsigned code, intptr_t param, int64_t value) {
  if (code != 10000 && code != 10003) return;
  const int kind = LayoutKind();
  if (kind < 0) return;
  if (code == 10000) {
    btnDelLayout->setEnabled(param != 0 &&
                             IsUserResourceItem(layoutExplorer_, unsigned(kind), int(uint32_t(uint64_t(value)))));
  } else {
    ApplyListItem(layoutExplorer_, param, [this](int id) { DMApplyLayout(id, menuInstance_); });
  }
}

// A double click on a thumbnail (not on empty space) applies its item; the
// page's items are laid out anew, so nothing stays selected.
void TfrmDiscwright::ApplyListItem(ExplorerInstance* list, intptr_t item, const std::function<void(int)>& apply) {
  // Positions change as thumbnails go, so the position is turned into the item's own id. A
  // negative position means empty space and, like an item without an id, ends at -1.
  const int id = item >= 0 ? ReservedIdOf(list, int(item)) : -1;
  if (id == -1) return;
  apply(id);
  btnEdit->setEnabled(false);
  btnDelete->setEnabled(false);
}

void TfrmDiscwright::MenuEditorNotify(unsigned code, intptr_t param, int64_t value) {
  // A click packs its item index and point into value. For MenuViewSelected the same value is read
  // as a plain frame index instead, further down.
  const MenuClick click = DecodeMenuClick(value);
  switch (code) {
    case MenuViewActivated:
      switch (param) {
        case MenuSelectNone: {
          // The editor measures the click in its window's pixels; texts
          // are placed in the page's, which differ once the page is shown
          // scaled.
          if (!menuInstance_) break;
          // The cast drops the fraction: a point at 12.7 puts the text at 12.
          const Gdiplus::PointF at = menuInstance_->View()->ToPagePoint(float(click.x), float(click.y));
          AddMenuTextAt(int(at.X), int(at.Y));
          break;
        }
        case MenuSelectFrame: ReplaceFrameImage(click.index); break;
        case MenuSelectPlay:
        case MenuSelectNext:
        case MenuSelectPrevious: PickMenuButton(int(param)); break;
        case MenuSelectText: EditMenuTextAt(click.index); break;
        default: break;
      }
      break;
    case MenuViewSelected:
      // A range test, so it depends on the order of the MenuSelect values: a new editable kind has
      // to lie between frame and text.
      btnEdit->setEnabled(param >= MenuSelectFrame && param <= MenuSelectText);
      btnDelete->setEnabled(param == MenuSelectText ||
                            (param == MenuSelectFrame &&
                             DMCanDelFrame(int(uint32_t(uint64_t(value))), menuInstance_) != 0));
      break;
    case MenuViewDeleted:
      // The editor reports a removal, so the selection is gone and pages may have moved. The steps
      // match those DeleteMenuItem takes after its own delete.
      btnEdit->setEnabled(false);
      btnDelete->setEnabled(false);
      clean_ = false;
      RefreshMenuNavigation();
      break;
    default:
      break;
  }
}
