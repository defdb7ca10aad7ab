/*
 * Opens and reads regular files only, so that a FIFO or a device cannot block the caller or feed
 * it without end. OpenRegularFile does the checking, and the other functions build on it and close
 * the descriptor it returns.
 */
#include "win32/regularfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

int OpenRegularFile(const std::string& path) {
  if (path.empty()) return errno = ENOENT, -1;
  // Without O_NONBLOCK the open itself waits for a FIFO's writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  // The open descriptor is checked, not the path, so what was checked is what gets read.
  // O_NONBLOCK is then taken off again.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Saved first because close may change errno.
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    close(fd);
    return errno = error, -1;
  }
  return fd;
}

bool IsReadableRegularFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::vector<unsigned char>& bytes) {
  bytes.clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  // A file of exactly maxBytes is still accepted.
  if (ok && st.st_size > maxBytes) ok = false, errno = EFBIG;
  if (ok) bytes.resize(static_cast<size_t>(st.st_size));
  // The file may shrink while read: what is there is taken, never more
  // than the size checked.
  size_t got = 0;
  // read may deliver less than asked, so it is repeated until the buffer is full or the file ends.
  while (ok && got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) bytes.clear();
  else bytes.resize(got);
  return ok;
}

}  // namespace win32
