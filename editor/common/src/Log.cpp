/*
 * Prefixes a text with its level and passes it as UTF-16 to the log library, which OpenLog starts
 * once the log folder has been ensured and CloseLog shuts down.
 */
#include "kit/Log.h"

#include "kit/Folders.h"
#include "qvlog.h"

void WriteLog(const QString& text, int level) {
  const char* prefix = level == llWarning ? "Warning: " : level == llError ? "Error: " : "Info: ";
  const std::u16string line = (QString::fromLatin1(prefix) + text).toStdU16String();
  OrvoLogTextW(line.c_str());
}

namespace kit {

bool OpenLog() {
  const QString folder = LogFolder();
  EnsureFolder(folder);
  const std::u16string f = folder.toStdU16String();
  return InitializeOrvoLog(f.c_str()) != 0;
}

void CloseLog() { DeInitializeOrvoLog(); }

}  // namespace kit
