// The flat exports: argument checks and forwarding to the device finder.
// No exception leaves them.
#include <memory>
#include <mutex>

#include "BurnerNames.h"
#include "DeviceFinder.h"
#include "DiscJobs.h"
#include "QVBurner.h"
#include "qvlog.h"

namespace {

// The lock covers the pointer and the flag, not the work done inside the finder; jobs are kept
// apart by the finder's own job lock.
struct Library {
  std::mutex lock;  // start and stop, and the finder pointer
  std::unique_ptr<CDeviceFinder> finder;
  // True from a successful kit start until the shutdown, so that the kit is shut down once for
  // each start.
  bool kitStarted = false;
};

Library& State() {
  // Never deleted, so an export called while the host's statics are being destroyed still finds a
  // valid lock.
  static Library* library = new Library;  // outlives the host's own statics
  return *library;
}

// The finder, made on first use (the jobs may run before a start).
CDeviceFinder& Finder() {
  std::lock_guard<std::mutex> hold(State().lock);
  // This finder has no host callback and no discovery running. An ISO image can be made with it,
  // as that job needs no burner record.
  if (!State().finder) State().finder = std::make_unique<CDeviceFinder>(nullptr, nullptr, 2, true);
  return *State().finder;
}

template <typename R, typename F>
R Guarded(R failed, F&& call) {
  // R comes from the failure value, which each export picks to suit its callers: 0 for a job, null
  // for a name, 1 for KBNeedEraseDisc.
  try {
    return call();
  } catch (...) {
    return failed;
  }
}

// A job holds the finder's job lock: jobs run one at a time.
template <typename F>
int Job(F&& body) {
  return Guarded(0, [&] {
    // Finder() has let go of the state lock before the job lock is taken, so a long burn does not
    // block exports that only need the finder.
    CDeviceFinder& f = Finder();
    std::lock_guard<std::mutex> hold(f.JobLock());
    return body(f);
  });
}

}  // namespace

int InitializeBurner(NotifyCallback callback, void* user) {
  return Guarded(0, [&] {
    std::lock_guard<std::mutex> hold(State().lock);
    // A second start succeeds without effect: the first callback and user pointer stay in use.
    if (State().kitStarted) return 1;
    STARBURN_ERROR e;
    EXCEPTION_NUMBER n = StarBurn_UpStartEx(&e);
    if (n != EN_SUCCESS) {
      LogKitFailure("StarBurn_UpStartEx() ", n, e);
      return 0;
    }
    State().kitStarted = true;
    State().finder = std::make_unique<CDeviceFinder>(callback, user, 2, true);
    if (!State().finder->StartDiscovery()) {
      OrvoPrintfTextA("Failed to start the burner discovery thread.");
      // Undoes the start in reverse order, finder before kit, so that a later call can begin
      // afresh.
      State().finder.reset();
      State().kitStarted = false;
      StarBurn_DownShut();
      return 0;
    }
    return 1;
  });
}

int DeinitializeBurner() {
  return Guarded(0, [] {
    std::unique_ptr<CDeviceFinder> finder;
    bool started;
    {
      std::lock_guard<std::mutex> hold(State().lock);
      // Moved out under the lock and ended outside it, so the waits below do not hold up other
      // callers of State().
      finder = std::move(State().finder);
      started = State().kitStarted;
      State().kitStarted = false;
    }
    if (finder) {
      // Discovery and any running job use the kit, so both must end before the finder goes and the
      // kit is shut down.
      finder->WaitDiscovery();
      { std::lock_guard<std::mutex> job(finder->JobLock()); }  // a running job ends first
      finder.reset();
    }
    if (started) StarBurn_DownShut();
    return 0;
  });
}

int KBGetBurnerCount() {
  return Guarded(0, [] { return Finder().Count(); });
}

const WCHAR* KBGetBurnerName(int index) {
  return Guarded<const WCHAR*>(nullptr, [&] { return Finder().Name(index); });
}

int KBCheckBurnerReady(int index) {
  return Guarded(static_cast<int>(BURNER_OPEN_FAILED), [&] { return Finder().CheckReady(index); });
}

int KBNeedEraseDisc(int index) {
  return Guarded(1, [&] { return Finder().NeedErase(index); });
}

int KBBurnerEraseDisc(int burnerIndex, NotifyCallback callback, void* user) {
  return Job([&](CDeviceFinder& f) { return EraseDisc(f, burnerIndex, callback, user); });
}

int KBCreateISOImage(const WCHAR* isoPath, const WCHAR* const* paths, int count, NotifyCallback callback, void* user,
                     int joliet, const WCHAR* volumeLabel) {
  return Job([&](CDeviceFinder& f) {
    return CreateIsoImage(f, isoPath, paths, count, callback, user, joliet, volumeLabel);
  });
}

int KBBurnData(int burnerIndex, const WCHAR* const* paths, int count, NotifyCallback callback, void* user, int mode,
               const WCHAR* volumeLabel) {
  return Job([&](CDeviceFinder& f) { return BurnData(f, burnerIndex, paths, count, callback, user, mode, volumeLabel); });
}

namespace burner {

// Returns copies, so the labels stay valid whatever later happens to the finder. A bad index and
// an exception both give an empty list.
std::vector<std::string> BurnerSpeedLabels(int index, bool write) {
  return Guarded(std::vector<std::string>(), [&] {
    tagBurnerRecord r;
    if (!Finder().Record(index, r)) return std::vector<std::string>();
    return write ? r.writeSpeeds : r.readSpeeds;
  });
}

}  // namespace burner
