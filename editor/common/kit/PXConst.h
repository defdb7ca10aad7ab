#pragma once
// Shared routines of both programs: link lookup, version text, unique file
// names, folders, time text, free space and the crash-recovery project.
// SetRoundRegion lives with the skinned form (kit/SkinForm.h).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>

class QWidget;

// The address under key in section "link" of knilovro.dat in the data
// folder, or the built-in address when the file, the key or a usable value
// is missing. Only http: and https: addresses are given out.
QString GetLinkURL(const QString& key);
// The program's version as four numbers ("1.0.0.0").
QString GetFileVersionText();
// folder + name + ext, or folder + name + n + ext for the first n = 0, 1, ...
// whose file does not exist yet.
QString GetUniqueFileName(const QString& folder, const QString& name, const QString& ext);
namespace kit {
// Files that could not be loaded: added from loading threads, read and
// cleared on the GUI thread.
class UnloadedFiles {
 public:
  void Add(const QString& file) {
    std::lock_guard lock(lock_);
    files_ << file;
  }
  QStringList List() const {
    std::lock_guard lock(lock_);
    return files_;
  }
  void Clear() {
    std::lock_guard lock(lock_);
    files_.clear();
  }

 private:
  mutable std::mutex lock_;
  QStringList files_;
};
}  // namespace kit

// The end message of an output made without files that could not be
// loaded (what: "video", "DVD"), naming them one a line.
QString IncompleteOutputText(const QString& what, const QStringList& files);
// The user's documents folder when it exists, else the home folder; empty
// when neither can be told.
QString GetMyDocumentsFolder();
// "hh:mm:ss" from whole seconds; hours may take more than two digits.
QString SecondsToTimeText(int64_t seconds);
// Bytes available to the user on the volume of path (its nearest existing
// folder); 0 when that cannot be told.
int64_t GetDiskFreeBytes(const QString& path);
// Deletes the crash-recovery project "tmpfile.pxs" when it exists.
void DeleteAutoSaveFile();

namespace kit {
// The built-in address GetLinkURL falls back to.
extern const char* const kDefaultLinkURL;
// The crash-recovery project's path (kit::StateFolder() + "tmpfile.pxs").
QString AutoSaveFile();
// Opens a web address or an existing local file with the desktop's handler
// (see win32/shellopen.h); false when refused or not started.
bool ShellOpen(const QString& address);
// ShellOpen that tells the user, in a message box over owner, why an address
// did not open: it is missing, or no desktop opener is installed.
bool OpenOrTell(QWidget* owner, const QString& address);
}  // namespace kit
