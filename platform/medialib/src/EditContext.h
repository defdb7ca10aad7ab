#pragma once
// The inside of a video edit context. The settings sit behind one lock so
// the dialog can change them while a player thread applies them; readers
// take a consistent copy with Snapshot.
#include <mutex>
#include <vector>

#include "VideoEditContext.h"

class CQVMemoryStream;

namespace medialib {

struct EditSettings {
  bool cropValid = false;
  OrvoClipRect crop{0, 0, 1, 1};
  bool deinterlaceValid = false;
  int64_t deinterlaceStart = 0, deinterlaceEnd = 0;
  bool watermarkValid = false;
  tagWatermarkInfo watermark{};
  std::vector<tagVideoEffectEntry> effects;
};

struct VideoEditContext {
  mutable std::mutex lock;
  EditSettings settings;

  EditSettings Snapshot() const {
    std::lock_guard<std::mutex> g(lock);
    return settings;
  }
};

inline VideoEditContext* ContextOf(void* handle) { return static_cast<VideoEditContext*>(handle); }

// The "Video Edit Context" record inside a clip record.
bool WriteEditSettings(CQVMemoryStream* s, const EditSettings& e);
bool ReadEditSettings(CQVMemoryStream* s, EditSettings& e);

// Runs the effect list over a frame (a view of the picture may be passed)
// through the bitmap effect library; false when an effect did not run.
bool RunEffects(const std::vector<tagVideoEffectEntry>& effects, tagVideoFrame& frame);
// Draws the watermark into the picture; scale is the picture's height over
// the source's, so text keeps its size relative to the picture.
bool DrawWatermark(const tagWatermarkInfo& w, tagVideoFrame& picture, double scale);

}  // namespace medialib
