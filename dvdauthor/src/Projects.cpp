// Projects of the main window: the configuration, the save question, New,
// Open, Save, the recent list, and titles exchanged with the slideshow
// editor.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "Explorer.h"
#include "LoadProcess.h"
#include "MainForm.h"
#include "QVDVDMenu.h"
#include "Services.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/Prompts.h"
#include "win32/copydata.h"
#include "win32/profile.h"

namespace {

// Project handling rests on a few shared members: document_ holds the project, projectPath_ its
// file (empty until it has one) and clean_ whether changes are saved. New, Open and a recent entry
// first pass through AskToSave and stop on IDCANCEL; both ways of saving go through WriteProject,
// which also updates the recent list. Folders and recent paths live in two sections of one
// configuration file. A title goes to the slideshow editor as a WM_COPYDATA path or as a start
// argument; a path coming back is stored first and handled later from a posted message.
const char16_t kSection[] = u"DW_CONFIG";
const char16_t kCookies[] = u"Pxd File Cookies";
// Indexed by the same fd constants as folders_, so the order here must follow them; a swapped pair
// would load one folder into the other's place.
const char16_t* const kFolderKeys[] = {u"Default PXS Open Dir",     u"Default DVD Save Path",
                                       u"Default DVD Temp Path",    u"Default Music Open Dir",
                                       u"Recent Save PxdFile Dir", u"Recent Open PxdFile Dir"};
constexpr int kRecentCount = 5;
const char* const kPxdFilter = "Discwright File(*.pxd)|*.pxd";

// Slots count from 1, so the keys run from "File Path1" to "File Path5"; slot 1 is the newest.
std::u16string RecentKey(int i) { return u"File Path" + QString::number(i).toStdU16String(); }
std::u16string W(const QString& s) { return s.toStdU16String(); }
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Only the last suffix is replaced: "trip.v2.pxs" with ".pxd" gives "trip.v2.pxd", and a name
// without a suffix just gains one.
QString WithExtension(const QString& path, const QString& ext) {
  const QFileInfo fi(path);
  return QDir(fi.path()).filePath(fi.completeBaseName() + ext);
}

}  // namespace

QString TfrmDiscwright::ConfigPath() const { return kit::ConfigFolder() + "DWConfig.dat"; }

void TfrmDiscwright::ReadConfig() {
  win32::IniFile ini(ConfigPath().toStdString());
  for (int i = 0; i < fdCount; ++i) {
    // The present value serves as the default, so a key missing from the file leaves that folder
    // as it was.
    const QString value = Q(ini.ReadString(kSection, kFolderKeys[i], W(folders_[i])));
    // A folder deleted since falls back to the documents folder.
    folders_[i] = QFileInfo(value).isDir() ? value : myDocuments_;
  }
}

void TfrmDiscwright::WriteConfig() {
  win32::IniFile ini(ConfigPath().toStdString());
  // Only the folders belonging to the current page are written, while the two project folders are
  // written from every page. Page 2 has none of its own.
  switch (currentPage_) {
    case 0:
      ini.WriteString(kSection, kFolderKeys[fdTitleOpen], W(folders_[fdTitleOpen]));
      break;
    case 1:
      ini.WriteString(kSection, kFolderKeys[fdMusicOpen], W(folders_[fdMusicOpen]));
      break;
    case 3:
      ini.WriteString(kSection, kFolderKeys[fdDVDSave], W(folders_[fdDVDSave]));
      ini.WriteString(kSection, kFolderKeys[fdDVDTemp], W(folders_[fdDVDTemp]));
      break;
    default:
      break;
  }
  ini.WriteString(kSection, kFolderKeys[fdProjectOpen], W(folders_[fdProjectOpen]));
  ini.WriteString(kSection, kFolderKeys[fdProjectSave], W(folders_[fdProjectSave]));
}

int TfrmDiscwright::AskToSave() {
  // IDYES here means the caller may go on, whether or not a question was asked.
  if (clean_) return IDYES;
  const int answer = kit::MessageBox(this, "This project has not saved. Do you want to get it saved now?",
                                     "Question", MB_YESNOCANCEL | MB_ICONQUESTION);
  // IDNO is passed back as it is and means the changes may be dropped, so callers compare with
  // IDCANCEL alone.
  if (answer != IDYES) return answer;
  // A save that failed or was cancelled counts as IDCANCEL; otherwise the caller would go on to
  // replace a project that is still unsaved.
  return SaveProject() ? IDYES : IDCANCEL;
}

// A save that fails is told (the editor's words for it); the project stays
// unsaved and the file on disk as it was.
bool TfrmDiscwright::WriteProject(const QString& path) {
  // The path joins the recent list only after the write succeeded. Setting clean_ is left to the
  // callers.
  if (DMSaveDVDDocument(W(path).c_str(), document_)) {
    NoteRecent(path);
    return true;
  }
  kit::MessageBox(this, "Failed to save the project.", "Information", MB_OK | MB_ICONERROR);
  return false;
}

bool TfrmDiscwright::SaveProject() {
  // Without a file name yet, the first save has to ask for one.
  if (projectPath_.isEmpty()) return SaveProjectAs();
  if (!WriteProject(projectPath_)) return false;
  clean_ = true;
  return true;
}

bool TfrmDiscwright::SaveProjectAs() {
  QString name;
  if (!kit::SaveFileDialog(this, "Save As", kPxdFilter, folders_[fdProjectSave], QString(), true, name)) return false;
  name = WithExtension(name, ".pxd");
  if (!WriteProject(name)) return false;
  clean_ = true;
  // The new name is taken over only after a successful write, so after a failed Save As the next
  // Save still goes to the old file.
  projectPath_ = name;
  return true;
}

void TfrmDiscwright::NewProject() {
  if (AskToSave() == IDCANCEL) return;
  unloaded_.Clear();
  projectPath_.clear();
  clean_ = true;
  DeleteAllTitles();
  BtnDelTitle->setEnabled(false);
  btnEdtTitle->setEnabled(false);
  RefreshPageButtons(0);
  GoToPage(0);
  ShowTitleCount();
  lblCurrentTitle->clear();
}

bool TfrmDiscwright::LoadProject(const QString& path) {
  // The library reads the whole file and refuses a cut or damaged one with
  // the document untouched, so the open project is replaced only by one that
  // read completely; until then its titles, name and changes stay.
  unloaded_.Clear();
  // Nothing is asked here about unsaved changes; OpenProject and OpenRecent call AskToSave
  // beforehand. The name and the clean_ flag change only on success.
  if (DMLoadDVDDocument(W(path).c_str(), document_)) {
    NoteRecent(path);
    projectPath_ = path;
    clean_ = true;
    RefreshPageButtons(1);
    ShowBusy();
    ShowTitleCount();
    return true;
  }
  kit::MessageBox(this, QStringLiteral("Sorry. Failed to open the project file %1").arg(path), "Warning",
                  MB_OK | MB_ICONWARNING);
  RefreshPageButtons(0);
  GoToPage(0);
  ShowTitleCount();
  return false;
}

void TfrmDiscwright::OpenProject() {
  if (AskToSave() == IDCANCEL) return;
  QStringList files;
  if (!kit::OpenFileDialog(this, "Open", kPxdFilter, folders_[fdProjectOpen], false, files) || files.isEmpty())
    return;
  const QString path = files.first();
  const QString folder = QFileInfo(path).absolutePath();
  // The folder is remembered before loading, so it is kept even when the chosen file turns out to
  // be unreadable.
  if (folder != folders_[fdProjectOpen]) {
    folders_[fdProjectOpen] = folder;
    WriteConfig();
  }
  LoadProject(path);
}

void TfrmDiscwright::BuildRecentMenu() {
  for (QAction* a : recentEntries_) {
    // Entries of the previous build are taken out and deleted first, or each rebuild would add a
    // second set.
    pmFile->removeAction(a);
    delete a;
  }
  recentEntries_.clear();
  win32::IniFile ini(ConfigPath().toStdString());
  for (int i = 1; i <= kRecentCount; ++i) {
    const QString v = Q(ini.ReadString(kCookies, RecentKey(i), u""));
    // The list has no gaps, because RemoveRecent closes them, so the first empty slot ends it.
    if (v.isEmpty()) break;
    auto* a = new QAction(QStringLiteral("%1.%2").arg(i).arg(v), pmFile);
    a->setObjectName(QStringLiteral("miRecent%1").arg(i));
    a->setData(i);
    // The number is captured by value, since the loop variable is gone by the time the entry is
    // clicked.
    connect(a, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    // Inserting each one before miSave keeps them in ascending order.
    pmFile->insertAction(miSave, a);
    recentEntries_.push_back(a);
  }
  if (!recentEntries_.isEmpty()) {
    QAction* sep = new QAction(pmFile);
    sep->setSeparator(true);
    pmFile->insertAction(miSave, sep);
    // The separator is kept with the entries so that the next rebuild removes it too.
    recentEntries_.push_back(sep);
  }
}

void TfrmDiscwright::RemoveRecent(const QString& path) {
  win32::IniFile ini(ConfigPath().toStdString());
  for (int i = 1; i <= kRecentCount; ++i) {
    if (Q(ini.ReadString(kCookies, RecentKey(i), u"")) != path) continue;
    // Later entries move up one slot. Removing B from A, B, C, D, E gives A, C, D, E, E, and
    // clearing the last slot then drops the second E.
    for (int j = i + 1; j <= kRecentCount; ++j)
      ini.WriteString(kCookies, RecentKey(j - 1), ini.ReadString(kCookies, RecentKey(j), u""));
    ini.WriteString(kCookies, RecentKey(kRecentCount), u"");
    return;
  }
}

// Opened and saved projects go to the top of the list, as in the editor; a
// path already there moves up instead of appearing twice.
void TfrmDiscwright::NoteRecent(const QString& path) {
  // A name with a line break cannot be stored: it would leave the shifted
  // entries doubled.
  if (!win32::ProfileTextStorable(W(path))) return;
  // Removing first makes a known path move instead of doubling: noting B in A, B, C leaves A, C,
  // the shift gives A, A, C, and writing slot 1 gives B, A, C.
  RemoveRecent(path);
  win32::IniFile ini(ConfigPath().toStdString());
  // The shift runs from the bottom up, as going down would copy slot 1 into every slot. With five
  // other paths the oldest falls off.
  for (int i = kRecentCount - 1; i >= 1; --i)
    ini.WriteString(kCookies, RecentKey(i + 1), ini.ReadString(kCookies, RecentKey(i), u""));
  ini.WriteString(kCookies, RecentKey(1), W(path));
}

void TfrmDiscwright::OpenRecent(int tag) {
  if (AskToSave() == IDCANCEL) return;
  const QString path = Q(win32::IniFile(ConfigPath().toStdString()).ReadString(kCookies, RecentKey(tag), u""));
  // A file that is gone or does not end in ".pxd" is reported and dropped from the list, and the
  // open project is left alone.
  if (!QFileInfo(path).isFile() || !path.endsWith(".pxd", Qt::CaseSensitive)) {
    kit::MessageBox(this, QStringLiteral("Invalid project file %1.").arg(path), "Warning", MB_OK | MB_ICONWARNING);
    RemoveRecent(path);
    GoToPage(0);
    RefreshPageButtons(0);
    return;
  }
  GoToPage(0);
  LoadProject(path);
}

// ---- hand-over to the slideshow editor ----

bool TfrmDiscwright::PrepareTitleForEditor(QString& path) {
  const int index = OrvoGetSelectedIndex(titleExplorer_);
  if (index < 0) {
    kit::MessageBox(this, "It is necessary to select a file first...", "Information", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // A title that already comes from a project file is edited in place; a null or empty path makes
  // the hand-over fail.
  if (DMTitleFromPxsFile(index, document_)) {
    const WCHAR* p = DMGetTitlePathFile(index, document_);
    path = p ? QString::fromUtf16(p) : QString();
    return !path.isEmpty();
  }
  if (kit::MessageBox(this,
                      "To edit the file, it is necessary to save it as a Pavonex project file first, since it is the "
                      "only format can be edited in Pavonex. Do you want to save it now?",
                      "Information", MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return false;
  QString name;
  // The dialog returns until the name is unused, so no existing file is overwritten. The test
  // comes after the extension is set, because "clip.avi" is really written as "clip.pxs".
  for (;;) {
    if (!kit::SaveFileDialog(this, "Save As", "Pavonex File(*.pxs)|*.pxs|", folders_[fdProjectSave], QString(), false,
                             name))
      return false;
    name = WithExtension(name, ".pxs");
    if (!QFileInfo::exists(name)) break;
  }
  if (!DMSaveTitleAsPXSFile(index, W(name).c_str(), document_)) return false;
  path = name;
  return true;
}

void TfrmDiscwright::EditTitle() {
  QString path;
  if (!PrepareTitleForEditor(path)) return;
  titleHandOverPath_ = path;
  SendToEditor(path);
}

void TfrmDiscwright::SendToEditor(const QString& path) {
  const HWND editor = FindWindowW(u"TfrmPavonex", u"Brentiax Pavonex Tessaly Edition");
  if (editor) {
    showMinimized();
    std::u16string text = W(path);
    // The size is in bytes with the closing NUL: a path of 6 units gives 2 * 6 + 2 = 14. The
    // structure only points into text, which must therefore outlive the send.
    COPYDATASTRUCT cds{kCopyDataTag, DWORD(2 * text.size() + 2), text.data()};
    SendMessageW(editor, WM_COPYDATA, WPARAM(Handle()), reinterpret_cast<LPARAM>(&cds));
    return;
  }
  if (Services().startEditor({path})) {
    showMinimized();
    return;
  }
  kit::MessageBox(this, QStringLiteral("Sorry. The project file %1 cannot be opened in Pavonex.").arg(path), "Warning",
                  MB_OK | MB_ICONWARNING);
}

LRESULT TfrmDiscwright::ReceiveCopyData(LPARAM lParam) {
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // At least 2 bytes are needed for one UTF-16 unit; anything malformed is refused with 0 before
  // the text is read.
  if (!cds || cds->dwData != kCopyDataTag || !cds->lpData || cds->cbData < 2 ||
      cds->cbData > win32::kCopyDataMaxBytes)
    return 0;
  // The path ends at its NUL or at the byte count, whichever comes first.
  const auto* text = static_cast<const char16_t*>(cds->lpData);
  // An odd last byte is ignored: 7 bytes give 3 units.
  const size_t units = cds->cbData / 2;
  size_t n = 0;
  while (n < units && text[n]) ++n;
  if (n == 0) return 0;
  // The text is copied because the sender's buffer is only good during this call.
  receivedPath_ = QString::fromUtf16(text, qsizetype(n));
  receiving_ = true;
  // The work is posted, not done here, since the sender waits in SendMessage and would hang for as
  // long as a question stayed open.
  Post(kMsgProjectReceived);
  return 1;
}

void TfrmDiscwright::HandleReceivedProject() {
  GoToPage(0);
  QString path = receivedPath_;
  if (path.startsWith('*')) path.remove(0, 1);
  showNormal();
  raise();
  activateWindow();
  // A title already in the project is refreshed without a question; only an unknown path leads to
  // the offer to add it.
  if (!DMUpdateTitle(W(path).c_str(), document_)) {
    if (kit::MessageBox(this,
                        QStringLiteral("This project file %1 is not in Discwright now. Do you want to add it into "
                                       "the Discwright?")
                            .arg(path),
                        "Information", MB_YESNO) == IDYES &&
        DMAddTitle(W(path).c_str(), document_) >= 0)
      ShowBusy();
  }
  clean_ = false;
  receiving_ = false;
}
