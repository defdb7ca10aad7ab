/*
 * Turns the document's output block into writer settings, encodes into a temporary file and moves
 * that file over the target. Create checks the block and copies it before a job exists, so Run
 * works from settings_ and target_ and needs the document only as the source of frames. Run
 * carries one outcome through its steps: finishing and replacing the target happen only while it
 * is Done, and any other outcome removes the temporary file. The end notification comes last.
 */
#include "VideoJob.h"

#include <algorithm>
#include <cstring>

#include "EncodeRun.h"
#include "Files.h"
#include "Fmtcat.h"
#include "QVPavonex.h"
#include "TimeLineDoc.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace outputengine {

VideoJob::VideoJob(CTimeLineDoc* document, NotifyCallback callback, void* user)
    : JobBase(callback, user), document_(document) {}

// Called here and not left to JobBase: once the base destructor runs, settings_ and target_ are
// gone and Run no longer resolves to this class.
VideoJob::~VideoJob() { Shutdown(); }

std::unique_ptr<VideoJob> VideoJob::Create(CTimeLineDoc* document, NotifyCallback callback, void* user) {
  if (!document) return nullptr;
  const tagFileFormatContext& b = *document->GetOutFileFormat();
  auto refuse = [](const char* why) {
    OrvoPrintfTextA("Output engine: cannot create the video: %s", why);
    return std::unique_ptr<VideoJob>();
  };
  // The search stops at the array's end, so a path that fills it without a terminator is refused,
  // not read past. The same end pointer gives the path's length below.
  const WCHAR* end = std::find(b.filePath, b.filePath + kOutFilePathUnits, u'\0');
  if (end == b.filePath + kOutFilePathUnits) return refuse("the output path has no end");
  if (end == b.filePath) return refuse("no output path");
  WriterSettings s;
  s.muxer = fmtcat::MuxerOf(b.containerType);
  if (s.muxer.empty()) return refuse("unknown container type");
  s.videoEncoder = fmtcat::VideoEncoderOf(b.videoCodecId);
  s.audioEncoder = fmtcat::AudioEncoderOf(b.audioCodecId);
  if (s.videoEncoder.empty() || s.audioEncoder.empty()) return refuse("unknown codec");
  if (b.resolution[0] <= 0 || b.resolution[1] <= 0 || b.frameRate[0] <= 0 || b.frameRate[1] <= 0 ||
      b.videoBitrate <= 0 || b.sampleRate <= 0 || b.channels <= 0 || b.channels > 8 || b.audioBitrate <= 0)
    return refuse("a size, rate or bitrate is not positive");
  const int64_t length = document->GetTimeLineLength();
  if (length <= 0) return refuse("the project is empty");

  std::unique_ptr<VideoJob> job(new VideoJob(document, callback, user));
  s.width = b.resolution[0];
  s.height = b.resolution[1];
  s.rateNum = b.frameRate[0];
  s.rateDen = b.frameRate[1];
  s.videoBitrate = b.videoBitrate;
  s.sampleRate = b.sampleRate;
  s.channels = b.channels;
  s.audioBitrate = b.audioBitrate;
  // Encoder speed and quiet logs; the bitrate comes from the block.
  if (s.videoEncoder == "libx264") s.videoOptions = {{"preset", "fast"}};
  if (s.videoEncoder == "libx265") s.videoOptions = {{"preset", "fast"}, {"x265-params", "log-level=error"}};
  job->settings_ = s;
  job->target_ = win32::ToUtf8(std::u16string_view(b.filePath, end - b.filePath));
  return job;
}

void VideoJob::Run() {
  // A bare name such as show.mp4 has an empty parent path; "." keeps the temporary file beside it
  // in the current folder.
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  // The folder the user chose may not exist yet (a fresh account's default).
  std::error_code folderError;
  std::filesystem::create_directories(folder, folderError);
  std::string error;
  Outcome outcome = Outcome::Failed;
  MediaWriter writer;
  HeldPath temp;
  // A read-only target is refused before any work.
  if (MayReplace(target_, error) && !ReserveTempFile(folder, ".part", temp))
    error = "cannot write in the folder " + folder.string();
  // temp stays empty when the target is refused or no file could be reserved; the encode is then
  // skipped and outcome keeps its initial Failed.
  if (!temp.empty() && writer.Open(temp.path().string(), settings_, error)) {
    TimelineSource source(document_);
    EncodeRun run(source, writer, settings_, StopFlag());
    SetWaker([&run] { run.Wake(); });
    ProgressMeter meter;
    meter.Begin(run.Frames());
    outcome = run.Run(
        [&](int64_t done) {
          int percent = 0;
          int64_t remaining = 0;
          // The percentage travels above the low 16 bits: 50 is sent as 50 << 16, which is
          // 3276800.
          if (meter.Advance(done, percent, remaining))
            Notify(kPXNotifyProgress, static_cast<intptr_t>(percent) << 16, remaining);
        },
        error);
    // The waker refers to run, a local of this block, so it must be cleared before the block ends.
    SetWaker({});
    // A stop that arrives after the last frame still counts: Finish is skipped and the old target
    // stays.
    if (outcome == Outcome::Done && StopRequested()) outcome = Outcome::Stopped;
    if (outcome == Outcome::Done && !writer.Finish(error)) outcome = Outcome::Failed;
  }
  // The writer lets go of the file before it is renamed or removed.
  writer.Close();
  if (outcome == Outcome::Done && !PutInPlace(temp, target_, error)) outcome = Outcome::Failed;
  if (outcome != Outcome::Done) RemoveQuietly(temp.path());
  if (outcome == Outcome::Failed) OrvoPrintfTextA("Output engine: the video failed: %s", error.c_str());
  Notify(kPXNotifyEnd,
         outcome == Outcome::Done ? kPXEndCreated : outcome == Outcome::Failed ? kPXEndFailed : kPXEndStopped, 0);
}

}  // namespace outputengine
