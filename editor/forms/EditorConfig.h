#pragma once
// The editor's configuration file PXConfig.dat (INI, in the writable
// configuration folder) and the narration folder kept in it.
#include <QString>

class QWidget;

namespace editor {

// The product caption, also the single-instance name.
inline const QString kProductCaption = QStringLiteral("Brentiax Pavonex Tessaly Edition");
inline const QString kProductName = QStringLiteral("Brentiax Pavonex");

QString ConfigPath();                 // <config folder>PXConfig.dat
QString DefaultRecordFolder();        // My Documents + "/Pavonex/"

// Key by key, each call opening and closing the file.
QString ReadConfigString(const QString& section, const QString& key, const QString& def);
int ReadConfigInt(const QString& section, const QString& key, int def);
bool WriteConfigString(const QString& section, const QString& key, const QString& value);
bool WriteConfigInt(const QString& section, const QString& key, int value);
// False for a text the file cannot hold as a value (it has a line break):
// writes of it are refused, so lists of paths leave such a path out.
bool ConfigStorable(const QString& value);

// The folder of a path with its trailing '/' ("" for a bare name).
QString FolderOf(const QString& path);
// The same without the trailing '/' (the root stays "/").
QString FolderOfNoSlash(const QString& path);

// What narration controls tell on a machine without a capture device.
inline const QString kNoCaptureDevice = QStringLiteral("No recording device was found");

// The narration folder: "WavDirPath" of "Record Setting" when that folder
// exists; else the default folder, made when missing (a failure is shown),
// and the three record settings are written back.
QString GetRecordFolder(QWidget* owner);

}  // namespace editor
