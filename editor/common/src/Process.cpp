#include "kit/Process.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace {

int g_pipe[2] = {-1, -1};
bool g_requested = false;
QSocketNotifier* g_notifier = nullptr;

void OnSignal(int) {
  const char c = 1;
  if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &c, 1);
}

}  // namespace

namespace kit {

void FallBackToOffscreen(const char* program) {
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::fprintf(stderr, "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running offscreen.\n", program);
}

void CatchTermination(std::function<void()> onSignal) {
  if (g_pipe[0] >= 0 || !qApp || ::pipe(g_pipe) != 0) return;
  auto* notifier = g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, onSignal = std::move(onSignal)] {
    char c;
    (void)!read(g_pipe[0], &c, 1);
    notifier->setEnabled(false);
    g_requested = true;
    if (onSignal) onSignal();
    // A message box or modal form on show runs a loop of its own, which
    // quit() does not end: each is dismissed as its Cancel (or No) would,
    // innermost first, so that the program ends while one is open.
    for (int open = 0; open < 16; ++open) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) break;
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box && box->escapeButton())
        box->escapeButton()->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
      if (QApplication::activeModalWidget() == modal) break;  // it would not go
    }
    QCoreApplication::quit();
  });
  RestoreTerminationHandlers();
}

bool TerminationRequested() { return g_requested; }

void RestoreTerminationHandlers() {
  if (g_pipe[1] < 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace kit

namespace kit::testing {

void ForgetTermination() {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
  delete g_notifier;
  g_notifier = nullptr;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_requested = false;
}

}  // namespace kit::testing
