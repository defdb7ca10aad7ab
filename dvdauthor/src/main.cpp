// Discwright: the DVD authoring program.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "Fmtcat.h"
#include "MainForm.h"
#include "QVDVDMenu.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/MultiLanguage.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"
#include "win32/instance.h"

namespace {

int g_signalPipe[2] = {-1, -1};
TfrmDiscwright* g_main = nullptr;
bool g_terminated = false;

void OnSignal(int) {
  const char c = 1;
  if (g_signalPipe[1] >= 0) (void)!write(g_signalPipe[1], &c, 1);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

// Termination signals end the program as closing does, without asking.
void CatchTermination(QApplication& app) {
  if (::pipe(g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
    char c;
    (void)!read(g_signalPipe[0], &c, 1);
    notifier->setEnabled(false);
    g_terminated = true;
    if (g_main) g_main->EndWithoutQuestion();
    QApplication::quit();
  });
  InstallSignalHandlers();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::fprintf(stderr, "Discwright: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running offscreen.\n");
  }
  kit::SetProductName("discwright");
  QApplication app(argc, argv);
  const auto prompts = kit::ScriptFromEnvironment();
  CatchTermination(app);
  const QString version = GetFileVersionText();
  kit::OpenLog();
  WriteLog(QStringLiteral("===========================Begin Discwright %1========================").arg(version));
  OrvoInitializeProfile(0);
  {
    win32::SingleInstanceLock lock(kDiscwrightCaption);
    if (lock.state() == win32::SingleInstanceLock::State::Busy) {
      kit::MessageBox(nullptr, "Sorry. Discwright is running..", "Information", MB_OK | MB_ICONINFORMATION);
    } else {
      if (lock.state() == win32::SingleInstanceLock::State::Failed)
        WriteLog("The single-instance lock could not be taken; starting anyway.", llWarning);
      QString error;
      if (!MultiLanguage().Load(kit::DataFolder() + "Language/dw_check.blf", &error))
        WriteLog("The language table cannot be loaded: " + error, llWarning);
      if (!OrvoInitializeDVDMenu()) {
        WriteLog("Failed to Initialize Timeline.");
        kit::CloseLog();
        kit::WritePromptLog(prompts.get());
        return 0;
      }
      TfrmDiscwright form;
      g_main = &form;
      form.FormCreate();
      // The burning libraries put the default reactions back as they start.
      InstallSignalHandlers();
      form.SetCommandLine(app.arguments().mid(1));
      QApplication::setQuitOnLastWindowClosed(true);
      form.show();
      if (!g_terminated) app.exec();
      g_main = nullptr;
    }
  }
  OrvoDeInitializeProfile();
  WriteLog(QStringLiteral("===========================End Discwright %1========================").arg(version));
  kit::CloseLog();
  kit::WritePromptLog(prompts.get());
  return 0;
}
