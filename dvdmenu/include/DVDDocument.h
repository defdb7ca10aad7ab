#pragma once
// One DVD project in memory: the disc settings, up to 64 menu pages and
// the titles. The pages together carry one title frame per title and are
// re-balanced whenever titles or frames come and go. The document also
// holds the play context (a page or a title) and produces its video and
// audio, which is how the preview player and the output engine read a
// disc.
//
// Locks, always taken in this order: the preview player's, the document's,
// the title list's. The document lock covers re-balancing, title deletions,
// aspect changes, the record reader, and every stream, seek, highlight and
// play context operation.
#include <cstdint>

#include "AudioFrame.h"
#include "DVDMenuTypes.h"
#include "ElementObject.h"
#include "TitleList.h"
#include "VideoFrame.h"
#include "win32/notify.h"
#include "win32/sync.h"

class CMenuDocument;
class CTimeLineDoc;
class CVideoEditContext;

class QV_API CDVDDocument : public CMBPersistence {
 public:
  static constexpr int kMaxPages = 64;

  CDVDDocument(NotifyCallback callback, void* user);
  ~CDVDDocument() override;
  CDVDDocument(const CDVDDocument&) = delete;
  CDVDDocument& operator=(const CDVDDocument&) = delete;

  // The "DVD Document" record (the body of a .pxd file). A record that
  // fails anywhere is refused whole, the document unchanged.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // ---- play context and production (slots 6 to 25) ----
  virtual bool GetNextVideoFrame(tagVideoFrame& frame);
  virtual void DrawSelectFrame(tagVideoFrame& frame);
  virtual bool GetNextAudioFrame(tagAudioFrame& audio);
  virtual bool Seek(int64_t position);
  virtual bool SetPlayContext(int type, int index);
  virtual bool ResetFocus();
  virtual bool MenuNextSelected();
  virtual bool MenuPreSelected();
  virtual bool SetSelectedPlay();
  virtual int GetPlayBaseIndex();
  virtual int GetPlayBaseCount();
  virtual int64_t GetPlayLength();
  virtual int GetPlayType();
  virtual int GetPlayIndex();
  virtual int ConverteToMenuIndex(int titleIndex);
  virtual void SetFrameDuration(int64_t duration);
  virtual int64_t GetFrameDuration();
  virtual void SetSampleFormat(int rate, int channels, int bits);
  virtual void GetSampleFormat(int& rate, int& channels, int& bits);
  virtual void SetFrameSize(int width, int height);
  int NextMenuValidate();
  int PreMenuValidate();

  void Perform(unsigned code, int param, int64_t value);

  // ---- disc settings ----
  int GetDVDStandard() const { return standard_; }
  void SetDVDStandard(int standard) { standard_ = standard; }
  int GetDVDAspect() const { return aspect_; }
  // Rebuilds every page for the titles from the new aspect's default
  // template; false (nothing changes) for the current aspect.
  bool SetDVDAspect(int aspect);
  int GetDVDLanguage() const;
  // Rows outside 0..135 change nothing.
  void SetDVDLanguage(int row);
  const WCHAR* GetDVDLanguageName() const { return language_; }
  int GetDVDAudioCodec() const { return audioCodec_; }
  void SetDVDAudioCodec(int codec);
  int GetBurnDVD() const { return burn_ ? 1 : 0; }
  void SetBurnDVD(int burn) { burn_ = burn != 0; }
  int GetCreateISOImage() const { return iso_ ? 1 : 0; }
  void SetCreateISOImage(int iso) { iso_ = iso != 0; }
  int GetDVDSafeMode() const { return safeMode_ ? 1 : 0; }
  void SetDVDSafeMode(int safe) { safeMode_ = safe != 0; }
  int GetBurnerIndex() const { return burner_; }
  void SetBurnerIndex(int index) { burner_ = index; }
  const WCHAR* GetDVDFilePath() const { return dvdPath_; }
  const WCHAR* GetDVDTempPath() const { return tempPath_; }
  const WCHAR* GetBurnLabel() const { return label_; }
  const WCHAR* GetISOImage() const { return isoPath_; }
  // Strings of 260 characters or more are refused.
  void SetDVDFilePath(const WCHAR* path);
  void SetDVDTempPath(const WCHAR* path);
  void SetBurnLabel(const WCHAR* label);
  void SetISOImage(const WCHAR* path);
  // Bytes of the disc at 4.26 Mbit/s over every page and title.
  int64_t EstimateDVDSize();

  // ---- titles (value arguments before the index) ----
  int AddTitle(const WCHAR* path);
  int AddTitles(WCHAR** paths, int count);
  int UpdateTitle(const WCHAR* path);
  void DelTitle(int index);
  void DelSelTitle();
  int GetTitleCount();
  CClipList* GetTitleList() { return &titles_; }
  CTitleList* GetTitles() { return &titles_; }
  CTimeLineDoc* GetTitleDocument(int index);
  const WCHAR* GetTitleOutFile(int index);
  void SetTitleOutFile(int index, const WCHAR* name);
  int SaveTitleAsPXSFile(int index, const WCHAR* path);
  int TitleFromPxsFile(int index);
  const WCHAR* GetTitlePathFile(int index);
  CVideoEditContext* GetTitleEditContext(int index);
  void SetTitleEditContext(int index, CVideoEditContext* context);
  int64_t GetTitleOriginalLength(int index);
  int GetTitleClipValidate(int index);
  void SetTitleClipValidate(int enable, int index);
  int64_t GetTitleClipStart(int index);
  int64_t GetTitleClipEnd(int index);
  void SetTitleClipStart(int64_t start, int index);
  void SetTitleClipEnd(int64_t end, int index);
  int GetTitleAudioExist(int index);
  int GetTitleAudioValidate(int index);
  void SetTitleAudioValidate(int enable, int index);
  int GetTitleAudioVolume(int index);
  void SetTitleAudioVolume(int volume, int index);

  // ---- pages and their music (page index first, except the volume) ----
  int GetMenuCount() const { return pageCount_; }
  CMenuDocument* GetMenuDocument(int index);
  int IndexOfMenuDoc(CMenuDocument* page);
  const WCHAR* GetMenuMusic(int index);
  bool UpdateMenuMusic(int index, const WCHAR* path);
  void DeleteMenuMusic(int index);
  int64_t GetFadeInTime(int index);
  int64_t GetFadeOutTime(int index);
  void SetFadeInTime(int index, int64_t duration);
  void SetFadeOutTime(int index, int64_t duration);
  void SetMusicClipValidate(int index, int enable);
  int64_t GetMusicClipStart(int index);
  int64_t GetMusicClipEnd(int index);
  void SetMusicClipStart(int index, int64_t start);
  void SetMusicClipEnd(int index, int64_t end);
  int64_t GetMusicOriginalLength(int index);
  void SetMusicVolume(int volume, int index);
  int GetMusicVolume(int index);

  // ---- what pages and titles call back ----
  void UpdateMenu(bool fillLast);
  void MenuTitleChange(CMenuDocument* page);
  bool MenuTitleFrame(tagVideoFrame& frame, CMenuDocument* page, int frameIndex);
  void MenuSeek(CMenuDocument* page, int64_t position, int frameIndex);
  bool GetMenuTitleThumbnail(tagVideoFrame& frame, CMenuDocument* page, int frameIndex);

  // The document lock, for callers that walk pages while a preview runs.
  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }

 private:
  CMenuDocument* PlayedPage();
  CTitleItem* Title(int index);
  int FramesBefore(int page);
  int64_t PageLength(int page);
  void DeleteAllPages();

  int32_t reserved_ = 0;
  int32_t pageCount_ = 0;
  CMenuDocument* pages_[kMaxPages] = {};
  CTitleList titles_;
  int32_t playIndex_ = 0;
  int32_t playType_ = DVDPlayMenu;
  int32_t standard_ = DVDStandardNTSC;
  int32_t aspect_ = DVDAspectWide;
  WCHAR language_[3] = {u'E', u'N', 0};
  int32_t audioCodec_ = AudioCodeAC3;
  WCHAR dvdPath_[260] = {};
  WCHAR tempPath_[260] = {};
  WCHAR label_[260] = {};
  int32_t burner_ = -1;
  bool burn_ = false;
  bool iso_ = false;
  WCHAR isoPath_[260] = {};
  bool safeMode_ = false;
  NotifyCallback callback_;
  void* user_;
  CRITICAL_SECTION lock_;
  // What the getters give while there is no page.
  int64_t frameDuration_ = 1000000;
  int32_t rate_ = 48000, channels_ = 2, bits_ = 16;
};
