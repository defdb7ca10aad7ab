#pragma once
// The stages in which an edited video frame is drawn, shared by the clips
// and the clip player so both show the same picture: the source picture at
// a time with crop and deinterlacing applied, at its own size; then the
// caller's effects at that size, the scaling to the view, and last the
// watermark over the scaled picture.
#include <cstdint>
#include <memory>

#include "OrvoTypes.h"
#include "VideoEditContext.h"
#include "win32/wintypes.h"

struct tagVideoFrame;

// The settings of the first stage.
struct tagSourceEdit {
  bool cropValid = false;
  OrvoClipRect crop{0, 0, 1, 1};  // fractions of the source picture
  bool deinterlaceValid = false;
  int64_t deinterlaceStart = 0, deinterlaceEnd = 0;  // 100 ns, both ends included
};

namespace medialib {
struct EditedVideoState;
}

// A video file read picture by picture for editing. Not for two threads at
// once.
class QV_API CEditedVideoReader {
 public:
  CEditedVideoReader();
  ~CEditedVideoReader();
  CEditedVideoReader(const CEditedVideoReader&) = delete;
  CEditedVideoReader& operator=(const CEditedVideoReader&) = delete;

  // False (and one log line) for a file without a video stream that decodes.
  bool Open(const WCHAR* path);
  void Close();
  bool IsOpen() const;
  // The coded picture size and the width of a pixel over its height.
  int GetWidth() const;
  int GetHeight() const;
  double GetSampleAspect() const;
  int64_t GetVideoLength() const;
  int64_t GetAudioLength() const;
  bool HasAudio() const;
  // Frames per second of the stream (25 when it does not say).
  double GetFrameRate() const;
  // Stage one: the picture shown at t (100 ns from the start) with the crop
  // and deinterlacing of edit, at the cropped size in source pixels (at
  // least 1 x 1). frame is (re)allocated through the foundation library when
  // its size differs; the caller frees it with freeFrame. Its start time
  // becomes t.
  bool ReadSource(int64_t t, const tagSourceEdit& edit, tagVideoFrame& frame);

 private:
  std::unique_ptr<medialib::EditedVideoState> state_;
};

// The last stage: the watermark over the picture as the output shows it.
// scale is the picture's height over the cropped source's, so text keeps its
// size relative to the picture. FALSE when it could not be drawn (an image
// that does not read, text without the application object).
QV_EXTERN_C QV_API BOOL QV_STDCALL MBDrawWatermark(const tagWatermarkInfo* info, tagVideoFrame* picture,
                                                   double scale);
