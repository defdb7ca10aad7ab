#pragma once
// The stream preview player. A CStreamSource hands out video frames and PCM
// on request; a CStreamPreview pulls from it on a thread of its own, in real
// time, draws each frame fitted into a window and tells the source where
// playback is (notice 100) and when the video has ended (notice 101).
//
// The player keeps time on its sound output: the default ALSA device when
// one opens, otherwise a silent output that consumes PCM at the same pace.
// Sources deliver 44,100 Hz, 2 channels, 16 bits; a source without sound is
// timed by silence, so a preview never runs faster than real time.
#include <cstdint>
#include <memory>

#include "AudioFrame.h"
#include "win32/wintypes.h"

struct tagVideoFrame;
struct HWND__;
using HWND = HWND__*;

// Notice codes sent to CStreamSource::Notify on the player's thread.
constexpr int kStreamNoticePosition = 100;  // value: start time of the frame just shown
constexpr int kStreamNoticeEnd = 101;       // value: the time at which the video ended

// The PCM every source delivers to the player.
constexpr int kPreviewSampleRate = 44100;
constexpr int kPreviewChannels = 2;
constexpr int kPreviewBits = 16;
constexpr int kPreviewByteRate = kPreviewSampleRate * kPreviewChannels * kPreviewBits / 8;

// Virtual operations in slot order. Every one but the destructor is called
// on the player's thread only.
class QV_API CStreamSource {
 public:
  CStreamSource() = default;
  virtual ~CStreamSource();
  virtual bool VideoValidate() = 0;
  virtual bool AudioValidate() = 0;
  // Frames per second (the previews use 10).
  virtual int GetFrameRate() = 0;
  // Fills the player's frame (allocated at the window's size, cleared to
  // transparent black, its start time preset to the player's position) and
  // stamps its start time; false when the video has ended.
  virtual bool GetNextVideoFrame(tagVideoFrame& frame) = 0;
  // The player asks for frame.valid bytes (8192); the source sets valid to
  // what it delivered. False when the sound has ended.
  virtual bool GetNextAudioFrame(tagAudioFrame& frame) = 0;
  // kStreamNoticePosition and kStreamNoticeEnd; the base ignores them.
  virtual void Notify(int code, int64_t value);
  // Moves the source to position (100-ns units); runs on the player's thread
  // between pulls. The base does nothing and returns 1.
  virtual int SeekProc(int64_t position);

 protected:
  CStreamSource(const CStreamSource&) = default;
  CStreamSource& operator=(const CStreamSource&) = default;
};

namespace medialib {
struct PlayerCore;
class PreviewSurface;
class PcmOutput;
}  // namespace medialib

// Play, Pause, Stop and Seek only leave a request for the player's thread
// and return at once, so they may be called from any thread, from inside a
// notice, and while holding a lock that the source's pulls take. Requests
// are carried out in the order stop, seek, then the last of play or pause.
//
// The destructor ends the thread: once it returns no pull and no notice is
// under way any more. Destroy the player without holding a lock that the
// source's pulls or notice handler take.
class QV_API CStreamPreview {
 public:
  // window null plays headless (320 x 240 frames, nothing drawn). A window
  // is drawn into through a child window made on the GUI thread; made on
  // another thread, the player plays headless.
  CStreamPreview(CStreamSource* source, HWND window);
  // Draws into surface and keeps time on output instead: lets a test see
  // every frame drawn and steer the clock.
  CStreamPreview(CStreamSource* source, std::unique_ptr<medialib::PreviewSurface> surface,
                 std::unique_ptr<medialib::PcmOutput> output);
  virtual ~CStreamPreview();
  CStreamPreview(const CStreamPreview&) = delete;
  CStreamPreview& operator=(const CStreamPreview&) = delete;

  // Starts or resumes pulling. After the end (notice 101) Play starts a new
  // run from wherever the source now is.
  bool Play();
  // Holds the position, the clock and the frame on show.
  bool Pause();
  // Stops pulling and drops the sound and the frame not yet shown; the
  // source is not moved (seek it to start again from the beginning).
  bool Stop();
  // Calls the source's SeekProc(position) on the player's thread. While not
  // playing, the frame at the new position is pulled and shown at once, and
  // is the first one reported when playback starts.
  bool Seek(int64_t position);
  // What fills the window around and under the frames: the picture at path
  // (null or unreadable: none) stretched over the window, or fitted with its
  // proportions kept when keepAspect is nonzero; uncovered parts in the
  // ARGB colour bandColor. Until the first frame the window shows only this.
  void SetPlayerBackground(const WCHAR* path, int bandColor, int keepAspect);

 private:
  std::shared_ptr<medialib::PlayerCore> core_;
};
