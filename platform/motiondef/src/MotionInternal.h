#pragma once
// The state behind a motion clip, and drawing one transformed picture.
#include <memory>
#include <mutex>
#include <vector>

#include "MotionClipObject.h"
#include "VideoFrame.h"

namespace Gdiplus {
class Graphics;
}

namespace motiondef {

struct MotionObject {
  std::unique_ptr<CClipObject> clip;  // null for object 0, the motion clip itself
  ObjectMotion motion;
  // How much larger than the frame its pictures are decoded, for zooming in.
  double renderScale = 1;
  tagVideoFrame scratch{};
  // The still or colour the scratch holds (its clip's serial), so a held
  // picture is prepared once and sampled from there; 0 for none.
  uint64_t scratchSerial = 0;
  int preparedW = 0, preparedH = 0;  // the size the clip is loaded or resized at
  std::unique_ptr<tagAudioFrame> audio;

  MotionObject() = default;
  MotionObject(const MotionObject&) = delete;
  MotionObject& operator=(const MotionObject&) = delete;
  ~MotionObject() { freeFrame(scratch); }
};

struct MotionData {
  // Guards the objects and settings: the player's thread draws while the
  // user interface edits. Taken before any clip's own lock.
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<MotionObject>> objects;
  int64_t frameDuration = 0;
  int64_t totalDuration = 0;
  // What LoadData was given, to load objects added later alike.
  bool loaded = false;
  bool withVideo = false, withAudio = false;
  int width = 0, height = 0, rate = 0, channels = 0, bits = 0;

  MotionData() { objects.push_back(std::make_unique<MotionObject>()); }
};

// Rows [first, end) of the frame, or all of it in bands on several
// threads, become transparent black.
void ClearRows(const tagVideoFrame& f, int first, int end);
void Clear(const tagVideoFrame& f);

// Draws src (its picture fitted to its own size) onto the graphics' frame
// of width x height, placed, zoomed and turned as the state says.
bool DrawTransformed(Gdiplus::Graphics& g, int width, int height, const tagVideoFrame& src, const MotionState& s);
// The same into a frame, through a graphics of its own.
bool DrawTransformed(const tagVideoFrame& dst, const tagVideoFrame& src, const MotionState& s);

struct Placed {
  const tagVideoFrame* picture;
  MotionState state;
};
// Draws the pictures over the frame in order, as DrawTransformed would one
// by one, first clearing the frame to transparent black when clear; a large
// frame of upright, scaled pictures is drawn in bands of rows at once on
// several threads, with the same pixels. True when any picture was drawn.
bool DrawAll(const tagVideoFrame& dst, const std::vector<Placed>& pictures, bool clear);

}  // namespace motiondef
