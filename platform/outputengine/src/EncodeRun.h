#pragma once
// One encode of a frame source into an open writer: the caller's thread
// renders frames and sound into a small ring of reused slots, a thread of
// the run's own converts them to the encoder's format and another encodes
// them, so that each keeps pace with the encoder's own threads. The output
// holds the frames that start before the source's end, ceil(length x
// rate), and as much sound (silence where the source has none).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AudioFrame.h"
#include "MediaWriter.h"
#include "VideoFrame.h"

class CTimeLineDoc;

namespace outputengine {

// Where frames and sound come from. Begin sets the production format (the
// source keeps what it had and puts it back in End) and starts at 0.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int64_t Length() = 0;  // 100 ns
  virtual void Begin(int width, int height, int64_t frameDuration, int sampleRate, int channels) = 0;
  virtual bool NextVideo(tagVideoFrame& frame) = 0;
  // The same into a frame that still holds, untouched, what the last pull
  // into it gave: a source may leave pixels that come out the same.
  virtual bool NextVideoInPlace(tagVideoFrame& frame) { return NextVideo(frame); }
  virtual bool NextAudio(tagAudioFrame& audio) = 0;
  virtual void End() = 0;
};

// A slideshow document as a source.
class TimelineSource : public FrameSource {
 public:
  explicit TimelineSource(CTimeLineDoc* document) : doc_(document) {}
  int64_t Length() override;
  void Begin(int width, int height, int64_t frameDuration, int sampleRate, int channels) override;
  bool NextVideo(tagVideoFrame& frame) override;
  bool NextVideoInPlace(tagVideoFrame& frame) override;
  bool NextAudio(tagAudioFrame& audio) override;
  void End() override;

 private:
  CTimeLineDoc* doc_;
  int width_ = 0, height_ = 0, rate_ = 0, channels_ = 0, bits_ = 0;
  int64_t frameDuration_ = 0;
};

enum class Outcome { Done, Failed, Stopped };

// a * b / c rounded to nearest.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c);

class EncodeRun {
 public:
  // frameWidth x frameHeight: the size the source renders at.
  EncodeRun(FrameSource& source, MediaWriter& writer, const WriterSettings& settings, const std::atomic<bool>& stop);
  ~EncodeRun();
  // Frames to write for the source's length.
  int64_t Frames() const { return frames_; }
  // Renders and encodes everything; progress(done frames) runs on the
  // encoding thread. The writer is left open for the caller to finish.
  Outcome Run(const std::function<void(int64_t)>& progress, std::string& error);
  // Wakes the waits after a stop request.
  void Wake();

 private:
  struct Slot {
    tagVideoFrame frame{};
    bool pulled = false;  // frame holds what the source gave last
    bool repeat = false;  // the same pixels as the frame before
    EncoderPicture picture;  // frame in the encoder's format
    std::vector<int16_t> sound;
  };
  bool Convert(std::string& error);
  bool Encode(const std::function<void(int64_t)>& progress, std::string& error);

  FrameSource& source_;
  MediaWriter& writer_;
  WriterSettings settings_;
  const std::atomic<bool>& stop_;
  int64_t frames_ = 0, samples_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  // Frames rendered, converted and encoded so far: frame k is in slot k
  // modulo the slots.
  int64_t rendered_ = 0, converted_ = 0, encoded_ = 0;
  bool renderDone_ = false;
  bool failed_ = false;
};

}  // namespace outputengine
