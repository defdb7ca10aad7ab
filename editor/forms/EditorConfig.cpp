/*
 * Stores the editor's settings in one INI file and picks the narration folder from them. Reads and
 * writes go through a fresh IniFile built per call, so no state is kept between calls, and text
 * crosses over as UTF-16. The writers make the configuration folder first. GetRecordFolder builds
 * on these calls, while the two path helpers only cut strings and never touch the disk.
 */
#include "EditorConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"
#include "win32/profile.h"

namespace editor {
namespace {
win32::IniFile Config() { return win32::IniFile(QFile::encodeName(ConfigPath()).toStdString()); }
}  // namespace

// Joined without a separator, so ConfigFolder() has to end in one.
QString ConfigPath() { return kit::ConfigFolder() + "PXConfig.dat"; }

QString DefaultRecordFolder() { return GetMyDocumentsFolder() + "/Pavonex/"; }

QString ReadConfigString(const QString& section, const QString& key, const QString& def) {
  return QString::fromStdU16String(
      Config().ReadString(section.toStdU16String(), key.toStdU16String(), def.toStdU16String()));
}

int ReadConfigInt(const QString& section, const QString& key, int def) {
  return Config().ReadInteger(section.toStdU16String(), key.toStdU16String(), def);
}

bool WriteConfigString(const QString& section, const QString& key, const QString& value) {
  kit::EnsureFolder(kit::ConfigFolder());
  return Config().WriteString(section.toStdU16String(), key.toStdU16String(), value.toStdU16String());
}

bool WriteConfigInt(const QString& section, const QString& key, int value) {
  kit::EnsureFolder(kit::ConfigFolder());
  return Config().WriteInteger(section.toStdU16String(), key.toStdU16String(), value);
}

bool ConfigStorable(const QString& value) { return win32::ProfileTextStorable(value.toStdU16String()); }

QString FolderOf(const QString& path) {
  const int slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

// "/a/b.wav" gives "/a", but "/b.wav" gives "/": cutting at the slash there would leave an empty
// string, the answer for a bare name.
QString FolderOfNoSlash(const QString& path) {
  const int slash = path.lastIndexOf('/');
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString GetRecordFolder(QWidget* owner) {
  QString folder = ReadConfigString("Record Setting", "WavDirPath", "");
  // Read before the fallback so that all three settings can be written back together, with 0 for a
  // missing one.
  const int device = ReadConfigInt("Record Setting", "DeviceIndex", 0);
  const int format = ReadConfigInt("Record Setting", "FormatIndex", 0);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = DefaultRecordFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
      kit::MessageBox(owner, QString("Failed to create a folder %1. You need to create it manually .").arg(folder),
                      "Warning", MB_ICONWARNING);
    // Also reached when making the folder failed, so the returned path need not exist.
    WriteConfigString("Record Setting", "WavDirPath", folder);
    WriteConfigInt("Record Setting", "DeviceIndex", device);
    WriteConfigInt("Record Setting", "FormatIndex", format);
  }
  return folder;
}

}  // namespace editor
