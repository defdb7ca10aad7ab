#pragma once
// Helpers for tests of windows built on the kit (not for the programs).
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/Bindings.h"
#include "kit/PictureButton.h"
#include "kit/Prompts.h"
#include "kit/SkinForm.h"
#include "kit/TrackBar.h"

namespace kit::testing {

// A modal hook that no modal run took (a test checking that no window
// waits, say) is dropped as its test ends: it would run inside a later test
// of the same program, with the old test's stack long gone.
class ModalHookReset : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { DropModalHooks(); }
};
inline const bool kModalHookReset = (::testing::UnitTest::GetInstance()->listeners().Append(new ModalHookReset), true);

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

// The shown buttons, labels and check boxes under root whose caption does
// not fit their width, that overlap a sibling of theirs or that reach past
// their parent's edges, and the fields too narrow for their text that show
// its end instead of its start, by object name (empty when every caption
// shows whole and alone).
inline std::string CaptionFaults(QWidget* root) {
  QStringList faults;
  QList<QWidget*> captioned;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (auto* e = qobject_cast<QLineEdit*>(w);
        e && !e->hasFocus() && e->cursorPosition() != 0 && e->fontMetrics().horizontalAdvance(e->text()) > e->width() - 8)
      faults << QStringLiteral("%1 shows the end of its text").arg(w->objectName());
    int needed = -1;
    if (auto* b = dynamic_cast<TPictureButton*>(w); b && !b->text().isEmpty())
      needed = b->fontMetrics().horizontalAdvance(b->text()) + 16;  // 8 pixels of air each side
    else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty())
      needed = l->sizeHint().width();
    else if (auto* c = qobject_cast<QCheckBox*>(w))
      needed = c->sizeHint().width();
    if (needed < 0) continue;
    if (needed > w->width()) faults << QStringLiteral("%1 (%2 < %3)").arg(w->objectName()).arg(w->width()).arg(needed);
    if (!w->parentWidget()->rect().contains(w->geometry()))
      faults << QStringLiteral("%1 outside %2").arg(w->objectName(), w->parentWidget()->objectName());
    for (QWidget* other : captioned)
      if (other->parentWidget() == w->parentWidget() && other->geometry().intersects(w->geometry()))
        faults << QStringLiteral("%1 over %2").arg(w->objectName(), other->objectName());
    captioned << w;
  }
  return faults.join(", ").toStdString();
}

// What is wrong with how a skinned slider is drawn: its thumb cut off by
// the bar's edges, covered by what is drawn after it, or not on the middle
// of the groove (seen at a column away from the thumb). Empty when right.
inline QString SliderFaults(TOrvoTrackBar* bar) {
  QString faults;
  const QRect thumb = bar->BoundsOf(TOrvoTrackBar::picTrack);
  if (!bar->rect().contains(thumb)) faults += "thumb cut off; ";
  const QImage shot = bar->grab().toImage();
  const QImage thumbPicture = bar->PictureOf(TOrvoTrackBar::picTrack).toImage();
  if (shot.pixel(thumb.center()) != thumbPicture.pixel(thumb.center() - thumb.topLeft()))
    faults += "thumb covered; ";
  const int x = thumb.center().x() > bar->width() / 2 ? bar->Margin() + 2 : bar->width() - bar->Margin() - 3;
  const QRgb ground = bar->UseColorBg() ? kit::ColorRefToQColor(bar->ColorBG()).rgb() : qRgb(0, 0, 0);
  int first = -1, last = -1;
  for (int y = 0; y < shot.height(); ++y)
    if ((shot.pixel(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF)) {
      if (first < 0) first = y;
      last = y;
    }
  if (first < 0) faults += "no groove; ";
  else if (std::abs((first + last) - (thumb.top() + thumb.bottom())) > 2)
    faults += QStringLiteral("groove at rows %1..%2, thumb at %3..%4; ")
                  .arg(first).arg(last).arg(thumb.top()).arg(thumb.bottom());
  return faults;
}

// The desktop opener as a test stages it: while the stage lives, PATH is only
// folder, holding a stand-in xdg-open that records each address it is given
// (withOpener) or no opener at all. The old PATH comes back whatever the test's
// outcome.
class OpenerStage {
 public:
  OpenerStage(const QString& folder, bool withOpener) : record_(folder + "/opened.txt") {
    const char* path = std::getenv("PATH");
    hadPath_ = path != nullptr;
    if (path) oldPath_ = path;
    QDir().mkpath(folder);
    QFile::remove(folder + "/xdg-open");
    if (withOpener) {
      QFile opener(folder + "/xdg-open");
      opener.open(QIODevice::WriteOnly);
      opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record_).toUtf8());
      opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    setenv("PATH", QFile::encodeName(folder).constData(), 1);
  }
  ~OpenerStage() {
    if (hadPath_)
      setenv("PATH", oldPath_.c_str(), 1);
    else
      unsetenv("PATH");
  }
  OpenerStage(const OpenerStage&) = delete;
  OpenerStage& operator=(const OpenerStage&) = delete;

  // The addresses the stand-in was given, once it has recorded count of them
  // (it runs on by itself); what it recorded when that does not come.
  QStringList Opened(int count) const {
    QDeadlineTimer deadline(60000);
    QStringList lines;
    for (;;) {
      QFile f(record_);
      const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      lines = QString::fromUtf8(text.left(text.lastIndexOf('\n') + 1)).split('\n', Qt::SkipEmptyParts);
      if (lines.size() >= count || deadline.hasExpired()) return lines;
      std::this_thread::yield();
    }
  }

 private:
  QString record_;
  std::string oldPath_;
  bool hadPath_ = false;
};

// Runs each command (a name, what it does, the address it must open) with
// the stand-in opener in folder, where each must open its address and say
// nothing, and without an opener, where each must say in a message box that
// names its address why it did not open. Empty when all is right. It
// scripts the prompts itself: the caller must not hold a PromptScript.
using OpenCommand = std::tuple<QString, std::function<void()>, QString>;
inline std::string OpenerFaults(const QString& folder, const std::vector<OpenCommand>& commands) {
  QString faults;
  for (bool withOpener : {true, false}) {
    OpenerStage stage(folder + (withOpener ? "/with" : "/without"), withOpener);
    PromptScript script;
    script.SetGrabFolder(folder + (withOpener ? "/with" : "/without"));
    for (const auto& [name, run, address] : commands) {
      const size_t before = script.Calls().size();
      run();
      const std::vector<PromptCall>& calls = script.Calls();
      if (withOpener && calls.size() != before)
        faults += name + " spoke: " + calls.back().text + "; ";
      if (!withOpener && (calls.size() != before + 1 || !calls.back().text.contains(address) ||
                          !calls.back().text.contains("xdg-utils")))
        faults += name + " said nothing of the missing opener; ";
    }
    if (!withOpener) continue;
    QStringList wanted;
    for (const auto& c : commands) wanted << std::get<2>(c);
    // The stand-ins run side by side: the order they record in is their own.
    QStringList opened = stage.Opened(int(wanted.size()));
    opened.sort();
    wanted.sort();
    if (opened != wanted) faults += "opened " + opened.join(", ") + " instead of " + wanted.join(", ") + "; ";
  }
  return faults.toStdString();
}

}  // namespace kit::testing
