/*
 * Decides where the program reads its data and writes its settings, state and logs, and loads skin
 * pictures from the data folder. Environment variables come first, then the program's own folder,
 * then per-user XDG folders for writing. Folder names end in a slash, so callers append file names
 * directly. The product name is shared state guarded by a mutex.
 */
#include "kit/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QBitmap>
#include <QPixmap>
#include <mutex>

#include "win32/module.h"
#include "win32/resources.h"

namespace kit {
namespace {

std::mutex g_mutex;
QString g_product;

// An empty name stays empty instead of becoming the root folder, so callers can still test for it.
QString WithSlash(QString f) {
  if (!f.isEmpty() && !f.endsWith('/')) f += '/';
  return f;
}

QString Env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset.
  return v && *v ? WithSlash(QString::fromLocal8Bit(v)) : QString();
}

QString Product() {
  std::lock_guard<std::mutex> lk(g_mutex);
  // Worked out once from the executable's name and kept, unless SetProductName has already given
  // one.
  if (g_product.isEmpty()) {
    const QString exe = QString::fromStdString(win32::ModulePath(nullptr));
    g_product = QFileInfo(exe).fileName().toLower();
    if (g_product.isEmpty()) g_product = "pavonex";
  }
  return g_product;
}

bool WritableHere(const QString& folder) { return ::access(QFile::encodeName(folder).constData(), W_OK) == 0; }

// A per-user folder of the product under an XDG base, private to the user.
QString XdgFolder(const char* var, const char* fallback) {
  QString base = Env(var);
  if (base.isEmpty()) base = WithSlash(QDir::homePath()) + fallback;
  const QString folder = base + Product() + '/';
  // Limits the folder to its owner, also when it existed before with wider rights.
  if (EnsureFolder(folder)) ::chmod(QFile::encodeName(folder).constData(), 0700);
  return folder;
}

}  // namespace

void SetProductName(const QString& name) {
  std::lock_guard<std::mutex> lk(g_mutex);
  g_product = name.toLower();
}

QString ProgramFolder() { return WithSlash(QString::fromStdString(win32::ModuleFolder(nullptr))); }

QString DataFolder() {
  const QString env = Env("QV_DATA_DIR");
  return env.isEmpty() ? ProgramFolder() : env;
}

// The user folder given by the environment (made when missing), beside the
// program when writable, else the per-user XDG folder.
static QString WriteFolder(const char* xdgVar, const char* xdgFallback) {
  QString f = Env("QV_USER_DIR");
  if (!f.isEmpty()) {
    EnsureFolder(f);
    return f;
  }
  f = ProgramFolder();
  // With an unwritable program folder and XDG_CONFIG_HOME unset, settings go to .config/ and the
  // product name under the home folder.
  return WritableHere(f) ? f : XdgFolder(xdgVar, xdgFallback);
}

QString ConfigFolder() { return WriteFolder("XDG_CONFIG_HOME", ".config/"); }
QString StateFolder() { return WriteFolder("XDG_STATE_HOME", ".local/state/"); }

QString LogFolder() { return StateFolder() + "Log/"; }

bool EnsureFolder(const QString& folder) { return !folder.isEmpty() && QDir().mkpath(folder); }

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  // The target's folder has to exist before the file can be written there.
  EnsureFolder(QFileInfo(path).absolutePath());
  return win32::WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(),
                                    static_cast<size_t>(bytes.size()));
}

}  // namespace kit

QString GetSkinFile(const QString& name) {
  const QString path = kit::DataFolder() + "res/" + name;
  return QFileInfo(path).isFile() ? path : QString();
}

// Pure magenta stands for transparent. A picture without such a pixel is returned as loaded, with
// no mask; a missing or unreadable file gives a null pixmap.
QPixmap kit::LoadSkinPicture(const QString& name) {
  const QString file = GetSkinFile(name);
  QPixmap p;
  if (file.isEmpty() || !p.load(file)) return QPixmap();
  // This format sets the top byte of each pixel to 0xFF, which is why the mask colour below is
  // 0xFFFF00FF.
  const QImage img = p.toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0xFF00FF) {
        p.setMask(QBitmap::fromImage(img.createMaskFromColor(0xFFFF00FF, Qt::MaskInColor)));
        // The mask covers the whole picture, so the first match ends the scan.
        return p;
      }
  }
  return p;
}
