// The store index (entry 65534): every list of the resource library, in
// the order the store has always kept them.
#include <cstring>
#include <mutex>

#include "MenuRecords.h"
#include "MenuResMgr.h"
#include "ResourceLoad.h"
#include "qvlog.h"
#include "win32/resources.h"
#include "win32/wstring.h"

using namespace dvdmenu;

namespace {

// The tags are part of the stored format: ReadIndexStream compares them unit by unit, so changing
// a text here makes indexes already written unreadable.
constexpr std::u16string_view kTemplateTag = u"Template List";
constexpr std::u16string_view kBackTag = u"Back Image List";
constexpr std::u16string_view kLayoutTag = u"Layout List";
constexpr std::u16string_view kPreviousTag = u"Prevous List";
constexpr std::u16string_view kPlayTag = u"Play List";
constexpr std::u16string_view kNextTag = u"Next List";
// Bytes as written to the stream, not the size of the structs. A layout is 4 integers and 16 + 3
// points of two doubles: 16 + 256 + 48 = 320. Frame and button entries are two ids and 16 more
// bytes. The readers test the space left with these numbers, so they must follow any change of a
// record.
constexpr int kTemplateBytes = 408, kLayoutBytes = 320, kImageBytes = 8, kFrameBytes = 24, kButtonBytes = 24;

void WriteItem(CQVMemoryStream* s, const MenuTemplateItem& item) {
  WriteI32(s, item.id);
  WriteRect(s, item.rect);
}

bool ReadItem(RecordReader& r, MenuTemplateItem& item) { return r.I32(item.id) && ReadRect(r, item.rect); }

// All 16 frame slots are written whatever frameCount says, which keeps the part before the texts
// at 408 bytes: 20 for the five leading integers, 320 for the frames, 60 for the three buttons,
// and 8 for the text count and the zero after it.
void WriteTemplate(CQVMemoryStream* s, const MenuTemplate& t) {
  WriteI32(s, t.id);
  WriteI32(s, t.iconId);
  WriteI32(s, t.backgroundId);
  WriteI32(s, int32_t(t.backgroundColor));
  WriteI32(s, t.frameCount);
  for (const MenuTemplateItem& f : t.frames) WriteItem(s, f);
  WriteItem(s, t.play);
  WriteItem(s, t.previous);
  WriteItem(s, t.next);
  WriteI32(s, int32_t(t.texts.size()));
  WriteI32(s, 0);
  for (const MenuText& text : t.texts) WriteMenuText(s, text);
}

bool ReadTemplate(RecordReader& r, MenuTemplate& t) {
  // With the fixed part known to fit, the reads below cannot run out of bytes, so their results
  // are not looked at.
  if (!r.Fits(1, kTemplateBytes)) return false;
  int32_t textCount = 0, reserved = 0;
  r.I32(t.id);
  r.I32(t.iconId);
  r.I32(t.backgroundId);
  r.U32(t.backgroundColor);
  r.I32(t.frameCount);
  for (MenuTemplateItem& f : t.frames) ReadItem(r, f);
  ReadItem(r, t.play);
  ReadItem(r, t.previous);
  ReadItem(r, t.next);
  r.I32(textCount);
  r.I32(reserved);
  // FillTemplateFrame uses frameCount as the limit for indexing the 16 slots, so a value outside 0
  // to 16 fails the record. A negative text count is merely taken as none.
  if (t.frameCount < 0 || t.frameCount > 16) return false;
  if (textCount < 0) textCount = 0;
  // Tested before the resize, so a damaged count cannot ask for far more memory than the stream
  // could fill: 1000 texts need 1120000 bytes left.
  if (!r.Fits(textCount, kMenuTextBytes)) return false;
  t.texts.resize(size_t(textCount));
  for (MenuText& text : t.texts) ReadMenuText(r, text);
  return true;
}

void WriteLayout(CQVMemoryStream* s, const MenuLayout& l) {
  WriteI32(s, l.id);
  WriteI32(s, l.iconId);
  WriteI32(s, l.frameCount);
  WriteI32(s, 0);
  for (const OrvoPoint& p : l.frames) {
    WriteF64(s, p.x);
    WriteF64(s, p.y);
  }
  for (const OrvoPoint* p : {&l.play, &l.previous, &l.next}) {
    WriteF64(s, p->x);
    WriteF64(s, p->y);
  }
}

bool ReadLayout(RecordReader& r, MenuLayout& l) {
  if (!r.Fits(1, kLayoutBytes)) return false;
  int32_t reserved = 0;
  r.I32(l.id);
  r.I32(l.iconId);
  r.I32(l.frameCount);
  r.I32(reserved);
  for (OrvoPoint& p : l.frames) r.F64(p.x), r.F64(p.y);
  for (OrvoPoint* p : {&l.play, &l.previous, &l.next}) r.F64(p->x), r.F64(p->y);
  // The record has been consumed by now, but a frame count beyond the 16 stored points still fails
  // it.
  return l.frameCount >= 0 && l.frameCount <= 16;
}

void WriteEntry(CQVMemoryStream* s, const MenuImageEntry& e) {
  WriteI32(s, e.id);
  WriteI32(s, e.resourceId);
}
bool ReadEntry(RecordReader& r, MenuImageEntry& e) { return r.I32(e.id) && r.I32(e.resourceId); }

void WriteEntry(CQVMemoryStream* s, const MenuFrameEntry& e) {
  WriteI32(s, e.id);
  WriteI32(s, e.resourceId);
  WriteRect(s, e.area);
}
bool ReadEntry(RecordReader& r, MenuFrameEntry& e) { return r.I32(e.id) && r.I32(e.resourceId) && ReadRect(r, e.area); }

void WriteEntry(CQVMemoryStream* s, const MenuButtonEntry& e) {
  WriteI32(s, e.id);
  WriteI32(s, e.resourceId);
  s->Write(e.reserved, sizeof e.reserved);
}
bool ReadEntry(RecordReader& r, MenuButtonEntry& e) {
  return r.I32(e.id) && r.I32(e.resourceId) && r.Bytes(e.reserved, sizeof e.reserved);
}

template <typename T>
void WriteList(CQVMemoryStream* s, const std::vector<T>& list) {
  WriteI32(s, int32_t(list.size()));
  for (const T& e : list) WriteEntry(s, e);
}

// A count, then that many records; the list is taken only when all of them
// are there. A negative count reads as none.
template <typename T>
bool ReadList(RecordReader& r, int size, std::vector<T>& list) {
  int32_t count = 0;
  if (!r.I32(count)) return false;
  if (count < 0) count = 0;
  if (!r.Fits(count, size)) return false;
  std::vector<T> read(size_t(count), T{});
  for (T& e : read)
    if (!ReadEntry(r, e)) return false;
  list = std::move(read);
  return true;
}

}  // namespace

// The order is fixed and ReadIndexStream has to follow it step by step. The title frames have no
// tag and come directly after the second background list. The buttons go out as previous, play,
// next, which is not their order in buttons_.
void CMenuResMgr::WriteIndexStream(CQVMemoryStream* s) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const TemplateList& list : templates_) {
    WriteTag(s, kTemplateTag);
    WriteI32(s, int32_t(list.items.size()));
    WriteI32(s, list.defaultIndex);
    for (const MenuTemplate& t : list.items) WriteTemplate(s, t);
  }
  for (const auto& list : backgrounds_) {
    WriteTag(s, kBackTag);
    WriteList(s, list);
  }
  WriteList(s, frames_);
  for (const auto& list : layouts_) {
    WriteTag(s, kLayoutTag);
    WriteI32(s, int32_t(list.size()));
    for (const MenuLayout& l : list) WriteLayout(s, l);
  }
  WriteTag(s, kPreviousTag);
  WriteList(s, buttons_[1]);
  WriteTag(s, kPlayTag);
  WriteList(s, buttons_[0]);
  WriteTag(s, kNextTag);
  WriteList(s, buttons_[2]);
}

// A list is replaced only once it has been read whole, so after a false return the earlier lists
// are the stored ones, while the failing list and those after it are as they were before.
// ReadIndex builds its repair on this.
bool CMenuResMgr::ReadIndexStream(CQVMemoryStream* s) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!s) return false;
  s->Seek(0, QVSeekBegin);
  RecordReader r(s);
  for (TemplateList& list : templates_) {
    int32_t count = 0, defaultIndex = 0;
    if (!r.Tag(kTemplateTag, false) || !r.I32(count) || !r.I32(defaultIndex)) return false;
    if (count < 0) count = 0;
    if (!r.Fits(count, kTemplateBytes)) return false;
    std::vector<MenuTemplate> read(size_t(count), MenuTemplate{});
    for (MenuTemplate& t : read)
      if (!ReadTemplate(r, t)) return false;
    list.items = std::move(read);
    list.defaultIndex = defaultIndex;
  }
  // This tag alone is matched without regard to letter case.
  for (auto& list : backgrounds_)
    if (!r.Tag(kBackTag, true) || !ReadList(r, kImageBytes, list)) return false;
  if (!ReadList(r, kFrameBytes, frames_)) return false;
  for (auto& list : layouts_) {
    int32_t count = 0;
    if (!r.Tag(kLayoutTag, false) || !r.I32(count)) return false;
    if (count < 0) count = 0;
    if (!r.Fits(count, kLayoutBytes)) return false;
    std::vector<MenuLayout> read(size_t(count), MenuLayout{});
    for (MenuLayout& l : read)
      if (!ReadLayout(r, l)) return false;
    list = std::move(read);
  }
  return r.Tag(kPreviousTag, false) && ReadList(r, kButtonBytes, buttons_[1]) && r.Tag(kPlayTag, false) &&
         ReadList(r, kButtonBytes, buttons_[0]) && r.Tag(kNextTag, false) && ReadList(r, kButtonBytes, buttons_[2]);
}

bool CMenuResMgr::ReadIndex() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!store_) return false;
  // Read under the store's lock, so a damaged index is set aside and
  // written afresh by one program only.
  win32::StoreLock shared(storePath_);
  // Opened again now that the lock is held; the constructor opened it earlier, when another
  // program could still have been writing.
  store_ = std::make_unique<CResourceLoad>(win32::FromUtf8(storePath_).c_str());
  CQVMemoryStream index;
  // An index that cannot be loaded at all is not treated as damage: the built-in lists stay and
  // nothing is reported.
  if (!store_->LoadResource(kMenuIndexEntry, &index)) return false;
  if (ReadIndexStream(&index)) return true;
  OrvoPrintfTextA("Menu store index of %s could not be read whole.", storePath_.c_str());
  // The lists read whole are kept and written as the new index, the
  // damaged file beside the store; without that copy nothing is written,
  // as the items not read would be lost.
  const std::string copy = win32::KeepDamagedCopy(storePath_);
  // WriteIndex has to run before indexLocked_ is set, since it refuses once the flag is on. From
  // then on the flag stops both WriteIndex and StoreEntry, and changes live in memory only.
  if (copy.empty() || !WriteIndex()) {
    indexLocked_ = true;
    qvlog::TellUser("The DVD menu store\n" + storePath_ +
                    "\nis damaged and could not be repaired; menu changes will not be saved.");
    return false;
  }
  // Paths on lines of their own: a message box wraps only at blanks.
  qvlog::TellUser("The DVD menu store was damaged. The menu items that could be read are kept, and the damaged file "
                  "was saved as\n" + copy);
  // False even after a repair, because the index was not read whole.
  return false;
}

bool CMenuResMgr::WriteIndex() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!store_) return false;
  if (indexLocked_) {
    if (!lockLogged_) OrvoPrintfTextA("Menu store index not written: it was not read whole.");
    lockLogged_ = true;
    return false;
  }
  // The index is a single entry, so even a small change writes all lists again. The stream is
  // complete before the store is touched.
  CQVMemoryStream index;
  WriteIndexStream(&index);
  return EnsureStore() && store_->UpdateResourceW(kMenuIndexEntry, &index);
}
