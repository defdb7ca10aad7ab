#include "EncodeRun.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "TimeLineDoc.h"

namespace outputengine {
namespace {
constexpr int kSlots = 4;
constexpr int64_t kSecond = 10000000;

// Two frames of one size show the same pixels.
bool SamePixels(const tagVideoFrame& a, const tagVideoFrame& b) {
  const size_t row = static_cast<size_t>(a.width) * 4;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.bits + static_cast<ptrdiff_t>(y) * a.pitch, b.bits + static_cast<ptrdiff_t>(y) * b.pitch, row) != 0)
      return false;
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

  std::string encodeError;
  std::thread encoder([&] {
    if (!Encode(progress, encodeError)) {
      std::lock_guard lock(lock_);
      encodeFailed_ = true;
      changed_.notify_all();
    }
  });

  const int channels = settings_.channels;
  source_.Begin(width, height, MulDivRound(kSecond, settings_.rateDen, settings_.rateNum), settings_.sampleRate,
                channels);
  auto audio = std::make_unique<tagAudioFrame>();
  std::vector<int16_t> sound;  // pulled, not yet handed over
  int64_t pulled = 0, handed = 0;
  bool soundEnded = false;
  std::string convertError;
  bool convertFailed = false;
  const Slot* last = nullptr;  // the frame before, intact until its slot comes round again
  for (int64_t k = 0; k < frames_; ++k) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return count_ < slots_.size() || stop_ || encodeFailed_; });
      if (stop_ || encodeFailed_) break;
      slot = &slots_[(head_ + count_) % slots_.size()];
    }
    // The encoder only reads a slot: one the source filled before still
    // holds what it gave.
    slot->pulled = slot->pulled ? source_.NextVideoInPlace(slot->frame) : source_.NextVideo(slot->frame);
    if (!slot->pulled) fillFrame(slot->frame, 0xFF000000u);
    // Converted here, beside the encoder's own threads, rather than on the
    // one thread that feeds them. A held picture repeats the frame before:
    // its picture is copied rather than converted again, the conversion
    // being most of this thread's work.
    convertFailed = last && SamePixels(last->frame, slot->frame)
                        ? !writer_.Repeat(last->picture, slot->picture, convertError)
                        : !writer_.Convert(slot->frame.bits, slot->frame.pitch, slot->picture, convertError);
    last = slot;
    if (convertFailed) break;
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
    ++count_;
    changed_.notify_all();
  }
  source_.End();
  {
    std::lock_guard lock(lock_);
    renderDone_ = true;
    changed_.notify_all();
  }
  encoder.join();
  if (encodeFailed_ || convertFailed) {
    error = encodeFailed_ ? encodeError : convertError;
    return Outcome::Failed;
  }
  return stop_ ? Outcome::Stopped : Outcome::Done;
}

bool EncodeRun::Encode(const std::function<void(int64_t)>& progress, std::string& error) {
  for (int64_t done = 0;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return count_ > 0 || renderDone_ || stop_; });
      if (stop_ || count_ == 0) return true;  // stopped, or rendering is over
      slot = &slots_[head_];
    }
    if (!writer_.WriteVideo(slot->picture, error) ||
        !writer_.WriteAudio(slot->sound.data(), static_cast<int>(slot->sound.size() / settings_.channels), error))
      return false;
    {
      std::lock_guard lock(lock_);
      head_ = (head_ + 1) % slots_.size();
      --count_;
      changed_.notify_all();
    }
    if (progress) progress(++done);
  }
}

}  // namespace outputengine
