#include "Files.h"

#include <stdlib.h>
#include <unistd.h>

#include <system_error>

namespace outputengine {

std::filesystem::path ReserveTempFile(const std::filesystem::path& folder, const std::string& suffix) {
  std::string name = (folder / (".pxout-XXXXXX" + suffix)).string();
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  close(fd);
  return name;
}

std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent) {
  std::string name = (parent / "pxwork-XXXXXX").string();
  if (!mkdtemp(name.data())) return {};
  return name;
}

void RemoveQuietly(const std::filesystem::path& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace outputengine
