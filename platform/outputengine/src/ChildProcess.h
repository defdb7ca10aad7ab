#pragma once
// Outside programs the DVD job runs: started with an argument vector (never
// a shell), standard input and output optionally from and to files, the
// error output kept for the log; a stop request ends them.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace outputengine {

class ChildProcess {
 public:
  struct Options {
    std::filesystem::path stdinFile, stdoutFile;  // empty: /dev/null
    std::vector<std::string> environment;         // NAME=value added to ours
  };
  // Runs the program to its end; true when it exited with 0. error gets the
  // tail of its error output otherwise.
  bool Run(const std::vector<std::string>& argv, const Options& options, std::string& error);
  // Ends the running program (any thread); Run then returns false.
  void Kill();

 private:
  std::mutex lock_;
  int pid_ = 0;
  bool killed_ = false;
};

}  // namespace outputengine
