/*
 * Converts between times in 100-nanosecond ticks and fixed-width text, hh:mm:ss with no fraction,
 * tenths or milliseconds as accuracy is 0, 1 or 2. Both directions take their length from
 * FormLength, which gives 0 for any other accuracy and so makes them fail.
 */
#include "TimeString.h"

#include <algorithm>

namespace {
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMaxMs = ((99LL * 60 + 59) * 60 + 59) * 1000 + 999;

// Characters of each form and the milliseconds one fraction digit step is.
int FormLength(int accuracy) { return accuracy == 0 ? 8 : accuracy == 1 ? 10 : accuracy == 2 ? 12 : 0; }
}  // namespace

int TimeToBCDString(int64_t time, WCHAR* buffer, int length, int accuracy) {
  const int n = FormLength(accuracy);
  // One more unit than the form is needed, for the closing NUL.
  if (!buffer || n == 0 || length < n + 1) return 0;
  // Negative times show as zero and long ones stop at 99:59:59.999, so two digits suffice for the
  // hours.
  const int64_t ms = std::clamp<int64_t>(time / kTicksPerMs, 0, kMaxMs);
  const int64_t s = ms / 1000;
  const int fields[3] = {int(s / 3600), int(s / 60 % 60), int(s % 60)};
  int at = 0;
  for (int i = 0; i < 3; ++i) {
    if (i) buffer[at++] = u':';
    buffer[at++] = WCHAR(u'0' + fields[i] / 10);
    buffer[at++] = WCHAR(u'0' + fields[i] % 10);
  }
  if (accuracy > 0) {
    buffer[at++] = u'.';
    const int frac = int(ms % 1000);
    const int digits[3] = {frac / 100, frac / 10 % 10, frac % 10};
    for (int i = 0; i < (accuracy == 1 ? 1 : 3); ++i) buffer[at++] = WCHAR(u'0' + digits[i]);
  }
  buffer[at] = 0;
  return at;
}

int64_t BCDStringToTime(const WCHAR* text, int length, int accuracy) {
  const int n = FormLength(accuracy);
  if (!text || n == 0 || length < n) return -1;
  int64_t values[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const WCHAR c = text[i];
    if (i == 2 || i == 5) {
      if (c != u':') return -1;
    } else if (i == 8) {
      if (c != u'.') return -1;
    } else {
      if (c < u'0' || c > u'9') return -1;
      // Dividing the position by 3 picks the field: 3 and 4 are minutes, 9 to 11 the fraction.
      values[i / 3] = values[i / 3] * 10 + (c - u'0');
    }
  }
  int64_t ms = ((values[0] * 60 + values[1]) * 60 + values[2]) * 1000;
  if (accuracy == 1) ms += values[3] * 100;
  if (accuracy == 2) ms += values[3];
  return ms * kTicksPerMs;
}
