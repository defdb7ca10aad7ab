/*
 * Lets a test watch work done on other threads and hand data over in the form the exports take.
 * The log and notice collectors guard their records with a mutex, so a discovery thread can append
 * while the test thread queries, and the notice collector also wakes a test that waits for the
 * list to be complete. Both are reached through a bare pointer held by the callback's owner, so
 * they must outlive the calls. The path array, the fixed time and the program runner serve as
 * input and as an independent check of the images written.
 */
#pragma once
// What the burner tests share: the log lines, the host callback's
// notices, and outside programs run with an argument vector.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QVBurner.h"
#include "qvlog.h"

extern char** environ;

namespace burnertest {

class LogCapture {
 public:
  LogCapture() {
    qvlog::SetLineSink([this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      lines_.push_back(line);
    });
  }
  // The constructor's lambda holds this, so the sink is replaced before the members go away.
  ~LogCapture() { qvlog::SetLineSink({}); }
  bool Has(const std::string& text) { return CountOf(text) > 0; }
  // Counts lines, not occurrences: a line that holds the text twice adds one. Has relies on the
  // lock taken here and must not take it too, as std::mutex is not recursive.
  int CountOf(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

struct Notice {
  unsigned code;
  intptr_t param;
  std::thread::id thread;
};

class Notices {
 public:
  static void Callback(unsigned code, intptr_t param, int64_t, void* user) {
    auto* self = static_cast<Notices*>(user);
    std::lock_guard<std::mutex> hold(self->lock_);
    // The thread id is taken inside the callback, which lets a test prove which thread sent the
    // notice.
    self->all_.push_back({code, param, std::this_thread::get_id()});
    self->changed_.notify_all();
  }
  // Waits for the notice that ends discovery.
  void WaitListComplete() {
    std::unique_lock<std::mutex> hold(lock_);
    // Calls Count rather than CountCode because the lock is already held. The predicate is tested
    // before sleeping, so a notice that came earlier is not missed; there is no time limit.
    changed_.wait(hold, [&] { return Count(BURNER_NOTIFY_LIST_COMPLETE) > 0; });
  }
  int CountCode(unsigned code) {
    std::lock_guard<std::mutex> hold(lock_);
    return Count(code);
  }
  std::vector<Notice> Of(unsigned code) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Notice> out;
    for (const auto& n : all_)
      if (n.code == code) out.push_back(n);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    all_.clear();
  }

 private:
  int Count(unsigned code) const {
    return static_cast<int>(std::count_if(all_.begin(), all_.end(), [&](const Notice& n) { return n.code == code; }));
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Notice> all_;
};

// Wed Dec 16 06:44:05 2026, local time.
inline time_t FixedTestTime() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 16;
  when.tm_hour = 6;
  when.tm_min = 44;
  when.tm_sec = 5;
  // With -1, mktime works out daylight saving itself, so the local clock reads 06:44:05 in the
  // zone of the machine.
  when.tm_isdst = -1;
  return std::mktime(&when);
}

// Paths as the exports take them: an array of UTF-16 strings it owns.
class PathList {
 public:
  PathList(std::initializer_list<std::filesystem::path> files) : PathList(std::vector<std::filesystem::path>(files)) {}
  explicit PathList(const std::vector<std::filesystem::path>& files) {
    for (const auto& f : files) texts_.push_back(f.u16string());
    // Pointers are taken once all the strings are in place; a growing vector moves its strings,
    // and short ones keep their characters inside the object.
    for (const auto& t : texts_) pointers_.push_back(t.c_str());
  }
  const WCHAR* const* data() const { return pointers_.data(); }
  int size() const { return static_cast<int>(pointers_.size()); }

 private:
  std::vector<std::u16string> texts_;
  std::vector<const WCHAR*> pointers_;
};

// Progress rose from 0 to 100 without going back.
inline void ExpectRisingProgress(const std::vector<Notice>& progress) {
  // A failed ASSERT leaves just this helper, which keeps front and back off an empty vector; the
  // calling test goes on.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().param, 0);
  EXPECT_EQ(progress.back().param, 100);
  // Equal neighbours pass: 0, 40, 40, 100 is fine, 0, 40, 39, 100 is not.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].param, progress[i - 1].param);
}

// Runs a program with an argument vector; its standard output, or nullopt
// when it could not run or failed.
inline std::optional<std::string> RunProgram(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent keeps its write end open, the read loop below would not see end of file after
  // the child exits.
  close(out[1]);
  if (r != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child with more output than the pipe holds
  // would block and not exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace burnertest
