#pragma once
// Pictures kept as encoded bytes and drawn at a time: a still picture is the
// same at every time, an animated one (GIF, animated WebP or PNG) loops.
#include <cstdint>
#include <memory>

#include "win32/wintypes.h"

class CQVMemoryStream;
struct tagVideoFrame;

namespace medialib {
struct ImageDecoderState;
}

class QV_API CMBImageDecorder {
 public:
  // Decodes the whole content of the stream (from its first byte, whatever
  // its position); the stream is not kept. Null or undecodable bytes give a
  // decoder without pictures.
  explicit CMBImageDecorder(CQVMemoryStream* stream);
  virtual ~CMBImageDecorder();
  CMBImageDecorder(const CMBImageDecorder&) = delete;
  CMBImageDecorder& operator=(const CMBImageDecorder&) = delete;

  // Chooses the picture shown at t (100 ns; animations loop).
  bool SeekTime(int64_t t);
  // The size frames are drawn at (1 to 8192 each way; the values are
  // clamped into that range). The picture's own size until then.
  bool ResizeVideo(int& width, int& height);
  // Sizes the frame to the drawing size (through the foundation's frame
  // helpers) and draws the chosen picture stretched over it. False when
  // there is no picture.
  bool GetNextVideoFrame(tagVideoFrame& frame, int flags);

  int GetPictureCount() const;
  int GetWidth() const;   // the picture's own size; 0 without one
  int GetHeight() const;

 private:
  std::unique_ptr<medialib::ImageDecoderState> state_;
};
