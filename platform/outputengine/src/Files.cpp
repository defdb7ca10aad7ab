/*
 * Reserves temporary files and work folders under random names, clears out leftovers, and moves a
 * finished file over its target. An flock on an open descriptor marks a path as in use; the kernel
 * drops that lock when its holder dies, so a matching entry whose lock can be taken belongs to no
 * running job. HeldPath carries the path and the locked descriptor from the reservation to
 * PutInPlace, which needs both and so must come before Release. Creation and locking are two
 * steps, so the reserving functions check after locking that the path still exists and otherwise
 * start again.
 */
#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "win32/resources.h"

namespace outputengine {
namespace {

// RemoveStale finds leftovers by these prefixes, so the names made below must keep to them.
constexpr char kTempPrefix[] = ".pxout-", kWorkPrefix[] = "pxwork-";
constexpr size_t kRandomChars = 6;  // mkstemp's XXXXXX

// The umask without changing it: the call pair below would open a window
// in which other threads create files with no mask.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  // Reached when no Umask line could be read: umask() tells the old mask only while setting a new
  // one, so the second call puts it back.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Locks fd unless another holder has it; false for a path that was taken
// away (another job's cleaning) between its creation and the lock.
bool LockFresh(int fd, bool wait) {
  struct stat st {};
  // A signal can interrupt the wait, which is then taken up again; with LOCK_NB a lock held
  // elsewhere gives another error and ends in false.
  while (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Removes folder's entries named prefix + XXXXXX + suffix of this user,
// of the given kind, that no live job holds.
void RemoveStale(const std::filesystem::path& folder, const std::string& prefix, const std::string& suffix,
                 bool folders) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // For the suffix ".mp4" a temporary's name has 7 + 6 + 4 = 17 characters. Testing the length
    // first also keeps the subtraction below from wrapping.
    if (name.size() != prefix.size() + kRandomChars + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::filesystem::path path = folder / name;
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a FIFO of that name from blocking
    // the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folders ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    struct stat st {};
    // Kind and owner are read from the open descriptor, and the lock is tried without waiting so
    // that a live job's entry is passed over. The removal happens while the lock is held.
    if (fstat(fd, &st) == 0 && (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == geteuid() &&
        LockFresh(fd, false))
      RemoveQuietly(path);
    close(fd);
  }
  closedir(dir);
}

}  // namespace

HeldPath::~HeldPath() { Release(); }

void HeldPath::Hold(std::filesystem::path path, int fd) {
  Release();
  path_ = std::move(path);
  fd_ = fd;
}

void HeldPath::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

bool ReserveTempFile(const std::filesystem::path& folder, const std::string& suffix, HeldPath& temp) {
  temp.Release();
  RemoveStale(folder, kTempPrefix, suffix, false);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = (folder / (kTempPrefix + std::string(kRandomChars, 'X') + suffix)).string();
    const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return false;
    // Failure here means another job's cleaning took the new file before it was locked, so the
    // next attempt makes another name.
    if (LockFresh(fd, true)) return temp.Hold(name, fd), true;
    close(fd);
  }
  return false;
}

bool HoldWorkFolder(const std::filesystem::path& parent, HeldPath& work, bool removeStale) {
  work.Release();
  if (removeStale) RemoveStale(parent, kWorkPrefix, "", true);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = (parent / (kWorkPrefix + std::string(kRandomChars, 'X'))).string();
    if (!mkdtemp(name.data())) return false;
    // mkdtemp gives a name but no descriptor, and the lock needs one.
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    if (LockFresh(fd, true)) return work.Hold(name, fd), true;
    close(fd);
  }
  return false;
}

void RemoveQuietly(const std::filesystem::path& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool MayReplace(const std::filesystem::path& target, std::string& error) {
  if (win32::TargetWritable(target.string())) return true;
  error = "the file " + target.string() + " is read-only";
  return false;
}

bool PutInPlace(const HeldPath& temp, const std::filesystem::path& target, std::string& error) {
  // Asked first because rename needs write permission on the folder, not on the target, and would
  // replace a read-only file.
  if (!MayReplace(target, error)) return false;
  struct stat st {};
  // A target of mode 0640 stays 0640; a new one under umask 022 gets 0666 & ~022 = 0644.
  const mode_t mode = stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
  // The mode is set before the rename, so the target does not appear with the temporary's private
  // mode.
  if (fchmod(temp.fd(), mode) != 0 || rename(temp.path().c_str(), target.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void GiveUsualModes(const std::filesystem::path& tree) {
  const mode_t mask = CurrentUmask();
  std::error_code ec;
  std::filesystem::permissions(tree, static_cast<std::filesystem::perms>(0777 & ~mask), ec);
  for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Setting permissions follows links, so a link here would change the mode of whatever it
    // points to.
    if (it->is_symlink(ec)) continue;
    const bool folder = it->is_directory(ec);
    std::filesystem::permissions(it->path(), static_cast<std::filesystem::perms>((folder ? 0777 : 0666) & ~mask), ec);
  }
}

}  // namespace outputengine
