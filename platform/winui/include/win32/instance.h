#pragma once
// One running instance per program: a lock file in the user's runtime
// folder, held with flock for the life of the process. The system drops the
// lock when the process ends, however it ends, so a crash leaves no stale
// lock behind.
#include <string>
#include <string_view>

#include "win32/wintypes.h"

namespace win32 {

// The user's private runtime folder for the programs ("$XDG_RUNTIME_DIR/
// pavonex/", or "$XDG_CACHE_HOME/pavonex/runtime/" (by default under
// "~/.cache") without it, never a guessable shared path), made on first use with
// mode 0700, with a trailing '/'. Empty when it cannot be made or is not
// the user's own private folder.
QV_API std::string UserRuntimeFolder();

class QV_API SingleInstanceLock {
 public:
  enum class State {
    Held,    // this process is the one instance
    Busy,    // another process holds the lock
    Failed,  // no lock file could be opened (the state is unknown)
  };
  // Tries once, without waiting. name: the program's instance name.
  explicit SingleInstanceLock(std::u16string_view name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::Failed;
};

}  // namespace win32
