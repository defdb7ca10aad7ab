#pragma once
// Free space on the volume that holds a path (statvfs).
#include "win32/wintypes.h"

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

// Bytes free to the calling user, total bytes and total free bytes of the
// volume holding `directory` (a folder or a file; a path that does not exist
// yet is measured at its nearest existing parent). Any out pointer may be
// null. Returns FALSE, with errno set, when no parent can be measured.
// $QV_FREE_SPACE_BYTES, when set to a number, replaces both free counts so
// tests can stage a full disk.
QV_API BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeBytesAvailableToCaller,
                                ULARGE_INTEGER* totalNumberOfBytes,
                                ULARGE_INTEGER* totalNumberOfFreeBytes);
