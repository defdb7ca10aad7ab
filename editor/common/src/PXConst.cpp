/*
 * Small helpers for addresses, file names, folders and texts. Addresses are checked before they
 * reach the desktop's opener, and most lookups answer with a usable fallback instead of an error:
 * a default link, the home folder or zero free bytes.
 */
#include "kit/PXConst.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "kit/Folders.h"
#include "kit/Prompts.h"
#include "win32/freespace.h"
#include "win32/profile.h"
#include "win32/shellopen.h"

namespace kit {

const char* const kDefaultLinkURL = "https://www.example.com/";

QString AutoSaveFile() { return StateFolder() + "tmpfile.pxs"; }

bool ShellOpen(const QString& address) { return win32::OpenAddress(address.toStdU16String()); }

bool OpenOrTell(QWidget* owner, const QString& address) {
  // Checked apart from the opening itself, so that the user learns whether the address is unusable
  // or no program could open it.
  if (!win32::IsOpenableAddress(address.toStdU16String())) {
    MessageBox(owner, QStringLiteral("Cannot find %1.").arg(address), "Warning", MB_OK | MB_ICONWARNING);
    return false;
  }
  if (ShellOpen(address)) return true;
  MessageBox(owner,
             QStringLiteral("No program to open %1 was found.\nInstall the desktop's opener (xdg-utils) and try again.")
                 .arg(address),
             "Warning", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace kit

QString GetLinkURL(const QString& key) {
  const QString fallback = QString::fromLatin1(kit::kDefaultLinkURL);
  const QString file = kit::DataFolder() + "knilovro.dat";
  if (!QFileInfo(file).isFile()) return fallback;
  // A missing key reads as an empty string, which fails the web test below and so gives the
  // default link.
  const QString url = QString::fromStdU16String(
      win32::IniFile(QFile::encodeName(file).toStdString()).ReadString(u"link", key.toStdU16String(), u""));
  // The file lies beside the program and anyone may edit it: only a web
  // address goes on to the desktop's handler.
  const bool web = url.startsWith("http://", Qt::CaseInsensitive) || url.startsWith("https://", Qt::CaseInsensitive);
  return web && win32::IsOpenableAddress(url.toStdU16String()) ? url : fallback;
}

QString GetFileVersionText() {
  QStringList parts = QString::fromLatin1(QV_PROGRAM_VERSION).split('.', Qt::SkipEmptyParts);
  while (parts.size() < 4) parts << "0";
  return parts.mid(0, 4).join('.');
}

QString GetUniqueFileName(const QString& folder, const QString& name, const QString& ext) {
  QString base = folder;
  if (!base.isEmpty() && !base.endsWith('/')) base += '/';
  QString path = base + name + ext;
  // With "scan" and ".pdf" the names tried are scan.pdf, scan0.pdf, scan1.pdf and so on, until one
  // is free. The file is not created here.
  for (int n = 0; QFileInfo::exists(path); ++n) path = base + name + QString::number(n) + ext;
  return path;
}

QString IncompleteOutputText(const QString& what, const QStringList& files) {
  return QString("The %1 is incomplete. These files could not be loaded and are not in it:\n%2").arg(what, files.join('\n'));
}

QString GetMyDocumentsFolder() {
  // A fresh account may have no Documents folder: dialogs and output jobs
  // would otherwise start from a folder that is not there.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

QString SecondsToTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3725 seconds give 1 hour, 2 minutes and 5 seconds, "01:02:05". Two digits are a minimum width,
  // so 100 hours show as "100:00:00".
  const int64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = (seconds % 3600) % 60;
  return QString("%1:%2:%3").arg(h, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
}

int64_t GetDiskFreeBytes(const QString& path) {
  ULARGE_INTEGER avail{};
  const std::u16string p = path.toStdU16String();
  // A failed query counts as no space at all. The unsigned result is capped at INT64_MAX, since
  // converting a larger one would turn it negative.
  if (!GetDiskFreeSpaceExW(p.c_str(), &avail, nullptr, nullptr)) return 0;
  return avail.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(avail.QuadPart);
}

void DeleteAutoSaveFile() {
  const QString file = kit::AutoSaveFile();
  if (QFileInfo::exists(file)) QFile::remove(file);
}
