#pragma once
// One slideshow project in memory: four tracks (media with transitions,
// music, text effects, decorations), the output frame size and audio
// format, the frame spacing, the output settings chosen in the editor and
// the editor's own opaque data. It answers where each element lies on the
// time axis and carries out every edit its hosts ask for.
//
// Locks. The document lock guards, against frame and audio production, the
// lifetime of media and music elements: their deletes and clears take it.
// The overlay lock guards text effects and decorations while production
// draws them: their deletes, clears and replacements take it. Adds,
// accessors and timing queries take only the tracks' own locks.
//
// Production. A puller (the preview's playback thread, an output engine)
// walks forward from the last seek: each GetNextVideoFrame gives the frame
// at the video position and advances it by the frame duration, each
// GetNextAudioFrame the mixed sound at the audio position and advances it
// by the bytes delivered. The two positions are independent; Seek sets
// both. Only the clips near the positions are open.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ClipObject.h"
#include "MultiTransitionObject.h"
#include "TimeLineList.h"
#include "TimeLineStreams.h"
#include "TimeLineTypes.h"
#include "win32/sync.h"

class CTextEffectContext;
class CDecorateObject;

class QV_API CTimeLineDoc : public CMBPersistence {
 public:
  static constexpr int kDefaultFrameWidth = 480;
  static constexpr int kDefaultFrameHeight = 270;
  static constexpr int64_t kDefaultFrameDuration = 1000000;  // 0.1 s
  static constexpr uint32_t kNoXmlID = 0xFFFFFFFF;

  CTimeLineDoc();
  ~CTimeLineDoc() override;
  CTimeLineDoc(const CTimeLineDoc&) = delete;
  CTimeLineDoc& operator=(const CTimeLineDoc&) = delete;

  // Slots in order: destructor, the two inherited file operations, the
  // "Timeline Document" record, then the clearing file read.
  using CMBPersistence::ReadFromFile;
  // A record that fails anywhere (tag, fields, a list or one of its
  // elements) changes nothing and returns false.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // Clears the document, then reads the project file; with wait, returns
  // only after the media and music tracks have taken in every element.
  virtual bool ReadFromFile(const WCHAR* path, bool wait);
  // Fills the caller's audio frame (at most 8192 bytes) for the audio
  // position and advances it; false past the end unless sound is captured.
  virtual bool GetNextAudioFrame(tagAudioFrame& frame);
  // Fills the caller's frame (allocated at the output size), stamps it
  // [position, position + frame duration] and advances; false past the end
  // unless sound is captured.
  virtual bool GetNextVideoFrame(tagVideoFrame& frame);
  // The same for a caller whose frame still holds, untouched, what its last
  // pull from this document into the same buffer gave (an output engine
  // cycling through buffers it only reads): a frame that would come out
  // the same again, such as a still shown for seconds, is left as it is.
  // Since a seek every buffer is taken as new.
  bool GetNextVideoFrameInPlace(tagVideoFrame& frame);
  // The same for a player that shows frames as they come, which never waits
  // for a picture still decoding: while a clip at the position is still
  // opening, the frame is black instead (placeholder set). Each opening that
  // ends after such a frame runs the handler given to SetPictureFollows, on
  // the thread that decoded it; a seek to the same place then shows the
  // picture without decoding it again (or, when that opening was another,
  // a placeholder again, and the handler runs once more).
  bool GetNextPreviewFrame(tagVideoFrame& frame, bool* placeholder = nullptr);
  // Null removes the handler; returns once no call of the old one runs.
  void SetPictureFollows(std::function<void()> handler);
  // Runs on the worker before each opening there: lets a test hold one.
  void SetOpeningHook(std::function<void()> hook);

  // ---- production ----
  // Moves both positions (wrapped into the timeline) and reopens the clips
  // there; writes back the position used, which is the start of a clip that
  // could not seek. Always true.
  bool Seek(int64_t& position);
  // The first picture of media element 0; false without media.
  bool GetFirstFrame(tagVideoFrame& frame);
  void FlushAudio();
  void FlushVideo();
  // Close every open sound, or both video slots.
  void freeAudioStream();
  void freeVideoStream();

  // ---- settings ----
  // Ignored unless both are > 0.
  void SetFrameSize(int width, int height);
  void GetVideoSize(int& width, int& height);
  // Values <= 0 or beyond kMaxStoredTime are ignored.
  void SetFrameDuration(int64_t duration);
  int64_t GetFrameDuration();
  // Also sets the byte rate to rate x channels x bits / 8; ignored unless
  // SoundFormatUsable (a project with another format is refused).
  void SetSampleFormat(int rate, int channels, int bits);
  // Rate 1-384000, 1-8 channels, 8, 16, 24 or 32 bits.
  static bool SoundFormatUsable(int rate, int channels, int bits);
  void GetSampleFormat(int& rate, int& channels, int& bits);
  // SetFrameSize and SetSampleFormat at once, each with its own rule.
  void SetParameter(int width, int height, int rate, int channels, int bits);
  void SetOutType(int type);
  int GetOutType();
  void SetOutXmlID(unsigned profile, unsigned format);
  unsigned GetOutProfileXmlID();
  unsigned GetOutFormatXmlID();
  // Copies the 848-byte block (a null block changes nothing) and both ids.
  void SetOutFileFormat(const tagFileFormatContext* format, unsigned profile, unsigned formatId, int unused);
  // The block itself, for the caller to edit in place; its head is the path.
  tagFileFormatContext* GetOutFileFormat();
  WCHAR* GetOutFilePathName();
  // False, with the block unchanged, for null or a path longer than 259
  // characters.
  bool SetOutFilePathName(const WCHAR* path);
  // Keeps a copy of len bytes; null or len <= 0 drops what is stored.
  void SetExternData(void* data, int len);
  // Copies min(len, stored) bytes; 0 for a null buffer or nothing stored.
  int GetExternData(void* buffer, int len);
  // Narration is being recorded: production continues past the end.
  void SetCaptureSound(bool capture);
  // The expected size in bytes of the output from the block's bit rates.
  int64_t EstimateVideoSize();

  // ---- tracks ----
  CClipList* GetMediaList();
  CClipList* GetMusicList();
  CClipList* GetTextList();
  CClipList* GetDecorateList();
  int GetMediaCount();
  int GetMusicCount();
  int GetTextCount();
  int GetDecorateCount();
  int GetElementListCount(ListType type);
  // 1 when all four tracks are empty.
  int Empty();
  // Null when the index names no element.
  CMultiTransitionObject* GetMediaObject(int index);
  CClipObject* GetMusicObject(int index);
  CTextEffectContext* GetTextObject(int index);
  CDecorateObject* GetDecorateObject(int index);

  // ---- timing (100-ns units) ----
  // The end of media element n - 1; n < 0 means all of them.
  int64_t GetMediaTrackLength(int n);
  // The end of every media element in order, in one walk.
  std::vector<int64_t> GetMediaEnds();
  int64_t GetMusicTrackLength();
  int64_t GetTextEffectLength();
  int64_t GetDecorateTrackLength();
  int64_t GetTimeLineLength();
  int64_t GetStartTime(int index, ListType type);
  int64_t GetEndTime(int index, ListType type);
  // The first element at time t (media: the first whose end is at or after
  // t); -1 when none.
  int GetElementIndex(int64_t time, ListType type);
  int64_t GetElementTrackLength(int index, ListType type);
  void SetElementTrackLength(int index, int64_t length, ListType type);
  void SetElementTrackStart(int index, int64_t start, ListType type);
  int64_t GetElementCropStart(int index, ListType type);
  void SetElementCropStart(int index, int64_t start, ListType type);
  // Trims a media or music element to [start, end] of its source, which
  // sets its length as well (a media element's as its transitions allow).
  void SetElementCropTime(int index, int64_t start, int64_t end, ListType type);
  int64_t GetMediaStayTime(int index);
  void SetMediaStayTime(int64_t stay, int index);
  int64_t GetMediaTransitionInTime(int index);
  int64_t GetMediaTransitionOutTime(int index);
  void SetMediaTransitionOut(int64_t time, int index);
  unsigned GetTransitionID(int index);
  bool SetTransitionID(unsigned id, int index);
  int64_t GetTransitionLength(int index);
  bool SetTransitionLength(int64_t length, int index);
  bool VideoValidate();
  bool AudioValidate();
  bool VideoValidate(int index, ListType type);
  bool AudioValidate(int index, ListType type);

  // ---- selection ----
  bool GetElementSelected(int index, ListType type);
  bool SetElementSelected(int index, bool select, ListType type);
  bool SelecteElementAll(bool select, ListType type);
  bool SelectedAll(bool select);
  void GetElementSelectedRange(int& first, int& last, ListType type);
  int GetSelectedIndex(ListType type);

  // ---- media elements ----
  // 0 image, 1 solid colour, 2 video, 3 sound only; -1 for no element.
  int GetMediaType(int index);
  const WCHAR* GetMediaFileName(int index);
  unsigned GetMediaColor(int index);
  int GetMediaDefaultWidth();
  int GetMediaDefaultHeight();
  void* GetMediaEditData(int index);
  void SetMediaEditData(int index, void* data);
  int GetMediaClipValidate(int index);
  void SetMediaClipValidate(int index, int valid);
  int64_t GetMediaClipStart(int index);
  void SetMediaClipStart(int index, int64_t start);
  int64_t GetMediaClipEnd(int index);
  void SetMediaClipEnd(int index, int64_t end);
  int64_t GetMediaOriginalLength(int index);
  bool MediaAudioExist(int index);
  bool MediaAudioValidate(int index);
  void SetMediaAudioValidate(bool use, int index);
  int GetMediaAudioVolume(int index);
  void SetMediaAudioVolume(int volume, int index);
  int GetMediaReservedData(int index, unsigned* id, void** ptr);
  void SetMediaReservedData(int index, unsigned id, void* ptr);
  int GetMediaExternData(int index, void* buffer, int len);
  int SetMediaExternData(int index, void* data, int len);

  // ---- music elements ----
  const WCHAR* GetMusicFileName(int index);
  int64_t GetFadeInTime(int index);
  int64_t GetFadeOutTime(int index);
  void SetFadeInTime(int index, int64_t time);
  void SetFadeOutTime(int index, int64_t time);
  int64_t GetMusicClipStart(int index);
  int64_t GetMusicClipEnd(int index);
  void SetMusicClipStart(int index, int64_t start);
  void SetMusicClipEnd(int index, int64_t end);
  void SetMusicClipValidate(int index, int valid);
  int64_t GetMusicOriginalLength(int index);
  int GetMusicVolume(int index);
  void SetMusicVolume(int volume, int index);

  // ---- edits ----
  // Queued for the track's decode thread; the track's result (-1 when
  // nothing could be queued).
  int AddMedia(const WCHAR* path, bool wait);
  int AddColor(unsigned argb, bool wait);
  int AddMedias(WCHAR** paths, int count, bool wait);
  int InsertMedia(int index, const WCHAR* path, bool wait);
  int InsertMedias(int index, WCHAR** paths, int count, bool wait);
  int InsertColor(int index, unsigned argb, bool wait);
  int AddMusic(const WCHAR* path, bool wait);
  int AddMusics(WCHAR** paths, int count, bool wait);
  int InsertMusic(int index, const WCHAR* path, bool wait);
  int InsertMusics(int index, WCHAR** paths, int count, bool wait);
  void DeleteMedia(int index);
  void DeleteSelMedia();
  void ClearMedia();
  void DeleteMusic(int index);
  void DeleteSelMusic();
  void ClearMusic();
  void DeleteSelected();
  void ClearAll();
  // The document adds its own copy of text and selects only that.
  int AddTextEffect(CTextEffectContext* text);
  // A copy of text replaces item index; nothing happens outside the track.
  void UpdateTextEffect(int index, CTextEffectContext* text);
  void DeleteTextEffect(int index);
  void DeleteSelTextEffect();
  void ClearTextEffect();
  // The document takes decoration over (also when it cannot use it) and
  // selects only it.
  int AddDecorate(CDecorateObject* decoration);
  void UpdateDecorate(int index, CDecorateObject* decoration);
  void DeleteDecorate(int index);
  void DeleteSelDecorate();
  void ClearDecorate();
  void MoveSelectedElement(int to, ListType type);
  void SortElementObjects(CompareType compare, SortDirection direction, ListType type);
  // flags bit 0: element index's transition id to every other media
  // element; bit 1: its out time.
  void AppleToAll(int index, unsigned flags);
  void RandomMediaTransition();

 protected:
  CClipList* TrackOf(ListType type);
  CElementObject* ElementOf(int index, ListType type);
  CClipObject* MediaClip(int index);
  // MediaClip, logging an index that names no element.
  CClipObject* CheckedMediaClip(int index);
  // Deselects every element of every track, then queues element selected.
  int AddSelectedAlone(CClipList& track, CElementObject* element);

  // Releases what frame production holds open; the caller holds the
  // document lock.
  void ReleaseStreams();
  // Empties both video slots; with keepAside, openings under way are given
  // up without waiting for them (into givenUp_). A slot holding, opened on
  // a worker for the current format, media element keep or keep + 1 at its
  // present place is left as it is.
  void FreeVideoSlots(bool keepAside, int keep = -1);
  // Waits for the given-up openings of clip (every one when clip is null),
  // ends those that have ended anyway, and unloads their clips unless in
  // use again.
  void EndGivenUp(CClipObject* clip);
  // Whether an opening of clip given up is still under way.
  bool GivenUpUnderWay(CClipObject* clip);
  // Runs an edit that may free media or music elements: under the document
  // lock, after the streams are released.
  void EditElements(const std::function<void()>& edit);
  // Runs an edit that may free text effects or decorations: under the
  // overlay lock, which production holds while it draws them.
  void EditOverlays(const std::function<void()>& edit);
  // Runs an edit of element index's place on the time axis (its start or
  // length) under the document lock and the track's lock, which production
  // holds while it reads those places; nothing without the element.
  bool EditPlacement(int index, ListType type, const std::function<void(CElementObject*)>& edit);

  // The output settings as one consistent snapshot: loads and setters
  // change them under the document lock while the pullers run.
  struct ProductionSettings {
    int32_t width, height, rate, channels, bits;
    int64_t frameDuration, byteRate;
  };
  ProductionSettings Settings();

  // Production's loading steps and overlay pass; the caller holds the
  // document lock (not for the overlay pass).
  void LoadVideoStream(int64_t position);
  void LoadVideoStream(int index, VideoStreamFrame* slot);
  void LoadAudioStream(int64_t position);
  void LoadAudioStream(int index, int64_t start, int64_t end, CClipObject* clip);
  // True when a text effect or decoration drew.
  bool DoTextAndDecorate(tagVideoFrame& frame, int64_t time);

  // Field order as the document has always had it.
  CTransitionClipList media_;
  CMusicList music_;
  CTextList text_;
  CDecorateList decorate_;
  int32_t frameWidth_ = kDefaultFrameWidth;
  int32_t frameHeight_ = kDefaultFrameHeight;
  int32_t sampleRate_ = 44100;
  int32_t channels_ = 2;
  int32_t bitsPerSample_ = 16;
  // Production state, under the document lock.
  VideoStreamFrame videoStreams_[2];
  std::vector<std::unique_ptr<AudioStreamItem>> audioStreams_;
  std::vector<GivenUpOpening> givenUp_;
  std::vector<tagAudioFrame*> mixerInputs_;
  CRITICAL_SECTION lock_;
  CRITICAL_SECTION overlayLock_;
  int64_t frameDuration_ = kDefaultFrameDuration;
  int64_t byteRate_ = 176400;
  tagFileFormatContext outFormat_{};
  int32_t outType_ = 0;
  uint32_t profileXmlId_ = kNoXmlID;
  uint32_t formatXmlId_ = kNoXmlID;
  std::atomic<bool> captureSound_{false};
  std::vector<unsigned char> externData_;
  // Read without the lock by the pullers; written under it.
  std::atomic<int64_t> videoPosition_{0};
  std::atomic<int64_t> audioPosition_{0};

 private:
  struct Header;
  void ApplyHeader(const Header& header);
  // Without wait, a clip still opening gives a placeholder instead.
  bool ProduceVideoFrame(tagVideoFrame& frame, bool inPlace, bool wait, bool* placeholder = nullptr);
  // The first media element still running at position, or -1.
  int FirstRunning(int64_t position);
  // What the pullers' buffers show (see GetNextVideoFrameInPlace), by the
  // buffer's pixels and shape: a held picture, or black; 0 for anything
  // else. Under the document lock.
  struct ShownFrame {
    const unsigned char* bits = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
    uint64_t shows = 0;
  };
  ShownFrame& Shown(const tagVideoFrame& frame);
  std::vector<ShownFrame> shown_;
  size_t nextShown_ = 0;
  // The media clip after the two in the slots, opening on a worker before
  // its turn (a silent still or colour), for the place and format it was
  // opened for; a slot takes it over. Under the document lock.
  VideoStreamFrame ahead_;
  std::array<int64_t, 6> OpenFormat() const;
  std::shared_ptr<OpeningNotice> notice_ = std::make_shared<OpeningNotice>();
  void OpenAhead(int index);
  void FreeAhead(bool keepAside);
  void DecodeAfter(int index);

  // Set while ReadFromFile(path, true) reads: the record's elements are
  // then handed to their tracks waiting.
  bool waitingRead_ = false;
};
