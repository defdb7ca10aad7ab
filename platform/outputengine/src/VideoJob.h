#pragma once
// A video file from a slideshow document. The job thread renders: it sets
// the document's frame size, frame duration and sample format from the
// format block (restoring them when it is done), seeks to 0 and pulls
// frames and sound into a small ring of reused slots; the encoder thread
// converts and encodes them. The file holds the frames that start before
// the timeline's end and as much sound, written to a temporary file beside
// the target that replaces it only when complete.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "FmtcatTypes.h"
#include "JobBase.h"
#include "MediaWriter.h"
#include "VideoFrame.h"

class CTimeLineDoc;

namespace outputengine {

class VideoJob : public JobBase {
 public:
  // Null, with a log line, when the document's block cannot be written.
  static std::unique_ptr<VideoJob> Create(CTimeLineDoc* document, NotifyCallback callback, void* user);
  ~VideoJob() override;

 protected:
  void Run() override;
  void OnStop() override;

 private:
  VideoJob(CTimeLineDoc* document, NotifyCallback callback, void* user);
  struct Slot {
    tagVideoFrame frame{};
    std::vector<int16_t> sound;
  };
  enum class Outcome { Done, Failed, Stopped };

  Outcome Render();
  bool Encode(std::string& error);

  CTimeLineDoc* document_;
  WriterSettings settings_;
  std::filesystem::path target_;
  int64_t frames_ = 0;   // frames that start before the timeline's end
  int64_t samples_ = 0;  // sample frames of sound for them
  MediaWriter writer_;

  // The ring between the job thread and the encoder thread.
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  size_t head_ = 0, count_ = 0;
  bool renderDone_ = false;
  bool encodeFailed_ = false;
};

}  // namespace outputengine
