// The main window: layout, start and end, pages, titles, callbacks and
// window messages.
#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <algorithm>
#include <initializer_list>

#include "About.h"
#include "Explorer.h"
#include "LoadProcess.h"
#include "QVBurner.h"
#include "QVDVDMenu.h"
#include "Services.h"
#include "kit/Bindings.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/PXConst.h"
#include "kit/PathField.h"
#include "kit/Prompts.h"
#include "win32/copydata.h"

// Builds the window's controls in the constructor, then runs the program as a cycle of commands,
// library notices and posted messages. FormCreate makes the DVD document, the burner library and
// the busy window and must run before the form is shown, because FormShow returns at once without
// it. Library notices come in through static callbacks that pass them to DocumentNotify or
// TitleNotify. What may arrive on another thread is posted, and the handlers set in
// InstallMessages then touch the widgets. GoToPage changes pages, tearing down the old page's
// library windows before entering the new one. The document's title count decides which page
// buttons are enabled.
const char16_t kDiscwrightCaption[] = u"Brentiax Discwright Tessaly Edition";

namespace {

// The layout is fixed and the other rectangles derive from these two. The title bar takes 30
// pixels, the tool bar 60 and the status strip 26, which leaves 694 - 90 - 26 = 578 for a page.
constexpr int kWidth = 989;
constexpr int kHeight = 694;

// Descriptions and pattern lists alternate, split by bars, and several patterns of one entry are
// split by semicolons. A new entry needs both halves, or every later pair shifts by one.
const char* const kMovieFilter =
    "All File(*.*)|*.*|Pavonex File(*.pxs)|*.pxs|Window Media Video(*.wmv)|*.wmv|Advanced System File "
    "Format(*.asf)|*.asf|Real Video(*.rm, *.rmvb)|*.rm; *.rmvb|3GP File(*.3gp, *.3g2)|*.3gp; *.3g2|Audio Video "
    "Interlace File(*.avi)|*.avi|Audio Video Interlace HD Video(*.avi)|*.avi|MPG Video File(*.mpg, *.mpeg, *.m2v, "
    "*.mpa)|*.mpg; *.mpeg; *.m2v; *.mpa|MPEG2 HD Video(*.mpg, *.mpeg)|*.mpg; *.mpeg|DVD Video File(*.vob)|*.vob|VOB "
    "HD Video(*.vob)|*.vob|SVCD/VCD Video File(*.dat)|*.dat|MPEG-4 File(*.mp4)|*.mp4|MPEG-4 HD Video(*.mp4)|*.mp4|"
    "MPEG-4 TS HD Video(*.ts)|*.ts|Quick Time video(*.mov,*.qt)|*.mov; *.qt|Quick Time HD video(*.mov)|*.mov|iTunes "
    "Video Format(*.m4v)|*.m4v|H.264/MPEG-4 AVC video(*.m2ts, *.mts)|*.m2ts; *.mts|Video Transport Stream File(*.ts, "
    "*.t2)|*.ts; *.t2|Flash Video Format(*.flv)|*.flv|Matroska video(*.mkv)|*.mkv|Digital Video(*.dv, *.dif)|*.dv; "
    "*.dif|Microsoft Digital Video Recording(*.dvr)|*.dvr|WMV HD Video(*.xwmv)|*.xwmv|MPV Video(*.mpv)|*.mpv|Nullsoft "
    "Stream Video(*.nsv)|*.nsv|SUN AU Format(*.au)|*.au|MJPEG Video Format(*.mjpg, *.mjpeg)|*.mjpg; *.mjpeg|NUT "
    "Video(*.nut)|*.nut|Raw Video File(*.h261, *.h264)|*.h261; *.h264|Raw Video File(*.h261, *.h264)|*.h261; "
    "*.h264|YUV Video File(*.yuv)|*.yuv|";

// The value that notices 10006 to 10008 carry when they concern the title list. TitleNotify drops
// those with another value, so other lists cannot drive or close the busy window.
constexpr int kTitleListKind = 4;

TPictureButton* Button(QWidget* parent, const QString& name, const QString& skin, const QRect& r,
                       const QString& caption = QString()) {
  auto* b = new TPictureButton(parent, name);
  if (!skin.isEmpty()) b->LoadSkin(skin);
  if (!caption.isEmpty()) b->SetCaption(caption);
  b->setGeometry(r);
  return b;
}

// Widens a button to its caption with air pixels on both sides, clear of
// the skin's rounded edges; never narrower than it was laid out. Its width.
int FitCaption(TPictureButton* b, int air = 12) {
  b->ensurePolished();  // the form's style sheet sets the font
  // With 12 pixels of air a caption 50 pixels wide needs 74. A button laid out at 60 grows to 74,
  // and one laid out at 80 stays as it is.
  const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 2 * air;
  if (b->width() < needed) b->resize(needed, b->height());
  return b->width();
}

// Places widgets left to right from x with gap pixels between them; the
// right edge of the last.
int PlaceRow(std::initializer_list<QWidget*> widgets, int x, int gap) {
  // Each widget keeps its own y and width, so widths must be final before the row is placed. From
  // x 8 with gap 6, widths 100 and 70 land at 8 and 114, and x ends at 190.
  for (QWidget* w : widgets) {
    w->move(x, w->y());
    x += w->width() + gap;
  }
  // Takes back the gap added after the last widget: 190 - 6 = 184 in the example above.
  return x - gap;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(r);
  return l;
}

QWidget* Panel(QWidget* parent, const QString& name, const QRect& r, const char* style = nullptr) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setGeometry(r);
  if (style) {
    // A plain widget paints a style sheet background dependably only with this attribute. The
    // selector names the panel itself, so a border or background set here does not spread to its
    // children.
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("QWidget#%1 { %2 }").arg(name, style));
  }
  return w;
}

// A null pointer from the library becomes an empty string, so callers can put the result straight
// into a label or message.
QString FromW(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

}  // namespace

// The browse button is an action inside the edit, not a separate widget, so it moves with the edit
// and needs no layout. The owner connects to the action's trigger.
TButtonEdit::TButtonEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
  setObjectName(name);
  kit::ShowPathFromStart(this);
  button = addAction(QIcon(QPixmap(GetSkinFile("DWBrowse_up.bmp"))), QLineEdit::TrailingPosition);
  button->setObjectName(name + "Button");
  button->setText("...");
}

TfrmDiscwright::TfrmDiscwright(QWidget* owner) : TSkinForm(owner, "frmDiscwright") {
  setWindowTitle(QString::fromUtf16(kDiscwrightCaption));
  resize(kWidth, kHeight);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet("QWidget#frmDiscwright { background: #eef1f5; } QWidget { font-family: Tahoma, 'DejaVu Sans'; "
                "font-size: 12px; }");
  BuildTitleBar();
  BuildToolBar();
  pgcDiscwright = new QTabWidget(this);
  pgcDiscwright->setObjectName("pgcDiscwright");
  // The pages fill the area between the tool bar and the status strip. Since the tab bar is
  // hidden, the user changes pages through the tool bar buttons, which go through GoToPage.
  pgcDiscwright->setGeometry(0, 90, kWidth, kHeight - 90 - 26);
  pgcDiscwright->tabBar()->hide();
  pgcDiscwright->setDocumentMode(true);
  tsAddMoive = new QWidget;
  tsAddMoive->setObjectName("tsAddMoive");
  tsMenu = new QWidget;
  tsMenu->setObjectName("tsMenu");
  tsPreview = new QWidget;
  tsPreview->setObjectName("tsPreview");
  tsBurn = new QWidget;
  tsBurn->setObjectName("tsBurn");
  // The order in which the pages are added gives their index, and GoToPage uses the same numbers:
  // 0 titles, 1 menu, 2 preview, 3 burn.
  pgcDiscwright->addTab(tsAddMoive, "Add Moive");
  pgcDiscwright->addTab(tsMenu, "Menu");
  pgcDiscwright->addTab(tsPreview, "Preview");
  pgcDiscwright->addTab(tsBurn, "Burn");
  BuildTitlesPage();
  BuildMenuPage();
  BuildPreviewPage();
  BuildBurnPage();
  pnlBottom = Panel(this, "pnlBottom", QRect(0, kHeight - 26, kWidth, 26), "background: #dfe6ee;");
  // The text is fixed here because there is no document to count yet. ShowTitleCount replaces it
  // in the same wording later.
  lblStatusInfo = Label(pnlBottom, "lblStatusInfo", "Total Number of Titles 0/64", QRect(10, 4, 240, 18));
  lblCurrentTitle = Label(pnlBottom, "lblCurrentTitle", QString(), QRect(260, 4, kWidth - 270, 18));
  InstallMessages();
}

void TfrmDiscwright::BuildTitleBar() {
  pnlTitle = Panel(this, "pnlTitle", QRect(0, 0, kWidth, 30));
  ImgTitle = Label(pnlTitle, "ImgTitle", QString(), QRect(0, 0, kWidth, 30));
  ImgTitle->setPixmap(QPixmap(GetSkinFile("DWTitle.bmp")));
  ImgTitle->setScaledContents(true);
  ImgTopMid = Label(pnlTitle, "ImgTopMid", QString(), QRect(6, 4, 22, 22));
  ImgTopMid->setPixmap(QPixmap(GetSkinFile("DWIcon.bmp")));
  lblTitle = Label(pnlTitle, "lblTitle", QString::fromUtf16(kDiscwrightCaption), QRect(34, 6, 500, 18));
  lblTitle->setStyleSheet("color: white; font-weight: bold;");
  for (QWidget* w : {static_cast<QWidget*>(ImgTitle), static_cast<QWidget*>(ImgTopMid),
                     static_cast<QWidget*>(lblTitle)})
    AddDragHandle(w);
  // These two are created after ImgTitle, which covers the whole panel. Later siblings stack above
  // earlier ones, so the buttons stay visible and get their clicks.
  btnMinimize = Button(pnlTitle, "btnMinimize", "DWMinimize", QRect(kWidth - 50, 5, 20, 20));
  btnClose = Button(pnlTitle, "btnClose", "DWClose", QRect(kWidth - 26, 5, 20, 20));
  connect(btnMinimize, &QAbstractButton::clicked, this, [this] { showMinimized(); });
  connect(btnClose, &QAbstractButton::clicked, this, [this] { close(); });
}

void TfrmDiscwright::BuildToolBar() {
  pnlTool = Panel(this, "pnlTool", QRect(0, 30, kWidth, 60), "background: #dfe6ee;");
  btnFile = Button(pnlTool, "btnFile", "DWFile", QRect(10, 17, 60, 26), "File");
  btnHelp = Button(pnlTool, "btnHelp", "DWHelp", QRect(76, 17, 60, 26), "Help");
  btnAddMoive = Button(pnlTool, "btnAddMoive", "AddMovie", QRect(300, 8, 96, 44));
  btnMenu = Button(pnlTool, "btnMenu", "Menu", QRect(410, 8, 96, 44));
  btnPreview = Button(pnlTool, "btnPreview", "Preview", QRect(520, 8, 96, 44));
  btnBurn = Button(pnlTool, "btnBurn", "Burn", QRect(630, 8, 96, 44));
  btnAddMoive->setToolTip("Add Movie");
  btnMenu->setToolTip("Menu");
  btnPreview->setToolTip("Preview");
  btnBurn->setToolTip("Burn");

  pmFile = new QMenu(this);
  pmFile->setObjectName("pmFile");
  miNew = pmFile->addAction("&New");
  miNew->setObjectName("miNew");
  miOpen = pmFile->addAction("&Open");
  miOpen->setObjectName("miOpen");
  miRecentSeparator = pmFile->addSeparator();
  miSave = pmFile->addAction("&Save");
  miSave->setObjectName("miSave");
  miSaveas = pmFile->addAction("S&ave as...");
  miSaveas->setObjectName("miSaveas");
  pmFile->addSeparator();
  miExit = pmFile->addAction("&Exit");
  miExit->setObjectName("miExit");
  pmHelp = new QMenu(this);
  pmHelp->setObjectName("pmHelp");
  miHelp = pmHelp->addAction("&Help");
  miHelp->setObjectName("miHelp");
  pmHelp->addSeparator();
  miServiceSupport = pmHelp->addAction("&Service Support");
  miServiceSupport->setObjectName("miServiceSupport");
  pmHelp->addSeparator();
  miAbout = pmHelp->addAction("&About");
  miAbout->setObjectName("miAbout");

  connect(btnFile, &QAbstractButton::clicked, this, [this] {
    // The recent entries are rebuilt at every opening, so the menu shows the list as it is now.
    // New and Open are enabled only while the titles page is current.
    BuildRecentMenu();
    miOpen->setEnabled(currentPage_ == 0);
    miNew->setEnabled(currentPage_ == 0);
    // Maps the button's lower left corner to screen coordinates, so the menu drops down directly
    // beneath it.
    pmFile->popup(btnFile->mapToGlobal(QPoint(0, btnFile->height())));
  });
  connect(btnHelp, &QAbstractButton::clicked, this,
          [this] { pmHelp->popup(btnHelp->mapToGlobal(QPoint(0, btnHelp->height()))); });
  connect(miNew, &QAction::triggered, this, [this] { NewProject(); });
  connect(miOpen, &QAction::triggered, this, [this] { OpenProject(); });
  connect(miSave, &QAction::triggered, this, [this] { SaveProject(); });
  connect(miSaveas, &QAction::triggered, this, [this] { SaveProjectAs(); });
  connect(miExit, &QAction::triggered, this, [this] { close(); });
  connect(miHelp, &QAction::triggered, this, [this] { kit::OpenOrTell(this, kit::DataFolder() + kHelpPage); });
  connect(miServiceSupport, &QAction::triggered, this, [this] { kit::OpenOrTell(this, GetLinkURL("Support")); });
  connect(miAbout, &QAction::triggered, this, [this] {
    TfrmAbout about(this);
    about.ShowModal();
  });
  connect(btnAddMoive, &QAbstractButton::clicked, this, [this] { GoToPage(0); });
  connect(btnMenu, &QAbstractButton::clicked, this, [this] { GoToPage(1); });
  connect(btnPreview, &QAbstractButton::clicked, this, [this] { GoToPage(2); });
  connect(btnBurn, &QAbstractButton::clicked, this, [this] { GoToPage(3); });
}

void TfrmDiscwright::BuildTitlesPage() {
  btnAddMedia = Button(tsAddMoive, "btnAddMedia", "DWButton", QRect(12, 10, 80, 26), "Add");
  BtnDelTitle = Button(tsAddMoive, "BtnDelTitle", "DWButton", QRect(100, 10, 80, 26), "Delete");
  btnEdtTitle = Button(tsAddMoive, "btnEdtTitle", "DWButton", QRect(188, 10, 80, 26), "Edit");
  // Delete and Edit start disabled and follow the selection: notice 10000 in TitleNotify turns
  // them on or off.
  BtnDelTitle->setEnabled(false);
  btnEdtTitle->setEnabled(false);
  pnlMovieExplorer = new TFocusPanel(tsAddMoive, "pnlMovieExplorer");
  // With a page height of 578 the panel is 522 high. It starts at 44 below the buttons and leaves
  // 12 pixels at the bottom, the same as at the sides.
  pnlMovieExplorer->setGeometry(12, 44, kWidth - 24, pgcDiscwright->height() - 56);
  connect(btnAddMedia, &QAbstractButton::clicked, this, [this] { AddTitles(); });
  connect(BtnDelTitle, &QAbstractButton::clicked, this, [this] { DeleteTitles(); });
  connect(btnEdtTitle, &QAbstractButton::clicked, this, [this] { EditTitle(); });
}

void TfrmDiscwright::BuildMenuPage() {
  // Templates on the left; the page editor, its commands, the page's music
  // and the layouts on the right. The commands are wired in ConnectMenuPage.
  // Buttons take the width of their captions.
  // Two columns of template thumbnails: two cells of the list and its scroll
  // bar over the second cell's right air.
  constexpr int kList = 280;
  pnlTemplateFrame = Panel(tsMenu, "pnlTemplateFrame", QRect(8, 8, kList + 16, 562),
                           "background: #f6f6f6; border: 1px solid #c9d2dc;");
  cmbTemplateType = new QComboBox(pnlTemplateFrame);
  cmbTemplateType->setObjectName("cmbTemplateType");
  cmbTemplateType->addItems({"16:9", "4:3"});
  cmbTemplateType->setGeometry(8, 8, 100, 24);
  auto* templateList = new TFocusPanel(pnlTemplateFrame, "pnlTemplateList");
  templateList->setGeometry(8, 40, kList, 446);
  pnlTemplateList = templateList;
  btnSaveTemplate = Button(pnlTemplateFrame, "btnSaveTemplate", "DWButton", QRect(8, 494, kList, 26),
                           "Save as menu template");
  btnSetDefTemplate = Button(pnlTemplateFrame, "btnSetDefTemplate", "DWButton", QRect(0, 526, 70, 26), "Default");
  btnSetDefTemplate->setToolTip("Set defalut");
  const int defaultWidth = FitCaption(btnSetDefTemplate);
  // The Default button is measured first and this one takes what is left of the list's width. At
  // 70 pixels for Default it gets 280 - 6 - 70 = 204, so the row ends flush with the list.
  btnDelTemplate = Button(pnlTemplateFrame, "btnDelTemplate", "DWButton", QRect(8, 526, kList - 6 - defaultWidth, 26),
                          "Delete menu template");
  FitCaption(btnDelTemplate);
  PlaceRow({btnDelTemplate, btnSetDefTemplate}, 8, 6);
  btnDelTemplate->setEnabled(false);
  btnSetDefTemplate->setEnabled(false);

  // QRect's right() is the last pixel inside, one less than left plus width. The frame spans 8 to
  // 303, so adding 9 gives 312 and a gap of 8 pixels.
  const int editLeft = pnlTemplateFrame->geometry().right() + 9;
  pnlMenuEditFrame = Panel(tsMenu, "pnlMenuEditFrame", QRect(editLeft, 8, kWidth - 8 - editLeft, 562));
  const int w = pnlMenuEditFrame->width();
  lblBgColor = Label(pnlMenuEditFrame, "lblBgColor", "Background Color:", QRect(0, 8, 0, 22));
  // The label is created with width 0 and takes its text's natural width here. PlaceRow needs that
  // width to put the combo box right behind it.
  lblBgColor->resize(lblBgColor->sizeHint().width(), 22);
  cmbBgColor = new QComboBox(pnlMenuEditFrame);
  cmbBgColor->setObjectName("cmbBgColor");
  cmbBgColor->setGeometry(0, 7, 88, 24);
  btnUpdateBg = Button(pnlMenuEditFrame, "btnUpdateBg", "DWButton", QRect(0, 6, 60, 26), "Background");
  btnAddTitleFrame = Button(pnlMenuEditFrame, "btnAddTitleFrame", "DWButton", QRect(0, 6, 60, 26), "Title Frame");
  btnAddText = Button(pnlMenuEditFrame, "btnAddText", "DWButton", QRect(0, 6, 56, 26), "Text");
  btnEdit = Button(pnlMenuEditFrame, "btnEdit", "DWButton", QRect(0, 6, 56, 26), "Edit");
  btnDelete = Button(pnlMenuEditFrame, "btnDelete", "DWButton", QRect(0, 6, 56, 26), "Delete");
  // The row is full up to the grid box: a little less air.
  for (TPictureButton* b : {btnUpdateBg, btnAddTitleFrame, btnAddText, btnEdit, btnDelete}) FitCaption(b, 10);
  PlaceRow({lblBgColor, cmbBgColor}, 0, 4);
  // Starts 6 pixels behind the combo box, since right() is its last pixel. The combo box must
  // already have been placed by the row above.
  PlaceRow({btnUpdateBg, btnAddTitleFrame, btnAddText, btnEdit, btnDelete}, cmbBgColor->geometry().right() + 7, 4);
  btnEdit->setEnabled(false);
  btnDelete->setEnabled(false);
  chkShowGrid = new QCheckBox("Show Grid", pnlMenuEditFrame);
  chkShowGrid->setObjectName("chkShowGrid");
  chkShowGrid->ensurePolished();
  const int gridWidth = chkShowGrid->sizeHint().width();
  // Aligned to the right edge by its own measured width, so a longer caption grows to the left
  // towards the buttons.
  chkShowGrid->setGeometry(w - gridWidth, 8, gridWidth, 22);
  auto* editor = new TFocusPanel(pnlMenuEditFrame, "pnlMenuEdit");
  editor->setGeometry(0, 38, w, 330);
  editor->setAttribute(Qt::WA_StyledBackground, true);
  editor->setStyleSheet("QWidget#pnlMenuEdit { background: #3a4450; }");
  pnlMenuEdit = editor;
  // The two page buttons alike, as wide as the longer caption needs.
  btnPrePage = Button(pnlMenuEditFrame, "btnPrePage", "DWButton", QRect(0, 374, 170, 26), "Go to previous menu page");
  btnNextPage = Button(pnlMenuEditFrame, "btnNextPage", "DWButton", QRect(0, 374, 170, 26), "Go to new menu page");
  const int pageWidth = std::max(FitCaption(btnPrePage), FitCaption(btnNextPage));
  for (TPictureButton* b : {btnPrePage, btnNextPage}) b->resize(pageWidth, b->height());
  PlaceRow({btnPrePage, btnNextPage}, 0, 6);
  btnPrePage->setEnabled(false);
  lblAddMusic = Label(pnlMenuEditFrame, "lblAddMusic", "Add Music:", QRect(0, 408, 0, 22));
  lblAddMusic->resize(lblAddMusic->sizeHint().width(), 22);
  btnEdtMusic = Button(pnlMenuEditFrame, "btnEdtMusic", "DWButton", QRect(0, 406, 60, 26), "Edit");
  btnDelMusic = Button(pnlMenuEditFrame, "btnDelMusic", "DWButton", QRect(0, 406, 60, 26), "Delete");
  const int musicWidth = std::max(FitCaption(btnEdtMusic), FitCaption(btnDelMusic));
  for (TPictureButton* b : {btnEdtMusic, btnDelMusic}) b->resize(musicWidth, b->height());
  // Two equal buttons and one gap of 4 end exactly at the frame's right edge. With w 669 and
  // buttons of 60 the row starts at 545 and ends at 669.
  PlaceRow({btnEdtMusic, btnDelMusic}, w - 2 * musicWidth - 4, 4);
  beAddMusic = new TButtonEdit(pnlMenuEditFrame, "beAddMusic");
  const int musicLeft = lblAddMusic->geometry().right() + 6;
  // The edit stretches between the label and the Edit button with 6 pixels before the button, so
  // both must be in place before this line.
  beAddMusic->setGeometry(musicLeft, 407, btnEdtMusic->x() - 6 - musicLeft, 24);
  beAddMusic->setReadOnly(true);  // the page's music changes through the browse button only
  btnSaveLayout = Button(pnlMenuEditFrame, "btnSaveLayout", "DWButton", QRect(0, 438, 150, 26), "Save current layout");
  btnDelLayout = Button(pnlMenuEditFrame, "btnDelLayout", "DWButton", QRect(0, 438, 110, 26), "Delete layout");
  FitCaption(btnSaveLayout);
  FitCaption(btnDelLayout);
  PlaceRow({btnSaveLayout, btnDelLayout}, 0, 6);
  btnDelLayout->setEnabled(false);
  pnlLayout = Panel(pnlMenuEditFrame, "pnlLayout", QRect(0, 470, w, 92), "background: #f2f1f1;");
  ConnectMenuPage();
}

// Handlers for messages sent or posted to this window, run by its own message loop. This is the
// point where notices from the library's threads may reach widgets.
void TfrmDiscwright::InstallMessages() {
  OnMessage(kMsgPageFrames, [this](WPARAM w, LPARAM l) {
    PageFramesChanged(int(w), int64_t(l));
    return LRESULT(0);
  });
  OnMessage(kMsgPreviewReset, [this](WPARAM, LPARAM) {
    progress_->Reset();
    return LRESULT(0);
  });
  // A 64-bit position travels as two halves, the high one in the first parameter and the low one
  // in the second. 5000000000 arrives as 1 and 705032704 and is joined again here.
  OnMessage(kMsgPreviewPosition, [this](WPARAM w, LPARAM l) {
    // A notice queued before the player went changes nothing.
    if (player_) progress_->Position(JoinInt64(uint32_t(w), uint32_t(l)));
    return LRESULT(0);
  });
  // The upper 32 bits of the first parameter hold the type and its lower 32 bits the high half of
  // the length. For type 2 and length 5000000000 it is 0x0000000200000001, with 705032704 in the
  // second.
  OnMessage(kMsgPreviewStarted, [this](WPARAM w, LPARAM l) {
    if (player_) PreviewStarted(int(uint32_t(uint64_t(w) >> 32)), JoinInt64(uint32_t(w), uint32_t(l)));
    return LRESULT(0);
  });
  OnMessage(kMsgBurnerList, [this](WPARAM, LPARAM) {
    FillBurnerList();
    return LRESULT(0);
  });
  OnMessage(kMsgCommandLineBusy, [this](WPARAM, LPARAM) {
    ShowBusy();
    return LRESULT(0);
  });
  // Sent when notice 10008 reports the title list loaded. The page buttons and the count are
  // updated first, then the busy window is told to close.
  OnMessage(kMsgTitlesLoaded, [this](WPARAM, LPARAM) {
    RefreshPageButtons(DMGetTitleCount(document_) > 0 ? 1 : 0);
    ShowTitleCount();
    // Closed only now, so the window never goes with the count still stale.
    frmLoadProcess_->CloseLater();
    return LRESULT(0);
  });
  OnMessage(kMsgProjectReceived, [this](WPARAM, LPARAM) {
    HandleReceivedProject();
    return LRESULT(0);
  });
  // Unlike the posted messages above, this one carries an answer: what ReceiveCopyData returns
  // goes back to the sender.
  OnMessage(WM_COPYDATA, [this](WPARAM, LPARAM l) { return ReceiveCopyData(l); });
}

TfrmDiscwright::~TfrmDiscwright() {
  // Without FormCreate there is no document, explorer or library to release, as when only the form
  // was built.
  if (!created_) return;
  // Every library window goes before the library itself.
  LeavePage();
  if (titleExplorer_) OrvoDestroyExplorer(titleExplorer_);
  titleExplorer_ = nullptr;
  DMDestroyDVDDocument(document_);
  document_ = nullptr;
  OrvoDeinitializeDVDMenu();
  if (burnerStarted_) DeinitializeBurner();
  // The busy window goes after the explorer and the document, because TitleNotify calls it without
  // a null check for as long as notices can come.
  delete frmLoadProcess_;
}

void TfrmDiscwright::FormCreate() {
  myDocuments_ = Services().myDocuments();
  // Every folder first gets the documents folder, and the configuration is read afterwards. In the
  // other order the defaults would overwrite what was remembered.
  for (QString& f : folders_) f = myDocuments_;
  ReadConfig();
  BuildRecentMenu();
  setWindowTitle(QString::fromUtf16(kDiscwrightCaption));
  titleHandOverPath_.clear();
  languagesFilled_ = false;
  // The library gets this object as its user pointer and hands it back with every notice, which is
  // how the static callback finds the form.
  document_ = DMCreateDVDDocument(&TfrmDiscwright::DocumentCallback, this);
  // The result is kept so that the destructor shuts the burner library down only if it did start.
  burnerStarted_ = InitializeBurner(&TfrmDiscwright::BurnerCallback, this) != 0;
  // Must exist before any title is loaded, since the loading notices and ShowBusy use it directly.
  frmLoadProcess_ = new TfrmLoadProcess(this);
  receiving_ = false;
  menuPageIndex_ = 0;
  projectPath_.clear();
  lblTitle->setText(QString::fromUtf16(kDiscwrightCaption));
  clean_ = true;
  // Set last: FormShow, closeEvent and the destructor take it as the sign that everything above is
  // in place.
  created_ = true;
}

void TfrmDiscwright::FormShow() {
  // Runs its body once, at the first showing after FormCreate. A later showing must not create a
  // second explorer or handle the command line again.
  if (shown_ || !created_) return;
  shown_ = true;
  // The slideshow editor finds this window by its class and caption.
  win32::PublishWindow(Handle());
  CreateTitleExplorer();
  FillBurnPage();
  // After CreateTitleExplorer, because loading notices reach TitleNotify through the callback
  // given to the explorer there.
  HandleCommandLine();
  currentPage_ = 0;
  LayoutKeypad();
  btnDetail->Tag = 1;
  ToggleDetail();  // the details start hidden
  WriteLog("The main window is shown.");
}

void TfrmDiscwright::closeEvent(QCloseEvent* e) {
  // A form that was never created, or one closed by EndWithoutQuestion, closes without asking.
  // Only the Cancel answer keeps the window open; other answers let it close.
  if (created_ && askOnClose_ && AskToSave() == IDCANCEL) {
    e->ignore();
    return;
  }
  TSkinForm::closeEvent(e);
}

void TfrmDiscwright::resizeEvent(QResizeEvent* e) {
  TSkinForm::resizeEvent(e);
  // The explorer exists only from the first showing on, while size events can come earlier.
  // CreateTitleExplorer sets the first size itself.
  if (titleExplorer_) OrvoResizeExplorer(pnlMovieExplorer->width(), pnlMovieExplorer->height(), titleExplorer_);
}

void TfrmDiscwright::CreateTitleExplorer() {
  tagExplorerInstanceInfo info{};
  info.parent = win32::WidgetWindow(pnlMovieExplorer);
  info.callback = &TfrmDiscwright::TitleExplorerCallback;
  info.user = this;
  // The explorer shows the document's own title list, so the document must be made before it and
  // outlive it. The destructor keeps that order.
  info.list = reinterpret_cast<CClipList*>(DMGetTitleList(document_));
  info.oneRow = 0;
  info.singleSelection = 0;
  info.viewMode = 0;
  info.noDrag = 0;
  info.deleteKey = 1;
  info.backgroundColor = 0xFFF1F1F1;
  info.textColor = 0xFF353535;
  info.selectionColor = 0xFF316AC5;
  info.outlineColor = 0xFF7C7C7C;
  info.focusColor = 0;
  titleExplorer_ = OrvoCreateExplorer(&info);
  if (titleExplorer_) OrvoResizeExplorer(pnlMovieExplorer->width(), pnlMovieExplorer->height(), titleExplorer_);
}

// ---- pages ----

void TfrmDiscwright::LeavePage() {
  // The preview's player, and the menu page's lists and editor.
  LeavePreviewPage();
  // Both leave methods run whatever page is open, and also from the destructor, so each must cope
  // with its page not having been entered.
  LeaveMenuPage();
}

// Takes 0 to 3. A request for the current page does nothing only if both currentPage_ and the
// visible tab agree with it, so a page whose entry was not completed is entered again.
void TfrmDiscwright::GoToPage(int page) {
  // The preview page is entered again when its player could not be made.
  if (page == currentPage_ && pgcDiscwright->currentIndex() == page && (page != 2 || player_)) return;
  LeavePage();
  pgcDiscwright->setCurrentIndex(page);
  // RefreshPageButtons counts from 1, with 0 meaning no titles, hence the added one: the preview
  // is page 2 here and 3 there.
  RefreshPageButtons(page + 1);
  if (page == 3) {
    EnterBurnPage();
  } else if (page == 2) {
    EnterPreviewPage();
  } else if (page == 1) {
    EnterMenuPage();
  } else {
    // The titles page has nothing to set up, so its number is simply recorded. The other branches
    // hand over to their page's own enter method.
    currentPage_ = page;
  }
}

void TfrmDiscwright::RefreshPageButtons(int page) {
  const bool titles = DMGetTitleCount(document_) > 0;
  btnMenu->setEnabled(titles);
  btnPreview->setEnabled(titles);
  btnBurn->setEnabled(titles);
  lblCurrentTitle->clear();
  struct Skin {
    TPictureButton* button;
    const char* base;
    int page;
  };
  const Skin skins[] = {{btnAddMoive, "AddMovie", 1}, {btnMenu, "Menu", 2}, {btnPreview, "Preview", 3},
                        {btnBurn, "Burn", 4}};
  // 0 is passed when the document is empty and lights the same button as 1, the titles page, which
  // is the one page button not disabled here.
  const int shown = page == 0 ? 1 : page;
  for (const Skin& s : skins) {
    const QString base = QString::fromLatin1(s.base);
    if (s.page == shown) {
      const QString down = base + "_down.bmp";
      // The open page's button gets the pressed picture for all three states, so hovering or
      // pressing does not change it.
      s.button->LoadPictures(down, down, down);
    } else {
      s.button->LoadPictures(base + "_up.bmp", base + "_over.bmp", base + "_down.bmp");
    }
  }
}

void TfrmDiscwright::ShowTitleCount() {
  lblStatusInfo->setText(QStringLiteral("Total Number of Titles %1/64").arg(DMGetTitleCount(document_)));
}

void TfrmDiscwright::ShowBusy() {
  // Counted before the modal call, which holds this method until the window closes, so the count
  // is already right while it is up.
  ++busyShows_;
  frmLoadProcess_->ShowModal();
}

// ---- titles ----

void TfrmDiscwright::AddTitles() {
  QStringList files;
  int filterIndex = 2;
  if (!kit::OpenFileDialog(this, "Open", kMovieFilter, folders_[fdTitleOpen], true, files, &filterIndex) ||
      files.isEmpty())
    return;
  WCHAR** array = nullptr;
  // Stays negative when the array cannot be allocated, so that case ends like a refused add and no
  // busy window opens with nothing to close it.
  int result = -1;
  if (AllocPathArray(array, int(files.size()))) {
    int n = 0;
    // The index moves on only after a path was stored, which keeps the array free of holes. If the
    // second of three paths fails, the third takes slot 1 and two titles are added.
    for (const QString& f : files)
      if (SetPathBuffer(array, n, f)) ++n;
    result = DMAddTitles(array, n, document_);
    // Freed by the count it was allocated with, not by n, which can be smaller.
    FreePathArray(array, int(files.size()));
  }
  clean_ = false;
  const QString folder = QFileInfo(files.first()).absolutePath();
  // The folder is written to the configuration only when it changed, and before ShowBusy, which
  // does not return until loading is over.
  if (folder != folders_[fdTitleOpen]) {
    folders_[fdTitleOpen] = folder;
    WriteConfig();
  }
  if (result >= 0) ShowBusy();
}

void TfrmDiscwright::DeleteTitles() {
  DMDelSelTitle(document_);
  BtnDelTitle->setEnabled(false);
  btnEdtTitle->setEnabled(false);
  const bool titles = DMGetTitleCount(document_) > 0;
  // An emptied document counts as having nothing to save, while one that still has titles counts
  // as changed.
  clean_ = !titles;
  btnMenu->setEnabled(titles);
  btnPreview->setEnabled(titles);
  btnBurn->setEnabled(titles);
  if (!titles) RefreshPageButtons(0);
  ShowTitleCount();
  lblCurrentTitle->clear();
}

void TfrmDiscwright::DeleteAllTitles() {
  // Goes from the last title to the first, because removing one shifts the indexes of those behind
  // it. Three titles are removed as 2, 1, 0.
  for (int i = DMGetTitleCount(document_) - 1; i >= 0; --i) DMDelTitle(i, document_);
}

// ---- command line ----

void TfrmDiscwright::HandleCommandLine() {
  if (commandLine_.isEmpty()) {
    RefreshPageButtons(0);
    return;
  }
  const QString path = commandLine_.value(0);
  if (!QFileInfo(path).isFile()) {
    // A path that does not exist is passed over silently. One that exists but is no file, such as
    // a folder, is logged, and both leave the program with an empty document.
    if (QFileInfo(path).exists()) WriteLog(QStringLiteral("Not a file: %1").arg(path), llWarning);
    RefreshPageButtons(0);
    return;
  }
  // A named copy, because the pointer passed to the library points into it and must stay valid
  // through the calls below.
  const std::u16string w = path.toStdU16String();
  // The exact token PXS as second argument makes the file a title to add. Without it the file is
  // opened as a project.
  if (commandLine_.value(1) == "PXS") {
    if (DMAddTitle(w.c_str(), document_) < 0) {
      kit::MessageBox(this, QStringLiteral("Sorry. Failed to open file %1.").arg(path), "Information",
                      MB_OK | MB_ICONERROR);
      RefreshPageButtons(0);
    } else {
      // Posted rather than shown here: this runs inside FormShow, and a modal window would hold up
      // the rest of it.
      Post(kMsgCommandLineBusy);
      clean_ = false;
    }
    return;
  }
  if (!DMLoadDVDDocument(w.c_str(), document_)) {
    kit::MessageBox(this, QStringLiteral("Sorry. Failed to open the project file %1").arg(path), "Information",
                    MB_OK | MB_ICONERROR);
    RefreshPageButtons(0);
    return;
  }
  Post(kMsgCommandLineBusy);
  // Only a project that did load enters the recent list and becomes the current path. The failure
  // branch has returned before this.
  NoteRecent(path);
  projectPath_ = path;
}

// ---- callbacks ----

void QV_STDCALL TfrmDiscwright::DocumentCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmDiscwright*>(user)->DocumentNotify(code, param, value);
}

void QV_STDCALL TfrmDiscwright::TitleExplorerCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (user) static_cast<TfrmDiscwright*>(user)->TitleNotify(code, param, value);
}

void QV_STDCALL TfrmDiscwright::BurnerCallback(unsigned code, intptr_t, int64_t, void* user) {
  // Other burner notices are ignored. The list is not filled here but by the posted message's
  // handler, in the window's own thread.
  if (user && code == BURNER_NOTIFY_LIST_COMPLETE)
    PostMessageW(static_cast<TfrmDiscwright*>(user)->Handle(), kMsgBurnerList, 0, 0);
}

void TfrmDiscwright::DocumentNotify(unsigned code, intptr_t param, int64_t value) {
  const uint64_t v = uint64_t(value);
  // The value is split as unsigned, so a negative number is not sign-extended into the other half:
  // -1 becomes 0xFFFFFFFF twice.
  const WPARAM high = WPARAM(uint32_t(v >> 32));
  const LPARAM low = LPARAM(uint32_t(v));
  switch (code) {
    case 1000:
      // Pages are re-balanced on the decode thread too: only the GUI thread
      // touches the buttons.
      if (QThread::currentThread() == qApp->thread()) PageFramesChanged(int(param), value);
      else Post(kMsgPageFrames, WPARAM(param), LPARAM(value));
      break;
    case 1001:
      Post(kMsgPreviewReset);
      break;
    case 1002:
      Post(kMsgPreviewPosition, high, low);
      break;
    case 1003:
      // The type travels with its length: a start handled on the GUI thread
      // must not see the type of a later one made meanwhile.
      static_assert(sizeof(WPARAM) >= 8);
      // The type is narrowed to 32 unsigned bits before the shift, and the high half of the length
      // fills the bits below it, so neither can spill into the other.
      Post(kMsgPreviewStarted, WPARAM(uint64_t(uint32_t(param)) << 32) | high, low);
      break;
    default:
      break;
  }
}

void TfrmDiscwright::PageFramesChanged(int page, int64_t count) {
  menuPageIndex_ = page;
  // Page is counted from 0. With a count of 3, page 0 enables only Next, page 1 both and page 2
  // only Previous, since 3 - 1 > 2 is false. Adding a title frame follows Next.
  btnPrePage->setEnabled(page > 0);
  btnNextPage->setEnabled(count - 1 > int64_t(page));
  btnAddTitleFrame->setEnabled(btnNextPage->isEnabled());
}

void TfrmDiscwright::TitleNotify(unsigned code, intptr_t param, int64_t value) {
  const uint64_t v = uint64_t(value);
  // What value means depends on the code: the list's kind for 10006 to 10008, but the title's
  // index in its low 32 bits for 10000. This flag is therefore read only in the loading cases.
  const bool titleList = v == uint64_t(kTitleListKind);
  switch (code) {
    case 10000:
      BtnDelTitle->setEnabled(param != 0);
      btnEdtTitle->setEnabled(param != 0);
      clean_ = false;
      if (param)
        lblCurrentTitle->setText(
            QStringLiteral("Current Title %1").arg(FromW(DMGetTitlePathFile(int(uint32_t(v)), document_))));
      break;
    case 10001:
    // Both codes are handled as a change in the list: everything that depends on the title count
    // is worked out afresh, and the selection buttons go off.
    case 10002: {
      const bool titles = DMGetTitleCount(document_) > 0;
      clean_ = !titles;
      btnMenu->setEnabled(titles);
      btnPreview->setEnabled(titles);
      btnBurn->setEnabled(titles);
      if (!titles) RefreshPageButtons(0);
      BtnDelTitle->setEnabled(false);
      btnEdtTitle->setEnabled(false);
      ShowTitleCount();
      break;
    }
    // A negative param means no title was hit and opens the add dialog. Zero or more opens the
    // editor for the selection.
    case 10003:
      if (param < 0) AddTitles();
      else EditTitle();
      break;
    case 10005: {
      // Decode thread: the notice is queued and the loading goes on. Every
      // title that fails is reported, whatever its kind.
      const QString file = FromW(reinterpret_cast<const WCHAR*>(param));
      // Kept besides the notice, so that UnloadedFiles can still name the titles a DVD would go
      // without after the notice is dismissed.
      unloaded_.Add(file);
      kit::PostNotice(QStringLiteral("Failed to load the file %1").arg(file), "Warning", MB_ICONWARNING);
      break;
    }
    case 10006:
      // Touches no widget: SetPercent posts and SetText below stores guarded text, so both may be
      // called from the decode thread.
      if (titleList) frmLoadProcess_->SetPercent(int(param));
      break;
    case 10007:
      if (titleList) frmLoadProcess_->SetText(FromW(reinterpret_cast<const WCHAR*>(param)));
      break;
    case 10008:
      // The busy window is closed by the titles-loaded message's handler:
      // two posts from here could be handled apart, the close first.
      if (titleList) Post(kMsgTitlesLoaded);
      break;
    default:
      break;
  }
}
