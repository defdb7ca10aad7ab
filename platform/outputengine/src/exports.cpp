// The engine's flat calls: handle checks and forwarding. Handles are the
// job objects themselves, accepted only while the engine knows them.
#include <mutex>
#include <set>

#include "DvdJob.h"
#include "QVPavonex.h"
#include "VideoJob.h"
#include "qvlog.h"
#include "DocumentPlan.h"

namespace {

// Guards gJobs alone. It is held for a lookup or a change of the table, not while a job is
// started, stopped or destroyed.
std::mutex gJobsLock;
std::set<outputengine::JobBase*> gJobs;

// The table takes over ownership as a raw pointer until Take wraps it again. A null job, from a
// refused create, becomes a null handle and is not entered.
PXJobHandle Register(std::unique_ptr<outputengine::JobBase> job) {
  if (!job) return nullptr;
  std::lock_guard lock(gJobsLock);
  return *gJobs.insert(job.release()).first;
}

// The handle is only compared as an address, so null or a handle not in the table gives null
// without being dereferenced.
outputengine::JobBase* Find(PXJobHandle handle) {
  std::lock_guard lock(gJobsLock);
  const auto it = gJobs.find(static_cast<outputengine::JobBase*>(handle));
  return it == gJobs.end() ? nullptr : *it;
}

// Takes the job out of the table, so that only one destroy call wins.
std::unique_ptr<outputengine::JobBase> Take(PXJobHandle handle) {
  std::lock_guard lock(gJobsLock);
  const auto it = gJobs.find(static_cast<outputengine::JobBase*>(handle));
  if (it == gJobs.end()) return nullptr;
  std::unique_ptr<outputengine::JobBase> job(*it);
  gJobs.erase(it);
  return job;
}

}  // namespace

PX_API PXJobHandle QV_STDCALL PXCreateVideoOut(CTimeLineDoc* document, NotifyCallback callback, void* user) {
  try {
    // Exceptions must not cross the flat call; they turn into the same null as a refusal.
    return Register(outputengine::VideoJob::Create(document, callback, user));
  } catch (...) {
    return nullptr;
  }
}

PX_API BOOL QV_STDCALL PXStartVideoOut(PXJobHandle job) {
  outputengine::JobBase* j = Find(job);
  try {
    return j && j->Start();
  } catch (...) {
    return FALSE;
  }
}

PX_API void QV_STDCALL PXStopVideoOut(PXJobHandle job) {
  if (outputengine::JobBase* j = Find(job)) j->RequestStop();
}

// The table's lock is already released when the job's destructor runs, so other handles stay
// usable meanwhile. For an unknown handle this resets a null pointer.
PX_API void QV_STDCALL PXDestoryVideoOut(PXJobHandle job) { Take(job).reset(); }

PX_API PXJobHandle QV_STDCALL PXCreateDVDOut(CDVDDocument* document, NotifyCallback callback, void* user) {
  try {
    outputengine::DiscPlan plan;
    std::string error;
    if (!outputengine::PlanFromDocument(document, plan, error)) {
      OrvoPrintfTextA("Output engine: cannot create the DVD: %s", error.c_str());
      return nullptr;
    }
    return Register(outputengine::DvdJob::Create(std::move(plan), callback, user));
  } catch (...) {
    return nullptr;
  }
}

// Both kinds of job sit in one table as JobBase, so the DVD calls can forward to the video ones.
PX_API BOOL QV_STDCALL PXStartDVDOut(PXJobHandle job) { return PXStartVideoOut(job); }
PX_API void QV_STDCALL PXStopDVDOut(PXJobHandle job) { PXStopVideoOut(job); }
PX_API void QV_STDCALL PXDestroyDVDOut(PXJobHandle job) { PXDestoryVideoOut(job); }
