/*
 * Passes the open project to the DVD program and takes one back. CreateDVD sees that the document
 * has content and is saved, messages a running window, and starts a process if it finds none.
 * ReceiveProject brings the editor forward, offers to save, ends a running video output and loads
 * the path. Just the path travels, so the file on disk must be up to date before it is sent.
 */
#include "HandOver.h"

#include <QFileInfo>
#include <QProcess>

#include "Pavonex.h"
#include "QVTimeLine.h"
#include "VideoOut.h"
#include "kit/Log.h"
#include "kit/Prompts.h"
#include "win32/module.h"

std::vector<char16_t> CopyDataPayload(const QString& path) {
  std::vector<char16_t> bytes(path.utf16(), path.utf16() + path.size());
  bytes.push_back(u'\0');
  return bytes;
}

QString CopyDataText(const COPYDATASTRUCT& cds) {
  if (!cds.lpData) return QString();
  const auto* text = static_cast<const char16_t*>(cds.lpData);
  // cbData counts bytes and a unit takes two: 9 bytes give 4 units, and the odd byte is left out.
  const size_t units = cds.cbData / sizeof(char16_t);
  size_t n = 0;
  while (n < units && text[n]) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

THandOverOptions& HandOverOptions() {
  static THandOverOptions options;
  return options;
}

bool SendToDiscwright(TfrmPavonex* main, const QString& path) {
  HWND target = FindWindowW(kDiscwrightClass, kDiscwrightCaption);
  if (!target) return false;
  main->showMinimized();
  std::vector<char16_t> payload = CopyDataPayload(path);
  // The size includes the NUL: a path of 10 units sends 11, or 22 bytes. payload has to live until
  // SendMessageW returns.
  COPYDATASTRUCT cds{kCopyDataProjectPath, static_cast<DWORD>(payload.size() * sizeof(char16_t)), payload.data()};
  // Once sent the hand-over counts as done, whatever the reply.
  SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  return true;
}

namespace {
bool StartDiscwright(const QString& path) {
  const THandOverOptions& options = HandOverOptions();
  QString folder = options.programFolder;
  if (folder.isEmpty()) folder = QString::fromStdString(win32::ModuleFolder(nullptr));
  if (!folder.endsWith('/')) folder += '/';
  const QString program = folder + "Discwright";
  // An argument vector, never a shell: the path cannot become a command.
  const QStringList args{path, "PXS"};
  if (options.start) return options.start(program, args);
  return QFileInfo(program).isExecutable() && QProcess::startDetached(program, args);
}
}  // namespace

void CreateDVD(TfrmPavonex* main) {
  CTimeLineInstance* instance = main->GetTimeLineInstance();
  if (!instance || KTDocumentEmpty(instance)) {
    kit::MessageBox(main, "Sorry, the content is null and therefore can not create a DVD.", "Information",
                    MB_ICONWARNING);
    return;
  }
  if (main->ProjectPath().isEmpty()) {
    if (kit::MessageBox(main, "It is necessary to save the project before creating a DVD. Do you want to save it?",
                        "Information", MB_YESNO | MB_ICONINFORMATION) != IDYES)
      return;
    if (!main->SaveProjectAs()) return;
  } else if (!main->Saved() && !main->SaveProject(main->ProjectPath())) {
    return;
  }
  // Read after the saving, since SaveProjectAs may just have given the project its path.
  const QString path = main->ProjectPath();
  if (SendToDiscwright(main, path)) return;
  if (StartDiscwright(path)) {
    main->showMinimized();
    return;
  }
  WriteLog("Failed to start the DVD program", 2);
  kit::MessageBox(main, "Sorry. Failed to activate Discwright.", "Warning", MB_ICONWARNING);
}

void ReceiveProject(TfrmPavonex* main, const QString& path) {
  // SendToDiscwright and CreateDVD minimise this window, so a project coming back often finds it
  // that way.
  if (main->isMinimized()) main->showMaximized();
  main->raise();
  main->activateWindow();
  // The project already open is neither asked about nor loaded again.
  if (path == main->ProjectPath()) return;
  if (main->AskToSave() == IDCANCEL) return;
  if (TfrmVideoOut* out = CurrentVideoOut()) {
    // If the job is not cancelled, the open project stays and the received path is dropped.
    if (!out->CancelRunningJob()) return;
    // The engine must let go of the document before it is replaced.
    out->ReleaseJob();
    out->close();
  }
  if (main->LoadProjectFile(path)) {
    main->SetReceivedProject(path);
    return;
  }
  kit::MessageBox(main, QString("The source file %1 is invalid, please select another one.").arg(path),
                  "Information", MB_ICONWARNING);
  main->SetReceivedProject(QString());
}
