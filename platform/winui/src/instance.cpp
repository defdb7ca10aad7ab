// The user's runtime folder, names for files in it, and the single-instance
// lock.
#include "win32/instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "win32/wstring.h"
#include "winui_internal.h"

namespace winui {

std::string NameHash(std::u16string_view name, bool foldCase) {
  std::u16string key(name);
  if (foldCase)
    for (auto& c : key)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // FNV-1a over the UTF-8 bytes: stable across runs and programs.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : win32::ToUtf8(key)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof(out), "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace winui

namespace win32 {

namespace {

bool IsFolder(const char* path) {
  struct stat st {};
  return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Without a runtime folder, one under the user's own cache folder: a fixed
// name in the shared temporary folder could be taken first by another user.
std::string CacheRuntimeFolder() {
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    cache = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(geteuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    cache = std::string(home) + "/.cache";
  }
  for (const std::string& dir : {cache, cache + "/pavonex"})
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return cache + "/pavonex/runtime";
}

}  // namespace

std::string UserRuntimeFolder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  const std::string dir = IsFolder(base) ? std::string(base) + "/pavonex" : CacheRuntimeFolder();
  if (dir.empty() || (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)) return {};
  // Only a real folder of this user, closed to everyone else, will do: a
  // folder planted by someone else could receive the messages or fake locks.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir + "/";
}

SingleInstanceLock::SingleInstanceLock(std::u16string_view name) {
  const std::string folder = UserRuntimeFolder();
  if (folder.empty()) return;
  const std::string path = folder + "lock-" + winui::NameHash(name, false);
  // Close-on-exec, so a program started from this one does not inherit it.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  state_ = errno == EWOULDBLOCK ? State::Busy : State::Failed;
  close(fd_);
  fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
  // The file stays: removing it would let a starting program lock a new
  // file while another still holds the old one.
  if (fd_ >= 0) close(fd_);
}

}  // namespace win32
