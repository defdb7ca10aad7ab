#pragma once
// Messages between the two programs: WM_COPYDATA to the other program's main
// window, found by class name and caption with FindWindowW.
//
// A program makes its main window reachable with PublishWindow. The window
// then listens on a local socket in the user's runtime folder (a folder only
// the user can open); a connection from another user is refused, and so is a
// message larger than kCopyDataMaxBytes. SendMessageW(WM_COPYDATA) to a
// window found in another program carries the tag and the bytes there, waits
// for the receiver's answer and returns it (0 when refused or unreachable).
#include "win32/window.h"

struct COPYDATASTRUCT {
  ULONG_PTR dwData;  // the data tag
  DWORD cbData;      // byte count of lpData
  PVOID lpData;
};

namespace win32 {

// Largest payload carried between programs: a path of 32767 UTF-16 units
// with its NUL fits.
constexpr DWORD kCopyDataMaxBytes = 65536;

// Makes a top-level window of this process reachable from this user's other
// programs under its class name and current caption. False when the caption
// is empty, the runtime folder is unusable, or a live window of another
// program already answers under the same class and caption. The window stops
// being reachable when it is destroyed.
QV_API bool PublishWindow(HWND hwnd);

}  // namespace win32
