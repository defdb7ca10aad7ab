/*
 * Builds the editor's main window, places its parts by hand and turns clicks, menu entries and
 * player messages into calls on one timeline instance, instance_. The constructor makes the
 * widgets and then connects them; the first show creates the instance, reads the stored folders
 * and offers a crash copy or opens a command-line project. Commands share saved_ and projectPath_:
 * those that would replace or drop the project go through AskToSave first. Buttons hold their mode
 * in Tag (playing, recording, timeline view, collapsed panel), and the Set...State methods derive
 * from it what is enabled. Destroy gives the frames and the instance back in order.
 */
#include "Pavonex.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "About.h"
#include "EditorConfig.h"
#include "HandOver.h"
#include "QVSoundCapture.h"
#include "QVTimeLine.h"
#include "QVTransition.h"
#include "RecordSetting.h"
#include "kit/Bindings.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/PXConst.h"
#include "kit/SkinMetrics.h"
#include "kit/Prompts.h"
#include "win32/window.h"

namespace {

// Title, menu, bottom and status bars have fixed heights and the middle gets what is left: a
// window 756 high leaves 756 - 30 - 27 - 254 - 23 = 422 for preview and effect panel. resizeEvent
// and PreviewFrame both work from these values.
constexpr int kTitleHeight = 30;
constexpr int kMenuHeight = 27;
constexpr int kBottomHeight = 254;
constexpr int kStatusHeight = 23;
constexpr int kEffectWidth = 240;
constexpr int kFrameWidth = 600;
constexpr int kFrameHeight = 376;
constexpr int kPictureHeight = 338;  // the preview panel; the frame's strip below it holds the player controls
constexpr int kFrameMargin = 8;
// The smallest window: the preview, scaled down, still beside the expanded
// effect panel and above the bottom panel.
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 600;
// The progress bar counts in milliseconds and the timeline in units of 100 ns, so positions are
// divided by this on the way in and multiplied on the way out: 2500 on the bar is 25000000 for
// KTSeek.
constexpr int64_t kUnitsPerMs = 10000;

// Caption and pattern alternate between the bars, and the patterns of one entry are split by
// semicolons. A new entry needs both halves, or the later captions and patterns no longer pair up.
const char* const kMediaFilter =
    "All File(*.*)|*.*|JPEG File(*.jpe, *.jpeg, *.jpg)|*.jpe; *.jpg; *.jpeg|PNG File(*.png)|*.png; *.png; *.png|"
    "Bitmap File(*.bmp, *.dib)|*.bmp; *.dib|Gif/Tiff File(*.gif, *.tif, *.tiff)|*.gif; *.tif; *.tiff|"
    "EMF File(*.emf)|*.emf|WMF File(*.wmf)|*.wmf|Window Media Video(*.wmv)|*.wmv|"
    "Advanced System File Format(*.asf)|*.asf|Real Video(*.rm, *.rmvb)|*.rm; *.rmvb|"
    "3GP File(*.3gp, *.3g2)|*.3gp; *.3g2|Audio Video Interlace File(*.avi)|*.avi|"
    "Audio Video Interlace HD Video(*.avi)|*.avi|MPG Video File(*.mpg, *.mpeg, *.m2v, *.mpa)|*.mpg; *.mpeg; *.m2v; "
    "*.mpa|MPEG2 HD Video(*.mpg, *.mpeg)|*.mpg; *.mpeg|DVD Video File(*.vob)|*.vob|VOB HD Video(*.vob)|*.vob|"
    "SVCD/VCD Video File(*.dat)|*.dat|MPEG-4 File(*.mp4)|*.mp4|MPEG-4 HD Video(*.mp4)|*.mp4|"
    "MPEG-4 TS HD Video(*.ts)|*.ts|Quick Time video(*.mov,*.qt)|*.mov; *.qt|Quick Time HD video(*.mov)|*.mov|"
    "iTunes Video Format(*.m4v)|*.m4v|H.264/MPEG-4 AVC video(*.m2ts, *.mts)|*.m2ts; *.mts|"
    "Video Transport Stream File(*.ts, *.t2)|*.ts; *.t2|Flash Video Format(*.flv)|*.flv|"
    "Matroska video(*.mkv)|*.mkv|Digital Video(*.dv, *.dif)|*.dv; *.dif|"
    "Microsoft Digital Video Recording(*.dvr)|*.dvr|WMV HD Video(*.xwmv)|*.xwmv|MPV Video(*.mpv)|*.mpv|"
    "Nullsoft Stream Video(*.nsv)|*.nsv|SUN AU Format(*.au)|*.au|MJPEG Video Format(*.mjpg, *.mjpeg)|*.mjpg; "
    "*.mjpeg|NUT Video(*.nut)|*.nut|Raw Video File(*.h261, *.h264)|*.h261; *.h264|"
    "Raw Video File(*.h261, *.h264)|*.h261; *.h264|YUV Video File(*.yuv)|*.yuv|";
const char* const kMusicFilter =
    "All File(*.*)|*.*|MPEG Layer 3 File(*.mp3)|*.mp3|Windows Media Audio(*.wma)|*.wma|"
    "Wave Audio Format(*.wav)|*.wav|Vorbis Audio File(*.ogg)|*.ogg|Audio Interchange File Format(*.aiff)|*.aiff|"
    "Advanced Audio Coding(*.aac)|*.aac|Dolby Digital Audio(*.ac3)|*.ac3|MPEG-4 Audio File(*.m4a)|*.m4a";
const char* const kProjectFilter = "Pavonex File(*.pxs)|*.pxs|";

// The result is a temporary, so Wide(path).c_str() is valid until the end of the full expression
// it stands in. Passing it straight into a call is fine; keeping the pointer is not.
std::u16string Wide(const QString& s) { return s.toStdU16String(); }
QString FromWide(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

TPictureButton* SkinButton(QWidget* parent, const QString& name, const QString& skin, int w, int h,
                           const QString& hint = QString()) {
  auto* b = new TPictureButton(parent, name);
  b->LoadSkin(skin);
  b->resize(w, h);
  // Null and empty differ here: the default argument is a null string and sets no tooltip, while
  // an empty literal would count as a given hint.
  if (!hint.isNull()) b->setToolTip(hint);
  return b;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The title shows the project's path after the product name; a deep path is
// cut in its middle, so that the project's own file name stays in sight.
class TTitleLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The cut is made at paint time from the current width, so a resize needs no extra work and
    // text() still returns the whole path.
    QPainter p(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    style()->drawItemText(&p, contentsRect(), alignment(), palette(), isEnabled(), shown, foregroundRole());
  }
};

QWidget* Panel(QWidget* parent, const QString& name, const char* colour = nullptr) {
  auto* p = new QWidget(parent);
  p->setObjectName(name);
  if (colour) {
    // A plain QWidget paints a style sheet background only with this attribute. The selector below
    // names the one widget, so that the colour does not spread to the children.
    p->setAttribute(Qt::WA_StyledBackground);
    p->setStyleSheet(QString("QWidget#%1 { background: %2; }").arg(name, colour));
  }
  return p;
}

QAction* Item(QMenu* menu, const QString& name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

}  // namespace

QString MediaFileFilter() { return kMediaFilter; }

// ---------------------------------------------------------------- creation

TfrmPavonex::TfrmPavonex(QWidget* owner) : TSkinForm(owner, "frmPavonex"), windows(EditorWindows()) {
  setObjectName("frmPavonex");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("QWidget#frmPavonex { background: #e4e4e4; }");
  QFont f("Tahoma");
  f.setPointSize(8);
  setFont(f);
  setMinimumSize(kMinWidth, kMinHeight);
  // resizeEvent moves children that do not exist yet at this point. Qt holds the resize event of a
  // hidden widget back until it is shown, and by then the Build methods have run.
  resize(995, 756);
  setWindowTitle(editor::kProductCaption);
  BuildTitleAndMenuBar();
  BuildMiddle();
  BuildBottom();
  BuildMenus();
  // Comes after the Build methods because it connects to the buttons and actions they create.
  ConnectCommands();
  btnDVDExport->setFixedHeight(btnAddMedia->height());
  btnVideoExport->setFixedHeight(btnAddMedia->height());
  lblTitle->setText(editor::kProductCaption);
  myDocuments_ = GetMyDocumentsFolder();
  // A replaceable hook through which the menus are opened. popup() returns at once, unlike exec(),
  // so code after a call must not expect the user's choice to be made.
  popupMenu = [](QMenu* menu, QPoint at) { menu->popup(at); };

  OnMessage(kMsgPlayPosition, [this](WPARAM w, LPARAM l) {
    // The 64-bit position arrives as two halves. Casting each to 32 bits first keeps a
    // sign-extended LPARAM from spilling into the other half.
    const int64_t p = JoinInt64(static_cast<uint32_t>(w), static_cast<uint32_t>(l));
    // Tag 1 marks a change made by the program. Without it OnTrackChange would take the moving
    // slider for a drag and seek the player to the place it has just reported.
    tbProgress->Tag = 1;
    tbProgress->SetPosition(p / kUnitsPerMs);
    tbProgress->SetEndPos(tbProgress->Position());
    tbProgress->Tag = 0;
    return LRESULT(0);
  });
  OnMessage(kMsgPlayEnd, [this](WPARAM, LPARAM) {
    // Reaching the end resets the button and the enabled states but leaves the slider where it is;
    // StopClicked is what sets it back to zero.
    ShowPlayPicture(false);
    SetPlayingState(false);
    return LRESULT(0);
  });
  OnMessage(kMsgShowLoading, [this](WPARAM, LPARAM) {
    // The message was posted by LoadProjectFile and runs after that call has returned, so the wait
    // window is shown only if it is still armed by now.
    if (loading_ && loading_->Armed()) loading_->ShowLoading("Please Wait...");
    return LRESULT(0);
  });
  // A path from the DVD program: stored now, opened from our own loop once
  // the sender's call has returned.
  OnMessage(WM_COPYDATA, [this](WPARAM, LPARAM l) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    // Zero tells the sender that the message was not taken: another kind of data, or none at all.
    if (!cds || cds->dwData != kCopyDataProjectPath || !cds->lpData) return LRESULT(0);
    // The sender's block is valid only while this message is handled, so the text is taken out
    // before the posted message runs.
    receivedPath_ = CopyDataText(*cds);
    Post(kMsgOpenReceived);
    return LRESULT(1);
  });
  OnMessage(kMsgOpenReceived, [this](WPARAM, LPARAM) {
    if (windows.openReceived) windows.openReceived(this, receivedPath_);
    return LRESULT(0);
  });
  SetRoundRegion(this, width(), height());
}

// Destroy may have run before; its own flag makes the second call do nothing.
TfrmPavonex::~TfrmPavonex() { Destroy(); }

void TfrmPavonex::BuildTitleAndMenuBar() {
  pnlTitle = Panel(this, "pnlTitle", "#2c3e50");
  ImgTitle = Label(pnlTitle, "ImgTitle", QString());
  ImgTitle->setPixmap(kit::LoadSkinPicture("MainTitle.bmp"));
  ImgTitle->setScaledContents(true);
  lblTitle = new TTitleLabel(editor::kProductCaption, pnlTitle);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setStyleSheet("color: white; font-weight: bold; background: transparent;");
  btnMinimize = SkinButton(pnlTitle, "btnMinimize", "MainMinimize", 22, 20);
  btnMaximize = SkinButton(pnlTitle, "btnMaximize", "MainMaximize", 22, 20);
  btnNormal = SkinButton(pnlTitle, "btnNormal", "MainRestore", 22, 20);
  // Maximise and restore share one place in the title bar, and Maximise() shows one of the two at
  // a time.
  btnNormal->hide();
  btnClose = SkinButton(pnlTitle, "btnClose", "MainClose", 22, 20);
  AddDragHandle(ImgTitle);
  AddDragHandle(lblTitle);
  // The picture and the label cover the title panel and so receive its mouse events. The filter is
  // there for the double click that maximises or restores the window.
  ImgTitle->installEventFilter(this);
  lblTitle->installEventFilter(this);

  pnlMenu = Panel(this, "pnlMenu", "#eef0f3");
  btnFile = SkinButton(pnlMenu, "btnFile", "MainMenuButton", 60, 23, "File");
  btnFile->SetCaption("File");
  btnHelp = SkinButton(pnlMenu, "btnHelp", "MainMenuButton", 60, 23, "Help");
  btnHelp->SetCaption("Help");
  btnFile->move(4, 2);
  btnHelp->move(68, 2);
}

void TfrmPavonex::BuildMiddle() {
  // Frame, preview and player controls are children of the form, not of this panel, because
  // LayoutPreview places them in form coordinates. Later siblings lie above earlier ones, so the
  // order of creation puts the panel at the back and the preview above its frame.
  pnlMiddle = Panel(this, "pnlMiddle");
  ImgPlayOuter = Label(this, "ImgPlayOuter", QString());
  ImgPlayOuter->resize(kFrameWidth, kFrameHeight);
  ImgPlayOuter->setPixmap(kit::LoadSkinPicture("PlayOuter.bmp"));
  ImgPlayOuter->setScaledContents(true);
  pnlPreview = Panel(this, "pnlPreview", "black");
  pnlPreview->resize(600, 338);
  btnPlay = SkinButton(this, "btnPlay", "PlayerPlay", 35, 35,
                       "Note: The Styles and Motion in the preview window may not be smooth, but work fine in the "
                       "created video and DVD.");
  btnStop = SkinButton(this, "btnStop", "PlayerStop", 23, 25);
  tbProgress = new TOrvoTrackBar(this, "tbProgress");
  tbProgress->resize(514, 15);
  tbProgress->LoadPicture(TOrvoTrackBar::picTrack, "ProgressThumb.bmp");
  tbProgress->LoadPicture(TOrvoTrackBar::picBG, "ProgressGroove.bmp");
  tbProgress->LoadPicture(TOrvoTrackBar::picClip, "ProgressDone.bmp");
  // The played part covers the groove's band, which runs through the thumb's middle.
  tbProgress->SetClipSpace((tbProgress->PictureOf(TOrvoTrackBar::picTrack).height() - kit::kGrooveBand) / 2);
  tbProgress->SetClipHeight(kit::kGrooveBand);
  tbProgress->SetMax(100);
  tbProgress->SetEndPos(0);  // the played part: nothing yet
  btnQuickAddMedia = SkinButton(this, "btnQuickAddMedia", "QuickAddMedia", 165, 155);

  pnlEffect = Panel(this, "pnlEffect", "#f6f6f6");
  pnlEffect->resize(kEffectWidth, 400);
  btnSize = SkinButton(pnlEffect, "btnSize", "Push", 7, 32);
  pnlEffectHead = Panel(pnlEffect, "pnlEffectHead");
  pnlEffectHead->setGeometry(7, 0, kEffectWidth - 7, 30);
  btnTextEffect = SkinButton(pnlEffectHead, "btnTextEffect", "VelmoMenu", 110, 28);
  btnTextEffect->SetCaption("TextEffect");
  btnDecorate = SkinButton(pnlEffectHead, "btnDecorate", "VelmoMenu", 110, 28);
  btnDecorate->SetCaption("Decorate");
  btnTextEffect->move(4, 1);
  btnDecorate->move(118, 1);
  pgcEffect = new QStackedWidget(pnlEffect);
  pgcEffect->setObjectName("pgcEffect");
  tsTextEffect = Panel(pgcEffect, "tsTextEffect");
  tsDecorate = Panel(pgcEffect, "tsDecorate");
  pgcEffect->addWidget(tsTextEffect);
  pgcEffect->addWidget(tsDecorate);
  // A hook that is not set leaves a null frame. Code that sizes or enables the two frames must
  // test for that, as eventFilter and the state methods do.
  FraTextEffect1 = windows.makeTextEffectFrame ? windows.makeTextEffectFrame(this, tsTextEffect) : nullptr;
  fraDecorate1 = windows.makeDecorateFrame ? windows.makeDecorateFrame(this, tsDecorate) : nullptr;
  // No Qt layout manages these panels. The filter catches their resize events and fits the size
  // button, the pages and the frames by hand.
  pnlEffect->installEventFilter(this);
  tsTextEffect->installEventFilter(this);
  tsDecorate->installEventFilter(this);
  ShowEffectPage(true);
}

void TfrmPavonex::BuildBottom() {
  pnlBottom = Panel(this, "pnlBottom", "#d9dde3");
  pnlStoryTop = Panel(pnlBottom, "pnlStoryTop", "#eef0f3");
  btnAddMedia = SkinButton(pnlStoryTop, "btnAddMedia", "AddMedia", 36, 29, "Add file");
  btnAddMusic = SkinButton(pnlStoryTop, "btnAddMusic", "AddMusic", 36, 29, "Add Music");
  btnRecord = SkinButton(pnlStoryTop, "btnRecord", "StartRecord", 36, 29, "Capture Sounc");
  btnRecordSet = SkinButton(pnlStoryTop, "btnRecordSet", "RecordSet", 36, 29);
  // Kept out of the row below, so it takes up no place there.
  btnRecordSet->hide();
  btnStyles = SkinButton(pnlStoryTop, "btnStyles", "Styles", 36, 29, "Style");
  btnMotion = SkinButton(pnlStoryTop, "btnMotion", "Motion", 36, 29, "Motion ");
  btnDVDExport = SkinButton(pnlStoryTop, "btnDVDExport", "CreateDVD", 110, 29, "Create DVD");
  btnDVDExport->SetCaption("Create DVD");
  btnVideoExport = SkinButton(pnlStoryTop, "btnVideoExport", "CreateVideo", 110, 29, "Create Video");
  btnVideoExport->SetCaption("Create Video");
  // Both exports stay off until SetEmptyState finds something in the document.
  btnDVDExport->setEnabled(false);
  btnVideoExport->setEnabled(false);
  btnViewMode = SkinButton(pnlStoryTop, "btnViewMode", "ViewMode", 36, 29);
  btnExplorer = SkinButton(pnlStoryTop, "btnExplorer", "Explorer", 36, 29);
  btnTimeLineMagnify = SkinButton(pnlStoryTop, "btnTimeLineMagnify", "TimeLineMagnify", 29, 29);
  btnTimeLineMinimize = SkinButton(pnlStoryTop, "btnTimeLineMinimize", "TimeLineMinimize", 29, 29);
  // Zooming belongs to the timeline view; SwitchToTimelineMode turns these two on.
  btnTimeLineMagnify->setEnabled(false);
  btnTimeLineMinimize->setEnabled(false);
  // Each button starts 4 pixels after the one before: the five of width 36 stand at 4, 44, 84, 124
  // and 164, the two of width 110 at 204 and 318. The right-hand group depends on the window's
  // width and is placed in resizeEvent.
  int x = 4;
  for (TPictureButton* b : {btnAddMedia, btnAddMusic, btnRecord, btnStyles, btnMotion, btnDVDExport, btnVideoExport}) {
    b->move(x, 2);
    x += b->width() + 4;
  }
  pnlTimeline = new TFocusPanel(pnlBottom, "pnlTimeline");
  pnlTimeline->setAttribute(Qt::WA_StyledBackground);
  pnlTimeline->setStyleSheet("background: #ffffff;");
  // Through this filter the timeline's own view follows the panel's size.
  pnlTimeline->installEventFilter(this);

  pnlStatus = Panel(this, "pnlStatus", "#eef0f3");
  lblStatus = Label(pnlStatus, "lblStatus",
                    "Total Number of Media Files: 0/1024, Total Number of Music: 0/256, Length of Output Video: 00:00:00");
  lblStatus->setStyleSheet("color: #494949; font-family: Arial;");
  lblSelStatus = Label(pnlStatus, "lblSelStatus", QString());
  lblSelStatus->setStyleSheet("color: #494949; font-family: Arial;");
}

void TfrmPavonex::BuildMenus() {
  pmFile = new QMenu(this);
  pmFile->setObjectName("pmFile");
  miNew = Item(pmFile, "miNew", "&New");
  miOpen = Item(pmFile, "miOpen", "&Open...");
  miRecentFiles = new QMenu("&Recent Files", pmFile);
  miRecentFiles->setObjectName("miRecentFiles");
  miRecentFilesAction = pmFile->addMenu(miRecentFiles);
  // The entry itself is hidden but keeps its place in the menu: BuildRecentMenu inserts the recent
  // files in front of it.
  miRecentFilesAction->setVisible(false);
  miCaptureSetting = Item(pmFile, "miCaptureSetting", "Capture Setting...");
  pmFile->addSeparator();
  miSave = Item(pmFile, "miSave", "&Save");
  miSaveAs = Item(pmFile, "miSaveAs", "&Save As...");
  pmFile->addSeparator();
  miExit = Item(pmFile, "miExit", "Exit");

  pmHelp = new QMenu(this);
  pmHelp->setObjectName("pmHelp");
  miHelp = Item(pmHelp, "miHelp", "&Help");
  pmHelp->addSeparator();
  miFeedbackandSupport = Item(pmHelp, "miFeedbackandSupport", "&Feed back and Support");
  pmHelp->addSeparator();
  miAbout = Item(pmHelp, "miAbout", "&About");

  pmAddMedia = new QMenu(this);
  pmAddMedia->setObjectName("pmAddMedia");
  miAddMedia = Item(pmAddMedia, "miAddMedia", "&Add Media");
  miAddColor = Item(pmAddMedia, "miAddColor", "&Color");

  pmTimeLine = new QMenu(this);
  pmTimeLine->setObjectName("pmTimeLine");
  miEdit = Item(pmTimeLine, "miEdit", "&Edit...");
  pmTimeLine->setDefaultAction(miEdit);
  miInsert = Item(pmTimeLine, "miInsert", "&Insert...");
  pmTimeLine->addSeparator();
  miApplyEffectToAll = Item(pmTimeLine, "miApplyEffectToAll", "&Apply Effect to All ");
  miApplyDurationToAll = Item(pmTimeLine, "miApplyDurationToAll", "&Apply Duration to All");
  miApplySettingsToAll = Item(pmTimeLine, "miApplySettingsToAll", "&Apply Effect and Duration to All");
  miRandomEffect = Item(pmTimeLine, "miRandomEffect", "&Random Effect");
  miRandomEffectToAll = Item(pmTimeLine, "miRandomEffectToAll", "&Random Effect to Any");
  pmTimeLine->addSeparator();
  miDelete = Item(pmTimeLine, "miDelete", "&Delete");
  miDeleteAll = Item(pmTimeLine, "miDeleteAll", "&Delete All");
}

void TfrmPavonex::ConnectCommands() {
  // The form is the context object of these connections, so Qt drops them when the form goes and
  // no lambda runs on a dead window.
  auto on = [this](QAbstractButton* b, auto fn) { connect(b, &QAbstractButton::clicked, this, fn); };
  auto act = [this](QAction* a, auto fn) { connect(a, &QAction::triggered, this, fn); };
  auto below = [](QWidget* w) { return w->mapToGlobal(QPoint(0, w->height())); };

  on(btnMinimize, [this] { showMinimized(); });
  on(btnMaximize, [this] { Maximise(true); });
  on(btnNormal, [this] { Maximise(false); });
  on(btnClose, [this] { close(); });
  on(btnFile, [this, below] { popupMenu(pmFile, below(btnFile)); });
  on(btnHelp, [this, below] { popupMenu(pmHelp, below(btnHelp)); });
  on(btnSize, [this] { ToggleEffectPanel(); });
  on(btnTextEffect, [this] { ShowEffectPage(true); });
  on(btnDecorate, [this] { ShowEffectPage(false); });
  auto addMedia = [this] {
    // Index -1 appends rather than inserts. AutoSave follows even after a cancelled dialog; it
    // decides for itself whether there is an unnamed project to write.
    AddFiles(-1, false);
    AutoSave();
  };
  on(btnAddMedia, addMedia);
  on(btnQuickAddMedia, addMedia);
  act(miAddMedia, addMedia);
  btnAddMedia->installEventFilter(this);  // the press pops up the add menu
  act(miAddColor, [this] { AddColorClip(); });
  on(btnAddMusic, [this] {
    // Set before AddFiles, which clears it when the dialog is cancelled or nothing could be added.
    // After a successful start it is still set on return.
    addingMusic_ = true;
    AddFiles(-1, true);
    AutoSave();
  });
  on(btnRecord, [this] { ToggleRecord(); });
  auto settings = [this] {
    AutoSave();
    TfrmRecordSetting dlg(this);
    dlg.Prepare();
    dlg.move(frameGeometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    // Closing the dialog in another way than OK leaves the project's saved state as it was.
    if (dlg.ShowModal() == mrOk) MarkModified();
  };
  on(btnRecordSet, settings);
  act(miCaptureSetting, settings);
  // Styles and motion: the dialog over the selected clip, which is then refreshed.
  auto clipDialog = [this](const std::function<int(CMultiTransitionObject*)>& run) {
    AutoSave();
    // The index is taken before the dialog opens, so the refresh afterwards hits the clip that was
    // edited. Without a selection it is -1, the dialog gets a null clip and no refresh follows.
    const int index = mediaSelected_ ? selectedIndex_ : -1;
    if (run(index >= 0 ? KTGetMediaObject(index, instance_) : nullptr) == mrOk) MarkModified();
    // Refreshed whatever the dialog returned, while only mrOk marks the project as modified.
    if (index >= 0) KTUpdateObject(index, ListMedia, instance_);
  };
  on(btnStyles, [this, clipDialog] {
    clipDialog([this](CMultiTransitionObject* clip) { return windows.styles ? windows.styles(this, clip, mediaOpenDir_) : mrCancel; });
  });
  on(btnMotion, [this, clipDialog] {
    clipDialog([this](CMultiTransitionObject* clip) { return windows.motion ? windows.motion(this, clip) : mrCancel; });
  });
  on(btnDVDExport, [this] {
    if (windows.handOver) windows.handOver(this);
  });
  on(btnVideoExport, [this] { CreateVideoClicked(); });
  on(btnViewMode, [this] { ToggleViewMode(); });
  on(btnExplorer, [this] {
    // Events are off while the explorer works on the live media list. The flag must be raised
    // again on the way out, so a return added in between would leave it off.
    eventsEnabled_ = false;
    bool changed = false;
    if (windows.mediaExplorer) windows.mediaExplorer(this, KTGetMediaList(instance_), changed);
    if (changed) MarkModified();
    eventsEnabled_ = true;
  });
  on(btnTimeLineMagnify, [this] { KTScaleTimeLineView(0.1, instance_); });
  on(btnTimeLineMinimize, [this] { KTScaleTimeLineView(-0.1, instance_); });
  on(btnPlay, [this] { PlayClicked(); });
  on(btnStop, [this] { StopClicked(); });
  tbProgress->OnTrackChange = [this](TOrvoTrackBar*, int64_t value) {
    // Stops changes made by the program itself, among them those of the position message and of
    // StopClicked. A change by the user passes, seeks, and then moves the played part along under
    // the same guard.
    if (tbProgress->Tag == 1) return;
    KTSeek(value * kUnitsPerMs, 0, instance_);
    tbProgress->Tag = 1;
    tbProgress->SetEndPos(value);
    tbProgress->Tag = 0;
  };

  act(miNew, [this] { NewProject(); });
  act(miOpen, [this] { OpenProjectCommand(); });
  act(miSave, [this] { SaveCommand(); });
  act(miSaveAs, [this] { SaveProjectAs(); });
  act(miExit, [this] { close(); });
  act(miHelp, [this] { kit::OpenOrTell(this, kit::DataFolder() + "Help.html"); });
  act(miFeedbackandSupport, [this] { kit::OpenOrTell(this, GetLinkURL("Support")); });
  act(miAbout, [this] {
    TfrmAbout about(this);
    about.ShowModal();
  });
  for (QAction* a : {miEdit, miInsert, miApplyEffectToAll, miApplyDurationToAll, miApplySettingsToAll, miRandomEffect,
                     miRandomEffectToAll, miDelete, miDeleteAll})
    act(a, [this, a] { ContextCommand(a); });
}

// ---------------------------------------------------------------- show and close

void TfrmPavonex::FormShow() {
  lblTitle->setText(editor::kProductCaption);
  setWindowTitle(editor::kProductCaption);
  // The start-up part runs at the first show only (a later show, after the
  // window was hidden, finds the project as it was).
  if (shownOnce_) return;
  shownOnce_ = true;
  // Narration cannot work without a capture device: the button is off and
  // says why, rather than failing when pressed.
  captureDevice_ = QVGetSoundCaptureDeviceCount() > 0;
  btnRecord->setEnabled(captureDevice_);
  if (!captureDevice_) btnRecord->setToolTip(editor::kNoCaptureDevice);
  // Comes first because the steps below need the instance: maximising resizes the timeline panel,
  // which eventFilter passes on only once instance_ is set, and loading a project calls straight
  // into it.
  CreateTimeLine();
  Maximise(true);
  pnlPreview->move(ImgPlayOuter->pos());
  if (!loading_) loading_ = new TfrmFileLoading(this);
  ToggleEffectPanel();
  if (!chooser_ && windows.makeTransitionChooser) chooser_ = windows.makeTransitionChooser(this);
  BuildRecentMenu();
  // These are the defaults that ReadFolderSettings falls back on, so they must be set before it.
  // Writing afterwards stores the result, including folders replaced because they no longer exist.
  pxsOpenDir_ = pxsSaveDir_ = mediaOpenDir_ = musicOpenDir_ = myDocuments_;
  ReadFolderSettings();
  WriteFolderSettings();
  // Once the user has accepted the crash copy, the command line is not looked at, so a project
  // named there cannot replace the restored one.
  if (RestoreCrashCopy()) return;
  HandleCommandLine();
  // Tag 0 is the open panel. The test makes this a collapse; a bare toggle would open a panel that
  // is already collapsed.
  if (btnSize->Tag == 0) ToggleEffectPanel();
  SetEmptyState(KTDocumentEmpty(instance_) != 0);
}

void TfrmPavonex::CreateTimeLine() {
  mediaSelected_ = false;
  btnStyles->setEnabled(false);
  btnMotion->setEnabled(false);
  // Selection and buttons above are reset in either case, but an existing instance and its
  // document are kept.
  if (instance_) return;  // a second show keeps the instance
  try {
    tagTimeLineCreateInfo info{};
    // The timeline draws into these two native windows, so both panels have to live as long as the
    // instance.
    info.previewPanel = win32::WidgetWindow(pnlPreview);
    info.timelinePanel = win32::WidgetWindow(pnlTimeline);
    info.callback = &TfrmPavonex::TimeLineCallback;
    // The callback is a static function; this pointer comes back to it as its way to the form. The
    // form must therefore outlive the instance, which Destroy sees to.
    info.user = this;
    instance_ = KTCreateTimeLineInstance(&info);
    // A null result takes the same way as a thrown error: one message, and instance_ stays null,
    // which AutoSave and the resize filter test for.
    if (!instance_) throw std::runtime_error("The timeline could not be created.");
    // Resizes that came before the instance existed were not passed on, so the present size is
    // handed over once here.
    KTResizeTimeLineView(pnlTimeline->width(), pnlTimeline->height(), instance_);
    if (windows.attachEffectFrames) windows.attachEffectFrames(this, instance_);
  } catch (const std::exception& e) {
    kit::MessageBox(this, QString::fromUtf8(e.what()), QString(), MB_OK);
  }
}

bool TfrmPavonex::RestoreCrashCopy() {
  const QString temp = kit::AutoSaveFile();
  // False means there is nothing to restore or the user declined, which also deletes the copy.
  // True means the user accepted, even if the load then failed, and FormShow ends its start-up
  // there.
  if (!QFileInfo::exists(temp)) return false;
  const int answer = kit::MessageBox(
      this, "Pavonex crashed because of an error. Do you want to restore project file data from the temporary file?",
      "Information", MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) {
    DeleteAutoSaveFile();
    return false;
  }
  // projectPath_ is not set to the temporary file, so a later Save does not write the user's
  // project there.
  if (!LoadProjectFile(temp))
    kit::MessageBox(this,
                    QString("Sorry. The temporary project file %1 is invalid. Failed to restore this project.").arg(temp),
                    "Warning", MB_ICONWARNING);
  // Repeated here because FormShow returns right after a restore and does not reach its own call.
  SetEmptyState(KTDocumentEmpty(instance_) != 0);
  return true;
}

void TfrmPavonex::HandleCommandLine() {
  // value(0) gives an empty string for an empty argument list, where at(0) would not be allowed.
  const QString arg = args_.value(0);
  if (arg.isEmpty()) return;
  if (CheckProjectPath(arg) && LoadProjectFile(arg)) {
    projectPath_ = arg;
    SetTitleProject(arg);
    saved_ = true;
  } else {
    SetTitleProject(QString());
  }
}

void TfrmPavonex::closeEvent(QCloseEvent* e) {
  // AskToSave also answers IDCANCEL when the save failed, so the window stays open rather than
  // losing the changes. keepCrashCopy_ skips the question after EndWithoutQuestion.
  if (!keepCrashCopy_ && AskToSave() == IDCANCEL) {
    e->ignore();
    return;
  }
  if (chooser_) {
    delete chooser_;
    chooser_ = nullptr;
  }
  TSkinForm::closeEvent(e);
}

void TfrmPavonex::EndWithoutQuestion() {
  if (instance_ && !saved_ && !KTDocumentEmpty(instance_)) {
    const QString temp = kit::AutoSaveFile();
    // The folder may not exist yet at the first crash copy, and the save needs it.
    kit::EnsureFolder(kit::StateFolder());
    keepCrashCopy_ = KTSaveToFile(Wide(temp).c_str(), instance_) != 0;
    if (!keepCrashCopy_) WriteLog("The crash copy could not be written.", llError);
  }
  // Raised even if nothing was written, because closeEvent reads it to leave the question out. The
  // result stored above serves only to log a failed write.
  keepCrashCopy_ = true;
  close();
}

void TfrmPavonex::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // The frames were attached to the instance, so they let go of it before it is destroyed. The
  // library's own shutdown comes after the instance, and runs only if there was one.
  if (windows.releaseEffectFrames) windows.releaseEffectFrames(this);
  if (instance_) {
    KTDestroyTimeLineInstance(instance_);
    instance_ = nullptr;
    OrvoDeinitializeTimeLine();
  }
  delete loading_;
  loading_ = nullptr;
  // A crash copy written at a signal stays for the next start.
  if (!keepCrashCopy_ || saved_) DeleteAutoSaveFile();
}

void TfrmPavonex::Maximise(bool on) {
  if (on) {
    showMaximized();
    // Set to the screen's work area, which leaves out the taskbar.
    if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  } else {
    showNormal();
  }
  btnMaximize->setVisible(!on);
  btnNormal->setVisible(on);
}

bool TfrmPavonex::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && (watched == ImgTitle || watched == lblTitle)) {
    Maximise(!isMaximized());
    return true;
  }
  if (watched == btnAddMedia && e->type() == QEvent::MouseButtonPress && btnAddMedia->isEnabled()) {
    // A press on the add button offers media or a colour.
    popupMenu(pmAddMedia, btnAddMedia->mapToGlobal(QPoint(0, btnAddMedia->height())));
    // Swallowing the press keeps the button from going down, so a mouse click leads to the menu
    // and not to addMedia. The keyboard still clicks the button and opens the file dialog
    // directly.
    return true;
  }
  if (e->type() == QEvent::Resize) {
    // Resize events are only watched: they fall through to the base class below and reach the
    // widget as usual.
    if (watched == pnlTimeline && instance_) KTResizeTimeLineView(pnlTimeline->width(), pnlTimeline->height(), instance_);
    if (watched == pnlEffect) {
      btnSize->move(0, (pnlEffect->height() - btnSize->height()) / 2);
      // The collapsed panel is as wide as its button, 7 pixels, which leaves a page width of 0;
      // the limit guards against sizes below that.
      pgcEffect->setGeometry(7, 30, std::max(0, pnlEffect->width() - 7), std::max(0, pnlEffect->height() - 30));
    }
    if ((watched == tsTextEffect || watched == tsDecorate)) {
      QWidget* page = static_cast<QWidget*>(watched);
      QWidget* frame = watched == tsTextEffect ? FraTextEffect1 : fraDecorate1;
      if (frame) frame->setGeometry(0, 0, page->width(), page->height());
    }
  }
  return TSkinForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------- layout

void TfrmPavonex::resizeEvent(QResizeEvent* e) {
  TSkinForm::resizeEvent(e);
  // May change the size and so enter resizeEvent again. Width and height are read after it, so the
  // outer pass lays out with the final size too.
  FitToWorkArea();
  const int w = width(), h = height();
  pnlTitle->setGeometry(0, 0, w, kTitleHeight);
  ImgTitle->setGeometry(0, 0, w, kTitleHeight);
  lblTitle->setGeometry(10, 7, std::max(0, w - 120), 16);
  btnClose->move(w - 28, 5);
  btnMaximize->move(w - 54, 5);
  btnNormal->move(w - 54, 5);
  btnMinimize->move(w - 80, 5);
  pnlMenu->setGeometry(0, kTitleHeight, w, kMenuHeight);
  const int middleTop = kTitleHeight + kMenuHeight;
  const int middleHeight = std::max(0, h - middleTop - kBottomHeight - kStatusHeight);
  pnlMiddle->setGeometry(0, middleTop, w, middleHeight);
  pnlEffect->setGeometry(w - pnlEffect->width() - 1, middleTop, pnlEffect->width(), middleHeight);
  pnlBottom->setGeometry(0, h - kStatusHeight - kBottomHeight, w, kBottomHeight);
  pnlStoryTop->setGeometry(0, 0, w, 33);
  // The right-hand group is placed from the edge inwards, in reverse order. At a width of 995 the
  // four buttons start at 962, 929, 889 and 849.
  int x = w - 4;
  for (TPictureButton* b : {btnTimeLineMinimize, btnTimeLineMagnify, btnExplorer, btnViewMode}) {
    x -= b->width();
    b->move(x, 2);
    x -= 4;
  }
  pnlTimeline->setGeometry(0, 33, w, kBottomHeight - 33);
  pnlStatus->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
  // The first label gets three fifths of the width but at least 600 where that fits. At 995, three
  // fifths are 597, so 600 wins and the second label has 379 left; at 1920 the share is 1152.
  const int statusWidth = std::max(w * 3 / 5, std::min(w - 16, 600));
  lblStatus->setGeometry(8, 3, statusWidth - 8, 17);
  lblSelStatus->setGeometry(statusWidth + 8, 3, std::max(0, w - statusWidth - 16), 17);
  LayoutPreview();
  SetRoundRegion(this, w, h);
}

void TfrmPavonex::FitToWorkArea() {
  QScreen* s = screen();
  // A maximised window gets its geometry from Maximise and must not be changed here.
  if (!s || isMaximized()) return;
  const QRect area = s->availableGeometry();
  QRect g = geometry();
  // setLeft keeps the right edge and so changes the width; setWidth has to follow it to give the
  // wanted size.
  if (area.width() < g.width()) g.setLeft(area.left()), g.setWidth(area.width());
  if (area.height() < g.height()) g.setTop(area.top()), g.setHeight(area.height());
  // The comparison ends the recursion: setGeometry leads back through resizeEvent, and the second
  // time nothing differs.
  if (g != geometry()) setGeometry(g);
}

QRect TfrmPavonex::PreviewFrame(int width, int height, int panelWidth) {
  // At 995 x 756 with the panel at 240 the room is 738 by 368, more than the full picture needs,
  // so the scale stays 1 and the 600 x 376 frame stands at (77, 80).
  const int middle = height - kBottomHeight - kTitleHeight - kMenuHeight - kStatusHeight;
  // Where the frame at its own size would reach under the effect panel or
  // the bottom panel, it shrinks to the room left; its control strip keeps
  // its height so that the controls stay whole below the picture.
  const int roomWidth = width - panelWidth - 1 - 2 * kFrameMargin;
  const int roomPicture = middle - 2 * kFrameMargin - (kFrameHeight - kPictureHeight);
  // The tighter direction decides. The upper limit keeps the picture from growing past its own
  // size, and the lower one keeps the scale positive when a small window leaves no room or a
  // negative amount.
  const double scale = std::clamp(std::min(double(roomWidth) / kFrameWidth, double(roomPicture) / kPictureHeight), 0.1, 1.0);
  // At 800 x 600 with the panel at 240 the height decides: 212 / 338 is about 0.627, giving a
  // picture of 376 x 212 and, with the unscaled strip of 38, a frame 250 high.
  const int frameWidth = int(std::lround(kFrameWidth * scale));
  const int frameHeight = int(std::lround(kPictureHeight * scale)) + kFrameHeight - kPictureHeight;
  const int left = std::max(kFrameMargin, (width - panelWidth - frameWidth) / 2);
  const int top = std::max(kFrameMargin, (middle - frameHeight) / 2) + kTitleHeight + kMenuHeight;
  return {left, top, frameWidth, frameHeight};
}

QPoint TfrmPavonex::PreviewOrigin(int width, int height, int panelWidth) {
  return PreviewFrame(width, height, panelWidth).topLeft();
}

void TfrmPavonex::LayoutPreview() {
  const QRect frame = PreviewFrame(width(), height(), pnlEffect->width());
  const QPoint o = frame.topLeft();
  // The controls keep their places under the picture: measured from the
  // frame's lower edge they are where the full-size frame has them.
  const int below = frame.height() - kFrameHeight;
  ImgPlayOuter->setGeometry(frame);
  pnlPreview->setGeometry(o.x(), o.y(), frame.width(), frame.height() - (kFrameHeight - kPictureHeight));
  // The offsets are those of the full-size frame, and below is zero or negative. For a frame 250
  // high it is -126, so the button sits at 339 - 126 = 213, just under the 212 high picture.
  btnPlay->move(o.x() + 8, o.y() + 339 + below);
  btnStop->move(btnPlay->x() + btnPlay->width(), o.y() + 344 + below);
  // The 86 pixels beside the bar, 600 - 514, are kept at every scale, so the bar alone gives way:
  // a frame 376 wide leaves it 290.
  tbProgress->setGeometry(btnStop->x() + btnStop->width() + 10, o.y() + 349 + below,
                          frame.width() - (kFrameWidth - 514), tbProgress->height());
  // Centred in the preview panel, which is hidden while it shows.
  btnQuickAddMedia->move(o.x() + (pnlPreview->width() - btnQuickAddMedia->width()) / 2,
                         o.y() + (pnlPreview->height() - btnQuickAddMedia->height()) / 2);
}

void TfrmPavonex::ToggleEffectPanel() {
  // Tag 1 is the collapsed panel, in which just the size button is left to open it again.
  if (btnSize->Tag != 0) {
    pnlEffect->resize(kEffectWidth, pnlEffect->height());
    btnSize->Tag = 0;
    btnSize->LoadPictures("Push_up.bmp", "Push_over.bmp", "Push_down.bmp");
  } else {
    pnlEffect->resize(btnSize->width(), pnlEffect->height());
    btnSize->Tag = 1;
    btnSize->LoadPictures("Pop_up.bmp", "Pop_over.bmp", "Pop_down.bmp");
  }
  // The panel is anchored at its right edge, so a new width needs a new left position, with the
  // same 1 pixel margin as in resizeEvent. The preview then takes up or gives back the room.
  pnlEffect->move(width() - pnlEffect->width() - 1, pnlEffect->y());
  LayoutPreview();
}

void TfrmPavonex::ShowEffectPage(bool text) {
  pgcEffect->setCurrentWidget(text ? tsTextEffect : tsDecorate);
  TPictureButton* on = text ? btnTextEffect : btnDecorate;
  TPictureButton* off = text ? btnDecorate : btnTextEffect;
  // The shown page's button wears its pressed picture at rest, which makes the pair look like
  // tabs. It is an effect of pictures alone; both buttons stay clickable.
  on->LoadPictures("VelmoMenu_down.bmp", QString(), QString());
  off->LoadPictures("VelmoMenu_up.bmp", QString(), QString());
}

// ---------------------------------------------------------------- state groups

void TfrmPavonex::SetEmptyState(bool empty) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnPlay, btnStop, tbProgress, btnDVDExport, btnVideoExport})
    w->setEnabled(!empty);
  // Off when empty, but not turned on otherwise: styles and motion also need a selected clip,
  // which a filled document alone does not give.
  if (empty) {
    btnStyles->setEnabled(false);
    btnMotion->setEnabled(false);
  }
  pnlPreview->setVisible(!empty);
  btnQuickAddMedia->setVisible(empty);
  // Preview and add button take turns in the same place. The effect panel is raised last, so that
  // it stays on top where the two would overlap.
  btnQuickAddMedia->raise();
  pnlEffect->raise();
}

void TfrmPavonex::SetPlayingState(bool playing) {
  // Play and stop are not in this list, since they are what ends the playing state.
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddMedia, btnAddMusic, btnRecordSet, btnDVDExport,
                                                    btnVideoExport, btnExplorer})
    w->setEnabled(!playing);
  // Ending playback must not switch on what was off for another reason: recording needs a capture
  // device, zooming the timeline view, styles and motion a selected clip.
  btnRecord->setEnabled(!playing && captureDevice_);
  btnTimeLineMagnify->setEnabled(!playing && btnViewMode->Tag == 1);
  btnTimeLineMinimize->setEnabled(btnTimeLineMagnify->isEnabled());
  for (QWidget* frame : {FraTextEffect1, fraDecorate1})
    if (frame) frame->setEnabled(!playing);
  btnStyles->setEnabled(!playing && mediaSelected_);
  btnMotion->setEnabled(!playing && mediaSelected_);
}

void TfrmPavonex::SetRecordingState(bool recording) {
  // The record button is in neither list of this method, because the same button stops the
  // recording.
  for (QWidget* w : std::initializer_list<QWidget*>{btnPlay, btnStop, tbProgress}) w->setEnabled(!recording);
  for (QWidget* frame : {FraTextEffect1, fraDecorate1})
    if (frame) frame->setEnabled(!recording);
  btnStyles->setEnabled(!recording && mediaSelected_);
  btnMotion->setEnabled(!recording && mediaSelected_);
  if (recording)
    btnRecord->LoadPictures("StopRecord_up.bmp", "StopRecord_over.bmp", "StopRecord_down.bmp", "StopRecord_dis.bmp");
  else
    btnRecord->LoadPictures("StartRecord_up.bmp", "StartRecord_over.bmp", "StartRecord_down.bmp",
                            "StartRecord_dis.bmp");
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddMedia, btnAddMusic, btnRecordSet, btnDVDExport,
                                                    btnVideoExport, btnViewMode, btnExplorer, btnTimeLineMagnify,
                                                    btnTimeLineMinimize})
    w->setEnabled(!recording);
}

void TfrmPavonex::SwitchToTimelineMode() {
  // Safe to repeat when the view is already on, which ToggleRecord relies on. Playback keeps the
  // zoom buttons off; SetPlayingState turns them on later by way of this Tag.
  btnViewMode->Tag = 1;
  KTSetTimeLineViewMode(1, instance_);
  const bool playing = btnPlay->Tag == 1;
  btnTimeLineMagnify->setEnabled(!playing);
  btnTimeLineMinimize->setEnabled(!playing);
}

void TfrmPavonex::ToggleViewMode() {
  if (btnViewMode->Tag == 1) {
    btnViewMode->Tag = 0;
    KTSetTimeLineViewMode(0, instance_);
    btnTimeLineMagnify->setEnabled(false);
    btnTimeLineMinimize->setEnabled(false);
  } else {
    SwitchToTimelineMode();
  }
}

// ---------------------------------------------------------------- commands

void TfrmPavonex::AddColorClip() {
  uint32_t colour = 0;
  // A cancelled colour dialog leaves the document and its saved state untouched.
  if (!kit::ColorDialog(this, colour)) return;
  KTInsertColor(-1, ColorToARGB(colour), instance_);
  MarkModified();
  AutoSave();
}

void TfrmPavonex::CreateVideoClicked() {
  if (KTDocumentEmpty(instance_)) {
    kit::MessageBox(this, "Sorry, the content is null and therefore can not create a DVD.", "Information",
                    MB_ICONWARNING);
    return;
  }
  // Only Cancel, which also stands for a failed save, stops here. Answering No goes on with the
  // unsaved project.
  if (AskToSave() != IDCANCEL) ShowVideoOut();
}

void TfrmPavonex::ShowVideoOut() {
  if (windows.videoOut) windows.videoOut(this, projectPath_);
  // The slider still holds the place the user was at, so the player is sent back there once the
  // video window has returned.
  KTSeek(tbProgress->Position() * kUnitsPerMs, 1, instance_);
}

void TfrmPavonex::ShowPlayPicture(bool playing) {
  if (playing) {
    btnPlay->LoadPictures("PlayerPause_up.bmp", "PlayerPause_over.bmp", "PlayerPause_down.bmp", "PlayerPause_dis.bmp");
    // Picture and Tag change together, since PlayClicked and SwitchToTimelineMode read the Tag to
    // learn whether the player runs.
    btnPlay->Tag = 1;
  } else {
    btnPlay->LoadPictures("PlayerPlay_up.bmp", "PlayerPlay_over.bmp", "PlayerPlay_down.bmp", "PlayerPlay_dis.bmp");
    btnPlay->Tag = 0;
  }
}

void TfrmPavonex::PlayClicked() {
  if (btnPlay->Tag == 1) {
    // Pausing leaves the slider alone, so the next click goes on through KTPlay without a seek.
    KTPause(instance_);
    ShowPlayPicture(false);
    SetPlayingState(false);
  } else {
    KTPlay(instance_);
    ShowPlayPicture(true);
    SetPlayingState(true);
  }
}

void TfrmPavonex::StopClicked() {
  KTStop(instance_);
  ShowPlayPicture(false);
  // Guarded like the position message: moving the slider to 0 must not set off a seek of its own
  // after KTStop.
  tbProgress->Tag = 1;
  tbProgress->SetPosition(0);
  tbProgress->SetEndPos(0);
  tbProgress->Tag = 0;
  SetPlayingState(false);
}

void TfrmPavonex::ToggleRecord() {
  AutoSave();
  SwitchToTimelineMode();
  // Tag 1 means that a recording runs and this click ends it. The buttons are released before the
  // result is known, so they come back even if the recording failed.
  if (btnRecord->Tag == 1) {
    btnRecord->Tag = 0;
    SetRecordingState(false);
    if (KTStopCaptureSound(instance_))
      MarkModified();
    else
      kit::MessageBox(this, "Sorry. Failed to record.", "Warning", MB_ICONWARNING);
    return;
  }
  QString folder = editor::GetRecordFolder(this);
  if (!folder.endsWith('/')) folder += '/';
  // A fresh UUID in braces names each take, so a new recording does not overwrite an earlier one.
  const QString path = folder + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + ".wav";
  lastRecordPath_ = path;
  btnRecord->Tag = 1;
  SetRecordingState(true);
  // A start that fails is told at once rather than at the stop.
  if (!KTStartCaptureSound(Wide(path).c_str(), instance_)) {
    // Undoes the two steps taken before the start, so the next click starts again rather than
    // trying to stop a recording that does not run.
    btnRecord->Tag = 0;
    SetRecordingState(false);
    kit::MessageBox(this, "Sorry. Failed to record.", "Warning", MB_ICONWARNING);
  }
}

// ---------------------------------------------------------------- project workflow

int TfrmPavonex::AskToSave() {
  // The result has three meanings for callers: IDNO when there is nothing to save or the user
  // declined, IDYES after a successful save, IDCANCEL when the user cancelled or the save failed.
  // Callers go on unless it is IDCANCEL. An empty document counts as saved.
  if ((instance_ && KTDocumentEmpty(instance_)) || saved_) {
    saved_ = true;
    return IDNO;
  }
  const int answer = kit::MessageBox(this, "The project has been changed. Do you want to save it?", "Question",
                                     MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    const bool ok = projectPath_.isEmpty() ? SaveProjectAs() : SaveProject(projectPath_);
    return ok ? IDYES : IDCANCEL;
  }
  return answer;
}

bool TfrmPavonex::SaveProject(const QString& path) {
  if (KTSaveToFile(Wide(path).c_str(), instance_)) {
    saved_ = true;
    return true;
  }
  kit::MessageBox(this, "Failed to save the project.", "Information", MB_ICONERROR);
  // Marked unsaved again after a failure, so that the next AskToSave puts the question once more.
  saved_ = false;
  return false;
}

bool TfrmPavonex::SaveProjectAs() {
  QString chosen;
  if (!kit::SaveFileDialog(this, "Save As", kProjectFilter, pxsOpenDir_, QString(), true, chosen)) return false;
  // Only the file name's own extension is replaced: a dot in a folder stays.
  const int slash = chosen.lastIndexOf('/');
  const int dot = chosen.lastIndexOf('.');
  // For "C:/a.b/film" the dot at 4 lies before the slash at 6, so the name stays whole and becomes
  // "C:/a.b/film.pxs"; "C:/film.old" becomes "C:/film.pxs". With neither character both are -1 and
  // nothing is cut.
  if (dot > slash) chosen = chosen.left(dot);
  chosen += ".pxs";
  projectPath_ = chosen;
  const bool ok = SaveProject(chosen);
  SetTitleProject(projectPath_);
  return ok;
}

void TfrmPavonex::SaveCommand() {
  if (!projectPath_.isEmpty())
    SaveProject(projectPath_);
  else
    SaveProjectAs();
}

void TfrmPavonex::NewProject() {
  // Asked before anything is cleared, so Cancel leaves the document, path and title as they were.
  if (AskToSave() == IDCANCEL) return;
  KTClearAll(instance_);
  unloaded_.Clear();
  projectPath_.clear();
  SetTitleProject(QString());
  saved_ = true;
}

void TfrmPavonex::OpenProjectCommand() {
  if (AskToSave() == IDCANCEL) return;
  QStringList chosen;
  if (!kit::OpenFileDialog(this, "Open", kProjectFilter, pxsOpenDir_, false, chosen) || chosen.isEmpty()) return;
  // Set before loading, because OpenProject looks at it afterwards: AutoSave writes nothing for a
  // project with a path. If the load fails, OpenProject clears it again.
  projectPath_ = chosen.first();
  openingViaOpen_ = true;
  if (OpenProject(projectPath_)) SetTitleProject(projectPath_);
}

bool TfrmPavonex::OpenProject(const QString& path) {
  const QString folder = editor::FolderOf(path);
  if (folder != pxsOpenDir_) {
    pxsOpenDir_ = folder;
    WriteFolderSettings();
  }
  NoteRecentFile(path);
  if (LoadProjectFile(path)) {
    // For the path noted above this is a cheap repeat: it already stands first, so just entry 1 is
    // written again.
    NoteRecentFile(projectPath_.isEmpty() ? path : projectPath_);
    AutoSave();
    return true;
  }
  // A failed load leaves an unnamed project marked as saved, so the next command does not ask
  // about it.
  projectPath_.clear();
  SetTitleProject(QString());
  saved_ = true;
  return false;
}

bool TfrmPavonex::LoadProjectFile(const QString& path) {
  // Flag and wait window are set up before the call, since loading may finish while KTLoadFromFile
  // is still running. In that case the flag is true on return and no wait window is asked for.
  loadFinished_ = false;
  unloaded_.Clear();
  if (loading_) loading_->Arm();
  if (KTLoadFromFile(Wide(path).c_str(), instance_)) {
    // Posted and not shown here, so that the caller can finish its own work on path and title
    // before the wait window appears.
    if (!loadFinished_) Post(kMsgShowLoading);
    return true;
  }
  if (loading_) loading_->SetModalResult(mrNone);
  openingViaOpen_ = false;
  kit::MessageBox(this, QString("Sorry. Failed to open the project file %1.").arg(path), "Warning", MB_ICONWARNING);
  return false;
}

bool TfrmPavonex::CheckProjectPath(const QString& path) {
  if (path.isEmpty()) return false;
  QString message;
  // The extension is compared with its case, so "film.PXS" is refused. It is tested before
  // existence, and a path that fails either test also leaves the recent list.
  if (!path.endsWith(".pxs", Qt::CaseSensitive))
    message = QString("The source file %1 is invalid, please select another one.").arg(path);
  else if (!QFileInfo::exists(path))
    message = QString("The project %1 does not exist.").arg(path);
  if (message.isEmpty()) return true;
  kit::MessageBox(this, message, "Warning", MB_ICONWARNING);
  RemoveRecentFile(path);
  return false;
}

void TfrmPavonex::AutoSave() {
  // The copy is for projects without a file of their own. A named project is skipped here and gets
  // a crash copy only from EndWithoutQuestion.
  if (!projectPath_.isEmpty() || !instance_ || KTDocumentEmpty(instance_)) return;
  kit::EnsureFolder(kit::StateFolder());
  KTSaveToFile(Wide(kit::AutoSaveFile()).c_str(), instance_);
}

void TfrmPavonex::AddFiles(int index, bool music) {
  QStringList files;
  const QString folder = music ? musicOpenDir_ : mediaOpenDir_;
  int filterIndex = 1;
  if (!kit::OpenFileDialog(this, music ? "Add Music" : "Add Media", music ? kMusicFilter : kMediaFilter, folder, true,
                           files, &filterIndex) ||
      files.isEmpty()) {
    if (music) addingMusic_ = false;
    return;
  }
  // A path too long for a path buffer is told and left out; the others go in.
  QStringList usable;
  for (const QString& f : files) {
    // 260 is the Windows path limit including the closing zero, so 259 characters are the most
    // that pass.
    if (f.size() >= 260)
      kit::MessageBox(this, QString("Failed to load file %1").arg(f), "Warning", MB_ICONWARNING);
    else
      usable << f;
  }
  // Stays -1 when no file is usable or the array cannot be allocated, and then takes the same way
  // below as a failed call.
  int r = -1;
  if (!usable.isEmpty()) {
    WCHAR** array = nullptr;
    const int n = static_cast<int>(usable.size());
    if (AllocPathArray(array, n)) {
      for (int i = 0; i < n; ++i) SetPathBuffer(array, i, usable[i]);
      // Armed before the call, as in LoadProjectFile, since the adding may report back while the
      // call still runs.
      if (loading_) loading_->Arm();
      if (music)
        r = index < 0 ? KTAddMusics(array, n, instance_) : KTInsertMusics(index, array, n, instance_);
      else
        r = index < 0 ? KTAddMedias(array, n, instance_) : KTInsertMedias(index, array, n, instance_);
      FreePathArray(array, n);
    }
  }
  MarkModified();
  // The folder comes from the first file chosen, even one left out as too long. Music and media
  // remember their folders separately, and the settings are written only on a change.
  const QString first = editor::FolderOfNoSlash(files.first());
  QString& setting = music ? musicOpenDir_ : mediaOpenDir_;
  if (first != setting) {
    setting = first;
    WriteFolderSettings();
  }
  if (r >= 0 && loading_) {
    loading_->ShowLoading("Please Wait...");
  } else {
    if (loading_) loading_->SetModalResult(mrNone);
    if (music) addingMusic_ = false;
  }
}

QString TfrmPavonex::MediaFilter() { return kMediaFilter; }

void TfrmPavonex::SetReceivedProject(const QString& path) {
  // Takes over name, title and saved state only; nothing is loaded here.
  projectPath_ = path;
  saved_ = true;
  SetTitleProject(path);
}

void TfrmPavonex::SetTitleProject(const QString& path) {
  lblTitle->setText(path.isEmpty() ? editor::kProductName : editor::kProductName + "-" + path);
}

// ---------------------------------------------------------------- recent list and folders

namespace {
const QString kCookies = QStringLiteral("Pxs File Cookies");
// Gives FilePath1 to FilePath5, with 1 as the newest entry.
QString EntryKey(int n) { return QStringLiteral("FilePath") + QString::number(n); }
}  // namespace

QString TfrmPavonex::ReadRecentFile(int n) const {
  // A missing key reads as the value read before it.
  QString last;
  // With FilePath1 as the only key, asking for entry 3 gives the value of entry 1. Searches
  // therefore run upwards from 1, so that they meet the real entry before its echoes.
  for (int i = 1; i <= n; ++i) last = editor::ReadConfigString(kCookies, EntryKey(i), last);
  return last;
}

void TfrmPavonex::PushRecentFile(const QString& p) {
  // Runs from the bottom up so that each entry is read before it is overwritten; upwards from 1,
  // the first entry would be copied over all the others. A B C D E with F pushed becomes F A B C
  // D.
  for (int n = 4; n >= 1; --n) editor::WriteConfigString(kCookies, EntryKey(n + 1), ReadRecentFile(n));
  editor::WriteConfigString(kCookies, EntryKey(1), p);
}

void TfrmPavonex::RemoveRecentFile(const QString& p) {
  int n = 0;
  for (int i = 1; i <= 5 && !n; ++i)
    if (ReadRecentFile(i) == p) n = i;
  if (!n) return;
  // The entries behind the gap move up by one and the last is blanked: removing B from A B C D E
  // leaves A C D E and an empty fifth, at which BuildRecentMenu stops.
  for (int m = n + 1; m <= 5; ++m) editor::WriteConfigString(kCookies, EntryKey(m - 1), ReadRecentFile(m));
  editor::WriteConfigString(kCookies, EntryKey(5), QString());
}

void TfrmPavonex::MoveRecentFileToTop(const QString& p) {
  int n = 0;
  for (int i = 1; i <= 5 && !n; ++i)
    if (ReadRecentFile(i) == p) n = i;
  if (!n) return;
  // Only the entries above the old place move down: with C taken from A B C D E the list becomes C
  // A B D E. An entry already first is just written again.
  for (int m = n; m >= 2; --m) editor::WriteConfigString(kCookies, EntryKey(m), ReadRecentFile(m - 1));
  editor::WriteConfigString(kCookies, EntryKey(1), p);
}

bool TfrmPavonex::IsRecentFile(const QString& p) const {
  for (int i = 1; i <= 5; ++i)
    if (ReadRecentFile(i) == p) return true;
  return false;
}

void TfrmPavonex::NoteRecentFile(const QString& p) {
  // A file name with a line break cannot be stored; shifting the list for
  // it would only leave a duplicate behind.
  if (!editor::ConfigStorable(p)) return;
  if (IsRecentFile(p))
    MoveRecentFileToTop(p);
  else
    PushRecentFile(p);
}

void TfrmPavonex::BuildRecentMenu() {
  miRecentFiles->clear();
  for (int n = 1; n <= 5; ++n) {
    // Read directly with an empty default and not through ReadRecentFile, whose fallback to the
    // entry before would list the last file again for each missing key.
    const QString p = editor::ReadConfigString(kCookies, EntryKey(n), QString());
    if (p.isEmpty()) break;
    QAction* a = miRecentFiles->addAction(QString::number(n) + "." + p);
    a->setObjectName(QString("miRecent%1").arg(n));
    // Menu entries count from 0 and stored entries from 1; OpenRecentFile adds the 1 back.
    a->setData(n - 1);
    connect(a, &QAction::triggered, this, [this, n] { OpenRecentFile(n - 1); });
    // Shown in the File menu itself, after Open, as the recent list.
    pmFile->insertAction(miRecentFilesAction, a);
  }
}

void TfrmPavonex::OpenRecentFile(int tag) {
  const QString p = ReadRecentFile(tag + 1);
  // Checked before the question about saving, so a file that is gone does not first make the user
  // decide about the current project.
  if (!CheckProjectPath(p)) return;
  if (AskToSave() == IDCANCEL) return;
  projectPath_ = p;
  OpenProject(p);
  // Uses projectPath_ and not p: after a failed load OpenProject has cleared it, and the title
  // falls back to the product name alone.
  SetTitleProject(projectPath_);
}

void TfrmPavonex::ReadFolderSettings() {
  // Each key is tied to its member by pointer. The current value goes in as the default, so a
  // missing key changes nothing; the keys must match those in WriteFolderSettings.
  for (auto [key, value] : {std::pair<const char*, QString*>{"Default PXS Open Dir", &pxsOpenDir_},
                            {"Default PXS Save Dir", &pxsSaveDir_},
                            {"Default Media Open Dir", &mediaOpenDir_},
                            {"Default Music Open Dir", &musicOpenDir_}}) {
    *value = editor::ReadConfigString("SYS_CONFIG", key, *value);
    // A stored folder may have been deleted or lie on a drive that is not there now; the dialogs
    // then start in the documents folder.
    if (!QFileInfo(*value).isDir()) *value = myDocuments_;
  }
}

void TfrmPavonex::WriteFolderSettings() {
  // The four are written together whichever one changed, so they must have been read or given
  // defaults before the first call.
  editor::WriteConfigString("SYS_CONFIG", "Default PXS Open Dir", pxsOpenDir_);
  editor::WriteConfigString("SYS_CONFIG", "Default PXS Save Dir", pxsSaveDir_);
  editor::WriteConfigString("SYS_CONFIG", "Default Media Open Dir", mediaOpenDir_);
  editor::WriteConfigString("SYS_CONFIG", "Default Music Open Dir", musicOpenDir_);
}
