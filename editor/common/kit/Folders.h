#pragma once
// Where the programs find their files. Every folder ends in '/'.
//
// Read-only data (Language/, res/, help) lies beside the program, or in
// $QV_DATA_DIR when that is set. What the programs write (configuration,
// Log/, the crash-recovery project) goes to $QV_USER_DIR when set (tests and
// outside checks), else beside the program when that folder is writable (a
// portable installation or a build tree), else to the per-user folders
// ($XDG_CONFIG_HOME, $XDG_STATE_HOME under the product's name, mode 0700).
#include <QString>

namespace kit {

// Names the per-user folders ("pavonex", "discwright"); by default the
// running program's file name in lower case.
void SetProductName(const QString& name);

QString ProgramFolder();  // the running program's own folder
QString DataFolder();     // read-only data
QString ConfigFolder();   // configuration files
QString StateFolder();    // the crash-recovery project and other working files
QString LogFolder();      // StateFolder's "Log/" (or the XDG state folder's)

// Makes the folder (and its parents) when missing; false when it cannot.
bool EnsureFolder(const QString& folder);

// Writes the file through a temporary file and a rename, so a failed write
// leaves the old file whole; makes the folder when missing.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace kit

// The skin picture res/<name> of the data folder when that file exists,
// else an empty string (and nothing is loaded).
QString GetSkinFile(const QString& name);

class QPixmap;
namespace kit {
// Loads a skin picture (null when missing). Pure magenta (#ff00ff) pixels
// are transparent, since bitmaps carry no alpha.
QPixmap LoadSkinPicture(const QString& name);
}  // namespace kit
