// The text effect dialog's live preview.
#include "TextEffectInstance.h"

#include <cstring>
#include <memory>

#include "MultiClipObject.h"
#include "VideoFrame.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;

// Sound only: the clip's pictures are drawn at whatever size the player asks.
bool LoadSound(CMultiClipObject* clip) {
  int rate = kPreviewSampleRate, channels = kPreviewChannels, bits = kPreviewBits;
  return clip->LoadData(nullptr, nullptr, &rate, &channels, &bits);
}

}  // namespace

CTextEffectInstance::CTextEffectInstance(const WCHAR* backgroundPath, CTextEffectContext* context,
                                         const tagTextEffectInstanceInfo* info) {
  auto clip = std::make_unique<CMultiClipObject>(backgroundPath ? backgroundPath : u"");
  // A background that does not open leaves the preview without one.
  const bool opened = clip->Initialize();
  Init(opened ? clip.release() : nullptr, true, opened, context, info);
}

CTextEffectInstance::CTextEffectInstance(CMultiClipObject* clip, CTextEffectContext* context,
                                         const tagTextEffectInstanceInfo* info) {
  Init(clip, false, clip && clip->Initialize(), context, info);
  if (info) player_ = new CStreamPreview(this, window_);
}

void CTextEffectInstance::Init(CMultiClipObject* clip, bool ownsClip, bool opened, CTextEffectContext* context,
                               const tagTextEffectInstanceInfo* info) {
  InitializeCriticalSection(&lock_);
  clip_ = clip;
  ownsClip_ = ownsClip;
  if (opened) {
    loopLength_ = clip_->GetActualLength();
    LoadSound(clip_);
  }
  ownsContext_ = context == nullptr;
  context_ = context ? context : new CTextEffectContext();
  if (info) {
    window_ = info->window;
    user_ = info->user;
    callback_ = info->callback;
  }
}

CTextEffectInstance::~CTextEffectInstance() {
  // The player's thread pulls under the lock: it is ended outside it, and
  // before anything it pulls from goes.
  delete player_;
  player_ = nullptr;
  if (ownsContext_) delete context_;
  if (ownsClip_) delete clip_;
  DeleteCriticalSection(&lock_);
}

bool CTextEffectInstance::VideoValidate() {
  CriticalSectionLock hold(&lock_);
  return clip_ && clip_->VideoValidate();
}

bool CTextEffectInstance::AudioValidate() {
  CriticalSectionLock hold(&lock_);
  return clip_ && clip_->AudioValidate();
}

int CTextEffectInstance::GetFrameRate() { return kTextPreviewFrameRate; }

bool CTextEffectInstance::GetNextVideoFrame(tagVideoFrame& frame) {
  CriticalSectionLock hold(&lock_);
  if (!clip_) return false;
  if (videoClock_ > loopLength_) {
    videoClock_ = 0;
    clip_->Seek(0, 0);
  }
  const int64_t clipLength = clip_->GetActualLength();
  if (videoClock_ > clipLength) clip_->Seek(0, 0);
  if (frame.bits) std::memset(frame.bits, 0, size_t(frame.pitch) * size_t(frame.height));
  clip_->GetNextVideoFrame(frame, clipLength > 0 ? videoClock_ % clipLength : 0, clipLength);
  const int drawn = context_->DoTextEffect(frame, videoClock_, loopLength_);
  frame.start = videoClock_;
  videoClock_ += kTextPreviewFrameStep;
  frame.end = videoClock_;
  return drawn != 0;
}

bool CTextEffectInstance::GetNextAudioFrame(tagAudioFrame& frame) {
  CriticalSectionLock hold(&lock_);
  if (!clip_ || !clip_->AudioValidate()) return false;
  // The sound runs on across loops; only the clock starts again.
  if (audioClock_ >= loopLength_) audioClock_ = 0;
  if (!clip_->GetNextAudioFrame(frame)) {
    frame.valid = kTextPreviewSilenceBytes;
    std::memset(frame.data, 0, kTextPreviewSilenceBytes);
  }
  audioClock_ += int64_t(frame.valid) * kUnitsPerSecond / byteRate_;
  frame.start = audioClock_;
  return true;
}

void CTextEffectInstance::Notify(int code, int64_t) {
  if (code == kStreamNoticeEnd && callback_) callback_(kTextPreviewEndCode, 0, 0, user_);
}

void CTextEffectInstance::Play() {
  if (!clip_) return;
  if (!player_) player_ = new CStreamPreview(this, window_);
  {
    CriticalSectionLock hold(&lock_);
    videoClock_ = audioClock_ = 0;
    loopLength_ = context_->GetEffectLength();
    byteRate_ = kPreviewByteRate;
    LoadSound(clip_);
  }
  player_->Play();
}

void CTextEffectInstance::Stop() {
  // The player goes first, outside the lock (its last pull may be waiting
  // for it), so that no pull moves the clocks after they are reset.
  if (player_) {
    player_->Stop();
    delete player_;
    player_ = nullptr;
  }
  CriticalSectionLock hold(&lock_);
  videoClock_ = audioClock_ = 0;
}

void CTextEffectInstance::RefreshLoopLength() { loopLength_ = context_->GetEffectLength(); }

int64_t CTextEffectInstance::LoopLength() {
  CriticalSectionLock hold(&lock_);
  return loopLength_;
}

int64_t CTextEffectInstance::VideoClock() {
  CriticalSectionLock hold(&lock_);
  return videoClock_;
}

int64_t CTextEffectInstance::AudioClock() {
  CriticalSectionLock hold(&lock_);
  return audioClock_;
}
