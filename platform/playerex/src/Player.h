#pragma once
// The clip player behind the flat calls: a stream source for the element
// library's preview player that draws the two views, and the view window
// that takes the user's drags.
#include <QRectF>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ClipObject.h"
#include "EditStages.h"
#include "QVPlayerEx.h"
#include "StreamPreview.h"
#include "VideoFrame.h"

namespace playerex {

struct Settings {
  bool cropOn = false;
  OrvoClipRect crop{0, 0, 1, 1};
  int aspect = PlayerAspectFree;
  bool deinterlaceOn = false;
  int64_t deinterlaceStart = 0, deinterlaceEnd = 0;
  tagWatermarkInfo watermark{};  // kind 0: none
};

// The watermark record is packed (4-byte aligned), so its region is read
// and written by copy, never through a reference.
inline OrvoClipRect RegionOf(const tagWatermarkInfo& w) {
  OrvoClipRect r;
  std::memcpy(&r, reinterpret_cast<const char*>(&w) + offsetof(tagWatermarkInfo, region), sizeof r);
  return r;
}
inline void SetRegion(tagWatermarkInfo& w, const OrvoClipRect& r) {
  std::memcpy(reinterpret_cast<char*>(&w) + offsetof(tagWatermarkInfo, region), &r, sizeof r);
}

// Where the last frame put the two pictures (in the view's pixels) and the
// crop it used (in source pixels).
struct Layout {
  bool valid = false;
  QRectF original, output;
  int srcW = 0, srcH = 0;
  double sar = 1.0;
  QRect crop;
};

// A drag in the output view, in the view's pixels.
struct Drag {
  enum Kind { None, Crop, MoveMark, SizeMark } kind = None;
  QPointF from, to;
  OrvoClipRect startRegion{};
};

// The crop in source pixels that settings give for a w x h source whose
// pixels are sar wide: inside the picture, at least one pixel, shaped to the
// forced aspect about its centre.
QRect EffectiveCrop(const Settings& s, int w, int h, double sar);

class Player : public CStreamSource {
 public:
  Player(const tagPlayerCreateInfo& info, int mode);
  ~Player() override;

  bool InitFile(const WCHAR* path);
  void Play();
  void Pause();
  void Stop();
  void NextFrame();
  void Seek(int64_t position);
  void SetVolume(int volume);
  bool GetMediaInfo(tagPlayerMediaInfo& info);

  // Settings: changed under the lock, shown at once while not playing.
  template <typename F>
  auto Change(F&& f) {
    std::unique_lock<std::mutex> g(settingsLock_);
    auto r = f(settings_);
    g.unlock();
    Refresh();
    return r;
  }
  template <typename F>
  auto Read(F&& f) const {
    std::lock_guard<std::mutex> g(settingsLock_);
    return f(settings_);
  }
  OrvoClipRect CropInEffect();

  // The view's mouse (GUI thread, view pixels).
  void MousePress(QPointF p);
  void MouseMove(QPointF p);
  void MouseRelease(QPointF p);

  // CStreamSource, on the player's thread.
  bool VideoValidate() override;
  bool AudioValidate() override;
  int GetFrameRate() override;
  bool GetNextVideoFrame(tagVideoFrame& frame) override;
  bool GetNextAudioFrame(tagAudioFrame& frame) override;
  void Notify(int code, int64_t value) override;
  int SeekProc(int64_t position) override;

 private:
  void Event(unsigned code, int64_t value);
  void Refresh();
  void Compose(tagVideoFrame& frame, bool haveVideo, double sar);
  QRectF WatermarkBox(const Settings& s, const Layout& l) const;

  const tagPlayerCreateInfo info_;
  const int mode_;
  HWND view_ = nullptr;
  std::unique_ptr<CStreamPreview> preview_;

  // The clip: opened on the GUI thread, read on the player's thread.
  std::mutex media_;
  CEditedVideoReader reader_;
  std::unique_ptr<CClipObject> sound_;
  std::vector<tagPlayerStreamInfo> streams_;
  bool hasVideo_ = false;
  std::atomic<bool> hasAudio_{false};
  double sar_ = 1.0;
  std::atomic<int> fps_{25};
  std::atomic<int64_t> length_{0};
  tagVideoFrame original_{}, cropped_{};

  std::atomic<int64_t> position_{0};
  std::atomic<int> volume_{100};
  std::atomic<bool> playing_{false};
  // The step a frame step asked for, reported when the preview lands on it
  // (-1: none); an earlier seek the preview takes late is not reported.
  std::atomic<int64_t> reportSeekAt_{-1};

  mutable std::mutex settingsLock_;
  Settings settings_;
  Layout layout_;
  Drag drag_;
};

// The view window inside the host's panel (mode 1, GUI thread only); null
// when there is no panel or no GUI thread.
HWND CreateView(HWND panel, Player* player);
void DestroyView(HWND view);

}  // namespace playerex
