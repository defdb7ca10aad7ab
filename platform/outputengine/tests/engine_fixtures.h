#pragma once
// Shared ground of the output engine tests: the libraries started once,
// colour shows, a callback that records what a job reports, and the outside
// programs that judge the results.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QVPavonex.h"
#include "TimeLineDoc.h"
#include "run_program.h"

namespace enginetest {

constexpr int64_t kSecond = 10000000;

// Appends one colour clip per (ARGB, length), then the transition
// (id, length) between each pair.
void AddColorShow(CTimeLineDoc& doc, const std::vector<std::pair<unsigned, int64_t>>& clips, unsigned transition = 0,
                  int64_t transitionLength = 0);

// Everything a job reported, and a wait for its end.
class JobRecorder {
 public:
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user);
  // The end's param; -1 when it did not come within a generous time.
  int WaitForEnd();
  std::vector<std::pair<unsigned, intptr_t>> Events();
  // Called on the job's thread at every progress report.
  std::function<void()> onProgress;
  // The code that ends the job (the video job's; the DVD job ends with 10005).
  unsigned endCode = kPXNotifyEnd;

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::vector<std::pair<unsigned, intptr_t>> events_;
  int end_ = -1;
};

using fixtures::RunProgram;

// The outputjob tool's exit status, with what it printed to both outputs.
int RunOutputJob(const std::vector<std::string>& args, std::string& output);

// The first video and first audio stream of a file, as ffprobe reads them
// (frames counted).
struct Probe {
  bool ok = false;
  std::map<std::string, std::string> video, audio;
  double duration = 0;
};
Probe ProbeFile(const std::filesystem::path& file);

// The umask set for a scope.
class UmaskScope {
 public:
  explicit UmaskScope(unsigned mask);
  ~UmaskScope();
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  unsigned old_;
};

// Holds a file or folder as a live job holds its temporaries (an flock on
// it) for the scope's life; made when missing.
class LiveHold {
 public:
  LiveHold(const std::filesystem::path& path, bool folder);
  ~LiveHold();
  LiveHold(const LiveHold&) = delete;
  LiveHold& operator=(const LiveHold&) = delete;

 private:
  int fd_ = -1;
};

// Permission bits of a file or folder.
unsigned ModeOf(const std::filesystem::path& path);

// A file's entries in a folder, for checking that nothing was left behind.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace enginetest
