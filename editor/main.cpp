// The slideshow editor: start-up, the main window's life and shut-down.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include <unistd.h>

#include "EditorConfig.h"
#include "Flash.h"
#include "Fmtcat.h"
#include "Pavonex.h"
#include "win32/copydata.h"
#include "QVSoundCapture.h"
#include "QVTimeLine.h"
#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/MultiLanguage.h"
#include "kit/PXConst.h"
#include "kit/Prompts.h"
#include "kit/Process.h"
#include "win32/instance.h"

namespace {

// Brings the editor up in a fixed order: log, profile, single-instance lock, language table, sound
// device, timeline, then the main window and its event loop. g_main lets the termination callback
// and Fatal reach that window, and is null before it is built and once shut-down drops it.
// Exceptions thrown by event handlers are caught in notify and those from start-up in main, and
// both end in Fatal. EndLog is shared by Fatal and the normal exit.
TfrmPavonex* g_main = nullptr;
bool g_ended = false;  // the end line is written once

// The flag is set before any work, so a repeated call returns at once. The end line must be
// written before CloseLog.
void EndLog() {
  if (g_ended) return;
  g_ended = true;
  OrvoDeInitializeProfile();
  WriteLog(QString("===========================End Pavonex %1========================").arg(GetFileVersionText()));
  kit::CloseLog();
}

// The demangler returns memory from malloc, so the name is copied into a QString before it is
// freed. When demangling fails the raw type name is used, and free accepts the null pointer.
QString ClassName(const std::exception& e) {
  int status = 0;
  char* readable = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 && readable ? readable : typeid(e).name());
  std::free(readable);
  return name;
}

// An exception that reached the top: logged, the log closed, the save
// offered when there is a main window, and the process ends.
[[noreturn]] void Fatal(const std::exception& e) {
  WriteLog(QString("Unhandle exception, name: %1, msg: %2").arg(ClassName(e), QString::fromUtf8(e.what())));
  // The log is finished before the question is asked, so it is complete even if the dialog or the
  // save fails in turn.
  EndLog();
  if (g_main) {
    const int answer = kit::MessageBox(
        g_main,
        QString("The program encounters an undealt exception(name:%1, message:%2), therefore has to be shut down. Do "
                "you want to save the current project?")
            .arg(ClassName(e), QString::fromUtf8(e.what())),
        "Error", MB_YESNO | MB_ICONERROR);
    if (answer == IDYES) g_main->AskToSave();
  }
  // _exit skips destructors and exit handlers and does not flush the C streams, so they are
  // flushed here first.
  std::fflush(nullptr);
  _exit(1);
}

class PavonexApplication : public QApplication {
 public:
  using QApplication::QApplication;
  // Qt does not support exceptions travelling through its event loop, so they are stopped here,
  // where each event is delivered. Only types derived from std::exception are caught.
  bool notify(QObject* receiver, QEvent* e) override {
    try {
      return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
      Fatal(ex);
    }
  }
};

// The pause keeps each text readable and blocks the GUI thread meanwhile. With a configuration
// file present, five steps add about half a second to the start.
void Step(TfrmFlash& flash, const QString& text, bool log = false) {
  flash.ShowStep(text);
  if (log) WriteLog(text);
  QThread::msleep(100);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while the application object is built, so this has to come first.
  kit::FallBackToOffscreen("Pavonex");
  kit::SetProductName("pavonex");
  PavonexApplication app(argc, argv);
  auto prompts = kit::ScriptFromEnvironment();

  // Termination signals end the program as closing does, without asking;
  // one that comes before the main window runs its loop ends the start.
  kit::CatchTermination([] {
    if (g_main) g_main->EndWithoutQuestion();
  });

  kit::OpenLog();
  kit::ShowLibraryNotices();
  WriteLog(QString("===========================Begin Pavonex %1========================").arg(GetFileVersionText()));
  OrvoInitializeProfile(0);

  win32::SingleInstanceLock lock(editor::kProductCaption.toStdU16String());
  if (lock.state() == win32::SingleInstanceLock::State::Busy) {
    kit::MessageBox(nullptr, "Sorry. Pavonex is running...", "Information", MB_ICONINFORMATION);
    kit::WritePromptLog(prompts.get());
    return 0;
  }
  if (lock.state() == win32::SingleInstanceLock::State::Failed)
    WriteLog("The single-instance lock could not be taken; starting anyway.", llWarning);

  // Declared outside the try block so that the window is still alive when Fatal offers to save,
  // and when the log is closed after the loop.
  std::unique_ptr<TfrmPavonex> mainWindow;
  int code = 0;
  try {
    QString error;
    const QString table = kit::DataFolder() + "Language/px_check.blf";
    // A failed load is thrown to the handler below. g_main is still null then, so Fatal logs the
    // error and ends without offering a save.
    if (!MultiLanguage().Load(table, &error))
      throw std::runtime_error(("The language table " + table + " cannot be loaded: " + error).toStdString());

    auto flash = std::make_unique<TfrmFlash>();
    flash->show();
    Step(*flash, "Initialize the Timeline.");
    const QString config = editor::ConfigPath();
    Step(*flash, "Initializing ...");
    Step(*flash, "Loading the configuration information.", true);
    if (QFileInfo::exists(config)) {
      Step(*flash, "Loaded the configuration successfully.", true);
    } else {
      WriteLog("the default configuration file is not exist. Failed to load the configuration information..");
      Step(*flash, "Failed to load the Configuration.");
      flash->ShowStep("Initialize the default params...", false);
      WriteLog("Initialize the default params...");
      editor::WriteConfigString("Record Setting", "WavDirPath", editor::DefaultRecordFolder());
      editor::WriteConfigInt("Record Setting", "DeviceIndex", 0);
      editor::WriteConfigInt("Record Setting", "FormatIndex", 0);
      Step(*flash, "Load the default configuration information...");
    }
    Step(*flash, "Initialize the sound device...", true);
    QVInitializeSoundDevice();
    if (!OrvoInitializeTimeLine()) {
      WriteLog("Failed to Initialize Timeline.");
      Step(*flash, "Failed to initialize the Timeline.");
      kit::CloseLog();
      kit::WritePromptLog(prompts.get());
      return 1;
    }

    mainWindow = std::make_unique<TfrmPavonex>();
    // Set before the command line and the show, so a failure or a termination signal during either
    // can find the window.
    g_main = mainWindow.get();
    QStringList args = app.arguments();
    // The first entry is the program's own path. Qt has already removed the options it handles
    // itself.
    args.removeFirst();
    mainWindow->SetCommandLine(args);
    flash->ShowStep("Login the main interface...");
    mainWindow->show();
    // Reachable by the DVD program under the main window's class and caption.
    win32::PublishWindow(mainWindow->Handle());
    flash.reset();

    QApplication::setQuitOnLastWindowClosed(true);
    // A termination request that arrived during start-up skips the loop. The code stays 0 and the
    // normal shut-down follows.
    if (!kit::TerminationRequested()) code = app.exec();
  } catch (const std::exception& e) {
    Fatal(e);
  }
  EndLog();
  kit::WritePromptLog(prompts.get());
  // Cleared before the window is destroyed, so the termination callback cannot reach a window that
  // is going away.
  g_main = nullptr;
  mainWindow.reset();  // its destroy handler runs after the log is closed
  return code;
}
