#pragma once
// The output engine: turns a slideshow document into a video file, or a
// DVD document into a DVD folder, an ISO image and a disc. Jobs run on
// threads of their own and report through the host's callback:
//
//   video job   10000 progress: param = percent << 16, value = time left
//                     (100 ns)
//               10001 end: param 0 created, 1 failed, 2 stopped
//   DVD job     10002 a new list of sub-jobs follows
//               10003 a sub-job: param = its name (UTF-16, valid during the
//                     call), value = first id | second id << 32 (both < 256)
//               10004 the list is complete
//               10000 progress: param = first id | second id << 8 |
//                     percent << 16
//               10001 a sub-job is done: value = its ids as above
//               10005 end: param 0 done, 1 failed, 2 stopped
//               10006 the drive's tray is open
//
// Once a destroy call has returned, no callback comes for that job and the
// engine no longer touches the document.
#include <cstdint>

#include "win32/notify.h"
#include "win32/wintypes.h"

class CTimeLineDoc;
class CDVDDocument;

#define PX_API QV_EXTERN_C QV_API

using PXJobHandle = void*;

constexpr unsigned kPXNotifyProgress = 10000;
constexpr unsigned kPXNotifyEnd = 10001;
constexpr int kPXEndCreated = 0;
constexpr int kPXEndFailed = 1;
constexpr int kPXEndStopped = 2;

// A job over the document's output settings (the format block); null,
// with a log line, when the block cannot be written (unknown container or
// codec, a path without terminator, sizes or rates <= 0) or the project is
// empty.
PX_API PXJobHandle QV_STDCALL PXCreateVideoOut(CTimeLineDoc* document, NotifyCallback callback, void* user);
// Non-zero when the job runs.
PX_API BOOL QV_STDCALL PXStartVideoOut(PXJobHandle job);
// Asks the job to end; it reports 10001 with 2.
PX_API void QV_STDCALL PXStopVideoOut(PXJobHandle job);
// Stops the job, waits for its threads and releases it.
PX_API void QV_STDCALL PXDestoryVideoOut(PXJobHandle job);

// A job over every setting of the DVD document (titles, pages, standard,
// aspect, audio, folders, image, burning); null, with a log line, when it
// has nothing to make.
PX_API PXJobHandle QV_STDCALL PXCreateDVDOut(CDVDDocument* document, NotifyCallback callback, void* user);
PX_API BOOL QV_STDCALL PXStartDVDOut(PXJobHandle job);
PX_API void QV_STDCALL PXStopDVDOut(PXJobHandle job);
PX_API void QV_STDCALL PXDestroyDVDOut(PXJobHandle job);
