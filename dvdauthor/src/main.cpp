// Discwright: the DVD authoring program.
#include <QApplication>

#include "Fmtcat.h"
#include "MainForm.h"
#include "QVDVDMenu.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/MultiLanguage.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"
#include "kit/Process.h"
#include "win32/instance.h"

namespace {

// Starts the program, lets one instance run its window, and shuts down in reverse order. The log
// is opened before anything that may write to it, and the profile is set up before the window and
// released after it. This pointer lets the termination handler reach the window, and is null
// whenever there is none to end.
TfrmDiscwright* g_main = nullptr;

}  // namespace

int main(int argc, char** argv) {
  kit::FallBackToOffscreen("Discwright");
  kit::SetProductName("discwright");
  QApplication app(argc, argv);
  const auto prompts = kit::ScriptFromEnvironment();
  // Termination signals end the program as closing does, without asking.
  kit::CatchTermination([] {
    if (g_main) g_main->EndWithoutQuestion();
  });
  const QString version = GetFileVersionText();
  kit::OpenLog();
  kit::ShowLibraryNotices();
  WriteLog(QStringLiteral("===========================Begin Discwright %1========================").arg(version));
  OrvoInitializeProfile(0);
  {
    // The lock and the window live in this inner block, so both are gone before the profile is
    // released below.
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
        // This early return skips the common ending, so the log and the prompt record are finished
        // here.
        kit::CloseLog();
        kit::WritePromptLog(prompts.get());
        return 0;
      }
      TfrmDiscwright form;
      g_main = &form;
      form.FormCreate();
      // The burning libraries put the default reactions back as they start.
      kit::RestoreTerminationHandlers();
      form.SetCommandLine(app.arguments().mid(1));
      QApplication::setQuitOnLastWindowClosed(true);
      form.show();
      // A signal that came before the event loop started would find no loop to end, so the loop is
      // not entered.
      if (!kit::TerminationRequested()) app.exec();
      // Cleared before the form is destroyed, so a late signal cannot reach a dead window.
      g_main = nullptr;
    }
  }
  OrvoDeInitializeProfile();
  WriteLog(QStringLiteral("===========================End Discwright %1========================").arg(version));
  kit::CloseLog();
  kit::WritePromptLog(prompts.get());
  return 0;
}
