#pragma once
// Loads handed FIFOs must refuse them, never wait for a writer. A test runs
// the load through EndsDespiteFifos: should the load still be blocked after
// a generous bound, each FIFO is opened for writing (which releases a
// reader waiting in open() with an empty read), so that the test fails
// instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

namespace testsupport {

// Replaces path (a file or nothing) with a FIFO.
inline bool MakeFifo(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return mkfifo(path.c_str(), 0600) == 0;
}

// Runs work; false when it was still blocked on the FIFOs after a minute.
inline bool EndsDespiteFifos(const std::vector<std::filesystem::path>& fifos, const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    for (const auto& fifo : fifos) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
  return false;
}

}  // namespace testsupport
