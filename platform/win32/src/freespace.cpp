/*
 * Reports the space on the volume that holds a folder, by calling statvfs on the nearest path that
 * exists. GetDiskFreeSpaceExW converts the name, lets StatNearest climb to an existing parent, and
 * turns block counts into bytes. An environment variable can replace both free figures, while the
 * total stays the volume's own.
 */
#include "win32/freespace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "win32/wstring.h"

namespace {

// A folder that does not exist yet (an output path being chosen) is on the
// volume of its nearest existing parent.
bool StatNearest(std::string path, struct statvfs& st) {
  if (path.empty()) path = ".";
  for (;;) {
    if (statvfs(path.c_str(), &st) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // For a missing /data/new/out this tries /data/new, then /data, then /.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
      if (path == ".") return false;
      path = ".";
    } else if (slash == 0) {
      if (path == "/") return false;
      path = "/";
    } else {
      path.resize(slash);
    }
  }
}

// Text after the number or a value out of range rejects the override and leaves bytes untouched.
bool FreeOverride(ULONGLONG& bytes) {
  const char* v = std::getenv("QV_FREE_SPACE_BYTES");
  if (!v || !*v) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(v, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  bytes = n;
  return true;
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes,
                         ULARGE_INTEGER* totalNumberOfFreeBytes) {
  struct statvfs st {};
  if (!StatNearest(win32::ToUtf8(directory), st)) return FALSE;
  // The block counts are in units of f_frsize; f_bsize stands in when that is zero.
  const ULONGLONG unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  ULONGLONG avail = static_cast<ULONGLONG>(st.f_bavail) * unit;
  ULONGLONG free = static_cast<ULONGLONG>(st.f_bfree) * unit;
  ULONGLONG staged = 0;
  if (FreeOverride(staged)) avail = free = staged;
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = avail;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(st.f_blocks) * unit;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = free;
  return TRUE;
}
