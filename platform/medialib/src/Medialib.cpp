// Library start.
extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

#include "Medialib.h"

int QVInitializeMedialib() {
  static std::once_flag once;
  // The decoders report damaged input through our own log lines; their
  // console chatter is kept to real errors.
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
  return 1;
}
