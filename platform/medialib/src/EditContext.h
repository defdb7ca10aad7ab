#pragma once
// The inside of a video edit context. The settings sit behind one lock so
// the dialog can change them while a player thread applies them; readers
// take a consistent copy with Snapshot.
#include <mutex>
#include <vector>

#include "StillEdit.h"
#include "VideoEditContext.h"

class CQVMemoryStream;
struct AVFrame;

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

// Every edit data handle begins with its kind, so a handle of one kind
// given where the other is expected is refused instead of misread.
enum class EditKind : uint32_t { Freed = 0, Video = 0x56454443u, Still = 0x53454443u };

struct EditHandle {
  explicit EditHandle(EditKind k) : kind(k) {}
  ~EditHandle() { kind = EditKind::Freed; }
  EditKind kind;
};

struct VideoEditContext : EditHandle {
  VideoEditContext() : EditHandle(EditKind::Video) {}
  mutable std::mutex lock;
  EditSettings settings;

  EditSettings Snapshot() const {
    std::lock_guard<std::mutex> g(lock);
    return settings;
  }
};

// The video context behind a handle; null (and one log line) for a handle
// of another kind.
VideoEditContext* ContextOf(void* handle);

struct StillEditData : EditHandle {
  StillEditData() : EditHandle(EditKind::Still) {}
  mutable std::mutex lock;
  tagStillEdit edit;

  tagStillEdit Snapshot() const {
    std::lock_guard<std::mutex> g(lock);
    return edit;
  }
};

// The kind of a handle: Freed for null or a block of neither kind.
EditKind KindOf(void* handle);
// The still edits behind a handle; null (and one log line) for another kind.
StillEditData* StillOf(void* handle);

// The "Still Edit Data" record inside a clip record.
bool WriteStillEdit(CQVMemoryStream* s, const tagStillEdit& e);
bool ReadStillEdit(CQVMemoryStream* s, tagStillEdit& e);
// Brings every field into range (turns 0..3, areas inside the picture,
// counts and texts capped).
void NormaliseStillEdit(tagStillEdit& e);

struct Picture;
// The edited still (a picture file, or a solid colour of srcW x srcH)
// fitted into boxW x boxH with its edited aspect; false when the picture
// does not decode.
bool RenderEditedStill(const std::string& path, bool isColor, unsigned argb, double srcW, double srcH,
                       const tagStillEdit& e, int boxW, int boxH, Picture& out);

// An area kept inside the frame and never empty.
OrvoClipRect InsideUnit(const OrvoClipRect& area);

// Fields shared by the edit records.
bool WriteChars(CQVMemoryStream* s, const WCHAR* text, int n);
bool ReadChars(CQVMemoryStream* s, WCHAR* text, int n);
bool WriteFont(CQVMemoryStream* s, const tagOrvoFont& f);
bool ReadFont(CQVMemoryStream* s, tagOrvoFont& f);
bool WriteRect(CQVMemoryStream* s, const OrvoClipRect& r);
bool ReadRect(CQVMemoryStream* s, OrvoClipRect& r);

// The "Video Edit Context" record inside a clip record.
bool WriteEditSettings(CQVMemoryStream* s, const EditSettings& e);
bool ReadEditSettings(CQVMemoryStream* s, EditSettings& e);

// The source picture with the crop and deinterlacing of an edit applied (a
// new reference to the same pixels; nothing is copied): the first stage of
// every edited video frame, for the clips and the clip player alike.
struct EditedSource {
  EditedSource();
  ~EditedSource();
  EditedSource(const EditedSource&) = delete;
  EditedSource& operator=(const EditedSource&) = delete;
  AVFrame* frame;
  double displayW = 0, displayH = 0;
};
bool PrepareSource(const AVFrame* src, double sampleAspect, const EditSettings* edit, int64_t t, EditedSource& out);

// Runs the effect list over a frame (a view of the picture may be passed)
// through the bitmap effect library; false when an effect did not run.
bool RunEffects(const std::vector<tagVideoEffectEntry>& effects, tagVideoFrame& frame);
// Draws the watermark into the picture; scale is the picture's height over
// the source's, so text keeps its size relative to the picture.
bool DrawWatermark(const tagWatermarkInfo& w, tagVideoFrame& picture, double scale);

}  // namespace medialib
