// The program's services and their defaults.
#include "Services.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "QVBurner.h"
#include "QVDVDMenu.h"
#include "QVPavonex.h"
#include "autohalt.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"

namespace {

// Binds the program's replaceable services to the real machine and engine. Thin wrappers turn the
// engine's typed job handle into the untyped pointer of the call table, Defaults gathers them with
// the other calls, and Services hands out the one shared set.
void* CreateJob(CDVDDocument* d, NotifyCallback cb, void* user) { return PXCreateDVDOut(d, cb, user); }
int StartJob(void* job) { return PXStartDVDOut(static_cast<PXJobHandle>(job)); }
void StopJob(void* job) { PXStopDVDOut(static_cast<PXJobHandle>(job)); }
void DestroyJob(void* job) { PXDestroyDVDOut(static_cast<PXJobHandle>(job)); }

bool DeviceOf(const QString& path, dev_t& dev) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  dev = st.st_dev;
  return true;
}

TDiscwrightServices Defaults() {
  TDiscwrightServices s;
  s.myDocuments = [] { return GetMyDocumentsFolder(); };
  s.volumeOf = VolumeOfPath;
  s.checkBurnerReady = [](int i) { return KBCheckBurnerReady(i); };
  s.startEditor = [](const QStringList& args) {
    // An argument vector, never a shell line.
    return QProcess::startDetached(kit::ProgramFolder() + "Pavonex", args);
  };
  s.shutDown = [] { return OrvoShutDown(0) != FALSE; };
  s.dvdOut = {CreateJob, StartJob, StopJob, DestroyJob};
  s.createPlayer = DMCreateDVDPlay;
  s.toolInstalled = [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); };
  return s;
}

}  // namespace

TDiscwrightServices& Services() {
  // Built at the first call; ResetServices assigns into the same object, so references already
  // held stay valid.
  static TDiscwrightServices s = Defaults();
  return s;
}

void ResetServices() { Services() = Defaults(); }

TVolume VolumeOfPath(const QString& path) {
  TVolume v;
  // The nearest folder that exists holds what will be written below it.
  QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  dev_t dev{};
  while (!DeviceOf(folder, dev)) {
    const QString up = QFileInfo(folder).path();
    // The root is its own parent; reaching it without success returns the empty volume with id 0.
    if (up == folder) return v;
    folder = up;
  }
  // One is added so that device number 0 is not mistaken for the unknown id 0.
  v.id = uint64_t(dev) + 1;
  // The mount point: climb while the parent is on the same device.
  QString mount = folder;
  // With /home on its own device, /home/a/out climbs to /home and stops there, because / lies on
  // another.
  for (;;) {
    const QString up = QFileInfo(mount).path();
    dev_t upDev{};
    if (up == mount || !DeviceOf(up, upDev) || upDev != dev) break;
    mount = up;
  }
  v.mountPoint = mount;
  v.freeBytes = GetDiskFreeBytes(folder);
  return v;
}
