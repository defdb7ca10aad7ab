#pragma once
// The burner library's flat exports: burner discovery on a thread of its
// own, disc readiness, and the erase, ISO image and burn jobs. Jobs run on
// the caller's thread, one at a time, and return 1 on success, 0 on failure.
#include "win32/notify.h"
#include "win32/wintypes.h"

// Codes sent to the host's NotifyCallback.
constexpr unsigned BURNER_NOTIFY_LIST_COMPLETE = 10002;  // param 0, value 0; from the discovery thread
constexpr unsigned BURNER_NOTIFY_PROGRESS = 10003;       // param percent 0..100, value 0

enum BurnerReadyState : int {
  BURNER_NO_SUCH_BURNER = -1,
  BURNER_READY = 0,                // a blank medium this drive writes
  BURNER_NO_DISC = 1,
  BURNER_READ_ONLY_DISC = 2,       // CD-ROM, DVD-ROM, BD-ROM, HD-DVD ROM
  BURNER_CANNOT_WRITE_DISC = 4,    // the drive does not write this kind of medium
  BURNER_DISC_NEEDS_ERASE = 8,     // not blank, erasable
  BURNER_DISC_NOT_BLANK = 16,      // not blank, not erasable
  BURNER_OPEN_FAILED = 64,         // opening the drive or reading its disc failed
};

// Burn modes of KBBurnData.
enum BurnMode : int {
  BURN_MODE_DISC_AT_ONCE = 0,
  BURN_MODE_TRACK_AT_ONCE = 1,
  BURN_MODE_SESSION_AT_ONCE = 2,
  BURN_MODE_DEFAULT = 3,  // the best the drive supports
};

// Starts the kit and the discovery thread; 10002 follows when the burner
// list is complete. 0 when the kit does not start (then no 10002). The
// callback and user are the defaults of the jobs. A second call while
// started returns 1 and changes nothing.
QV_EXTERN_C QV_API int QV_STDCALL InitializeBurner(NotifyCallback callback, void* user);
// Waits for the discovery thread, frees the list and shuts the kit down.
QV_EXTERN_C QV_API int QV_STDCALL DeinitializeBurner();

// The list may be read while discovery fills it; it is complete after 10002.
QV_EXTERN_C QV_API int QV_STDCALL KBGetBurnerCount();
// "<label> (<device path>)" or "New Volume (<device path>)"; valid until the
// next call. Null for an index outside the list.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL KBGetBurnerName(int index);
QV_EXTERN_C QV_API int QV_STDCALL KBCheckBurnerReady(int index);
// 1 unless the disc in that burner is blank (also for a bad index or a
// drive that does not open).
QV_EXTERN_C QV_API int QV_STDCALL KBNeedEraseDisc(int index);

// Jobs. A null callback uses the one given to InitializeBurner. Progress
// comes as 10003. paths: count file or folder paths put at the root.
QV_EXTERN_C QV_API int QV_STDCALL KBBurnerEraseDisc(int burnerIndex, NotifyCallback callback, void* user);
// Writes the image to a temporary file beside isoPath and renames it on
// success; a failure leaves an existing isoPath as it was.
QV_EXTERN_C QV_API int QV_STDCALL KBCreateISOImage(const WCHAR* isoPath, const WCHAR* const* paths, int count,
                                                   NotifyCallback callback, void* user, int joliet,
                                                   const WCHAR* volumeLabel);
QV_EXTERN_C QV_API int QV_STDCALL KBBurnData(int burnerIndex, const WCHAR* const* paths, int count,
                                             NotifyCallback callback, void* user, int mode, const WCHAR* volumeLabel);
