#pragma once
// A media clip: a solid colour, a still picture, a sound file or a video
// (with or without sound). Initialize decodes what the file holds;
// LoadData readies frames of a size and PCM of a format; the pulls then
// draw any time of the clip and deliver its sound in order from the last
// seek. Times are 100-ns units from the start of the clip (its trim start
// when the trim is on).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioFrame.h"
#include "ElementObject.h"

struct tagVideoFrame;

// How long a colour or a still picture lasts when nothing else says so.
constexpr int64_t kDefaultStillLength = 50000000;  // 5 s
// The natural size of a solid colour (the size at which colours are edited).
constexpr int kColorClipWidth = 1024;
constexpr int kColorClipHeight = 768;

namespace medialib {
struct ClipState;
}

class QV_API CClipObject : public CElementObject {
 public:
  CClipObject();
  explicit CClipObject(const WCHAR* path);
  explicit CClipObject(unsigned argb);
  CClipObject(const CClipObject& other);
  ~CClipObject() override;

  // The "Clip Object" record after the element record: colour, trim,
  // volume, mute, fades and the video edit context.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // Copies the element part and the settings; decoded state is not shared
  // (the copy must be initialised and loaded on its own).
  CElementObject& operator=(const CElementObject& other) override;
  CClipObject& operator=(const CClipObject& other);
  ElementObjectType GetElementType() override;
  // The picture at the clip's start, fitted into the frame (aspect kept,
  // uncovered bands transparent black).
  bool GetFirstFrame(tagVideoFrame& frame) override;

  // A frame size views draw thumbnails at. Once any is given, a clip keeps
  // its thumbnail as drawn at these sizes (at most four, each within
  // 400 x 300) rather than the larger picture they are drawn from, which is
  // decoded again only for a frame of another size. Drawings are the same
  // either way.
  static void KeepThumbnailSize(int width, int height);

  // Starts decoding the picture of a still for frames of this size, so
  // that loading it for them takes that decode instead of waiting for a new
  // one. Nothing for other clips or an edited still.
  void PrefetchPicture(int width, int height);

  bool GetThumbnailOK() override;
  bool InitializeOK() override;
  // Reads what the file holds; false for a file that is neither a picture
  // nor playable sound or video.
  bool Initialize() override;
  bool GetThumbnail(tagVideoFrame& frame, bool keepAspect, bool background) override;
  bool GetThumbnail(tagVideoFrame& frame, int index, bool keepAspect, bool background) override;

  // Added operations, in slot order.
  // Back to the settings of a new clip (trim off, volume 100, no fades, no
  // edit context); the source stays.
  virtual void InitData();
  // The edit context's effect list and watermark over the whole frame, or
  // over the picture rectangle (x, y, width, height) of it.
  virtual bool DoEffect(tagVideoFrame& frame);
  virtual bool DoEffect(tagVideoFrame& frame, int x, int y, int width, int height);
  // Draws src fitted into dst, aspect kept, bands transparent black.
  virtual bool StretchFrame(tagVideoFrame& dst, const tagVideoFrame& src);
  // Changes the size of the frames a loaded clip prepares (at least 1 x 1).
  virtual bool ResizeVideo(int& width, int& height);
  // Readies frames of width x height and PCM of rate, channels and bits
  // (8, 16 or 32); null or non-positive sizes skip the video side, null
  // audio arguments the sound side. False when nothing could be readied.
  virtual bool LoadData(int* width, int* height, int* rate, int* channels, int* bits);
  // Draws time t of a span of that length into the caller's frame (any
  // size; the picture is fitted). A decoding failure gives black and a
  // log line.
  virtual bool GetNextVideoFrame(tagVideoFrame& frame, int64_t t, int64_t span);
  // Fills at most frame.valid bytes (8192 when it is not positive) of the
  // next sound, sets valid and start, and applies volume, mute and fades.
  // False at the end of the sound.
  virtual bool GetNextAudioFrame(tagAudioFrame& frame);
  virtual bool Seek(int64_t t, int flags);
  virtual void SetCropValidate(int valid);
  virtual int GetCropValidate();
  // Nothing happens unless start < end; the track length becomes end - start.
  virtual void SetCropTime(int64_t start, int64_t end);
  virtual void GetCropTime(int64_t& start, int64_t& end);
  virtual void SetCropStart(int64_t start);
  virtual int64_t GetCropStart();
  virtual void SetCropEnd(int64_t end);
  virtual int64_t GetCropEnd();
  // The picture at time t of the source fitted into the frame; the second
  // form can leave out the edit context.
  virtual bool GetFirstFrame(tagVideoFrame& frame, int64_t t);
  virtual bool GetFirstFrame(tagVideoFrame& frame, int64_t t, bool applyEdit);
  virtual int64_t GetVideoLength();
  virtual int64_t GetAudioLength();
  // The trimmed length when the trim is on, else the longer of the two.
  virtual int64_t GetActualLength();
  virtual bool VideoValidate();
  virtual bool AudioValidate();
  virtual bool VideoStreamExist();
  virtual bool AudioStreamExist();
  // Percent: 100 leaves the sound as it is, 50 halves it.
  virtual int GetVolume();
  virtual void SetVolume(int volume);
  virtual void SetMuteAudio(bool mute);
  virtual void SetNeedVideo(bool need);
  virtual void FlushVideo();
  virtual void FlushAudio();
  virtual void UnloadData();
  virtual int64_t GetAudioFadeInDuration();
  virtual int64_t GetAudioFadeOutDuration();
  virtual void SetAudioFadeInDuration(int64_t duration);
  virtual void SetAudioFadeOutDuration(int64_t duration);
  // Volume, mute and fades over frame.valid bytes at frame.start.
  virtual bool DoAudioEffect(tagAudioFrame& frame);
  virtual unsigned GetColor();
  // The loaded PCM format; the source's own (16 bits) before LoadData.
  virtual int GetSampleRate();
  virtual int GetChannels();
  virtual int GetBytesPerSecond();
  virtual int GetBitsPerSample();
  // The source picture size (colours: 1024 x 768).
  virtual int GetVideoWidth();
  virtual int GetVideoHeight();
  // A new copy of the clip's video edit context for the caller to free with
  // MBFreeVideoEditContext; null when the clip has none.
  virtual void* GetEditData();
  // Keeps a copy of the given context (null removes it).
  virtual void SetEditData(void* context);

  // Not virtual. What the last GetNextVideoFrame left in frame, when it is
  // known: the rectangle it filled with opaque pixels, every other pixel
  // transparent black. False for another frame than the one drawn last, or
  // a picture that may hold see-through pixels. A caller that draws over
  // the frame after the pull forgets it.
  bool GetOpaqueRect(const tagVideoFrame& frame, int& x, int& y, int& width, int& height);
  void ForgetOpaqueRect();
  // Not virtual. For a loaded still or colour, a number that stays the same
  // as long as every pull draws the same picture (at a frame of the same
  // size); 0 for other clips.
  uint64_t GetStillSerial();

 private:
  void ForgetDecoded();

  std::unique_ptr<medialib::ClipState> state_;
};
