/*
 * Turns printf-style or UTF-16 text into UTF-8 lines and passes each through WriteLine, which
 * hands it to an optional sink and then to the open log file. One mutex guards the file, its path
 * and that sink, so lines from several threads don't mix. Opening the log is needed only for the
 * file: before that and after closing, lines still reach the sink. User notices are logged the
 * same way, then go to a second sink with a mutex of its own.
 */
#include "qvlog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Built on first use, so code that logs during start-up finds it ready.
LogState& State() {
  static LogState s;
  return s;
}

void WriteLine(const std::string& line) {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  // Called with the mutex held, so sink calls never overlap. A sink must not log or call this
  // file's line-sink and log-file functions, as they would wait for the same mutex.
  if (s.sink) s.sink(line);
  if (!s.file) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  // The line is an argument, not part of the format, so a percent sign in it stays text.
  // Nanoseconds / 1000000 gives the three digits of milliseconds.
  std::fprintf(s.file, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%u] %s\n", t.tm_year + 1900, t.tm_mon + 1,
               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000, GetCurrentThreadId(),
               line.c_str());
  // Flushed line by line, so what was logged before a crash is already out of the program's
  // buffer.
  std::fflush(s.file);
}

bool MakeFolders(const std::string& folder) {
  // Makes each parent before its child: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the
  // leading slash.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      const std::string part = folder.substr(0, i);
      // A folder that is already there is no failure.
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// printf-style formatting with this system's conventions: %ls (and %s with
// the l modifier) takes a UTF-16 string, and %I64d / %I64u / %I64x take
// 64-bit integers. %n is never honoured.
std::string Format(const char* f, va_list ap) {
  std::string out;
  char buf[512];
  while (*f) {
    if (*f != '%') {
      out += *f++;
      continue;
    }
    const char* specStart = f++;
    if (*f == '%') {
      out += '%';
      ++f;
      continue;
    }
    // Flags, width and precision are gathered here without the length, which each case below adds
    // to suit the type it prints.
    std::string spec = "%";
    while (*f && std::strchr("-+ #0", *f)) spec += *f++;
    if (*f == '*') {
      // A negative width turns into a minus sign and a number, which snprintf reads as
      // left-aligned, as printf does.
      spec += std::to_string(va_arg(ap, int));
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') spec += *f++;
    }
    if (*f == '.') {
      spec += *f++;
      if (*f == '*') {
        spec += std::to_string(va_arg(ap, int));
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') spec += *f++;
      }
    }
    enum { None, Char, Short, Long, LongLong, Size, Max, Ptrdiff, LongDouble } len = None;
    // Tested before the single letters. I32 leaves len at None, since a plain int already has 32
    // bits.
    if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
      len = LongLong;
      f += 3;
    } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
      f += 3;
    } else if (f[0] == 'h' && f[1] == 'h') {
      len = Char;
      f += 2;
    } else if (f[0] == 'l' && f[1] == 'l') {
      len = LongLong;
      f += 2;
    } else if (*f == 'h') {
      len = Short;
      ++f;
    } else if (*f == 'l') {
      len = Long;
      ++f;
    } else if (*f == 'z') {
      len = Size;
      ++f;
    } else if (*f == 'j') {
      len = Max;
      ++f;
    } else if (*f == 't') {
      len = Ptrdiff;
      ++f;
    } else if (*f == 'L') {
      len = LongDouble;
      ++f;
    }
    const char conv = *f;
    if (!conv) {
      out += specStart;  // a cut-off conversion is printed as it stands
      break;
    }
    ++f;
    int n = 0;
    switch (conv) {
      case 'd':
      case 'i': {
        // The type read must match what the caller passed, or the later arguments would be read
        // from the wrong place. char and short arrive as int.
        const long long v = len == LongLong ? va_arg(ap, long long)
                            : len == Long   ? va_arg(ap, long)
                            : len == Size || len == Ptrdiff ? static_cast<long long>(va_arg(ap, ptrdiff_t))
                            : len == Max    ? static_cast<long long>(va_arg(ap, intmax_t))
                                            : va_arg(ap, int);
        // Every length is widened to long long, so one format serves all: "%5d" becomes "%5lld",
        // and 42 prints as "   42".
        n = std::snprintf(buf, sizeof(buf), (spec + "lld").c_str(), v);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        unsigned long long v = len == LongLong ? va_arg(ap, unsigned long long)
                               : len == Long   ? va_arg(ap, unsigned long)
                               : len == Size || len == Ptrdiff ? va_arg(ap, size_t)
                               : len == Max    ? static_cast<unsigned long long>(va_arg(ap, uintmax_t))
                                               : va_arg(ap, unsigned int);
        // A negative char arrives widened to int, so without the mask %hhx of -1 would print
        // ffffffff instead of ff.
        if (len == Char) v &= 0xFF;
        if (len == Short) v &= 0xFFFF;
        n = std::snprintf(buf, sizeof(buf), (spec + "ll" + conv).c_str(), v);
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (len == LongDouble) {
          n = std::snprintf(buf, sizeof(buf), (spec + "L" + conv).c_str(), va_arg(ap, long double));
        } else {
          n = std::snprintf(buf, sizeof(buf), (spec + conv).c_str(), va_arg(ap, double));
        }
        break;
      case 'c':
        if (len == Long) {
          const char16_t c = static_cast<char16_t>(va_arg(ap, int));
          out += win32::ToUtf8(std::u16string_view(&c, 1));
          // The character is already in out, so the append from buf after the switch is skipped.
          continue;
        }
        n = std::snprintf(buf, sizeof(buf), (spec + "c").c_str(), va_arg(ap, int));
        break;
      case 's': {
        std::string text;
        if (len == Long) {
          const auto* w = va_arg(ap, const char16_t*);
          text = w ? win32::ToUtf8(w) : "(null)";
        } else {
          const char* a = va_arg(ap, const char*);
          text = a ? a : "(null)";
        }
        // Strings may be longer than buf, so the first call only measures. Width and precision
        // count UTF-8 bytes.
        const int need = std::snprintf(nullptr, 0, (spec + "s").c_str(), text.c_str());
        if (need > 0) {
          // The extra byte takes snprintf's terminator and is cut off again below.
          std::string piece(static_cast<size_t>(need) + 1, '\0');
          std::snprintf(piece.data(), piece.size(), (spec + "s").c_str(), text.c_str());
          piece.resize(static_cast<size_t>(need));
          out += piece;
        }
        continue;
      }
      case 'p':
        n = std::snprintf(buf, sizeof(buf), (spec + "p").c_str(), va_arg(ap, void*));
        break;
      // The pointer is taken from the list to keep the later arguments in step, but nothing is
      // written through it.
      case 'n':
        (void)va_arg(ap, void*);
        continue;
      default:
        out.append(specStart, f);  // unknown conversion: kept as text
        continue;
    }
    // snprintf returns the length it wanted, so a number of 600 characters is cut to the 511 that
    // buf holds.
    if (n > 0) out.append(buf, std::min<size_t>(static_cast<size_t>(n), sizeof(buf) - 1));
  }
  return out;
}

}  // namespace

void OrvoPrintfTextA(const char* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::string line = Format(format, ap);
  va_end(ap);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Line breaks at the end are gone by now, because WriteLine adds its own.
  WriteLine(line);
}

int InitializeOrvoLog(const WCHAR* folder) {
  std::string dir = win32::ToUtf8(folder);
  if (dir.empty()) dir = win32::WritableFolderBeside(nullptr) + "Log";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!MakeFolders(dir)) return 0;
  std::string program = win32::ModulePath(nullptr);
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept.
  program = program.substr(program.rfind('/') + 1);
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char name[64];
  // The process id keeps apart two copies of a program started in the same second.
  std::snprintf(name, sizeof(name), "%04d%02d%02d-%02d%02d%02d-%d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(getpid()));
  const std::string path = dir + "/" + program + "-" + name;
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return 0;
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  // The old log is closed only once the new one is open, so a failed call leaves the earlier log
  // in use.
  if (s.file) std::fclose(s.file);
  s.file = f;
  s.path = path;
  return 1;
}

void OrvoLogTextW(const WCHAR* line) { WriteLine(win32::ToUtf8(line)); }

void DeInitializeOrvoLog() {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  // With no file open this does nothing, so closing twice is harmless.
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
}

namespace qvlog {

void SetLineSink(std::function<void(const std::string&)> sink) {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  // WriteLine holds the same mutex while it calls the sink, so once this returns the old sink is
  // no longer running.
  s.sink = std::move(sink);
}

std::string CurrentLogFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lk(s.mutex);
  return s.path;
}

namespace {
std::mutex g_noticeMutex;
std::function<void(const std::string&)> g_noticeSink;
}  // namespace

void TellUser(const std::string& text) {
  std::string line = text;  // one log line, whatever lines the box shows
  std::replace(line.begin(), line.end(), '\n', ' ');
  WriteLine(line);
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lk(g_noticeMutex);
    // Copied under the lock but called outside it, so a sink may keep a message box open without
    // blocking other threads. A sink being replaced may still get one last notice.
    sink = g_noticeSink;
  }
  if (sink) sink(text);
}

void SetNoticeSink(std::function<void(const std::string& text)> sink) {
  std::lock_guard<std::mutex> lk(g_noticeMutex);
  g_noticeSink = std::move(sink);
}

}  // namespace qvlog
