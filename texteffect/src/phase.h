#pragma once
// Which phase a track time falls in, and where inside it.
#include <cstdint>

#include "TextEffect.h"
#include "catalogue.h"

struct TextEffectMoment {
  TextEffectPhase phase;
  int64_t local;     // 0 <= local <= duration for non-negative durations
  int64_t duration;  // the phase's
};

// t since the item's start on a track item trackLength long (0: unbounded),
// mapped by the synchronous type onto entrance, remain and exit durations.
// False when nothing shows: t before the start or past the track's end, or
// no length at all to show.
bool ChooseTextEffectMoment(int64_t entrance, int64_t remain, int64_t exit, SynchronousType sync, int64_t t,
                            int64_t trackLength, TextEffectMoment* moment);
