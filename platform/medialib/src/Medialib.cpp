// Library start.
extern "C" {
#include <libavutil/log.h>
}

#include <malloc.h>

#include <mutex>

#include "Medialib.h"

int QVInitializeMedialib() {
  static std::once_flag once;
  // The decoders report damaged input through our own log lines; their
  // console chatter is kept to real errors.
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    // Decoded pictures and frames of a few MB come and go with every photo.
    // Left to itself the allocator maps each such block anew and unmaps it
    // on free (or trims the heap top), so every page of the next one faults
    // in again: a fifth of a slideshow render's processor time went to the
    // kernel that way. Freed blocks stay in the heap for the next picture;
    // only blocks larger than a 4K frame are still mapped apart.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // One heap for every thread. Pictures decode on short-lived threads,
    // several at once, and are freed on others; with a heap per thread each
    // kept the high-water mark of its decodes, and a long show kept more
    // heaps than a short one (a third of a MiB more per photo).
    mallopt(M_ARENA_MAX, 1);
  });
  return 1;
}
