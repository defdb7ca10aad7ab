/*
 * Builds colour shows, runs the outside programs and reads their printed answers for the output
 * engine tests. A JobRecorder travels as a job's user pointer: Callback stores each report in it
 * while the test waits in WaitForEnd, both under one mutex. A static initialiser also registers an
 * environment, so the libraries start before the first test and stop after the last.
 */
#include "engine_fixtures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "libraries.h"
#include "win32/module.h"

namespace enginetest {

namespace {
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(outputjob::StartLibraries()); }
  void TearDown() override { outputjob::StopLibraries(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registration
// has to precede RUN_ALL_TESTS, which a namespace-scope initialiser ensures.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace

void AddColorShow(CTimeLineDoc& doc, const std::vector<std::pair<unsigned, int64_t>>& clips, unsigned transition,
                  int64_t transitionLength) {
  for (const auto& [argb, length] : clips) {
    const int index = doc.GetMediaCount();
    doc.AddColor(argb, true);
    ASSERT_EQ(doc.GetMediaCount(), index + 1);
    doc.SetElementTrackLength(index, length, ListMedia);
  }
  // The loop runs over neighbours in the whole document, so clips it held before the call get the
  // transition too. Two clips give one transition, at index 0.
  if (transition)
    for (int i = 0; i + 1 < doc.GetMediaCount(); ++i) {
      ASSERT_TRUE(doc.SetTransitionID(transition, i));
      ASSERT_TRUE(doc.SetTransitionLength(transitionLength, i));
    }
}

void JobRecorder::Callback(unsigned code, intptr_t param, int64_t, void* user) {
  auto& r = *static_cast<JobRecorder*>(user);
  // Runs before lock_ is taken, so the hook may itself call Events() without deadlocking.
  if (code == kPXNotifyProgress && r.onProgress) r.onProgress();
  std::lock_guard lock(r.lock_);
  r.events_.emplace_back(code, param);
  if (code == r.endCode) {
    r.end_ = static_cast<int>(param);
    r.ended_.notify_all();
  }
}

int JobRecorder::WaitForEnd() {
  std::unique_lock lock(lock_);
  // Ample for the short jobs of the tests on a loaded machine.
  ended_.wait_for(lock, std::chrono::minutes(5), [&] { return end_ >= 0; });
  return end_;
}

std::vector<std::pair<unsigned, intptr_t>> JobRecorder::Events() {
  std::lock_guard lock(lock_);
  return events_;
}

int RunOutputJob(const std::vector<std::string>& args, std::string& output) {
  // The word after the script becomes $0 and the rest "$@", so arguments with spaces stay whole.
  // With exec the tool replaces the shell, and its exit status is the one returned.
  std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", win32::ModuleFolder(nullptr) + "outputjob"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, &output);
}

Probe ProbeFile(const std::filesystem::path& file) {
  Probe p;
  std::string text;
  if (RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_frames,duration,"
                  "r_frame_rate:format=duration",
                  "-of", "default=nw=0", file.string()},
                 &text) != 0)
    return p;
  std::istringstream in(text);
  std::map<std::string, std::string> entry;
  for (std::string line; std::getline(in, line);) {
    if (line == "[STREAM]" || line == "[FORMAT]") {
      entry.clear();
    } else if (line == "[/STREAM]") {
      const std::string type = entry["codec_type"];
      auto& into = type == "video" ? p.video : p.audio;
      // Later streams of a type already found are dropped, and so are types other than video and
      // audio, though those pick p.audio above.
      if ((type == "video" || type == "audio") && into.empty()) into = entry;
    } else if (line == "[/FORMAT]") {
      p.duration = std::atof(entry["duration"].c_str());
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      entry[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  // A file with sound but no picture counts as not ok.
  p.ok = !p.video.empty();
  return p;
}

UmaskScope::UmaskScope(unsigned mask) : old_(umask(mask)) {}
UmaskScope::~UmaskScope() { umask(old_); }

LiveHold::LiveHold(const std::filesystem::path& path, bool folder) {
  if (folder) {
    std::filesystem::create_directories(path);
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  // The lock belongs to this open descriptor, so closing it in the destructor releases the hold;
  // the file itself stays.
  EXPECT_TRUE(fd_ >= 0 && flock(fd_, LOCK_EX) == 0) << path;
}

LiveHold::~LiveHold() {
  if (fd_ >= 0) close(fd_);
}

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace enginetest
