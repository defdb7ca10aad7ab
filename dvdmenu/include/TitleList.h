#pragma once
// The titles of a disc: each a video file or a slideshow project loaded
// into a timeline document of its own, with a thumbnail of its first
// frame; and the list of them (at most 64), loaded on the list's decode
// thread, which tells its DVD document to re-balance the menu pages.
#include <cstdint>

#include "ClipList.h"
#include "VideoFrame.h"
#include "win32/wintypes.h"

class CDVDDocument;
class CTimeLineDoc;
class CTitleList;
class CVideoEditContext;

class QV_API CTitleItem : public CElementObject {
 public:
  static constexpr int kThumbnailWidth = 400;
  static constexpr int kThumbnailHeight = 300;

  // The timeline document is made by Initialize. A path of 260 characters
  // or more leaves the title without one, so it fails to load.
  CTitleItem(const WCHAR* path, CTitleList* list);
  // For the record reader: no path, a timeline document at once.
  explicit CTitleItem(CTitleList* list);
  ~CTitleItem() override;
  // One owner per timeline document and thumbnail.
  CTitleItem(const CTitleItem&) = delete;
  CTitleItem& operator=(const CTitleItem&) = delete;

  // The "DVD Title" record: source path, output file name, project flag.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  bool GetFirstFrame(tagVideoFrame& frame) override;

  bool GetThumbnailOK() override;
  bool InitializeOK() override;
  // Loads the source into the timeline document and draws the thumbnail;
  // false for a file that is neither a video nor a project with pictures.
  bool Initialize() override;
  // The thumbnail drawn into the frame: at its size and centred when the
  // frame is large enough, else fitted with its proportions kept.
  bool GetThumbnail(tagVideoFrame& frame, bool keepAspect, bool background) override;
  bool GetThumbnail(tagVideoFrame& frame, int index, bool keepAspect, bool background) override;
  // The source path's file name.
  const WCHAR* GetCaption() override;
  bool UpdateCaption(WCHAR* caption) override;
  const WCHAR* GetDescription() override;

  CTimeLineDoc* GetDocument() { return doc_; }
  const WCHAR* GetPathFile() const { return path_; }
  int IsPxsFile() const { return project_ ? 1 : 0; }
  const WCHAR* GetOutFileName() const { return outFile_; }
  // Names of 260 characters or more are refused.
  void SetOutFileName(const WCHAR* name);
  // Writes the project first; on failure 0 and the title is unchanged.
  int SaveAsPXSFile(const WCHAR* path);

  // Media element 0 of the title's document (nothing, 0 or 100 for the
  // volume without one; the edit data and length only for a video).
  CVideoEditContext* GetEditContext();
  void SetEditContext(CVideoEditContext* context);
  int64_t GetOriginalLength();
  int GetClipValidate();
  void SetClipValidate(int valid);
  int64_t GetClipStart();
  int64_t GetClipEnd();
  void SetClipStart(int64_t start);
  void SetClipEnd(int64_t end);
  int GetAudioExist();
  int GetAudioValidate();
  void SetAudioValidate(int valid);
  int GetAudioVolume();
  void SetAudioVolume(int volume);

 private:
  bool MediaIsVideo();
  void MakeDocument();

  WCHAR path_[260] = {};
  WCHAR outFile_[260] = {};
  bool project_ = false;
  CTimeLineDoc* doc_ = nullptr;
  bool thumbnailReady_ = false;
  tagVideoFrame thumbnail_{};
  CTitleList* list_ = nullptr;
};

class QV_API CTitleList : public CClipList {
 public:
  static constexpr int kMaxTitles = 64;

  explicit CTitleList(CDVDDocument* owner);
  ~CTitleList() override;

  // The "Title List" record. A record that is cut or holds more than 64
  // titles is refused with the list unchanged.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;

  void DeleteObject(int index) override;
  void DeleteSelected() override;
  int GetMaxCaps() override { return kMaxTitles; }
  int GetListType() override { return ClipListTitles; }

  CTimeLineDoc* GetTimelineDoc(int index);
  CTitleItem* GetTitle(int index);
  const WCHAR* GetOutFile(int index);
  void SetOutFile(int index, const WCHAR* name);
  // Reloads the title with that path (letter case ignored); 1 when it was
  // replaced, 0 for an unknown path or a file that no longer loads.
  int UpdateTitle(const WCHAR* path);

  CDVDDocument* GetOwner() const { return owner_; }
  bool MenuUpdates() const { return menuUpdates_; }

 protected:
  CElementObject* GetElementObject(const WCHAR* path, WCHAR* caption) override;
  void SucceedLoad(const WCHAR* caption, int index, int percent) override;
  void FailedLoad(const WCHAR* caption) override;
  void EndLoadAll() override;

 private:
  // The owner re-balances its pages unless a project is being loaded.
  void TitlesChanged();

  CDVDDocument* owner_;
  std::atomic<bool> menuUpdates_{true};
};
