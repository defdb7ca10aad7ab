/*
 * Runs an outside program to its end, collecting its error output through a pipe, while another
 * thread may ask it to stop. Run spawns the child, drains the pipe until it closes, then waits for
 * the exit status. Kill shares pid_ and killed_ with it under one lock. killed_ is never reset, so
 * after a Kill every later Run on the same object fails too.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace outputengine {

bool ChildProcess::Run(const std::vector<std::string>& argv, const Options& options, std::string& error) {
  int errPipe[2];
  // Close-on-exec keeps both pipe ends out of the child; only the copy made on its standard error
  // survives. A stray write end left open would hold back the end of file that Run reads up to.
  if (pipe2(errPipe, O_CLOEXEC) != 0) return error = "cannot start " + argv[0], false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in = options.stdinFile.empty() ? "/dev/null" : options.stdinFile.string();
  const std::string out = options.stdoutFile.empty() ? "/dev/null" : options.stdoutFile.string();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling and nothing blocked.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp, args;
  // The pointers are taken only once env is complete, since growing the vector could move the
  // strings they point to.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int spawned;
  {
    // Spawning and recording the pid under one lock leaves no gap for Kill: it either comes first
    // and prevents the start, or finds a pid to signal.
    std::lock_guard lock(lock_);
    spawned = killed_ ? ECANCELED : posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    if (spawned == 0) pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's own write end must go before the read loop, or the loop would never see end of
  // file.
  close(errPipe[1]);
  if (spawned != 0) {
    close(errPipe[0]);
    error = spawned == ECANCELED ? "stopped" : "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return false;
  }
  std::string errors;
  char buffer[4096];
  for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;) {
    errors.append(buffer, size_t(n));
    // Only the tail is kept: past 65,536 bytes the text is cut to its last 16,384, so a chatty
    // program cannot grow it without bound.
    if (errors.size() > 64 * 1024) errors.erase(0, errors.size() - 16 * 1024);
  }
  close(errPipe[0]);
  // Wait without reaping, forget the pid, then reap: a Kill never signals
  // a pid that might already name another process.
  siginfo_t info{};
  while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  bool killed;
  {
    std::lock_guard lock(lock_);
    pid_ = 0;
    killed = killed_;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that exits with 0 after a Kill still counts as stopped.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !killed) return true;
  if (errors.size() > 600) errors.erase(0, errors.size() - 600);
  error = argv[0] + (killed ? std::string(" stopped") : " failed: " + errors);
  return false;
}

void ChildProcess::Kill() {
  std::lock_guard lock(lock_);
  killed_ = true;
  // The test for a positive pid matters because kill with pid 0 would signal the caller's whole
  // process group.
  if (pid_ > 0) kill(pid_, SIGTERM);
}

}  // namespace outputengine
