/*
 * Keeps the disc's titles, each with its own timeline document, and loads and saves them as tagged
 * records. CClipList does the storing and loading and calls back GetElementObject, SucceedLoad and
 * EndLoadAll. A title is built from a path, then Initialize fills its document and takes the first
 * frame as thumbnail. Changes to the list reach the owner through TitlesChanged, which stays
 * silent while a stored project loads so that the stored pages survive.
 */
#include "TitleList.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Basekit.h"
#include "MenuPicture.h"
#include "MenuRecords.h"
#include "OwnerLink.h"
#include "TimeLineDoc.h"
#include "win32/wstring.h"

using namespace dvdmenu;

namespace {

constexpr std::u16string_view kTitleTag = u"DVD Title";
constexpr std::u16string_view kListTag = u"Title List";
constexpr int kTitleRecordBytes = 1061;

bool IsProjectPath(const WCHAR* path) {
  const std::u16string_view p(path);
  // Only the part from the last dot counts, in any letter case: "a.b.PXS" is a project, a name
  // without a dot is not.
  const size_t dot = p.rfind(u'.');
  return dot != std::u16string_view::npos && win32::StrCompareNoCase(p.substr(dot), u".pxs") == 0;
}

}  // namespace

// ---- CTitleItem ---------------------------------------------------------------

CTitleItem::CTitleItem(const WCHAR* path, CTitleList* list) : list_(list) {
  // The kind is judged from the stored copy, and only if the path was accepted.
  if (path && SetPathField(path_, path)) project_ = IsProjectPath(path_);
  mallocFrame(thumbnail_, kThumbnailWidth, kThumbnailHeight);
}

CTitleItem::CTitleItem(CTitleList* list) : list_(list) {
  mallocFrame(thumbnail_, kThumbnailWidth, kThumbnailHeight);
  MakeDocument();
}

CTitleItem::~CTitleItem() {
  delete doc_;
  freeFrame(thumbnail_);
}

void CTitleItem::MakeDocument() {
  doc_ = new CTimeLineDoc;
  if (!list_) return;
  // The list's observers hear the title's own tracks load. Each track is
  // also made a subject of the observer, so an observer that goes first
  // unhooks itself from the tracks as from the list.
  for (int i = 0, n = list_->GetObserverCount(); i < n; ++i) {
    CListObserver* o = list_->GetObserverObject(i);
    // Empty observer slots are skipped.
    if (!o) continue;
    for (CClipList* track : {doc_->GetMediaList(), doc_->GetMusicList()}) {
      o->AddSubject(track);
      track->AddObserver(o);
    }
  }
}

bool CTitleItem::ReadFromStream(CQVMemoryStream* stream) {
  RecordReader r(stream);
  if (!r.Fits(1, kTitleRecordBytes) || !r.Tag(kTitleTag, true)) return false;
  // The order must match WriteToStream: path, output file, project flag.
  r.Path(path_);
  r.Path(outFile_);
  r.Flag(project_);
  return true;
}

bool CTitleItem::WriteToStream(CQVMemoryStream* stream) {
  if (!stream) return false;
  WriteTag(stream, kTitleTag);
  WritePath(stream, path_);
  WritePath(stream, outFile_);
  WriteFlag(stream, project_);
  return true;
}

bool CTitleItem::GetFirstFrame(tagVideoFrame& frame) { return GetThumbnail(frame, true, false); }
bool CTitleItem::GetThumbnailOK() { return InitializeOK(); }
bool CTitleItem::InitializeOK() { return thumbnailReady_; }

bool CTitleItem::Initialize() {
  // A title built from a path, or by the other constructor, ends up with one document; it is made
  // here only if still missing.
  if (!doc_) MakeDocument();
  if (!path_[0]) return false;
  if (project_) {
    // A project file fills the document itself; any other file is added as media and must turn out
    // to be video.
    doc_->ReadFromFile(path_, true);
  } else {
    doc_->AddMedia(path_, true);
    if (!MediaIsVideo()) return false;
  }
  // The thumbnail getters refuse until this succeeds.
  thumbnailReady_ = doc_->GetFirstFrame(thumbnail_);
  return thumbnailReady_;
}

bool CTitleItem::GetThumbnail(tagVideoFrame& frame, bool, bool) {
  if (!thumbnailReady_ || !frame.bits) return false;
  const int tw = thumbnail_.width, th = thumbnail_.height, fw = frame.width, fh = frame.height;
  int x, y, w, h;
  // A frame at least as large as the thumbnail shows it unscaled and centred. A smaller one
  // shrinks it to fit: 120x90 into 100x50 has 100 * 90 above 120 * 50, so the height limits, w =
  // 120 * 50 / 90 = 66 and x = 17.
  if (fw >= tw && fh >= th) {
    w = tw, h = th, x = (fw - tw) >> 1, y = (fh - th) >> 1;
  } else if (int64_t(fw) * th > int64_t(tw) * fh) {
    w = int(int64_t(tw) * fh / th), h = fh, x = (fw - w) >> 1, y = 0;
  } else {
    w = fw, h = int(int64_t(fw) * th / tw), x = 0, y = (fh - h) >> 1;
  }
  return DrawScaled(frame, thumbnail_, Gdiplus::RectF(float(x), float(y), float(w), float(h)));
}

bool CTitleItem::GetThumbnail(tagVideoFrame& frame, int, bool, bool) { return GetThumbnail(frame, true, false); }

const WCHAR* CTitleItem::GetCaption() {
  // Points into path_, just past the last separator of either kind, so the result lives as long as
  // the title and its path. A path without a separator comes back whole.
  const WCHAR* name = path_;
  for (const WCHAR* p = path_; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return name;
}

bool CTitleItem::UpdateCaption(WCHAR*) { return false; }
const WCHAR* CTitleItem::GetDescription() { return nullptr; }

void CTitleItem::SetOutFileName(const WCHAR* name) { SetPathField(outFile_, name); }

int CTitleItem::SaveAsPXSFile(const WCHAR* path) {
  // Refused before anything is written, so a file is not saved under a path too long to store.
  if (!path || win32::StrLen(path) >= 260) return 0;
  // A failed write leaves the old path and kind. Without a document just the path and the flag
  // change.
  if (doc_ && !doc_->WriteToFile(path)) return 0;
  SetPathField(path_, path);
  project_ = true;
  return 1;
}

bool CTitleItem::MediaIsVideo() { return doc_ && doc_->GetMediaCount() > 0 && doc_->GetMediaType(0) == ElementVideo; }

CVideoEditContext* CTitleItem::GetEditContext() {
  // The cast rests on MediaIsVideo: the edit data is read as a video context only when clip 0 is
  // video.
  return MediaIsVideo() ? static_cast<CVideoEditContext*>(doc_->GetMediaEditData(0)) : nullptr;
}

void CTitleItem::SetEditContext(CVideoEditContext* context) {
  if (MediaIsVideo()) doc_->SetMediaEditData(0, context);
}

int64_t CTitleItem::GetOriginalLength() { return MediaIsVideo() ? doc_->GetMediaOriginalLength(0) : 0; }
int CTitleItem::GetClipValidate() { return doc_ ? doc_->GetMediaClipValidate(0) : 0; }
void CTitleItem::SetClipValidate(int valid) {
  if (doc_) doc_->SetMediaClipValidate(0, valid);
}
int64_t CTitleItem::GetClipStart() { return doc_ ? doc_->GetMediaClipStart(0) : 0; }
int64_t CTitleItem::GetClipEnd() { return doc_ ? doc_->GetMediaClipEnd(0) : 0; }
void CTitleItem::SetClipStart(int64_t start) {
  if (doc_) doc_->SetMediaClipStart(0, start);
}
void CTitleItem::SetClipEnd(int64_t end) {
  if (doc_) doc_->SetMediaClipEnd(0, end);
}
int CTitleItem::GetAudioExist() { return doc_ && doc_->MediaAudioExist(0) ? 1 : 0; }
int CTitleItem::GetAudioValidate() { return doc_ && doc_->MediaAudioValidate(0) ? 1 : 0; }
void CTitleItem::SetAudioValidate(int valid) {
  // The audio setters take the value first and the clip index second, the reverse of the clip
  // setters above.
  if (doc_) doc_->SetMediaAudioValidate(valid != 0, 0);
}
// Without a document the volume reads as 100, not 0.
int CTitleItem::GetAudioVolume() { return doc_ ? doc_->GetMediaAudioVolume(0) : 100; }
void CTitleItem::SetAudioVolume(int volume) {
  if (doc_) doc_->SetMediaAudioVolume(volume, 0);
}

// ---- CTitleList ---------------------------------------------------------------

CTitleList::CTitleList(CDVDDocument* owner) : CClipList(512), owner_(owner) {}

// Loading must end while this is still a CTitleList, before the base destructor runs.
CTitleList::~CTitleList() { StopLoading(); }

bool CTitleList::ReadFromStream(CQVMemoryStream* stream) {
  RecordReader r(stream);
  int32_t count = 0;
  if (!r.Tag(kListTag, true) || !r.I32(count)) return false;
  // Checked before any title is made, so a damaged count cannot cause a huge allocation. A
  // negative count passes and is treated as an empty list below.
  if (count > kMaxTitles || (count > 0 && !r.Fits(count, kTitleRecordBytes))) return false;
  // Every record is read before the list changes.
  std::vector<std::unique_ptr<CTitleItem>> read;
  for (int i = 0; i < count; ++i) {
    read.push_back(std::make_unique<CTitleItem>(this));
    // A bad record leaves the current list untouched, and the titles read so far are freed with
    // the vector.
    if (!read.back()->ReadFromStream(stream)) return false;
  }
  Clear(true);
  if (count < 1) {
    // With no titles there is no load to end, so completion is set directly.
    SetCompleteLoad();
    return true;
  }
  auto** items = static_cast<CElementObject**>(GetLocalMemory(int(sizeof(CElementObject*)) * count));
  // The old titles are already gone here, and the new ones are still held by the vector, which
  // frees them.
  if (!items) return false;
  // Ownership leaves the vector here for the array handed to AddObjects.
  for (int i = 0; i < count; ++i) items[i] = read[size_t(i)].release();
  // The stored pages stay as stored while the project's titles load.
  menuUpdates_ = false;
  // Updates must be off before this call, because each loaded title reaches TitlesChanged;
  // EndLoadAll turns them on again.
  AddObjects(items, count, false);
  return true;
}

bool CTitleList::WriteToStream(CQVMemoryStream* stream) {
  if (!stream) return false;
  // Brackets the count and the records, so that the stored count and the number of records written
  // agree.
  BeginUpdateItem();
  const int count = GetCount();
  WriteTag(stream, kListTag);
  WriteI32(stream, count);
  for (int i = 0; i < count; ++i) Elements()[i]->WriteToStream(stream);
  EndUpdateItem();
  return true;
}

void CTitleList::DeleteObject(int index) {
  CClipList::DeleteObject(index);
  // Comes after the removal, so the owner balances its pages on the titles that remain.
  TitlesChanged();
}

void CTitleList::DeleteSelected() {
  CClipList::DeleteSelected();
  TitlesChanged();
}

CTitleItem* CTitleList::GetTitle(int index) { return static_cast<CTitleItem*>(GetObjectW(index)); }

CTimeLineDoc* CTitleList::GetTimelineDoc(int index) {
  CTitleItem* t = GetTitle(index);
  return t ? t->GetDocument() : nullptr;
}

const WCHAR* CTitleList::GetOutFile(int index) {
  CTitleItem* t = GetTitle(index);
  return t ? t->GetOutFileName() : nullptr;
}

void CTitleList::SetOutFile(int index, const WCHAR* name) {
  if (CTitleItem* t = GetTitle(index)) t->SetOutFileName(name);
}

int CTitleList::UpdateTitle(const WCHAR* path) {
  if (!path) return 0;
  int index = -1;
  // A copy, because the title's own path may not outlive EndUpdateItem.
  std::u16string stored;
  BeginUpdateItem();
  for (int i = 0, n = GetCount(); i < n && index < 0; ++i) {
    const WCHAR* own = static_cast<CTitleItem*>(Elements()[i])->GetPathFile();
    if (win32::StrCompareNoCase(own, path) == 0) index = i, stored = own;
  }
  EndUpdateItem();
  if (index < 0) return 0;
  // Reloaded from the title's own path: the match ignores letter case, the
  // file system does not.
  std::unique_ptr<CElementObject> fresh(GetElementObject(stored.c_str(), nullptr));
  // The new title is loaded fully before the swap, so a failure keeps the old one and frees the
  // new.
  if (!fresh || !fresh->Initialize()) return 0;
  return UpdateObject(index, fresh.release()) >= 0 ? 1 : 0;
}

// The list's factory: making every element a CTitleItem is what allows the static casts in
// GetTitle and UpdateTitle.
CElementObject* CTitleList::GetElementObject(const WCHAR* path, WCHAR*) { return new CTitleItem(path, this); }

void CTitleList::SucceedLoad(const WCHAR* caption, int index, int percent) {
  CClipList::SucceedLoad(caption, index, percent);
  // The owner rebalances after each loaded title, not once at the end of the load.
  TitlesChanged();
}

void CTitleList::FailedLoad(const WCHAR* caption) { CClipList::FailedLoad(caption); }

void CTitleList::EndLoadAll() {
  // On before the observers hear the end, so they see it on.
  menuUpdates_ = true;
  CClipList::EndLoadAll();
}

void CTitleList::TitlesChanged() {
  // Does nothing for a list without an owner or while a stored project is loading.
  if (owner_ && menuUpdates_) RebalanceOwnerPages(owner_);
}
