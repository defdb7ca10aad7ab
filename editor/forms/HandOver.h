#pragma once
// Handing a project between the editor and the DVD authoring program: a
// WM_COPYDATA message to the other program's published main window, or a
// new process of it with the path on its command line.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "win32/copydata.h"

class TfrmPavonex;

// The tag of a project path hand-over.
constexpr ULONG_PTR kCopyDataProjectPath = 74;
// The DVD program's main window, as it publishes it.
inline const char16_t* const kDiscwrightClass = u"TfrmDiscwright";
inline const char16_t* const kDiscwrightCaption = u"Brentiax Discwright Tessaly Edition";

// The bytes of a path hand-over: the path in UTF-16 and one NUL.
std::vector<char16_t> CopyDataPayload(const QString& path);
// The text of a received message: up to its first NUL, never past cbData.
QString CopyDataText(const COPYDATASTRUCT& cds);

// Where the DVD program is started from and how; tests replace them.
struct THandOverOptions {
  QString programFolder;  // empty: the editor's own folder
  std::function<bool(const QString& program, const QStringList& args)> start;  // empty: a detached process
};
THandOverOptions& HandOverOptions();

// Sends the path to the DVD program's window when it exists (minimising
// the main window first); false when there is no such window.
bool SendToDiscwright(TfrmPavonex* main, const QString& path);
// The Create DVD command: checks, saves, then sends or starts the program.
void CreateDVD(TfrmPavonex* main);
// Opens a path the DVD program sent.
void ReceiveProject(TfrmPavonex* main, const QString& path);
