// The transition picker's live preview.
#include "TransitionPreview.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "MultiClipObject.h"
#include "TransitionCatalogue.h"
#include "qvlog.h"
#include "win32/window.h"
#include "win32/wstring.h"

namespace {
constexpr unsigned kOpaqueBlack = 0xFF000000;
// The size the player draws at without a window; used when the panel has
// no client area to take a size from.
constexpr int kHeadlessWidth = 320;
constexpr int kHeadlessHeight = 240;
// What the player asks for when it leaves the byte count open.
constexpr int kDefaultAudioRequest = 8192;
// Bytes in one sample frame across all channels; two channels of 16 bits would make 4.
constexpr int kAudioBlockAlign = kPreviewChannels * kPreviewBits / 8;

// The format goes in through local copies because LoadData takes pointers and may write to them.
bool LoadClip(CMultiClipObject* clip, int width, int height) {
  int w = width, h = height, rate = kPreviewSampleRate, channels = kPreviewChannels, bits = kPreviewBits;
  return clip->LoadData(&w, &h, &rate, &channels, &bits);
}

// The byte count the player asks for, in whole sample frames.
int AudioRequest(const tagAudioFrame& frame) {
  // On entry, valid carries the size the player wants. With 4-byte sample frames, 4411 is cut to
  // 4408, while 3 would round down to 0 and so gets the default.
  int ask = frame.valid > 0 ? std::min(frame.valid, kAudioFrameDataSize) : kDefaultAudioRequest;
  ask -= ask % kAudioBlockAlign;
  return ask > 0 ? ask : kDefaultAudioRequest;
}
}  // namespace

CTransitionPreview::CTransitionPreview(HWND panel, const WCHAR* pathA, const WCHAR* pathB)
    : clipsBorrowed_(false), window_(panel) {
  InitializeCriticalSection(&lock_);
  const WCHAR* a = pathA ? pathA : u"";
  const WCHAR* b = pathB ? pathB : u"";
  clipA_ = new CMultiClipObject(a);
  clipB_ = new CMultiClipObject(b);
  if (!pathA || !pathB || !clipA_->Initialize() || !clipB_->Initialize()) {
    OrvoPrintfTextA("File A(%s), File B(%s) don't exist.", win32::ToUtf8(a).c_str(), win32::ToUtf8(b).c_str());
    delete clipA_;
    delete clipB_;
    clipA_ = new CMultiClipObject(kPreviewFallbackColorA);
    clipB_ = new CMultiClipObject(kPreviewFallbackColorB);
  }
  Prepare();
}

CTransitionPreview::CTransitionPreview(HWND panel, CMultiClipObject* clipA, CMultiClipObject* clipB)
    : clipsBorrowed_(true), window_(panel) {
  InitializeCriticalSection(&lock_);
  // Returning before Prepare leaves a preview without clips, on which Play and the frame pulls do
  // nothing.
  if (!clipA || !clipB) {
    OrvoPrintfTextA("Error Multi Clip Object Pointer.");
    return;
  }
  clipA_ = clipA;
  clipB_ = clipB;
  Prepare();
}

// Takes the drawing size from the panel once; a later change arrives through the frames the player
// passes to GetNextVideoFrame.
void CTransitionPreview::Prepare() {
  RECT client{};
  if (window_ && GetClientRect(window_, &client) && client.right > client.left && client.bottom > client.top) {
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;
  } else {
    width_ = kHeadlessWidth;
    height_ = kHeadlessHeight;
  }
  transitionId_ = 0;
  duration_ = kPreviewDefaultDuration;
  audioClock_ = videoClock_ = offsetA_ = offsetB_ = 0;
  mallocFrame(frameA_, width_, height_);
  mallocFrame(frameB_, width_, height_);
  audioA_ = new tagAudioFrame();
  audioB_ = new tagAudioFrame();
  LoadClip(clipA_, width_, height_);
  LoadClip(clipB_, width_, height_);
  byteRate_ = kPreviewByteRate;
}

CTransitionPreview::~CTransitionPreview() {
  // The player's thread must be gone before the clips and frames go, and
  // its pulls take the lock, so it is ended outside the lock.
  if (player_) {
    player_->Stop();
    delete player_;
    player_ = nullptr;
  }
  {
    CriticalSectionLock g(&lock_);
    if (!clipsBorrowed_) {
      delete clipA_;
      delete clipB_;
    }
    clipA_ = clipB_ = nullptr;
    freeFrame(frameA_);
    freeFrame(frameB_);
    delete audioA_;
    delete audioB_;
    audioA_ = audioB_ = nullptr;
  }
  // Runs after the block above has closed, because the guard must leave the critical section
  // before it is deleted.
  DeleteCriticalSection(&lock_);
}

bool CTransitionPreview::VideoValidate() {
  CriticalSectionLock g(&lock_);
  return HasClips() && (clipA_->VideoValidate() || clipB_->VideoValidate());
}

bool CTransitionPreview::AudioValidate() {
  CriticalSectionLock g(&lock_);
  return HasClips() && (clipA_->AudioValidate() || clipB_->AudioValidate());
}

int CTransitionPreview::GetFrameRate() { return kPreviewFrameRate; }

void CTransitionPreview::Notify(int, int64_t) {}

// The offset is the clock value at which the clip last started. A 2-second clip in a 5-second
// transition runs out near 20000000, in 100 ns units; the offset takes the current clock value and
// the clip's time counts from 0 again. False means it gave no picture even from its start.
bool CTransitionPreview::PullClip(CMultiClipObject* clip, tagVideoFrame& frame, int64_t& offset) {
  fillFrame(frame, kOpaqueBlack);
  if (clip->GetNextVideoFrame(frame, videoClock_ - offset, duration_)) return true;
  // A clip shorter than the transition starts over, so both pictures stay
  // on show to the end.
  clip->Seek(0, 0);
  offset = videoClock_;
  return clip->GetNextVideoFrame(frame, 0, duration_);
}

bool CTransitionPreview::GetNextVideoFrame(tagVideoFrame& frame) {
  CriticalSectionLock g(&lock_);
  if (!HasClips()) return false;
  // A frame exactly at duration_ is still drawn, so the transition can show its finished state.
  if (videoClock_ > duration_) {
    fillFrame(frame, kOpaqueBlack);
    return false;
  }
  // The player sets the output size; both source frames must follow it, since the transition works
  // on all three together.
  if (frame.width != width_ || frame.height != height_) {
    if (!reallocFrame(frameA_, frame.width, frame.height) || !reallocFrame(frameB_, frame.width, frame.height))
      return false;
    width_ = frame.width;
    height_ = frame.height;
  }
  if (!PullClip(clipA_, frameA_, offsetA_) || !PullClip(clipB_, frameB_, offsetB_)) return false;
  fillFrame(frame, kOpaqueBlack);
  const tagTransitionFrames frames{&frameA_, &frameB_, &frame};
  const tagTransitionParam param{transitionId_, duration_, videoClock_};
  if (!DispatchTransition(&frames, &param)) return false;
  frame.start = videoClock_;
  frame.end = videoClock_ + kPreviewFrameStep;
  // The clock advances only after a successful draw, so a failed frame doesn't skip time.
  videoClock_ += kPreviewFrameStep;
  return true;
}

bool CTransitionPreview::GetNextAudioFrame(tagAudioFrame& frame) {
  CriticalSectionLock g(&lock_);
  if (!HasClips() || audioClock_ > duration_) return false;
  const int ask = AudioRequest(frame);
  // Going in, valid is the number of bytes wanted; coming back, it is the number delivered. It
  // must be set again for each pull.
  audioA_->valid = ask;
  audioB_->valid = ask;
  const bool gotA = clipA_->GetNextAudioFrame(*audioA_) && audioA_->valid > 0;
  // Pulled even when clip A gave nothing, so that B's sound keeps moving.
  const bool gotB = clipB_->GetNextAudioFrame(*audioB_) && audioB_->valid > 0;
  if (gotA && gotB) {
    tagAudioFrame* inputs[] = {audioA_, audioB_};
    MuxerAudio(inputs, 2, &frame, kPreviewBits);
  } else if (gotA || gotB) {
    const tagAudioFrame& one = gotA ? *audioA_ : *audioB_;
    std::memcpy(frame.data, one.data, static_cast<size_t>(one.valid));
    frame.valid = one.valid;
  } else {
    // Silence keeps the player's clock moving to the end of the transition.
    std::memset(frame.data, 0, static_cast<size_t>(ask));
    frame.valid = ask;
  }
  frame.start = audioClock_;
  // Advances by the bytes delivered, not those requested. The 64-bit product matters: 8192 *
  // 10000000 is about 82 billion, far beyond an int.
  audioClock_ += static_cast<int64_t>(frame.valid) * 10000000 / byteRate_;
  return true;
}

// Starts from the beginning each time, even after a pause. The clocks and clips are reset under
// the lock so that a pull can't see them half changed.
void CTransitionPreview::Play(int id, int64_t duration) {
  if (!HasClips()) return;
  if (!player_) player_ = new CStreamPreview(this, window_);
  {
    CriticalSectionLock g(&lock_);
    transitionId_ = id;
    duration_ = duration;
    audioClock_ = videoClock_ = offsetA_ = offsetB_ = 0;
    clipA_->Seek(0, 0);
    clipB_->Seek(0, 0);
  }
  // Called outside the lock, because the player's thread takes it to pull frames.
  player_->Seek(0);
  player_->Play();
}

void CTransitionPreview::Stop() {
  if (!player_) return;
  {
    CriticalSectionLock g(&lock_);
    audioClock_ = videoClock_ = offsetA_ = offsetB_ = 0;
  }
  // The lock is already released: a pull waiting for it could otherwise keep the player's thread
  // from ending.
  player_->Stop();
  delete player_;
  player_ = nullptr;
}

// Keeps the player and the clocks, unlike Stop.
void CTransitionPreview::Pause() {
  if (player_) player_->Pause();
}
