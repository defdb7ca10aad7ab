// Start-up: the application object that fonts and text need.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <mutex>

#include "objects.h"

namespace Gdiplus {

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

Status EnsureGuiApplication() {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  if (QCoreApplication::instance()) return HaveGuiApplication() ? Ok : WrongState;
  // Without a display Qt would abort; draw offscreen instead.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!x11 || !*x11) && (!wayland || !*wayland))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The application keeps references to argc and argv for its whole life,
  // and lives as long as the process.
  static int argc = 1;
  static char name[] = "qvgdiplus";
  static char* argv[] = {name, nullptr};
  try {
    new QGuiApplication(argc, argv);
  } catch (...) {
    return GenericError;
  }
  return HaveGuiApplication() ? Ok : GenericError;
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  const Status s = EnsureGuiApplication();
  if (s != Ok) return s;
  *token = 1;
  if (output) *output = GdiplusStartupOutput{};
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

}  // namespace Gdiplus
