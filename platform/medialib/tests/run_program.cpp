/*
 * Runs a child with its standard output on a pipe, gathers the text until the pipe closes, then
 * reaps the child for its exit status.
 */
#include "run_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fixtures {

int RunProgram(const std::vector<std::string>& argv, std::string* output, const std::string& marker,
               const std::function<void(int)>& whenAt) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or read would never see the end of the output.
  close(out[1]);
  std::string text;
  char buffer[4096];
  if (spawned == 0)
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
      // Searching all the text so far finds a marker split across two reads; testing before the
      // append lets whenAt run only once.
      const bool before = marker.empty() || text.find(marker) != std::string::npos;
      text.append(buffer, size_t(n));
      if (!before && text.find(marker) != std::string::npos && whenAt) whenAt(pid);
    }
  close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  // A child ended by a signal gives -1, like a failed pipe or spawn.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fixtures
