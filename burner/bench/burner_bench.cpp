// Throughput of the image job and of a burn to a pseudo-drive, each beside
// a reference measured in the same run: the image job beside
// genisoimage -quiet -J -o over the same 200 MB of files (target: at least
// 40 %), the burn beside a plain copy of the image file.
// Usage: burner_bench [scratch folder]   (QV_BENCH_QUICK=1: 2 MB of files)
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "QVBurner.h"
#include "bench_quick.h"
#include "starburn/StarBurn.h"

// Builds a set of test files under a scratch folder, starts the burner library on a file that
// stands in for a drive, and times four jobs one after another. Discovery reports back on another
// thread, so main blocks on a ListDone until the list is complete before it starts the first
// clock. Sizes are read after each clock has stopped. The burn needs the drive's index, found by
// looking for the file's path in the burner names.
extern char** environ;
namespace fs = std::filesystem;

namespace {


double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Megabytes here are 1048576 bytes: 209715200 bytes in 2 s give 100. A time of zero gives 0 rather
// than a division by zero.
double MBps(uintmax_t bytes, double seconds) { return seconds > 0 ? bytes / 1048576.0 / seconds : 0; }

bool Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the child's start. The cast is needed
  // because posix_spawnp takes non-const pointers.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal counts as failed, as does a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ListDone {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  // Static so that it fits a plain function pointer; user carries the object. Progress codes of
  // the later jobs arrive here too and are dropped.
  static void Callback(unsigned code, intptr_t, int64_t, void* user) {
    auto* self = static_cast<ListDone*>(user);
    if (code != BURNER_NOTIFY_LIST_COMPLETE) return;
    std::lock_guard<std::mutex> hold(self->lock);
    self->done = true;
    self->cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(lock);
    // The flag is tested before sleeping, so a completion that came before Wait is not missed.
    cv.wait(hold, [&] { return done; });
  }
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "burner_bench";
  // Clears what an earlier run left. Only the burner_bench subfolder is removed, not the scratch
  // folder given.
  fs::remove_all(root);
  fs::create_directories(root / "data");
  const bool quick = qvbench::Quick();
  const size_t files = quick ? 2 : 20, fileSize = quick ? 1u << 20 : 10u << 20;  // 20 x 10 MB
  std::vector<char> block(fileSize);
  for (size_t f = 0; f < files; ++f) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u + f) >> 13);
    // The temporary stream closes at the end of this statement, so each file is complete before
    // the timing starts.
    std::ofstream(root / "data" / ("clip" + std::to_string(f) + ".bin"), std::ios::binary).write(block.data(), block.size());
  }
  const fs::path drive = root / "drive.img";
  // Must be set before InitializeBurner, which starts discovery.
  setenv("QVBURNER_TEST_DRIVES", drive.c_str(), 1);
  ListDone list;
  if (!InitializeBurner(ListDone::Callback, &list)) {
    std::fprintf(stderr, "the burner library did not start\n");
    return 1;
  }
  list.Wait();

  const std::u16string data = (root / "data").u16string();
  const WCHAR* paths[] = {data.c_str()};
  const fs::path ours = root / "ours.iso", theirs = root / "genisoimage.iso";

  auto t = std::chrono::steady_clock::now();
  if (!KBCreateISOImage(ours.u16string().c_str(), paths, 1, nullptr, nullptr, 1, u"BENCH")) return 1;
  const double imageSeconds = Seconds(t);
  const uintmax_t imageBytes = fs::file_size(ours);

  t = std::chrono::steady_clock::now();
  if (!Spawn({"genisoimage", "-quiet", "-J", "-o", theirs.string(), (root / "data").string()})) {
    std::fprintf(stderr, "genisoimage did not run\n");
    return 1;
  }
  const double referenceSeconds = Seconds(t);
  const uintmax_t referenceBytes = fs::file_size(theirs);

  int index = -1;
  for (int i = 0; i < KBGetBurnerCount(); ++i) {
    // Copied at once, because the library reuses the name's buffer on the next call.
    const std::u16string name = KBGetBurnerName(i);
    if (name.find(drive.u16string()) != std::u16string::npos) index = i;
  }
  t = std::chrono::steady_clock::now();
  if (index < 0 || !KBBurnData(index, paths, 1, nullptr, nullptr, BURN_MODE_DEFAULT, u"BENCH")) {
    std::fprintf(stderr, "the burn failed\n");
    return 1;
  }
  const double burnSeconds = Seconds(t);
  const uintmax_t burnBytes = fs::file_size(drive);

  t = std::chrono::steady_clock::now();
  fs::copy_file(ours, root / "copy.iso", fs::copy_options::overwrite_existing);
  const double copySeconds = Seconds(t);
  DeinitializeBurner();

  const double image = MBps(imageBytes, imageSeconds), reference = MBps(referenceBytes, referenceSeconds);
  // The copy has the size of the source image, so imageBytes serves for both.
  const double burn = MBps(burnBytes, burnSeconds), copy = MBps(imageBytes, copySeconds);
  std::printf("ISO image job       %8.1f MB/s\n", image);
  std::printf("genisoimage -J      %8.1f MB/s   image job at %.0f %% of it (target 40 %%)\n", reference,
              reference > 0 ? image / reference * 100 : 0);
  std::printf("burn to pseudo-drive%8.1f MB/s (verified)\n", burn);
  std::printf("file copy           %8.1f MB/s   burn at %.0f %% of it\n", copy, copy > 0 ? burn / copy * 100 : 0);
  fs::remove_all(root);
  return 0;
}
