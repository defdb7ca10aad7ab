#pragma once
// What every transition renderer shares. A transition turns the outgoing
// frame A (`from`, the clip that ends) and the incoming frame B (`to`, the
// clip that begins) into the result frame (`out`) at a position inside the
// transition; progress is position / duration. The three frames have one
// width and height; A and B are only read.
#include <cstdint>

#include "VideoFrame.h"

struct tagTransitionFrames {
  tagVideoFrame* from;  // A
  tagVideoFrame* to;    // B
  tagVideoFrame* out;   // the result frame
};

struct tagTransitionParam {
  int32_t id;        // catalogue id of the transition
  int64_t duration;  // 100-ns units
  int64_t position;  // 100-ns units, 0 at the start
};

// Renders one result frame on the caller's thread; true when the whole
// result frame was written.
typedef bool(QV_STDCALL* TransitionProc)(const tagTransitionFrames* frames, int64_t duration, int64_t position);
