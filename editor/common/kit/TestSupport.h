#pragma once
// Helpers for tests of windows built on the kit (not for the programs).
#include <QDir>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace kit::testing {

// The build's contact sheet folder ($QV_CONTACT_SHEETS, else beside the
// tests' scratch folder), made on first use.
inline QString ContactSheetFolder() {
  const char* env = std::getenv("QV_CONTACT_SHEETS");
  QString dir;
  if (env && *env) {
    dir = QString::fromLocal8Bit(env);
  } else {
    const char* tmp = std::getenv("QV_TEST_TMP");
    dir = (tmp && *tmp ? QString::fromLocal8Bit(tmp) + "/.." : QDir::tempPath()) + "/contact-sheets";
  }
  dir = QDir::cleanPath(dir) + '/';
  QDir().mkpath(dir);
  return dir;
}

// Draws the widget as shown into <contact sheets>/<name>.png; the path.
inline QString SaveGrab(QWidget* w, const QString& name) {
  const QString path = ContactSheetFolder() + name + ".png";
  w->grab().save(path);
  return path;
}

}  // namespace kit::testing
