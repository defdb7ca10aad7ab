#pragma once
// What frame and audio production of a timeline document keeps open: the
// media clips near the video position (two slots) and the sounding clips
// near the audio position (one item each).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "AudioFrame.h"
#include "VideoFrame.h"

class CClipObject;

// A frame whose pixel buffer goes with it.
struct OwnedVideoFrame : tagVideoFrame {
  OwnedVideoFrame() : tagVideoFrame{} {}
  ~OwnedVideoFrame();
  OwnedVideoFrame(const OwnedVideoFrame&) = delete;
  OwnedVideoFrame& operator=(const OwnedVideoFrame&) = delete;
};

// A media clip loaded for playback; free while clip is null.
struct VideoStreamFrame {
  int32_t index = 0;          // media element index
  CClipObject* clip = nullptr;
  OwnedVideoFrame frame;      // the clip's own picture during transitions
  int64_t start = 0;          // its place on the time axis
  int64_t end = 0;
  bool failed = false;        // gave no frame: not asked again until reopened
  uint64_t framePicture = 0;  // the held picture frame shows, when it shows one
  // A clip loaded before its start opens on a worker meanwhile; every use of
  // the clip waits for this first.
  std::future<void> opening;
  // Set when the slot is emptied first: that opening gives its decode up.
  std::shared_ptr<std::atomic<bool>> giveUp;
  // Set by the worker once its opening is done, so a pull that must not
  // wait can tell without waiting.
  std::shared_ptr<std::atomic<bool>> opened;
  // The output format it was opened for.
  std::array<int64_t, 6> format{};
};

// What production shares with the workers that open its clips: a hook run
// on the worker before each opening (tests hold openings with it), and the
// handler told when an opening ends that a pull showed a placeholder for.
struct OpeningNotice {
  std::atomic<bool> awaited{false};  // a placeholder shows for an opening not yet ended
  std::mutex mutex;
  std::function<void()> hook, follows;

  void BeforeOpening();
  void Opened();
};

// An opening a seek gave up without waiting for it to end: its clip is not
// opened again, unloaded or deleted before it has.
struct GivenUpOpening {
  CClipObject* clip = nullptr;
  std::future<void> opening;
};

// The sound of one clip loaded for playback.
struct AudioStreamItem {
  int32_t index = 0;  // -1 for a media clip's own sound, else the music element index
  CClipObject* clip = nullptr;
  tagAudioFrame frame{};  // its latest audio frame
  int64_t start = 0;      // where its sound lies on the time axis
  int64_t end = 0;
  bool failed = false;    // gave no sound: not asked again until reopened
};
