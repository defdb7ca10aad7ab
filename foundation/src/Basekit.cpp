/*
 * Wraps the C allocator as the shared heap, keeps a random state per thread, compares strings in
 * natural order and starts the 2D layer. The heap functions turn away negative sizes before the
 * cast to size_t, which would make them huge. The comparison walks both strings together and
 * carries on with the remaining tails after each pair of equal numbers.
 */
#include "Basekit.h"

#include <cstdlib>

#include "gdiplus/gdiplus.h"
#include "win32/wstring.h"

void* GetLocalMemory(int size) { return size < 0 ? nullptr : std::malloc(static_cast<size_t>(size)); }

// A negative size returns null without touching the block, which the caller still owns.
void* ReallocLocalMemory(void* block, int size) {
  return size < 0 ? nullptr : std::realloc(block, static_cast<size_t>(size));
}

void FreeLocalMemory(void* block) { std::free(block); }

namespace {
thread_local uint32_t t_randomState = 1;
}

void SetRandomSeed(int seed) { t_randomState = static_cast<uint32_t>(seed); }

int GetRandomNumber() {
  // The unsigned arithmetic wraps modulo 2^32, as the generator requires. From seed 1 the state
  // becomes 2745024, and its bits 16 to 30 give 41.
  t_randomState = t_randomState * 214013u + 2531011u;
  return static_cast<int>((t_randomState >> 16) & 0x7FFF);
}

namespace {

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Reads the digit run at s[i...], saturating at INT32_MAX; i ends after it.
int64_t ReadNumber(const WCHAR* s, size_t len, size_t& i) {
  int64_t v = 0;
  for (; i < len && IsDigit(s[i]); ++i) {
    v = v * 10 + (s[i] - u'0');
    // Clamping after each digit keeps v * 10 within 64 bits however long the run is.
    if (v > 2147483647) v = 2147483647;
  }
  return v;
}

int Compare(const WCHAR* a, size_t la, const WCHAR* b, size_t lb) {
  // Iterative over the tails after equal numbers, so long names cannot
  // exhaust the stack.
  for (;;) {
    const size_t n = la < lb ? la : lb;
    size_t i = 0;
    bool restarted = false;
    while (i < n) {
      if (IsDigit(a[i]) && IsDigit(b[i])) {
        size_t ia = i, ib = i;
        const int64_t x = ReadNumber(a, la, ia), y = ReadNumber(b, lb, ib);
        if (x != y) return x > y ? 1 : -1;
        // Each side skips its own digit count: file007 moves on by 7 and file7 by 5, both tails
        // are empty and the result is 0.
        a += ia;
        la -= ia;
        b += ib;
        lb -= ib;
        restarted = true;
        break;
      }
      if (a[i] != b[i]) return static_cast<uint16_t>(a[i]) > static_cast<uint16_t>(b[i]) ? 1 : -1;
      ++i;
    }
    if (restarted) continue;
    return la == lb ? 0 : (la > lb ? 1 : -1);
  }
}

}  // namespace

int BKCompareString(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return (!a && !b) ? 0 : (!a ? -1 : 1);
  return Compare(a, win32::StrLen(a), b, win32::StrLen(b));
}

double ConvertPosByDpi(double position, int fromDpi, int toDpi) {
  if (fromDpi == toDpi) return position;
  return position * toDpi / fromDpi;
}

void DeinitializeBasekit() {}

namespace {
Gdiplus::ULONG_PTR g_graphicsToken = 0;  // kept for the life of the process
}

int InitializeBasekit() {
  const Gdiplus::GdiplusStartupInput input;
  Gdiplus::ULONG_PTR token = 0;
  const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
  // The token is kept only when the start succeeded.
  if (status == Gdiplus::Ok) g_graphicsToken = token;
  return static_cast<int>(status);
}
