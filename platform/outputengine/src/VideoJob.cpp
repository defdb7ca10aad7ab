#include "VideoJob.h"

#include <algorithm>
#include <cstring>

#include "AudioFrame.h"
#include "Files.h"
#include "Fmtcat.h"
#include "QVPavonex.h"
#include "TimeLineDoc.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace outputengine {
namespace {

constexpr int kSlots = 4;
constexpr int64_t kSecond = 10000000;

// a * b / c rounded to nearest, without overflow for the sizes a show has.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>((static_cast<__int128>(a) * b + c / 2) / c);
}

// What the document produces, saved to be put back after the job.
struct DocumentSettings {
  int width = 0, height = 0, rate = 0, channels = 0, bits = 0;
  int64_t frameDuration = 0;
  void Save(CTimeLineDoc& d) {
    d.GetVideoSize(width, height);
    d.GetSampleFormat(rate, channels, bits);
    frameDuration = d.GetFrameDuration();
  }
  void Restore(CTimeLineDoc& d) const {
    d.SetFrameSize(width, height);
    d.SetSampleFormat(rate, channels, bits);
    d.SetFrameDuration(frameDuration);
    // Reopen the clips at the restored sizes for the preview.
    int64_t start = 0;
    d.Seek(start);
  }
};

}  // namespace

VideoJob::VideoJob(CTimeLineDoc* document, NotifyCallback callback, void* user)
    : JobBase(callback, user), document_(document) {}

VideoJob::~VideoJob() {
  Shutdown();
  for (Slot& s : slots_) freeFrame(s.frame);
}

std::unique_ptr<VideoJob> VideoJob::Create(CTimeLineDoc* document, NotifyCallback callback, void* user) {
  if (!document) return nullptr;
  const tagFileFormatContext& b = *document->GetOutFileFormat();
  auto refuse = [](const char* why) {
    OrvoPrintfTextA("Output engine: cannot create the video: %s", why);
    return std::unique_ptr<VideoJob>();
  };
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
  // ceil(length x rate): the frames that start before the end.
  const __int128 num = static_cast<__int128>(length) * s.rateNum, den = static_cast<__int128>(kSecond) * s.rateDen;
  job->frames_ = static_cast<int64_t>((num + den - 1) / den);
  job->samples_ = MulDivRound(job->frames_ * s.rateDen, s.sampleRate, s.rateNum);
  return job;
}

void VideoJob::OnStop() {
  std::lock_guard lock(lock_);
  changed_.notify_all();
}

void VideoJob::Run() {
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  const std::filesystem::path temp = ReserveTempFile(folder, ".part");
  std::string error;
  Outcome outcome = Outcome::Failed;
  if (temp.empty()) {
    error = "cannot write in the folder " + folder.string();
  } else if (!writer_.Open(temp.string(), settings_, error)) {
  } else {
    outcome = Render();
    if (outcome == Outcome::Done && StopRequested()) outcome = Outcome::Stopped;
    if (outcome == Outcome::Done && !writer_.Finish(error)) outcome = Outcome::Failed;
    if (outcome == Outcome::Done) {
      std::error_code ec;
      std::filesystem::rename(temp, target_, ec);
      if (ec) {
        error = "cannot replace " + target_.string() + ": " + ec.message();
        outcome = Outcome::Failed;
      }
    }
  }
  writer_.Close();
  if (outcome != Outcome::Done) RemoveQuietly(temp);
  if (outcome == Outcome::Failed) OrvoPrintfTextA("Output engine: the video failed: %s", error.c_str());
  Notify(kPXNotifyEnd, outcome == Outcome::Done ? kPXEndCreated : outcome == Outcome::Failed ? kPXEndFailed : kPXEndStopped, 0);
}

VideoJob::Outcome VideoJob::Render() {
  slots_.resize(kSlots);
  for (Slot& s : slots_)
    if (!s.frame.bits && !mallocFrame(s.frame, settings_.width, settings_.height)) return Outcome::Failed;

  std::string encodeError;
  std::thread encoder([&] {
    if (!Encode(encodeError)) {
      std::lock_guard lock(lock_);
      encodeFailed_ = true;
      changed_.notify_all();
    }
  });

  CTimeLineDoc& doc = *document_;
  DocumentSettings saved;
  saved.Save(doc);
  doc.SetFrameSize(settings_.width, settings_.height);
  doc.SetFrameDuration(MulDivRound(kSecond, settings_.rateDen, settings_.rateNum));
  doc.SetSampleFormat(settings_.sampleRate, settings_.channels, 16);
  int64_t position = 0;
  doc.Seek(position);

  auto audio = std::make_unique<tagAudioFrame>();
  std::vector<int16_t> sound;  // pulled, not yet handed over
  int64_t pulled = 0, handed = 0;
  bool soundEnded = false;
  const int channels = settings_.channels;
  bool ok = true;
  for (int64_t k = 0; k < frames_ && ok; ++k) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return count_ < slots_.size() || StopRequested() || encodeFailed_; });
      if (StopRequested() || encodeFailed_) break;
      slot = &slots_[(head_ + count_) % slots_.size()];
    }
    if (!doc.GetNextVideoFrame(slot->frame)) fillFrame(slot->frame, 0xFF000000u);
    const int64_t want = std::min(samples_, MulDivRound((k + 1) * settings_.rateDen, settings_.sampleRate, settings_.rateNum));
    while (pulled < want) {
      audio->valid = 0;
      if (!soundEnded && doc.GetNextAudioFrame(*audio) && audio->valid > 0) {
        const int64_t n = audio->valid / (2 * channels);
        const auto* p = reinterpret_cast<const int16_t*>(audio->data);
        sound.insert(sound.end(), p, p + n * channels);
        pulled += n;
      } else {
        soundEnded = true;  // silence for the rest
        sound.resize(sound.size() + size_t(want - pulled) * channels, 0);
        pulled = want;
      }
    }
    const size_t give = size_t(want - handed) * channels;
    slot->sound.assign(sound.begin(), sound.begin() + give);
    sound.erase(sound.begin(), sound.begin() + give);
    handed = want;
    std::lock_guard lock(lock_);
    ++count_;
    changed_.notify_all();
  }
  saved.Restore(doc);
  {
    std::lock_guard lock(lock_);
    renderDone_ = true;
    changed_.notify_all();
  }
  encoder.join();
  if (encodeFailed_) {
    OrvoPrintfTextA("Output engine: %s", encodeError.c_str());
    return Outcome::Failed;
  }
  return StopRequested() ? Outcome::Stopped : Outcome::Done;
}

bool VideoJob::Encode(std::string& error) {
  ProgressMeter meter;
  meter.Begin(frames_);
  for (int64_t done = 0;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return count_ > 0 || renderDone_ || StopRequested(); });
      if (StopRequested()) return true;
      if (count_ == 0) return true;  // rendering is over
      slot = &slots_[head_];
    }
    if (!writer_.WriteVideo(slot->frame.bits, slot->frame.pitch, error) ||
        !writer_.WriteAudio(slot->sound.data(), static_cast<int>(slot->sound.size() / settings_.channels), error))
      return false;
    {
      std::lock_guard lock(lock_);
      head_ = (head_ + 1) % slots_.size();
      --count_;
      changed_.notify_all();
    }
    int percent = 0;
    int64_t remaining = 0;
    if (meter.Advance(++done, percent, remaining))
      Notify(kPXNotifyProgress, static_cast<intptr_t>(percent) << 16, remaining);
  }
}

}  // namespace outputengine
