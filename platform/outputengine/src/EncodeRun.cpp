#include "EncodeRun.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "TimeLineDoc.h"

namespace outputengine {
namespace {
// Frames rendered ahead of the encoder: enough for it to go on through a
// transition's costlier frames or a photo's load while rendering catches up.
constexpr int kSlots = 8;
constexpr int64_t kSecond = 10000000;

// Two frames of one size show the same pixels.
bool SamePixels(const tagVideoFrame& a, const tagVideoFrame& b) {
  const size_t row = static_cast<size_t>(a.width) * 4;
  for (ptrdiff_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.bits + y * a.pitch, b.bits + y * b.pitch, row) != 0) return false;
  return true;
}
}  // namespace

int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>((static_cast<__int128>(a) * b + c / 2) / c);
}

int64_t TimelineSource::Length() { return doc_->GetTimeLineLength(); }

void TimelineSource::Begin(int width, int height, int64_t frameDuration, int sampleRate, int channels) {
  doc_->GetVideoSize(width_, height_);
  doc_->GetSampleFormat(rate_, channels_, bits_);
  frameDuration_ = doc_->GetFrameDuration();
  doc_->SetFrameSize(width, height);
  doc_->SetFrameDuration(frameDuration);
  doc_->SetSampleFormat(sampleRate, channels, 16);
  int64_t start = 0;
  doc_->Seek(start);
}

bool TimelineSource::NextVideo(tagVideoFrame& frame) { return doc_->GetNextVideoFrame(frame); }
bool TimelineSource::NextVideoInPlace(tagVideoFrame& frame) { return doc_->GetNextVideoFrameInPlace(frame); }
bool TimelineSource::NextAudio(tagAudioFrame& audio) { return doc_->GetNextAudioFrame(audio); }

void TimelineSource::End() {
  doc_->SetFrameSize(width_, height_);
  doc_->SetSampleFormat(rate_, channels_, bits_);
  doc_->SetFrameDuration(frameDuration_);
  // Reopen the clips at the restored sizes for the preview.
  int64_t start = 0;
  doc_->Seek(start);
}

EncodeRun::EncodeRun(FrameSource& source, MediaWriter& writer, const WriterSettings& settings,
                     const std::atomic<bool>& stop)
    : source_(source), writer_(writer), settings_(settings), stop_(stop) {
  const int64_t length = std::max<int64_t>(source.Length(), 0);
  // ceil(length x rate): the frames that start before the end.
  const __int128 num = static_cast<__int128>(length) * settings.rateNum,
                 den = static_cast<__int128>(kSecond) * settings.rateDen;
  frames_ = static_cast<int64_t>((num + den - 1) / den);
  samples_ = MulDivRound(frames_ * settings.rateDen, settings.sampleRate, settings.rateNum);
}

EncodeRun::~EncodeRun() {
  for (Slot& s : slots_) freeFrame(s.frame);
}

void EncodeRun::Wake() {
  std::lock_guard lock(lock_);
  changed_.notify_all();
}

Outcome EncodeRun::Run(const std::function<void(int64_t)>& progress, std::string& error) {
  const int width = settings_.sourceWidth > 0 ? settings_.sourceWidth : settings_.width;
  const int height = settings_.sourceHeight > 0 ? settings_.sourceHeight : settings_.height;
  slots_ = std::vector<Slot>(kSlots);
  for (Slot& s : slots_)
    if (!mallocFrame(s.frame, width, height)) return error = "out of memory", Outcome::Failed;

  std::string convertError, encodeError;
  auto stage = [this](bool ok) {
    if (ok) return;
    std::lock_guard lock(lock_);
    failed_ = true;
    changed_.notify_all();
  };
  std::thread converter([&] { stage(Convert(convertError)); });
  std::thread encoder([&] { stage(Encode(progress, encodeError)); });

  const int channels = settings_.channels;
  source_.Begin(width, height, MulDivRound(kSecond, settings_.rateDen, settings_.rateNum), settings_.sampleRate,
                channels);
  auto audio = std::make_unique<tagAudioFrame>();
  std::vector<int16_t> sound;  // pulled, not yet handed over
  int64_t pulled = 0, handed = 0;
  bool soundEnded = false;
  const Slot* last = nullptr;  // the frame before: only this thread writes frames
  for (int64_t k = 0; k < frames_; ++k) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return rendered_ - encoded_ < int64_t(slots_.size()) || stop_ || failed_; });
      if (stop_ || failed_) break;
      slot = &slots_[k % slots_.size()];
    }
    // The other stages only read a slot's frame: one the source filled
    // before still holds what it gave.
    slot->pulled = slot->pulled ? source_.NextVideoInPlace(slot->frame) : source_.NextVideo(slot->frame);
    if (!slot->pulled) fillFrame(slot->frame, 0xFF000000u);
    // A held picture repeats the frame before: its picture is copied rather
    // than converted again.
    slot->repeat = last && SamePixels(last->frame, slot->frame);
    last = slot;
    const int64_t want =
        std::min(samples_, MulDivRound((k + 1) * settings_.rateDen, settings_.sampleRate, settings_.rateNum));
    while (pulled < want) {
      audio->valid = 0;
      if (!soundEnded && source_.NextAudio(*audio) && audio->valid > 0) {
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
    ++rendered_;
    changed_.notify_all();
  }
  source_.End();
  {
    std::lock_guard lock(lock_);
    renderDone_ = true;
    changed_.notify_all();
  }
  converter.join();
  encoder.join();
  if (failed_) {
    error = convertError.empty() ? encodeError : convertError;
    return Outcome::Failed;
  }
  return stop_ ? Outcome::Stopped : Outcome::Done;
}

bool EncodeRun::Convert(std::string& error) {
  for (int64_t k = 0;; ++k) {
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return converted_ < rendered_ || renderDone_ || stop_ || failed_; });
      if (stop_ || failed_ || converted_ == rendered_) return true;  // stopped, or rendering is over
    }
    // The frame before's picture is not converted into again before this
    // one is: slots come round in order.
    Slot& slot = slots_[k % slots_.size()];
    const bool ok = slot.repeat ? writer_.Repeat(slots_[(k - 1) % slots_.size()].picture, slot.picture, error)
                                : writer_.Convert(slot.frame.bits, slot.frame.pitch, slot.picture, error);
    if (!ok) return false;
    std::lock_guard lock(lock_);
    ++converted_;
    changed_.notify_all();
  }
}

bool EncodeRun::Encode(const std::function<void(int64_t)>& progress, std::string& error) {
  for (int64_t done = 0;; ++done) {
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] {
        return encoded_ < converted_ || (renderDone_ && converted_ == rendered_) || stop_ || failed_;
      });
      if (stop_ || failed_ || encoded_ == converted_) return true;  // stopped, or everything is written
    }
    Slot& slot = slots_[done % slots_.size()];
    if (!writer_.WriteVideo(slot.picture, error) ||
        !writer_.WriteAudio(slot.sound.data(), static_cast<int>(slot.sound.size() / settings_.channels), error))
      return false;
    {
      std::lock_guard lock(lock_);
      ++encoded_;
      changed_.notify_all();
    }
    if (progress) progress(done + 1);
  }
}

}  // namespace outputengine
