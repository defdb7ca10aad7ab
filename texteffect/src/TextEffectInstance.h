#pragma once
// The preview behind the editor's text effect dialog: a stream source that
// draws the caption being edited over a background clip, looping over the
// effect's length at 10 frames a second, and owns the player that pulls
// from it into the dialog's panel.
//
// Creation, Play, Stop, deletion and every edit of the context come from
// the UI thread; the player pulls on its own. The lock guards the context,
// the clocks, the loop length and the clip: each pull holds it from reading
// its clock to advancing it, and Play and Stop make their resets under it.
// The player itself is made, stopped and deleted outside it, so a pull in
// progress always finishes.
#include <cstdint>

#include "AudioFrame.h"
#include "QVTextEffect.h"
#include "StreamPreview.h"
#include "TextEffect.h"
#include "win32/notify.h"
#include "win32/sync.h"

class CMultiClipObject;

// Preview frames and sound, 100-ns units.
inline constexpr int kTextPreviewFrameRate = 10;
inline constexpr int64_t kTextPreviewFrameStep = 10000000 / kTextPreviewFrameRate;
inline constexpr int kTextPreviewSilenceBytes = 8192;
// What the callback receives when the player reaches its end.
inline constexpr unsigned kTextPreviewEndCode = 10000;

class CTextEffectInstance : public CStreamSource {
 public:
  // Over the picture or video at backgroundPath, owned. context null: a
  // default one of the instance's own; otherwise the caller's, borrowed.
  CTextEffectInstance(const WCHAR* backgroundPath, CTextEffectContext* context,
                      const tagTextEffectInstanceInfo* info);
  // Over the caller's clip, borrowed (kept even when it cannot be opened).
  // With info the player is made at once.
  CTextEffectInstance(CMultiClipObject* clip, CTextEffectContext* context, const tagTextEffectInstanceInfo* info);
  ~CTextEffectInstance() override;
  CTextEffectInstance(const CTextEffectInstance&) = delete;
  CTextEffectInstance& operator=(const CTextEffectInstance&) = delete;

  bool VideoValidate() override;
  bool AudioValidate() override;
  int GetFrameRate() override;
  // The background at the video clock with the caption drawn over it; the
  // clock then moves one frame on, and back to 0 past the loop length.
  bool GetNextVideoFrame(tagVideoFrame& frame) override;
  // The background's sound; silence once it has run out; false without any.
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  // The player's end reaches the host's callback as kTextPreviewEndCode.
  void Notify(int code, int64_t value) override;

  // Starts from 0 with the context's current effect length, making the
  // player when there is none. Nothing without a background.
  void Play();
  // Back to 0; the player is stopped and deleted (Play makes a new one).
  void Stop();

  // The lock around every read and change of the context by the host.
  CRITICAL_SECTION* Lock() { return &lock_; }
  CTextEffectContext* Context() { return context_; }
  // Takes the context's effect length as the loop length; the caller
  // holds the lock.
  void RefreshLoopLength();

  // For hosts and tests.
  bool HasClip() const { return clip_ != nullptr; }
  bool HasPlayer() const { return player_ != nullptr; }
  int64_t LoopLength();
  int64_t VideoClock();
  int64_t AudioClock();

 private:
  // The parts both creations share; opened: the clip's Initialize passed.
  void Init(CMultiClipObject* clip, bool ownsClip, bool opened, CTextEffectContext* context,
            const tagTextEffectInstanceInfo* info);

  HWND window_ = nullptr;
  void* user_ = nullptr;
  NotifyCallback callback_ = nullptr;
  CStreamPreview* player_ = nullptr;
  CTextEffectContext* context_ = nullptr;
  bool ownsContext_ = false;
  CMultiClipObject* clip_ = nullptr;
  bool ownsClip_ = false;
  int64_t videoClock_ = 0;
  int64_t audioClock_ = 0;
  int64_t loopLength_ = 0;
  int byteRate_ = kPreviewByteRate;
  CRITICAL_SECTION lock_;
};
