#pragma once
// A video file from a slideshow document, in the format its block names:
// an encode run of the document into a temporary file beside the target,
// which replaces the target only when complete.
#include <filesystem>
#include <memory>

#include "JobBase.h"
#include "MediaWriter.h"

class CTimeLineDoc;

namespace outputengine {

class VideoJob : public JobBase {
 public:
  // Null, with a log line, when the document's block cannot be written.
  static std::unique_ptr<VideoJob> Create(CTimeLineDoc* document, NotifyCallback callback, void* user);
  ~VideoJob() override;

 protected:
  void Run() override;

 private:
  VideoJob(CTimeLineDoc* document, NotifyCallback callback, void* user);

  CTimeLineDoc* document_;
  WriterSettings settings_;
  std::filesystem::path target_;
};

}  // namespace outputengine
