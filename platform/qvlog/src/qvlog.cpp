#include "qvlog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "win32/module.h"
#include "win32/sync.h"
#include "win32/wstring.h"

namespace {

struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  std::string path;
  std::function<void(const std::string&)> sink;
};

LogState& State() {
  static LogState s;
  return s;
}

void WriteLine(const std::string& line) {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  if (s.sink) s.sink(line);
  if (!s.file) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  std::fprintf(s.file, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%u] %s\n", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000, GetCurrentThreadId(),
               line.c_str());
  std::fflush(s.file);
}

bool MakeFolders(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      const std::string part = folder.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace

void OrvoPrintfTextA(const char* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, ap);
    line.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  WriteLine(line);
}

int InitializeOrvoLog(const WCHAR* folder) {
  std::string dir = win32::ToUtf8(folder);
  if (dir.empty()) dir = win32::WritableFolderBeside(nullptr) + "Log";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!MakeFolders(dir)) return 0;
  std::string program = win32::ModulePath(nullptr);
  program = program.substr(program.rfind('/') + 1);
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char name[64];
  std::snprintf(name, sizeof(name), "%04d%02d%02d-%02d%02d%02d-%d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(getpid()));
  const std::string path = dir + "/" + program + "-" + name;
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return 0;
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = f;
  s.path = path;
  return 1;
}

void OrvoLogTextW(const WCHAR* line) { WriteLine(win32::ToUtf8(line)); }

void DeInitializeOrvoLog() {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
}

namespace qvlog {

void SetLineSink(std::function<void(const std::string&)> sink) {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  s.sink = std::move(sink);
}

std::string CurrentLogFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  return s.path;
}

}  // namespace qvlog
