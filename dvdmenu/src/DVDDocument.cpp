#include "DVDDocument.h"

#include <algorithm>
#include <cstring>

#include "DVDTables.h"
#include "MenuDocument.h"
#include "MenuRecords.h"
#include "MenuResMgr.h"
#include "TimeLineDoc.h"
#include "qvlog.h"

using namespace dvdmenu;

namespace {

// Holds the document lock for a scope.
class DocumentLock {
 public:
  explicit DocumentLock(CDVDDocument* doc) : doc_(doc) { doc_->Lock(); }
  ~DocumentLock() { doc_->Unlock(); }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

 private:
  CDVDDocument* doc_;
};

constexpr int64_t kDiscBitRate = 4260000;

}  // namespace

CDVDDocument::CDVDDocument(NotifyCallback callback, void* user)
    : titles_(this), callback_(callback), user_(user) {
  InitializeCriticalSection(&lock_);
  SetPathField(label_, u"Brentiax Pavonex");
}

CDVDDocument::~CDVDDocument() {
  // The decode thread may be re-balancing: it stops before the pages go.
  titles_.StopLoading();
  DeleteAllPages();
  DeleteCriticalSection(&lock_);
}

void CDVDDocument::DeleteAllPages() {
  for (int i = 0; i < pageCount_; ++i) {
    delete pages_[i];
    pages_[i] = nullptr;
  }
  pageCount_ = 0;
}

void CDVDDocument::Perform(unsigned code, int param, int64_t value) {
  if (callback_) callback_(code, param, value, user_);
}

// ---- disc settings ----------------------------------------------------------------

bool CDVDDocument::SetDVDAspect(int aspect) {
  DocumentLock hold(this);
  if (aspect == aspect_) return false;
  aspect_ = aspect;
  DeleteAllPages();
  UpdateMenu(true);
  return true;
}

int CDVDDocument::GetDVDLanguage() const { return CDVDLanguage::IndexOfLanguageCodec(language_); }

void CDVDDocument::SetDVDLanguage(int row) {
  const WCHAR* code = CDVDLanguage::GetDVDLanguageCodec(row);
  if (!code) return;
  language_[0] = code[0];
  language_[1] = code[1];
  language_[2] = 0;
}

void CDVDDocument::SetDVDAudioCodec(int codec) {
  if (codec != AudioCodeMP2 && codec != AudioCodeAC3) {
    OrvoPrintfTextA("Error Audio Code ID Setting.");
    codec = AudioCodeAC3;
  }
  audioCodec_ = codec;
}

void CDVDDocument::SetDVDFilePath(const WCHAR* path) { SetPathField(dvdPath_, path); }
void CDVDDocument::SetDVDTempPath(const WCHAR* path) { SetPathField(tempPath_, path); }
void CDVDDocument::SetBurnLabel(const WCHAR* label) { SetPathField(label_, label); }
void CDVDDocument::SetISOImage(const WCHAR* path) { SetPathField(isoPath_, path); }

int64_t CDVDDocument::EstimateDVDSize() {
  DocumentLock hold(this);
  int64_t total = 0;
  for (int i = 0; i < pageCount_; ++i) total += pages_[i]->GetLength();
  for (int i = 0, n = GetTitleCount(); i < n; ++i)
    if (CTimeLineDoc* doc = titles_.GetTimelineDoc(i)) total += doc->GetTimeLineLength();
  return total * kDiscBitRate / 10000000 / 8;
}

// ---- titles ---------------------------------------------------------------------------

CTitleItem* CDVDDocument::Title(int index) { return titles_.GetTitle(index); }

int CDVDDocument::AddTitle(const WCHAR* path) { return titles_.AddFile(path, nullptr, false); }
int CDVDDocument::AddTitles(WCHAR** paths, int count) { return titles_.AddFiles(paths, count, false); }
int CDVDDocument::UpdateTitle(const WCHAR* path) { return titles_.UpdateTitle(path); }

void CDVDDocument::DelTitle(int index) {
  DocumentLock hold(this);
  if (index < 0 || index >= GetTitleCount()) return;
  titles_.DeleteObject(index);
  UpdateMenu(true);
}

void CDVDDocument::DelSelTitle() {
  DocumentLock hold(this);
  titles_.DeleteSelected();
  UpdateMenu(true);
}

int CDVDDocument::GetTitleCount() { return titles_.GetCount(); }
CTimeLineDoc* CDVDDocument::GetTitleDocument(int index) { return titles_.GetTimelineDoc(index); }
const WCHAR* CDVDDocument::GetTitleOutFile(int index) { return titles_.GetOutFile(index); }
void CDVDDocument::SetTitleOutFile(int index, const WCHAR* name) { titles_.SetOutFile(index, name); }

int CDVDDocument::SaveTitleAsPXSFile(int index, const WCHAR* path) {
  CTitleItem* t = Title(index);
  return t ? t->SaveAsPXSFile(path) : 0;
}

int CDVDDocument::TitleFromPxsFile(int index) {
  CTitleItem* t = Title(index);
  return t ? t->IsPxsFile() : 0;
}

const WCHAR* CDVDDocument::GetTitlePathFile(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetPathFile() : nullptr;
}

CVideoEditContext* CDVDDocument::GetTitleEditContext(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetEditContext() : nullptr;
}

void CDVDDocument::SetTitleEditContext(int index, CVideoEditContext* context) {
  if (CTitleItem* t = Title(index)) t->SetEditContext(context);
}

int64_t CDVDDocument::GetTitleOriginalLength(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetOriginalLength() : 0;
}

int CDVDDocument::GetTitleClipValidate(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetClipValidate() : 0;
}

void CDVDDocument::SetTitleClipValidate(int enable, int index) {
  if (CTitleItem* t = Title(index)) t->SetClipValidate(enable);
}

int64_t CDVDDocument::GetTitleClipStart(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetClipStart() : 0;
}

int64_t CDVDDocument::GetTitleClipEnd(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetClipEnd() : 0;
}

void CDVDDocument::SetTitleClipStart(int64_t start, int index) {
  if (CTitleItem* t = Title(index)) t->SetClipStart(start);
}

void CDVDDocument::SetTitleClipEnd(int64_t end, int index) {
  if (CTitleItem* t = Title(index)) t->SetClipEnd(end);
}

int CDVDDocument::GetTitleAudioExist(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetAudioExist() : 0;
}

int CDVDDocument::GetTitleAudioValidate(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetAudioValidate() : 0;
}

void CDVDDocument::SetTitleAudioValidate(int enable, int index) {
  if (CTitleItem* t = Title(index)) t->SetAudioValidate(enable);
}

int CDVDDocument::GetTitleAudioVolume(int index) {
  CTitleItem* t = Title(index);
  return t ? t->GetAudioVolume() : 100;
}

void CDVDDocument::SetTitleAudioVolume(int volume, int index) {
  if (CTitleItem* t = Title(index)) t->SetAudioVolume(volume);
}

// ---- pages and their music -------------------------------------------------------------

CMenuDocument* CDVDDocument::GetMenuDocument(int index) {
  return index >= 0 && index < pageCount_ ? pages_[index] : nullptr;
}

int CDVDDocument::IndexOfMenuDoc(CMenuDocument* page) {
  for (int i = 0; i < pageCount_; ++i)
    if (pages_[i] == page && page) return i;
  return -1;
}

const WCHAR* CDVDDocument::GetMenuMusic(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetMenuMusic() : nullptr;
}

bool CDVDDocument::UpdateMenuMusic(int index, const WCHAR* path) {
  CMenuDocument* p = GetMenuDocument(index);
  return p && p->SetMenuMusic(path);
}

void CDVDDocument::DeleteMenuMusic(int index) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->DeleteMusic();
}

int64_t CDVDDocument::GetFadeInTime(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetFadeInTime() : 0;
}

int64_t CDVDDocument::GetFadeOutTime(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetFadeOutTime() : 0;
}

void CDVDDocument::SetFadeInTime(int index, int64_t duration) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetFadeInTime(duration);
}

void CDVDDocument::SetFadeOutTime(int index, int64_t duration) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetFadeOutTime(duration);
}

void CDVDDocument::SetMusicClipValidate(int index, int enable) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetMusicClipValidate(enable);
}

int64_t CDVDDocument::GetMusicClipStart(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetMusicClipStart() : 0;
}

int64_t CDVDDocument::GetMusicClipEnd(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetMusicClipEnd() : 0;
}

void CDVDDocument::SetMusicClipStart(int index, int64_t start) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetMusicClipStart(start);
}

void CDVDDocument::SetMusicClipEnd(int index, int64_t end) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetMusicClipEnd(end);
}

int64_t CDVDDocument::GetMusicOriginalLength(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetMusicOriginalLength() : 0;
}

void CDVDDocument::SetMusicVolume(int volume, int index) {
  if (CMenuDocument* p = GetMenuDocument(index)) p->SetMusicVolume(volume);
}

int CDVDDocument::GetMusicVolume(int index) {
  CMenuDocument* p = GetMenuDocument(index);
  return p ? p->GetMusicVolume() : 0;
}

// ---- re-balancing -------------------------------------------------------------------------

int CDVDDocument::FramesBefore(int page) {
  int n = 0;
  for (int i = 0; i < page && i < pageCount_; ++i) n += pages_[i]->GetTitleCount();
  return n;
}

void CDVDDocument::UpdateMenu(bool fillLast) {
  DocumentLock hold(this);
  const int T = GetTitleCount();
  const int S = FramesBefore(pageCount_);
  if (S == T) return;
  if (S > T) {
    int excess = S - T;
    while (excess > 0 && pageCount_ > 0) {
      CMenuDocument* last = pages_[pageCount_ - 1];
      const int n = last->GetTitleCount();
      if (excess >= n) {
        delete last;
        pages_[--pageCount_] = nullptr;
        excess -= n;
        continue;
      }
      // Each removal reports back and re-enters here, which removes the
      // rest; later removals at the same index then find it gone.
      for (int k = 0; k < excess; ++k) last->DelFrame(n - 1);
      break;
    }
  } else {
    int missing = T - S;
    if (pageCount_ > 0 && fillLast) {
      CMenuDocument* last = pages_[pageCount_ - 1];
      const int idle = last->GetTitleIdle();
      if (idle > 0) missing -= last->FillTemplateTitle(std::min(missing, idle));
    }
    while (missing > 0) {
      if (pageCount_ >= kMaxPages) {
        OrvoPrintfTextA("Warning: Out of Menu Count Range(%d)", pageCount_);
        break;
      }
      const unsigned templateId = pageCount_ > 0 ? pages_[pageCount_ - 1]->GetTemplateID()
                                                 : unsigned(GetMenuResMgr()->GetDefaultTemplateId(aspect_));
      auto* page = new CMenuDocument(aspect_, templateId, this);
      if (page->GetTitleCount() == 0) {
        // A frameless template shows no title: a built-in page does.
        delete page;
        page = new CMenuDocument(aspect_, CMenuDocument::kBuiltInTemplate, this);
      }
      page->SetFrameDuration(frameDuration_);
      page->SetSampleFormat(rate_, channels_, bits_);
      const int n = page->GetTitleCount();
      if (n > missing) {
        // Not yet in the list: these removals do not report back.
        while (page->GetTitleCount() > missing) page->DelFrame(page->GetTitleCount() - 1);
        missing = 0;
      } else {
        missing -= n;
      }
      pages_[pageCount_++] = page;
    }
  }
  for (int i = 0; i < pageCount_; ++i) {
    pages_[i]->SetPreviousValidate(i > 0);
    pages_[i]->SetNextValidate(i < pageCount_ - 1);
    pages_[i]->DropStaticLayer();
  }
}

void CDVDDocument::MenuTitleChange(CMenuDocument* page) {
  const int i = IndexOfMenuDoc(page);
  if (i < 0) return;
  UpdateMenu(i != pageCount_ - 1);
  Perform(DVDNotifyMenuChanged, i, pageCount_);
}

bool CDVDDocument::MenuTitleFrame(tagVideoFrame& frame, CMenuDocument* page, int frameIndex) {
  DocumentLock hold(this);
  const int title = FramesBefore(std::max(IndexOfMenuDoc(page), 0)) + frameIndex;
  const int count = GetTitleCount();
  CTimeLineDoc* doc = title >= 0 && title < count ? titles_.GetTimelineDoc(title) : nullptr;
  if (!doc) {
    OrvoPrintfTextA("Out of Title Range(0-%d), index(%d)", count - 1, title);
    return false;
  }
  doc->FlushAudio();
  return doc->GetNextVideoFrame(frame);
}

void CDVDDocument::MenuSeek(CMenuDocument* page, int64_t position, int frameIndex) {
  DocumentLock hold(this);
  const int index = IndexOfMenuDoc(page);
  const int first = FramesBefore(std::max(index, 0));
  auto seek = [&](int title) {
    if (CTimeLineDoc* doc = titles_.GetTimelineDoc(title)) doc->Seek(position);
  };
  if (frameIndex >= 0) {
    seek(first + frameIndex);
  } else if (page) {
    for (int f = 0, n = page->GetTitleCount(); f < n; ++f) seek(first + f);
  }
}

bool CDVDDocument::GetMenuTitleThumbnail(tagVideoFrame& frame, CMenuDocument* page, int frameIndex) {
  if (!frame.bits) return false;
  CTitleItem* t = Title(FramesBefore(std::max(IndexOfMenuDoc(page), 0)) + frameIndex);
  return t && t->GetThumbnail(frame, true, false);
}

// ---- play context and production -------------------------------------------------------------

CMenuDocument* CDVDDocument::PlayedPage() {
  return playType_ == DVDPlayMenu ? GetMenuDocument(playIndex_) : nullptr;
}

bool CDVDDocument::SetPlayContext(int type, int index) {
  DocumentLock hold(this);
  if (type == playType_ && index == playIndex_) return false;
  playType_ = type;
  const int limit = type == DVDPlayMenu ? pageCount_ : GetTitleCount();
  playIndex_ = index >= 0 && index < limit ? index : 0;
  return true;
}

// The player's thread switches what plays: readers on other threads lock.
int CDVDDocument::GetPlayType() {
  DocumentLock hold(this);
  return playType_;
}
int CDVDDocument::GetPlayIndex() {
  DocumentLock hold(this);
  return playIndex_;
}

bool CDVDDocument::ResetFocus() {
  DocumentLock hold(this);
  for (int i = 0; i < pageCount_; ++i) pages_[i]->ResetSelected();
  return true;
}

bool CDVDDocument::MenuNextSelected() {
  DocumentLock hold(this);
  CMenuDocument* p = PlayedPage();
  return p && p->NextSelected();
}

bool CDVDDocument::MenuPreSelected() {
  DocumentLock hold(this);
  CMenuDocument* p = PlayedPage();
  return p && p->PreSelected();
}

bool CDVDDocument::SetSelectedPlay() {
  DocumentLock hold(this);
  CMenuDocument* p = PlayedPage();
  if (!p) {
    OrvoPrintfTextA("Warning: Error DVD Play state(menu).");
    return false;
  }
  const int i = playIndex_;
  switch (p->GetSelected()) {
    case FocusPrevious:
      playIndex_ = i - 1;
      if (playIndex_ < 0) {
        playIndex_ = 0;
        return false;
      }
      return true;
    case FocusNext:
      playIndex_ = i + 1;
      if (playIndex_ >= pageCount_) {
        playIndex_ = pageCount_ - 1;
        return false;
      }
      return true;
    default: {
      int title = FramesBefore(i) + (p->GetSelected() == FocusPlay ? 0 : p->GetSelectedIndex());
      if (title < 0 || title >= GetTitleCount()) {
        OrvoPrintfTextA("Warning: Error DVD Play index(title)");
        title = 0;
      }
      playType_ = DVDPlayTitle;
      playIndex_ = title;
      return true;
    }
  }
}

int CDVDDocument::GetPlayBaseIndex() {
  DocumentLock hold(this);
  return playType_ == DVDPlayMenu ? FramesBefore(playIndex_) : 0;
}

int CDVDDocument::GetPlayBaseCount() {
  DocumentLock hold(this);
  const int page = playType_ == DVDPlayMenu ? playIndex_ : ConverteToMenuIndex(playIndex_);
  CMenuDocument* p = GetMenuDocument(page);
  return p ? p->GetTitleCount() : 0;
}

int CDVDDocument::ConverteToMenuIndex(int titleIndex) {
  DocumentLock hold(this);
  int first = 0;
  for (int i = 0; i < pageCount_; ++i) {
    const int n = pages_[i]->GetTitleCount();
    if (titleIndex >= first && titleIndex < first + n) return i;
    first += n;
  }
  return 0;
}

int64_t CDVDDocument::GetPlayLength() {
  DocumentLock hold(this);
  if (playType_ == DVDPlayMenu) {
    CMenuDocument* p = PlayedPage();
    return p ? p->GetLength() : 0;
  }
  CTimeLineDoc* doc = titles_.GetTimelineDoc(playIndex_);
  return doc ? doc->GetTimeLineLength() : 0;
}

bool CDVDDocument::GetNextVideoFrame(tagVideoFrame& frame) {
  DocumentLock hold(this);
  if (playType_ == DVDPlayMenu) {
    CMenuDocument* p = PlayedPage();
    return p && p->GetNextVideoFrame(frame);
  }
  CTimeLineDoc* doc = titles_.GetTimelineDoc(playIndex_);
  return doc && doc->GetNextVideoFrame(frame);
}

void CDVDDocument::DrawSelectFrame(tagVideoFrame& frame) {
  DocumentLock hold(this);
  if (CMenuDocument* p = PlayedPage()) p->DrawSelectFrame(frame);
}

bool CDVDDocument::GetNextAudioFrame(tagAudioFrame& audio) {
  DocumentLock hold(this);
  if (playType_ == DVDPlayMenu) {
    CMenuDocument* p = PlayedPage();
    return p && p->GetNextAudioFrame(audio);
  }
  CTimeLineDoc* doc = titles_.GetTimelineDoc(playIndex_);
  return doc && doc->GetNextAudioFrame(audio);
}

bool CDVDDocument::Seek(int64_t position) {
  DocumentLock hold(this);
  if (playType_ == DVDPlayMenu) {
    CMenuDocument* p = PlayedPage();
    return p && p->Seek(position);
  }
  CTimeLineDoc* doc = titles_.GetTimelineDoc(playIndex_);
  return doc && doc->Seek(position);
}

void CDVDDocument::SetFrameDuration(int64_t duration) {
  DocumentLock hold(this);
  if (duration <= 0) return;
  frameDuration_ = duration;
  for (int i = 0; i < pageCount_; ++i) pages_[i]->SetFrameDuration(duration);
  for (int i = 0, n = GetTitleCount(); i < n; ++i)
    if (CTimeLineDoc* doc = titles_.GetTimelineDoc(i)) doc->SetFrameDuration(duration);
}

int64_t CDVDDocument::GetFrameDuration() {
  DocumentLock hold(this);
  return pageCount_ > 0 ? pages_[0]->GetFrameDuration() : frameDuration_;
}

void CDVDDocument::SetSampleFormat(int rate, int channels, int bits) {
  DocumentLock hold(this);
  rate_ = rate, channels_ = channels, bits_ = bits;
  for (int i = 0; i < pageCount_; ++i) pages_[i]->SetSampleFormat(rate, channels, bits);
  for (int i = 0, n = GetTitleCount(); i < n; ++i)
    if (CTimeLineDoc* doc = titles_.GetTimelineDoc(i)) doc->SetSampleFormat(rate, channels, bits);
}

void CDVDDocument::GetSampleFormat(int& rate, int& channels, int& bits) {
  DocumentLock hold(this);
  if (pageCount_ > 0) return pages_[0]->GetSampleFormat(rate, channels, bits);
  rate = rate_, channels = channels_, bits = bits_;
}

void CDVDDocument::SetFrameSize(int width, int height) {
  DocumentLock hold(this);
  for (int i = 0, n = GetTitleCount(); i < n; ++i)
    if (CTimeLineDoc* doc = titles_.GetTimelineDoc(i)) doc->SetFrameSize(width, height);
}

int CDVDDocument::NextMenuValidate() {
  DocumentLock hold(this);
  return playType_ == DVDPlayMenu && playIndex_ + 1 < pageCount_ ? 1 : 0;
}

int CDVDDocument::PreMenuValidate() {
  DocumentLock hold(this);
  return playType_ == DVDPlayMenu && playIndex_ > 0 ? 1 : 0;
}
