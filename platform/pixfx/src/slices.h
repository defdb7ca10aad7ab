#pragma once
// Row slices across a small pool of worker threads. Every slice runs the
// same code on its own rows, so the result does not depend on how many
// threads ran it.
#include <functional>

namespace pixfx {

// Calls fn(begin, end) over consecutive ranges covering [0, count). Small
// jobs, and jobs started while another thread uses the pool, run on the
// calling thread.
void ForSlices(int count, const std::function<void(int, int)>& fn);

// Threads a job may use, the caller included: 0 automatic (the default),
// 1 single-threaded. For comparisons and benchmarks.
void SetSliceThreads(int threads);

}  // namespace pixfx
