/*
 * Runs the dialog that turns a timeline into a video file. The timeline's format block holds the
 * settings: showing the window reads them into the controls, and a change of category, profile,
 * quality or detail writes to the block and then refills the lists that depend on it. Start checks
 * the output path, creates an engine job and locks the controls. The engine's callback only posts
 * messages, whose handlers move the bar and finish the run. The project path and the list of
 * unloaded files must be set before the modal loop, since FormShow reads the first and End the
 * second.
 */
#include "VideoOut.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <sys/stat.h>

#include <cstring>

#include "About.h"
#include "ClipDialogs.h"
#include "Fmtcat.h"
#include "QVTimeLine.h"
#include "autohalt.h"
#include "kit/Bindings.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/PXConst.h"
#include "kit/PathField.h"
#include "kit/Prompts.h"

// Row order is shared: the button arrays in the constructor and in CategoryButton use the same
// index, and FormShow turns a stored type into a row by subtracting 1, so the second column must
// stay row + 1. The third column selects the profiles BuildPopup lists. The fourth is a picture
// stem to which _up, _over, _down, _dis or _down_dis is added.
const TVideoOutCategory kVideoOutCategoryTable[kVideoOutCategories] = {
    {"btnHDVideo", 1, 0x0002FFFF, "hdVideo", "HD Video"},
    {"btniPadVideo", 2, 0x0205FFFF, "iPadVideo", "iPad Video"},
    {"btniPhone4Video", 3, 0x0203FFFF, "iPhone4Video", "iPhone 4 Video"},
    {"btnPSPVideo", 4, 0x0109FFFF, "PSPVideo", "PSP Video"},
    {"btnAllVideo", 5, 0xFFFF0000, "allVideo", "All Video"},
};

namespace {

constexpr int kWidth = 633;
constexpr int kHeight = 507;
// The position carries meaning: the quality level is 2 minus the index, so Highest is 2, Normal 0
// and Lowest -2. SetQuality and QualityChanged both rely on five entries in this order.
const char* const kQualities[] = {"Highest", "High", "Normal", "Low", "Lowest"};

// A null name becomes an empty string, so callers can pass a lookup's result straight in.
QString Wide(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }

// Copies text into a fixed UTF-16 field, NUL-terminated, at most units - 1
// characters.
void CopyField(WCHAR* field, int units, const QString& text) {
  // The whole field is zeroed before the copy, which supplies the terminator for every length and
  // leaves no tail of a longer earlier text. With units 64, a name of 70 characters keeps its
  // first 63.
  const std::u16string s = text.toStdU16String();
  const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(units - 1));
  std::memset(field, 0, sizeof(WCHAR) * units);
  std::memcpy(field, s.data(), n * sizeof(WCHAR));
}

// The scan stops at units as well as at the NUL, so a field filled to its last unit is not read
// past its end.
QString FieldText(const WCHAR* field, int units) {
  int n = 0;
  while (n < units && field[n]) ++n;
  return QString::fromUtf16(field, n);
}

// The suffix and its dot are removed, so ext has to bring its own dot: "trip.avi" with ".mp4"
// gives "trip.mp4". A path without a suffix just has ext appended.
QString ReplaceExtension(const QString& path, const QString& ext) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  return base + ext;
}

// The mount point of the volume holding path (its nearest existing folder):
// the last folder upward on the same device.
QString MountPointOf(const QString& path) {
  // The output folder may not exist, and stat needs something that does, so this climbs to the
  // nearest real folder. The test for "/" ends the loop at the root, which is its own parent.
  QString dir = QFileInfo(path).absolutePath();
  while (!QFileInfo(dir).isDir() && dir != "/") dir = QFileInfo(dir).absolutePath();
  struct stat st {};
  if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return dir;
  const dev_t dev = st.st_dev;
  // Climbing stops where the parent lies on another device. With /home on its own volume,
  // /home/me/videos goes up to /home, whose parent "/" has a different device number, and /home is
  // returned. A parent that cannot be examined also ends the climb.
  while (dir != "/") {
    const QString up = QFileInfo(dir).absolutePath();
    struct stat s2 {};
    if (::stat(QFile::encodeName(up).constData(), &s2) != 0 || s2.st_dev != dev) break;
    dir = up;
  }
  return dir;
}

QComboBox* Combo(QWidget* parent, const char* name, int x, int y, int w) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setGeometry(x, y, w, 22);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- creation

TfrmVideoOut::TfrmVideoOut(QWidget* owner, CTimeLineInstance* instance)
    : TSkinForm(owner, "frmVideoOut"), instance_(instance) {
  setObjectName("frmVideoOut");
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("QWidget#frmVideoOut { background: #eef0f3; }");
  setWindowTitle("Video Out");

  ImgTopMid = MakeLabel(this, "ImgTopMid", QString(), 0, 0, kWidth, 30);
  ImgTopMid->setPixmap(QPixmap(GetSkinFile("VideoOutTitle.bmp")));
  ImgTopMid->setScaledContents(true);
  ImgTitle = MakeLabel(this, "ImgTitle", QString(), 6, 4, 22, 22);
  ImgTitle->setPixmap(QPixmap(GetSkinFile("VideoOutIcon.bmp")));
  lblTitle = MakeLabel(this, "lblTitle", "Video Out", 34, 6, 300, 18);
  lblTitle->setStyleSheet("color: white; font-weight: bold;");
  btnMinimize = MakeButton(this, "btnMinimize", "VideoOutMinimize", kWidth - 50, 5);
  btnClose = MakeButton(this, "btnClose", "VideoOutClose", kWidth - 26, 5);
  // These three labels cover the top strip and receive the mouse there, so each is made a drag
  // handle for the window.
  for (QWidget* w : {static_cast<QWidget*>(ImgTopMid), static_cast<QWidget*>(ImgTitle),
                     static_cast<QWidget*>(lblTitle)})
    AddDragHandle(w);

  // Pointers to the members let the loop below create the buttons and store them in table order.
  // CategoryButton repeats this order.
  TPictureButton** buttons[] = {&btnHDVideo, &btniPadVideo, &btniPhone4Video, &btnPSPVideo, &btnAllVideo};
  for (int i = 0; i < kVideoOutCategories; ++i) {
    const TVideoOutCategory& c = kVideoOutCategoryTable[i];
    auto* b = new TPictureButton(this, c.button);
    // The designed look: all video chosen, the others not.
    if (i == kAllVideoCategory)
      b->LoadPictures(QString(c.skin) + "_down.bmp", QString(c.skin) + "_down.bmp", QString(c.skin) + "_down.bmp",
                      QString(c.skin) + "_down_dis.bmp");
    else
      b->LoadSkin(c.skin);
    b->SetCaption(c.caption);
    // Five buttons 116 wide at a step of 121 end at 16 + 4 * 121 + 116 = 616, inside the window's
    // 633. A sixth would not fit.
    b->setGeometry(16 + i * 121, 42, 116, 52);
    *buttons[i] = b;
    // The index is captured by value because the loop variable is gone by the time a click
    // arrives.
    connect(b, &QAbstractButton::clicked, this, [this, i] { ChooseCategory(i); });
  }

  pnlSettings = new QWidget(this);
  pnlSettings->setObjectName("pnlSettings");
  pnlSettings->setGeometry(12, 102, kWidth - 24, 318);
  // Both background labels are created before the other children of the panel, since Qt stacks
  // later siblings above earlier ones and these two fill the whole panel.
  imgEnabled = MakeLabel(pnlSettings, "imgEnabled", QString(), 0, 0, pnlSettings->width(), pnlSettings->height());
  imgEnabled->setPixmap(QPixmap(GetSkinFile("VideoOutEnabled.bmp")));
  imgEnabled->setScaledContents(true);
  imgDisabled = MakeLabel(pnlSettings, "imgDisabled", QString(), 0, 0, pnlSettings->width(), pnlSettings->height());
  imgDisabled->setPixmap(QPixmap(GetSkinFile("VideoOutDisabled.bmp")));
  imgDisabled->setScaledContents(true);
  imgDisabled->hide();

  lblProfile = MakeLabel(pnlSettings, "lblProfile", "Profile:", 12, 14, 90);
  btnProfile = MakeButton(pnlSettings, "btnProfile", "VideoOutProfile", 110, 10, "Profile");
  btnProfile->setGeometry(110, 10, 480, 26);
  lblVideoQuality = MakeLabel(pnlSettings, "lblVideoQuality", "Video Quality:", 12, 50, 94);
  cmbVideoQuality = Combo(pnlSettings, "cmbVideoQuality", 110, 48, 150);
  lblAudioQuality = MakeLabel(pnlSettings, "lblAudioQuality", "Audio Quality:", 280, 50, 94);
  cmbAudioQuality = Combo(pnlSettings, "cmbAudioQuality", 376, 48, 150);
  // Both lists start at index 2, Normal, which is level 0. The signals are connected further down,
  // so filling the lists here does not reach QualityChanged.
  for (QComboBox* c : {cmbVideoQuality, cmbAudioQuality}) {
    for (const char* q : kQualities) c->addItem(q);
    c->setCurrentIndex(2);
  }
  btnDetail = MakeButton(pnlSettings, "btnDetail", "down", 560, 48);
  btnDetail->setToolTip("Details");

  gbVideo = new QGroupBox("Video", pnlSettings);
  gbVideo->setObjectName("gbVideo");
  gbVideo->setGeometry(12, 82, 286, 150);
  gbAudio = new QGroupBox("Audio", pnlSettings);
  gbAudio->setObjectName("gbAudio");
  gbAudio->setGeometry(310, 82, 286, 150);
  const char* videoLabels[] = {"Codec:", "Resolution:", "Frame Rate:", "Bitrate:"};
  const char* audioLabels[] = {"Codec:", "Sample Rate:", "Bitrate:", "Channel:"};
  const char* videoNames[] = {"lblVideoCodec", "lblResolution", "lblFrameRate", "lblVideoBitrate"};
  const char* audioNames[] = {"lblAudioCodec", "lblSampleRate", "lblAudioBitrate", "lblChannel"};
  for (int i = 0; i < 4; ++i) {
    MakeLabel(gbVideo, videoNames[i], videoLabels[i], 10, 26 + i * 30, 82);
    MakeLabel(gbAudio, audioNames[i], audioLabels[i], 10, 26 + i * 30, 82);
  }
  cmbVideoCodecName = Combo(gbVideo, "cmbVideoCodecName", 92, 24, 182);
  cmbResolution = Combo(gbVideo, "cmbResolution", 92, 54, 182);
  cmbFrameRate = Combo(gbVideo, "cmbFrameRate", 92, 84, 182);
  cmbVideoBitrate = Combo(gbVideo, "cmbVideoBitrate", 92, 114, 182);
  cmbAudioCodecName = Combo(gbAudio, "cmbAudioCodecName", 92, 24, 182);
  cmbSampleRate = Combo(gbAudio, "cmbSampleRate", 92, 54, 182);
  cmbAudioBitrate = Combo(gbAudio, "cmbAudioBitrate", 92, 84, 182);
  cmbChannel = Combo(gbAudio, "cmbChannel", 92, 114, 182);
  gbVideo->hide();
  gbAudio->hide();

  lblOutFile = MakeLabel(pnlSettings, "lblOutFile", "Out File:", 12, 252, 90);
  beOutFile = new QLineEdit(pnlSettings);
  beOutFile->setObjectName("beOutFile");
  // Typing is off, so a name the user wants has to come through ChooseOutputFile, which fits the
  // extension to the container and tests the length against the block.
  beOutFile->setReadOnly(true);
  kit::ShowPathFromStart(beOutFile);
  beOutFile->setGeometry(110, 248, 390, 24);
  beOutFileButton = beOutFile->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  beOutFileButton->setObjectName("beOutFileButton");
  btnOpenPath = MakeButton(pnlSettings, "btnOpenPath", "VideoOutExplorer", 510, 247, "Explorer");

  psProgress = new QProgressBar(this);
  psProgress->setObjectName("psProgress");
  psProgress->setGeometry(24, 432, kWidth - 48, 18);
  psProgress->setRange(0, 100);
  psProgress->setValue(0);
  lblRemainTime = MakeLabel(this, "lblRemainTime", "Left to Convert: 00:00:00", 24, 456, 260);
  chkAutohalt = new QCheckBox("Shut down when done", this);
  chkAutohalt->setObjectName("chkAutohalt");
  chkAutohalt->setGeometry(24, 478, 260, 20);
  btnStart = MakeButton(this, "btnStart", "Start", kWidth - 130, 458);

  // The owner's top window is minimized, taking the place of this dialog, which runs modally over
  // it. Without a parent the dialog minimizes itself.
  connect(btnMinimize, &QAbstractButton::clicked, this, [this] {
    if (QWidget* top = parentWidget() ? parentWidget()->window() : window()) top->showMinimized();
  });
  connect(btnClose, &QAbstractButton::clicked, this, [this] { close(); });
  // There is no popup until BuildPopup has run. A popup narrower than the button is widened to
  // match it, and the drop position is the button's lower left corner in screen coordinates.
  connect(btnProfile, &QAbstractButton::clicked, this, [this] {
    if (!popup_) return;
    if (btnProfile->width() >= popup_->width()) popup_->resize(btnProfile->width(), popup_->height());
    const QPoint at = btnProfile->mapToGlobal(QPoint(0, btnProfile->height()));
    popup_->DropDown(at.x(), at.y(), btnProfile->height(), this);
  });
  connect(btnDetail, &QAbstractButton::clicked, this, [this] { ToggleDetails(); });
  connect(beOutFileButton, &QAction::triggered, this, [this] { ChooseOutputFile(); });
  connect(btnOpenPath, &QAbstractButton::clicked, this, [this] {
    if (!beOutFile->text().isEmpty()) kit::OpenOrTell(this, QFileInfo(beOutFile->text()).absolutePath());
  });
  connect(btnStart, &QAbstractButton::clicked, this, [this] { StartClicked(); });
  connect(cmbVideoQuality, &QComboBox::currentIndexChanged, this, [this] { QualityChanged(true); });
  connect(cmbAudioQuality, &QComboBox::currentIndexChanged, this, [this] { QualityChanged(false); });
  // Each box hands itself to the shared handler, which compares pointers to learn which setting
  // changed.
  for (QComboBox* c : {cmbVideoCodecName, cmbResolution, cmbFrameRate, cmbVideoBitrate})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { VideoDetailChanged(c); });
  for (QComboBox* c : {cmbAudioCodecName, cmbSampleRate, cmbAudioBitrate, cmbChannel})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { AudioDetailChanged(c); });

  // These two messages are posted by EngineCallback. Widgets are updated here, in the window's
  // message handling, and not in the callback itself.
  OnMessage(kMsgVideoOutProgress, [this](WPARAM w, LPARAM) {
    Progress(w);
    return LRESULT(0);
  });
  OnMessage(kMsgVideoOutEnd, [this](WPARAM w, LPARAM) {
    End(static_cast<int>(w));
    return LRESULT(0);
  });
  // This has to follow the creation of all the controls, because SetRunning uses the category
  // buttons, the settings controls, the start button and both backgrounds through their pointers.
  SetRunning(false);
  ShowDetailSkin();
  SetRoundRegion(this, width(), height());
}

TfrmVideoOut::~TfrmVideoOut() {
  // No callback comes for the job once this returns, so the window may go.
  if (instance_) engine.destroy(job_);
  job_ = nullptr;
}

// The index is not checked, so it must lie between 0 and kVideoOutCategories - 1, in table order.
TPictureButton* TfrmVideoOut::CategoryButton(int category) const {
  TPictureButton* const b[] = {btnHDVideo, btniPadVideo, btniPhone4Video, btnPSPVideo, btnAllVideo};
  return b[category];
}

// Null without a timeline. The handlers test instance_ first, and helpers such as ApplyEntry,
// SetQuality and the list fillers then use the result unchecked, so a new caller needs the same
// test.
tagFileFormatContext* TfrmVideoOut::Block() const { return instance_ ? KTGetOutFileFormat(instance_) : nullptr; }

// The chosen entry lives in the profile button's Tag, with the profile's XML id in the high word
// and the format's in the low word. BuildPopup, SelectProfileItem and FormShow write it, and
// whoever needs the current entry reads it back through these two.
int TfrmVideoOut::EntryProfile() const { return HiWordOf(btnProfile->Tag); }
int TfrmVideoOut::EntryFormat() const { return LoWordOf(btnProfile->Tag); }

// ---------------------------------------------------------------- show

void TfrmVideoOut::FormShow() {
  if (!instance_) return;
  const int type = KTGetOutType(instance_);
  // Stored types 1 to 4 map to rows 0 to 3, so type 3 gives row 2, iPhone 4. Any other value falls
  // back to all video.
  category_ = type >= 1 && type <= 4 ? type - 1 : kAllVideoCategory;
  // Besides filling the popup, this sets the button's Tag and caption to the first listed entry,
  // which the branch for missing ids below reads through EntryProfile and EntryFormat.
  BuildPopup(category_);
  KTSetOutType(kVideoOutCategoryTable[category_].outType, instance_);
  tagFileFormatContext* block = Block();
  beOutFile->setText(FieldText(block->filePath, kOutFilePathUnits));
  int p = static_cast<int>(KTGetOutProfileXmlID(instance_));
  int f = static_cast<int>(KTGetOutFormatXmlID(instance_));
  SetQuality(p, f);
  // An id of -1 means no entry has been stored, so the popup's first one is taken and its defaults
  // are loaded into the block. With both ids present the block is left alone, since it already
  // holds the user's settings.
  if (p == -1 || f == -1) {
    p = EntryProfile();
    f = EntryFormat();
    ApplyEntry(p, f);
  } else {
    // BuildPopup has just put its first entry on the button, so the stored entry must be written
    // over it.
    btnProfile->Tag = PackWords(p, f);
    btnProfile->SetCaption(Wide(OrvoGetFileFormatNameByXmlID(p, f)));
    beOutFile->setText(FieldText(block->filePath, kOutFilePathUnits));
  }
  LoadDetailLists(p, f);
  // A default name is made only when the block brought none. With a container extension of .mp4, a
  // project called trip.prj proposes trip.mp4 in the same folder, and a project without a path
  // gets an unused name in the documents folder.
  if (beOutFile->text().isEmpty()) {
    const QString ext = ContainerExtension(block->containerType);
    const QString path = projectPath_.isEmpty()
                             ? GetUniqueFileName(GetMyDocumentsFolder(), "Pavonex Video", ext)
                             : ReplaceExtension(projectPath_, ext);
    // A default that does not fit the block is not offered; Start asks for
    // a name instead.
    if (SetBlockPath(path)) beOutFile->setText(path);
  }
}

// ---------------------------------------------------------------- profile popup

void TfrmVideoOut::BuildPopup(int category) {
  // The popup is rebuilt from nothing for each category, so this must not be reached from the
  // popup's own OnSelectItem callback, which would destroy the object still running it.
  delete popup_;
  popup_ = new TOrvoComBobox(this, "cbProfile");
  popup_->resize(600, 400);
  popup_->OnSelectItem = [this](TOrvoComBobox*, const QString& title, int id, int categoryId) {
    SelectProfileItem(title, id, categoryId);
  };
  const unsigned s = kVideoOutCategoryTable[category].subId;
  const int n = KFGetProfileCountBySubID(s);
  // With a single profile there is nothing to choose in the type column, so it gets no width and
  // the popup shrinks to the width of the button.
  if (n == 1) {
    popup_->SetTypeWidth(0);
    popup_->resize(btnProfile->width(), popup_->height());
  }
  bool first = true;
  for (int i = 0; i < n; ++i) {
    // Positions and XML ids are different numbers. The KFGet and Orvo lookups in these loops take
    // positions, while the popup, the Tag and the timeline keep XML ids. SetQuality and
    // QualityChanged convert back before they ask about quality.
    const int profile = KFGetProfileIndexBySubID(s, i);
    const int m = KFGetFormatCountBySubID(s, profile);
    const int prop = OrvoGetProfileProperty(profile);
    if (prop == 1 || prop == 3) continue;
    TComboxStrList* cat = popup_->AddCategory();
    cat->Caption = Wide(OrvoGetDefaultProfileDes(profile));
    const BYTE* icon = nullptr;
    int iconSize = 0;
    if (OrvoGetDefaultProfileIcon(profile, &icon, &iconSize)) {
      cat->IconData = icon;
      cat->IconSize = iconSize;
    }
    const int profileXml = OrvoGetProfileXmlID(profile);
    cat->CategoryID = profileXml;
    for (int j = 0; j < m; ++j) {
      const int format = KFGetFormatIndexBySubID(s, profile, j);
      const int fprop = OrvoGetFormatProperty(profile, format);
      if (fprop == 1 || fprop == 3) continue;
      const BYTE* ficon = nullptr;
      int ficonSize = 0;
      // A failed lookup passes on a size of 0, so the item is added without icon data.
      if (!OrvoGetFileFormatIcon(profile, format, &ficon, &ficonSize)) ficonSize = 0;
      const QString name = Wide(OrvoGetFileFormatName(profile, format));
      const int formatXml = OrvoGetFormatXmlID(profile, format);
      cat->AddItem(name, Wide(OrvoGetFmtcat(profile, format)), formatXml, ficonSize, ficon);
      // The first entry that passes both property filters becomes the current one, whichever
      // profile it belongs to. Callers that have a stored entry overwrite it afterwards.
      if (first) {
        btnProfile->SetCaption(name);
        btnProfile->Tag = PackWords(profileXml, formatXml);
        first = false;
      }
    }
  }
}

// ---------------------------------------------------------------- choosing

void TfrmVideoOut::ChooseCategory(int category) {
  // Clicking the category already chosen does nothing, which keeps the user's own settings from
  // being replaced by defaults.
  if (!instance_ || category < 0 || category >= kVideoOutCategories || category == category_) return;
  category_ = category;
  // The popup comes first because it moves the Tag to an entry of the new category. The steps
  // after it read that entry: its defaults go into the block, then the quality and the detail
  // lists are worked out from the block.
  BuildPopup(category);
  KTSetOutType(kVideoOutCategoryTable[category].outType, instance_);
  ApplyEntry(EntryProfile(), EntryFormat());
  SetQuality(EntryProfile(), EntryFormat());
  LoadDetailLists(EntryProfile(), EntryFormat());
  ReplaceOutFileExtension();
  ReloadCategorySkins();
}

// The chosen button gets the pressed picture for its normal, hover and pressed states, so it looks
// held down whatever the mouse does. Its separate disabled picture keeps the choice visible while
// a job runs.
void TfrmVideoOut::ReloadCategorySkins() {
  for (int i = 0; i < kVideoOutCategories; ++i) {
    const QString skin = kVideoOutCategoryTable[i].skin;
    if (i == category_)
      CategoryButton(i)->LoadPictures(skin + "_down.bmp", skin + "_down.bmp", skin + "_down.bmp",
                                      skin + "_down_dis.bmp");
    else
      CategoryButton(i)->LoadPictures(skin + "_up.bmp", skin + "_over.bmp", skin + "_down.bmp", skin + "_dis.bmp");
    CategoryButton(i)->update();
  }
}

// The format id comes before the profile id, as the popup's callback delivers them, whereas
// PackWords, ApplyEntry and SetQuality take the profile first. Picking the current entry again
// returns early, so detail changes made since are not reset to defaults.
void TfrmVideoOut::SelectProfileItem(const QString& title, int formatXml, int profileXml) {
  if (!instance_ || (profileXml == EntryProfile() && formatXml == EntryFormat())) return;
  btnProfile->Tag = PackWords(profileXml, formatXml);
  btnProfile->SetCaption(title);
  ApplyEntry(profileXml, formatXml);
  SetQuality(profileXml, formatXml);
  LoadDetailLists(profileXml, formatXml);
}

// The defaults are loaded into the block first, because they decide the container type and so the
// extension given to the output name. The name itself is taken from the text field and copied to
// the block after the defaults are in.
void TfrmVideoOut::ApplyEntry(int p, int f) {
  tagFileFormatContext* block = Block();
  OrvoGetFileFormatDefaultByXmlID(p, f, block);
  KTSetOutXmlID(static_cast<unsigned>(p), static_cast<unsigned>(f), instance_);
  if (!beOutFile->text().isEmpty()) {
    beOutFile->setText(ReplaceExtension(beOutFile->text(), ContainerExtension(block->containerType)));
    CopyOutFileToBlock();
  }
}

void TfrmVideoOut::ReplaceOutFileExtension() {
  if (beOutFile->text().isEmpty()) return;
  beOutFile->setText(ReplaceExtension(beOutFile->text(), ContainerExtension(Block()->containerType)));
  CopyOutFileToBlock();
}

// A length equal to the field size is refused too, as the terminator needs one unit. On false the
// block's old path is untouched, so callers must not show the new one.
bool TfrmVideoOut::SetBlockPath(const QString& path) {
  if (path.size() >= kOutFilePathUnits) return false;
  CopyField(Block()->filePath, kOutFilePathUnits, path);
  return true;
}

// ---------------------------------------------------------------- quality and details

void TfrmVideoOut::SetQuality(int p, int f) {
  // Setting an index below fires the same signal as a user's choice. With the flag off
  // QualityChanged returns at once, so showing the quality does not write a new estimate into the
  // block.
  listsLoaded_ = false;
  if (p == -1 || f == -1) {
    cmbVideoQuality->setCurrentIndex(2);
    cmbAudioQuality->setCurrentIndex(2);
  } else {
    const int profile = OrvoGetProfileIndexByXmlID(p);
    const int format = OrvoGetFormatIndexByXmlID(profile, f);
    const int video = KFGetCurrentVideoQuality(profile, format, Block());
    const int audio = KFGetCurrentAudioQuality(profile, format, Block());
    // Turns a level back into an index: level 1 gives 1, High, and level -2 gives 4, Lowest. The
    // clamp keeps a level outside -2 to 2 on the nearest end, so 3 shows as Highest.
    cmbVideoQuality->setCurrentIndex(std::clamp(2 - video, 0, 4));
    cmbAudioQuality->setCurrentIndex(std::clamp(2 - audio, 0, 4));
  }
  listsLoaded_ = true;
}

void TfrmVideoOut::LoadDetailLists(int p, int f) {
  const tagFmtcatDescription* description = nullptr;
  OrvoGetFmtcatExByXmlID(p, f, &description);
  reader_ = std::make_unique<TFmtcatClass>(description);
  listsLoaded_ = false;
  const tagFileFormatContext* block = Block();
  cmbVideoCodecName->clear();
  // The format's default codec stands unless the block names one that is in the list. Negative ids
  // are not matched, and if several entries share the block's id the last one wins.
  int video = reader_->GetDefaultVideoCodec();
  for (int k = 0; k < reader_->GetVideoCodecCount(); ++k) {
    cmbVideoCodecName->addItem(reader_->GetVideoCodecName(k));
    const int id = reader_->GetVideoCodecID(k);
    if (id >= 0 && id == block->videoCodecId) video = k;
  }
  // An index beyond the list, as when it is empty and the default is 0, becomes -1, which shows no
  // selection.
  cmbVideoCodecName->setCurrentIndex(video < cmbVideoCodecName->count() ? video : -1);
  FillVideoLists(video, false);
  cmbAudioCodecName->clear();
  int audio = reader_->GetDefaultAudioCodec();
  for (int k = 0; k < reader_->GetAudioCodecCount(); ++k) {
    cmbAudioCodecName->addItem(reader_->GetAudioCodecName(k));
    const int id = reader_->GetAudioCodecID(k);
    if (id >= 0 && id == block->audioCodecId) audio = k;
  }
  cmbAudioCodecName->setCurrentIndex(audio < cmbAudioCodecName->count() ? audio : -1);
  FillAudioLists(audio, false);
  listsLoaded_ = true;
}

namespace {
// Fills a list by name and selects the default entry, or, in matching mode,
// the last entry whose value equals the block's.
template <typename Name, typename Matches>
int FillList(QComboBox* box, int count, int defaultIndex, Name name, Matches matches, bool defaults) {
  // In default mode the matcher is not called. With three entries and a default of 1, a match at 2
  // selects 2, no match leaves 1, and a default of 5 selects nothing. The result is the box's
  // index, -1 for none, which callers test before using it.
  box->clear();
  int selected = defaultIndex;
  for (int i = 0; i < count; ++i) {
    box->addItem(name(i));
    if (!defaults && matches(i)) selected = i;
  }
  box->setCurrentIndex(selected >= 0 && selected < count ? selected : -1);
  return box->currentIndex();
}
}  // namespace

// The index k is the codec's place in the description, and the three lists hold what that codec
// offers. With defaults false the block is only read, to find the entries it names; with defaults
// true the selected entries are written to it.
void TfrmVideoOut::FillVideoLists(int k, bool defaults) {
  listsLoaded_ = false;
  tagFileFormatContext* b = Block();
  const TFmtcatClass& r = *reader_;
  const int res = FillList(
      cmbResolution, r.GetResolutionCount(k), r.GetDefaultResolution(k),
      [&](int i) { return r.GetResolutionName(k, i); },
      [&](int i) {
        // The reader delivers the pair in reverse: its first output belongs in element 1 of the
        // block's array and its second in element 0. The frame rate pair and the writes further
        // down follow the same order.
        int second = 0, first = 0;
        r.GetResolution(k, i, second, first);
        return first == b->resolution[0] && second == b->resolution[1];
      },
      defaults);
  const int rate = FillList(
      cmbFrameRate, r.GetFrameRateCount(k), r.GetDefaultFrameRate(k), [&](int i) { return r.GetFrameRateName(k, i); },
      [&](int i) {
        int second = 0, first = 0;
        r.GetFrameRate(k, i, second, first);
        return first == b->frameRate[0] && second == b->frameRate[1];
      },
      defaults);
  const int bitrate = FillList(
      cmbVideoBitrate, r.GetVideoBitrateCount(k), r.GetDefaultVideoBitrate(k),
      [&](int i) { return r.GetVideoBitrateName(k, i); },
      [&](int i) { return r.GetVideoBitrate(k, i) == b->videoBitrate; }, defaults);
  // A list without a selection returned -1, and then the block keeps its earlier value for that
  // setting.
  if (defaults) {
    if (res >= 0) r.GetResolution(k, res, b->resolution[1], b->resolution[0]);
    if (rate >= 0) r.GetFrameRate(k, rate, b->frameRate[1], b->frameRate[0]);
    if (bitrate >= 0) b->videoBitrate = r.GetVideoBitrate(k, bitrate);
  }
  listsLoaded_ = true;
}

void TfrmVideoOut::FillAudioLists(int k, bool defaults) {
  listsLoaded_ = false;
  tagFileFormatContext* b = Block();
  const TFmtcatClass& r = *reader_;
  const int rate = FillList(
      cmbSampleRate, r.GetSampleRateCount(k), r.GetDefaultSampleRate(k),
      [&](int i) { return r.GetSampleRateName(k, i); }, [&](int i) { return r.GetSampleRate(k, i) == b->sampleRate; },
      defaults);
  const int bitrate = FillList(
      cmbAudioBitrate, r.GetAudioBitrateCount(k), r.GetDefaultAudioBitrate(k),
      [&](int i) { return r.GetAudioBitrateName(k, i); },
      [&](int i) { return r.GetAudioBitrate(k, i) == b->audioBitrate; }, defaults);
  const int channel = FillList(
      cmbChannel, r.GetChannelCount(k), r.GetDefaultChannel(k), [&](int i) { return r.GetChannelName(k, i); },
      [&](int i) { return r.GetChannels(k, i) == b->channels; }, defaults);
  // As with video, only settings that ended up with a selected entry are written to the block.
  if (defaults) {
    if (rate >= 0) b->sampleRate = r.GetSampleRate(k, rate);
    if (bitrate >= 0) b->audioBitrate = r.GetAudioBitrate(k, bitrate);
    if (channel >= 0) b->channels = r.GetChannels(k, channel);
  }
  listsLoaded_ = true;
}

// Changes made while lists are being filled are dropped by the flag, and an index of -1, which
// clearing a box produces, is dropped by the later test.
void TfrmVideoOut::VideoDetailChanged(QComboBox* box) {
  if (!listsLoaded_ || !reader_ || !instance_) return;
  tagFileFormatContext* b = Block();
  const int k = cmbVideoCodecName->currentIndex();
  const int i = box->currentIndex();
  if (k < 0 || i < 0) return;
  if (box == cmbVideoCodecName) {
    CopyField(b->videoCodecName, 64, box->currentText());
    b->videoCodecId = reader_->GetVideoCodecID(k);
    // The old resolution, frame rate and bitrate may not exist for the new codec, so the lists are
    // refilled with its defaults and these go into the block. The quality is read afterwards
    // because it is judged from the block's new values.
    FillVideoLists(k, true);
    SetQuality(EntryProfile(), EntryFormat());
  } else if (box == cmbResolution) {
    reader_->GetResolution(k, i, b->resolution[1], b->resolution[0]);
  } else if (box == cmbFrameRate) {
    reader_->GetFrameRate(k, i, b->frameRate[1], b->frameRate[0]);
  } else {
    // This branch takes whatever box is left, here the bitrate. A further combo box connected to
    // this handler would need its own branch above. Bitrate changes also update the shown quality,
    // while resolution and frame rate leave it.
    b->videoBitrate = reader_->GetVideoBitrate(k, i);
    SetQuality(EntryProfile(), EntryFormat());
  }
}

void TfrmVideoOut::AudioDetailChanged(QComboBox* box) {
  if (!listsLoaded_ || !reader_ || !instance_) return;
  tagFileFormatContext* b = Block();
  const int k = cmbAudioCodecName->currentIndex();
  const int i = box->currentIndex();
  if (k < 0 || i < 0) return;
  if (box == cmbAudioCodecName) {
    CopyField(b->audioCodecName, 64, box->currentText());
    b->audioCodecId = reader_->GetAudioCodecID(k);
    // The new codec's default sample rate, bitrate and channels replace the old ones before the
    // quality is worked out again.
    FillAudioLists(k, true);
    SetQuality(EntryProfile(), EntryFormat());
  } else if (box == cmbSampleRate) {
    b->sampleRate = reader_->GetSampleRate(k, i);
  } else if (box == cmbChannel) {
    b->channels = reader_->GetChannels(k, i);
  } else {
    b->audioBitrate = reader_->GetAudioBitrate(k, i);
    SetQuality(EntryProfile(), EntryFormat());
  }
}

void TfrmVideoOut::QualityChanged(bool video) {
  if (!listsLoaded_ || !instance_) return;
  QComboBox* box = video ? cmbVideoQuality : cmbAudioQuality;
  // Undoes the mapping in SetQuality: index 0 gives level 2 and index 3 gives -1.
  const int level = 2 - box->currentIndex();
  const int profile = OrvoGetProfileIndexByXmlID(EntryProfile());
  const int format = OrvoGetFormatIndexByXmlID(profile, EntryFormat());
  KFEstimateFileQuality(profile, format, Block(), level, video ? kFmtcatQualityPartVideo : kFmtcatQualityPartAudio);
  if (!reader_) return;
  // The estimate works on the block, so the lists are refilled in matching mode to show the values
  // it now holds. Defaults here would overwrite the level just chosen.
  if (video)
    FillVideoLists(cmbVideoCodecName->currentIndex(), false);
  else
    FillAudioLists(cmbAudioCodecName->currentIndex(), false);
}

void TfrmVideoOut::ToggleDetails() {
  // The Tag is the state of the details: 0 is folded with the down picture, 1 is open with the up
  // picture.
  const bool show = btnDetail->Tag == 0;
  btnDetail->Tag = show ? 1 : 0;
  gbVideo->setVisible(show);
  gbAudio->setVisible(show);
  ShowDetailSkin();
}

void TfrmVideoOut::ShowDetailSkin() {
  if (btnDetail->Tag == 0)
    btnDetail->LoadPictures("down_up.bmp", "down_over.bmp", "down_down.bmp");
  else
    btnDetail->LoadPictures("up_up.bmp", "up_over.bmp", "up_down.bmp");
  btnDetail->update();
}

// ---------------------------------------------------------------- output file

bool TfrmVideoOut::ChooseOutputFile() {
  if (!instance_) return false;
  tagFileFormatContext* block = Block();
  const QString current = beOutFile->text();
  const QString folder = current.isEmpty() ? GetMyDocumentsFolder() : QFileInfo(current).absolutePath();
  QString chosen;
  if (!kit::SaveFileDialog(this, "Save As", ContainerFilter(block->containerType), folder,
                           current.isEmpty() ? QString() : QFileInfo(current).fileName(), false, chosen))
    return false;
  // The container decides the extension, whatever the user typed: "trip.avi" becomes "trip.mp4"
  // for an .mp4 container. The final name can thus differ from the one picked in the dialog, and
  // StartClicked looks for an existing file under the final name.
  const QString path = ReplaceExtension(chosen, ContainerExtension(block->containerType));
  // A name cut to fit the block would name another file: refuse it.
  if (!SetBlockPath(path)) {
    kit::MessageBox(this, "The file name is too long. Please choose a shorter name or folder.", "Warning",
                    MB_ICONWARNING);
    return false;
  }
  beOutFile->setText(path);
  return true;
}

// ---------------------------------------------------------------- start, progress, stop, end

void TfrmVideoOut::StartClicked() {
  // One button starts and stops. While a job runs a click only asks about stopping, and the
  // controls are unlocked at once if the user agrees, before the engine reports its end.
  if (Running()) {
    if (AskStop()) SetRunning(false);
    return;
  }
  if (!instance_) return;
  const QString path = beOutFile->text();
  if (path.isEmpty()) {
    kit::MessageBox(this, "Please set the name of the output video first.", "Warning", MB_OK | MB_ICONWARNING);
    beOutFile->setFocus();
    return;
  }
  // The engine writes beside the video: a folder that cannot be made would
  // only fail once the job runs, without saying why.
  if (!kit::EnsureFolder(QFileInfo(path).absolutePath())) {
    kit::MessageBox(this,
                    "Sorry. The folder of the output video does not exist and can not be created automatically. "
                    "Please create it yourself.",
                    "Warning", MB_OK | MB_ICONWARNING);
    beOutFile->setFocus();
    return;
  }
  // An existing file is kept until the engine has a complete new one.
  if (QFileInfo::exists(path) &&
      kit::MessageBox(this, QString("The video file(%1) exists. Do you want to replace it?").arg(path), "Question",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // All of the name selected, its start in view.
    beOutFile->setSelection(beOutFile->text().size(), -beOutFile->text().size());
    beOutFile->setFocus();
    return;
  }
  CTimeLineDoc* doc = KTGetTimelineDoc(instance_);
  // The question appears only when free space is below the estimate, and the user may go on, since
  // the size is just an estimate. The volume is named by its mount point.
  if (GetDiskFreeBytes(path) < KTEstimateVideoSize(doc) &&
      kit::MessageBox(this,
                      QString("The disk %1 probably does not have enough free space to store the video. Do you "
                              "still want to proceed.")
                          .arg(MountPointOf(path)),
                      "Warning", MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // End leaves a finished or stopped job in place, so the previous one is destroyed here before
  // its pointer is overwritten.
  if (job_) {
    engine.destroy(job_);
    job_ = nullptr;
  }
  job_ = engine.create(doc, &TfrmVideoOut::EngineCallback, this);
  // The controls are locked only once the engine has accepted the job, so a refusal leaves the
  // window ready for another try.
  if (job_ && engine.start(job_)) {
    SetRunning(true);
    return;
  }
  // A job the engine refused to make or start is told, as a failed one is.
  if (job_) engine.destroy(job_);
  job_ = nullptr;
  kit::MessageBox(this, "Failed to create the video.", "Information", MB_OK | MB_ICONWARNING);
}

// Asks and passes the stop on, but changes neither the controls nor job_. On true the caller must
// call SetRunning(false); the job object remains until it is destroyed elsewhere.
bool TfrmVideoOut::AskStop() {
  if (kit::MessageBox(this, "Are you sure about stopping video creation?", "Question", MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return false;
  engine.stop(job_);
  return true;
}

void TfrmVideoOut::ReleaseJob() {
  if (job_) engine.destroy(job_);
  job_ = nullptr;
  psProgress->setValue(0);
  SetRunning(false);
}

// True means no job is running afterwards, including when none was and nothing was asked. False
// means the user chose to let it go on.
bool TfrmVideoOut::CancelRunningJob() {
  if (Running() && AskStop()) SetRunning(false);
  return !Running();
}

void QV_STDCALL TfrmVideoOut::EngineCallback(unsigned code, intptr_t param, int64_t value, void* user) {
  if (code != kPXNotifyProgress && code != kPXNotifyEnd) return;
  auto* self = static_cast<TfrmVideoOut*>(user);
  // The time is stored before the message is posted, so the handler finds a value at least as new
  // as its message. There is one slot for all messages, so a late handler may show a newer time
  // than the percentage it carries.
  self->remaining_.store(value);
  self->Post(code == kPXNotifyProgress ? kMsgVideoOutProgress : kMsgVideoOutEnd, static_cast<WPARAM>(param), 0);
}

// The percentage sits in the upper 16 bits of the low 32: 0x002A0000 sets the bar to 42. The time
// is counted in units of 100 ns, so 1250000000 becomes 125 seconds.
void TfrmVideoOut::Progress(WPARAM w) {
  psProgress->setValue(static_cast<int>((w >> 16) & 0xFFFF));
  lblRemainTime->setText("Left to convert:" + SecondsToTimeText(remaining_.load() / 10000000));
}

QString TfrmVideoOut::IncompleteText() const { return IncompleteOutputText("video", unloaded_); }

void TfrmVideoOut::End(int outcome) {
  // A stop by the user is handled before the shutdown box is looked at, so stopping a job does not
  // turn the machine off, and no message appears.
  if (outcome == kPXEndStopped) {
    WriteLog("User cancel", 0);
    psProgress->setValue(0);
    SetRunning(false);
    return;
  }
  // Shutdown follows a failed job as well as a created one, and no message box may hold it up, so
  // the outcome goes to the log.
  if (chkAutohalt->isChecked()) {
    WriteLog("--------------Auto Shutdown---------------", 0);
    WriteLog(outcome == kPXEndCreated ? "Succeed to create video" : "Failed to create video", 0);
    if (outcome == kPXEndCreated && !unloaded_.isEmpty()) WriteLog(IncompleteText(), 1);
    DeleteAutoSaveFile();
    // The machine is going down: the window stays as it is.
    if (OrvoShutDown(0)) return;
    // Refused (no permission, no login manager): end as without the box.
    WriteLog("Shut down was refused", 1);
  }
  // A video made while some source files were not loaded gets a warning in place of the plain
  // success message. This test must stay ahead of the next one, which would accept the same
  // outcome.
  if (outcome == kPXEndCreated && !unloaded_.isEmpty()) {
    psProgress->setValue(100);
    kit::MessageBox(this, IncompleteText(), "Warning", MB_OK | MB_ICONWARNING);
  } else if (outcome == kPXEndCreated) {
    psProgress->setValue(100);
    kit::MessageBox(this, "Video Created.", "Information", MB_OK | MB_ICONINFORMATION);
  } else if (outcome == kPXEndFailed) {
    kit::MessageBox(this, "Failed to create the video.", "Information", MB_OK | MB_ICONWARNING);
  }
  // The bar stays full until the message box is dismissed, and only then are the bar reset and the
  // controls unlocked.
  psProgress->setValue(0);
  SetRunning(false);
}

void TfrmVideoOut::SetRunning(bool running) {
  // The details and Explorer buttons are not disabled, so during a job the settings can still be
  // unfolded and viewed, and the output folder opened. The boxes inside the details are locked
  // through their group boxes.
  for (int i = 0; i < kVideoOutCategories; ++i) CategoryButton(i)->setEnabled(!running);
  for (QWidget* w : {static_cast<QWidget*>(lblProfile), static_cast<QWidget*>(btnProfile),
                     static_cast<QWidget*>(lblVideoQuality), static_cast<QWidget*>(lblAudioQuality),
                     static_cast<QWidget*>(cmbVideoQuality), static_cast<QWidget*>(cmbAudioQuality),
                     static_cast<QWidget*>(gbVideo), static_cast<QWidget*>(gbAudio),
                     static_cast<QWidget*>(lblOutFile), static_cast<QWidget*>(beOutFile)})
    w->setEnabled(!running);
  // The Tag records the state along with the picture: 1 with Cancel while a job runs, 0 with Start
  // otherwise.
  btnStart->Tag = running ? 1 : 0;
  const QString skin = running ? "Cancel" : "Start";
  btnStart->LoadPictures(skin + "_up.bmp", skin + "_over.bmp", skin + "_down.bmp");
  btnStart->update();
  // The two backgrounds fill the same area, so exactly one is shown, and it is pushed to the
  // bottom so that it does not cover the controls.
  imgEnabled->setVisible(!running);
  imgDisabled->setVisible(running);
  (running ? imgDisabled : imgEnabled)->lower();
}

void TfrmVideoOut::closeEvent(QCloseEvent* e) {
  if (Running()) {
    // Refusing to stop keeps the window open and the job going. Once the user agrees the close
    // goes on, and the job is destroyed with the window.
    if (!AskStop()) {
      e->ignore();
      return;
    }
    SetRunning(false);
  }
  TSkinForm::closeEvent(e);
}

// ---------------------------------------------------------------- the main window's command

namespace {
TfrmVideoOut* g_current = nullptr;
}  // namespace

TfrmVideoOut* CurrentVideoOut() { return g_current; }

void RunVideoOut(QWidget* owner, CTimeLineInstance* instance, const QString& projectPath,
                 const QStringList& unloaded) {
  // The window lives on the stack, so its destructor runs when this function returns and ends any
  // job left over.
  TfrmVideoOut window(owner, instance);
  window.SetProjectPath(projectPath);
  window.SetUnloadedFiles(unloaded);
  if (owner) {
    const QRect o = owner->frameGeometry();
    // Centres the dialog on the owner's frame, using half sizes of 316 and 253: an owner centred
    // at 960, 540 puts the corner at 644, 287.
    window.move(o.center() - QPoint(window.width() / 2, window.height() / 2));
  }
  // The earlier pointer is saved and put back, so a nested call restores the outer window. Without
  // the reset CurrentVideoOut would return a destroyed object after this function ends.
  TfrmVideoOut* const outer = g_current;
  g_current = &window;
  window.ShowModal();
  g_current = outer;
}
