#pragma once
// The live preview of the transition picker: a stream source that renders
// one transition between two sample clips at 10 frames a second, and owns
// the player that pulls from it and draws into the picker's panel.
//
// Play, Pause, Stop and deletion come from the UI thread; the player pulls
// on its own thread. One lock covers the clips, the work frames and the
// clocks.
#include <cstdint>

#include "AudioFrame.h"
#include "StreamPreview.h"
#include "VideoFrame.h"
#include "win32/export.h"
#include "win32/sync.h"

class CMultiClipObject;

// Frames of the preview, 100-ns units.
inline constexpr int kPreviewFrameRate = 10;
inline constexpr int64_t kPreviewFrameStep = 10000000 / kPreviewFrameRate;
inline constexpr int64_t kPreviewDefaultDuration = 20000000;
// The solid clips that stand in for sample pictures that cannot be opened.
inline constexpr unsigned kPreviewFallbackColorA = 0xFFFF0000;
inline constexpr unsigned kPreviewFallbackColorB = 0xFF00FF00;

class CTransitionPreview : public CStreamSource {
 public:
  // Clips made from the two files, owned by the preview; red and green
  // solid clips when either file cannot be opened.
  CTransitionPreview(HWND panel, const WCHAR* pathA, const WCHAR* pathB);
  // The caller's clips, never deleted by the preview. When either is null
  // the preview is inert: no frames, no sound, and Play does nothing.
  CTransitionPreview(HWND panel, CMultiClipObject* clipA, CMultiClipObject* clipB);
  ~CTransitionPreview() override;
  CTransitionPreview(const CTransitionPreview&) = delete;
  CTransitionPreview& operator=(const CTransitionPreview&) = delete;

  bool VideoValidate() override;
  bool AudioValidate() override;
  int GetFrameRate() override;
  // The transition at the video clock into the player's frame, then the
  // clock moves one frame on; false (and black) once past the duration, or
  // when a clip or the renderer fails.
  bool GetNextVideoFrame(tagVideoFrame& frame) override;
  // The two clips' sound mixed; false once past the duration.
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  // The player's position and end notices change nothing.
  void Notify(int code, int64_t value) override;

  // Plays transition id over duration from position 0, making the player on
  // first use; while playing, starts over with the new id and duration.
  void Play(int id, int64_t duration);
  // Stops and deletes the player; Play afterwards makes a new one.
  void Stop();
  void Pause();

  // For hosts and tests: whether the preview has its clips, and a player.
  bool HasClips() const { return clipA_ && clipB_; }
  bool HasPlayer() const { return player_ != nullptr; }

 private:
  void Prepare();
  // Clip pull at the video clock; restarts a clip that has run out.
  bool PullClip(CMultiClipObject* clip, tagVideoFrame& frame, int64_t& offset);

  bool clipsBorrowed_;
  CMultiClipObject* clipA_ = nullptr;
  CMultiClipObject* clipB_ = nullptr;
  int transitionId_ = 0;
  int64_t duration_ = kPreviewDefaultDuration;
  int64_t audioClock_ = 0;
  int64_t videoClock_ = 0;
  CRITICAL_SECTION lock_;
  tagVideoFrame frameA_{};
  tagVideoFrame frameB_{};
  tagAudioFrame* audioA_ = nullptr;
  tagAudioFrame* audioB_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int byteRate_ = kPreviewByteRate;
  int64_t offsetA_ = 0;
  int64_t offsetB_ = 0;
  CStreamPreview* player_ = nullptr;
  HWND window_;
};
