// File size and dates as comparable numbers, and the date a photo was taken.
#include <libexif/exif-data.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "ElementObject.h"
#include "win32/regularfile.h"
#include "win32/wstring.h"

namespace {
// One tick is 100 nanoseconds, the same unit as the media times.
constexpr int64_t kTicksPerSecond = 10000000;

// Follows symbolic links and accepts regular files only, so a folder or a device fails like a
// missing file.
bool StatPath(const WCHAR* path, struct stat& st) {
  if (!path || !*path) return false;
  const std::string name = win32::ToUtf8(path);
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "YYYY:MM:DD HH:MM:SS", local time; false for an empty or zeroed stamp.
bool ParseExifDate(const char* text, int64_t& ticks) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  // A zeroed stamp fails at the year. Second 60 is let through for leap seconds, and mktime
  // carries it into the next minute.
  if (y < 1800 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value lets mktime find out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  if (t == time_t(-1)) return false;
  ticks = int64_t(t) * kTicksPerSecond;
  return true;
}

bool ExifTakeDate(const WCHAR* path, int64_t& ticks) {
  const std::string name = win32::ToUtf8(path);
  if (!win32::IsReadableRegularFile(name)) return false;
  std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new_from_file(name.c_str()), exif_data_unref);
  if (!data) return false;
  ExifEntry* e = exif_data_get_entry(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
  // 19 is the length of the full stamp without a closing zero.
  if (!e || e->format != EXIF_FORMAT_ASCII || !e->data || e->size < 19) return false;
  // The entry need not end in a zero, so its bytes are copied into a string that does before
  // sscanf reads them.
  const std::string text(reinterpret_cast<const char*>(e->data), e->size);
  return ParseExifDate(text.c_str(), ticks);
}

int64_t ModifyTicks(const struct stat& st) {
  // Half a second, 500000000 ns, adds 5000000 ticks.
  return int64_t(st.st_mtim.tv_sec) * kTicksPerSecond + st.st_mtim.tv_nsec / 100;
}
}  // namespace

int64_t GetObjectSize(const WCHAR* path) {
  struct stat st;
  return StatPath(path, st) ? int64_t(st.st_size) : -1;
}

int64_t GetModifyDate(const WCHAR* path) {
  struct stat st;
  return StatPath(path, st) ? ModifyTicks(st) : -1;
}

// -1 is returned only when the file itself cannot be examined; a photo without a usable date gives
// its modify date.
int64_t GetTakeDateTime(const WCHAR* path) {
  struct stat st;
  if (!StatPath(path, st)) return -1;
  int64_t ticks = 0;
  return ExifTakeDate(path, ticks) ? ticks : ModifyTicks(st);
}
