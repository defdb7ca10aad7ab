#pragma once
// Full-frame passes over large frames, split into bands of rows run at once
// on a small pool of threads shared by the process. Each row is worked by
// exactly one thread with the same code as on one thread, so the result is
// the same bit for bit; only passes whose rows do not depend on each other
// may be split.
#include <cstddef>
#include <functional>

#include "win32/wintypes.h"

namespace rowslices {

// Bands below this many bytes are not worth waking a thread for.
constexpr size_t kMinBandBytes = 256 * 1024;

// Runs work(first, end) over rows [0, rows) in contiguous bands, on the
// caller's thread and the pool's, and returns when every band is done.
// A pass of fewer than two bands' bytes (bytesPerRow each row), a call
// while the pool works for another caller, or a call from inside a band
// runs whole on the caller's thread.
QV_API void ForEachBand(int rows, size_t bytesPerRow, const std::function<void(int first, int end)>& work);

// Runs a painter draw over rows [0, rows) in contiguous bands of at least
// minRows rows, pooled(first, end) on threads of Qt's global pool, and
// returns when every band is done. Qt's raster painter hands every large
// batch of spans it blends to that same pool unless it already runs on one
// of its threads, so a painter draw clipped to each band here costs one
// hand-off for the whole draw instead of one for every batch.
// With own, the caller's thread takes bands in turn with the pool's threads
// (own(first, end) there), so it never idles and a pool thread the busy
// machine is slow to wake costs it at most one band; own must keep each of
// its painter calls small enough (under 96 spans) that the painter does not
// hand it to the pool again. Without own the caller only waits.
// A call from a thread of that pool, a single band, or splitting off runs
// whole on the caller's thread: own(0, rows), or pooled without own.
QV_API void ForEachPainterBand(int rows, int minRows, const std::function<void(int first, int end)>& pooled,
                               const std::function<void(int first, int end)>& own = {});

// Runs work once on a thread of Qt's global pool and returns when it is
// done: one hand-off for a painter draw that the painter would otherwise
// split into many, for draws too costly to band. From a thread of that
// pool, or with splitting off, it runs on the caller's thread.
QV_API void OnPainterPool(const std::function<void()>& work);

// The threads that work a split pass, the caller's included: the cores
// this process may run on, at most 8.
QV_API int BandThreads();

// Off, every pass runs whole on its caller's thread (for comparing the two;
// on at start).
QV_API void SetSplitting(bool on);
QV_API bool Splitting();

}  // namespace rowslices
