#pragma once
// Opening files named by users or projects for reading: only a regular file
// is opened, so that a FIFO or a device never blocks the reader and
// /dev/zero is never read without end.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/wintypes.h"

namespace win32 {

// A read-only descriptor of path in blocking mode, or -1 with errno set
// (EINVAL when the path names something other than a regular file).
QV_API int OpenRegularFile(const std::string& path);
// Whether path names a regular file that can be opened for reading.
QV_API bool IsReadableRegularFile(const std::string& path);
// Reads the whole regular file when it holds at most maxBytes; false (and
// errno: EFBIG when larger) otherwise.
QV_API bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::vector<unsigned char>& bytes);

}  // namespace win32
