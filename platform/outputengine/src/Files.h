#pragma once
// Files the engine makes for itself: names it chooses, never names taken
// from a project. Temporaries and work folders are locked (flock) for as
// long as their job lives, so that a later job can tell those left by a
// killed job from a live job's and remove them.
#include <filesystem>
#include <string>

namespace outputengine {

// A temporary file or work folder, locked until destroyed (the file or
// folder itself stays; the job removes it or renames it into place).
class HeldPath {
 public:
  HeldPath() = default;
  ~HeldPath();
  HeldPath(const HeldPath&) = delete;
  HeldPath& operator=(const HeldPath&) = delete;
  const std::filesystem::path& path() const { return path_; }
  bool empty() const { return path_.empty(); }
  int fd() const { return fd_; }
  // Takes over a locked descriptor of path.
  void Hold(std::filesystem::path path, int fd);
  // Unlocks and forgets the path.
  void Release();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Reserves a new empty file ".pxout-XXXXXX<suffix>" in folder, locked for
// the job's life, after removing those of the same suffix that no live job
// holds; false (temp empty) when the folder cannot take one.
bool ReserveTempFile(const std::filesystem::path& folder, const std::string& suffix, HeldPath& temp);
// A fresh private work folder "pxwork-XXXXXX" under parent (mode 0700),
// locked for the job's life, after removing (with removeStale) this user's
// work folders there that no live job holds; false (work empty) on failure.
bool HoldWorkFolder(const std::filesystem::path& parent, HeldPath& work, bool removeStale = true);
// Removes a file or folder tree, ignoring errors.
void RemoveQuietly(const std::filesystem::path& path);

// False, with the reason, when target exists and the user may not replace
// it (a file made read-only is kept, as the project saves keep theirs).
bool MayReplace(const std::filesystem::path& target, std::string& error);
// Gives the finished temporary the mode of the file it replaces (0666 less
// the umask when new) and renames it over target; false with the reason,
// target untouched, when target may not be replaced or the rename fails.
bool PutInPlace(const HeldPath& temp, const std::filesystem::path& target, std::string& error);
// Folders 0777 and files 0666 less the umask through a tree the engine
// built in a private folder.
void GiveUsualModes(const std::filesystem::path& tree);

}  // namespace outputengine
