// The DVD project record: "DVD Document" with its "Menu Document" pages
// and its "Title List". Readers take a record whole or refuse it with the
// document unchanged; every count is checked against the bytes left before
// anything is allocated for it.
#include <cstring>
#include <memory>
#include <vector>

#include "ClipObject.h"
#include "DVDDocument.h"
#include "MenuDocument.h"
#include "MenuPageRecord.h"
#include "MenuRecords.h"
#include "qvlog.h"

using namespace dvdmenu;

namespace {

constexpr std::u16string_view kDocumentTag = u"DVD Document";
constexpr std::u16string_view kPageTag = u"Menu Document";
// A frame is an id of 4 bytes, a path of 520, a rectangle of 16, a zero field of 4 and the 48-byte
// image slot: 4 + 520 + 16 + 4 + 48 = 592.
constexpr int kFrameBytes = 592;
constexpr int kFrameImageSlot = 48;
// A page record without frames, music or texts.
constexpr int kPageMinBytes = 568 + 540 + 541 + 541 + 520 + 4 + 4 + 520;

// The field order is the one readButton in ParseRecord expects; change both together, along with
// the 540 bytes a button counts for in kPageMinBytes.
void WriteButton(CQVMemoryStream* s, int32_t id, const WCHAR (&path)[260], const SpumuxButton& rect) {
  WriteI32(s, id);
  WritePath(s, path);
  WriteRect(s, rect);
}

}  // namespace

// ---- "Menu Document" --------------------------------------------------------------

bool CMenuDocument::WriteToStream(CQVMemoryStream* s) {
  if (!s) return false;
  WriteTag(s, kPageTag);
  WriteI32(s, int32_t(templateId_));
  WriteI32(s, aspect_);
  WriteI32(s, bgId_);
  WritePath(s, bgPath_);
  WriteI32(s, int32_t(bgColor_));
  WriteI32(s, frameCount_);
  // The decoded picture is not saved. Its slot is filled with zeros to keep the frame at 592
  // bytes, and TakeRecord decodes the picture again from id and path.
  const uint8_t zeros[kFrameImageSlot] = {};
  for (int i = 0; i < frameCount_; ++i) {
    const MenuFrameItem& f = *frames_[i];
    WriteI32(s, f.id);
    WritePath(s, f.path);
    WriteRect(s, f.rect);
    WriteI32(s, 0);
    s->Write(zeros, sizeof zeros);
  }
  WriteButton(s, play_.id, play_.path, play_.rect);
  // Each flag goes in front of the button it governs, and the play button has none; ParseRecord
  // reads them in this order.
  WriteFlag(s, previousValid_);
  WriteButton(s, previous_.id, previous_.path, previous_.rect);
  WriteFlag(s, nextValid_);
  WriteButton(s, next_.id, next_.path, next_.rect);
  WritePath(s, musicPath_);
  WriteI32(s, music_ ? 1 : 0);
  if (music_) music_->WriteToStream(s);
  WriteI32(s, textCount_);
  for (int i = 0; i < textCount_; ++i) WriteMenuText(s, *texts_[i]);
  WritePath(s, outFile_);
  return true;
}

// Parsing fills a scratch record and only TakeRecord touches the page, which is how a refused
// stream leaves it alone.
bool CMenuDocument::ReadFromStream(CQVMemoryStream* s) {
  MenuPageRecord record;
  if (!ParseRecord(s, record)) return false;
  TakeRecord(record);
  return true;
}

bool CMenuDocument::ParseRecord(CQVMemoryStream* s, MenuPageRecord& rec) {
  RecordReader r(s);
  // One smallest page is 3238 bytes, so the fixed fields up to the frame count are known to be
  // there before they are read without a test each.
  if (!r.Fits(1, kPageMinBytes) || !r.Tag(kPageTag, true)) return false;
  int32_t frameCount = 0, musicFlag = 0, textCount = 0;
  r.U32(rec.templateId);
  r.I32(rec.aspect);
  r.I32(rec.bgId);
  r.Path(rec.bgPath);
  r.U32(rec.color);
  r.I32(frameCount);
  // Three frames, for example, need 3 * 592 = 1776 bytes left; with that settled here, the loop
  // can read its fields without testing each one.
  if (frameCount < 0 || frameCount > kMaxFrames || !r.Fits(frameCount, kFrameBytes)) return false;
  rec.frames.assign(size_t(frameCount), MenuFrameItem{});
  for (MenuFrameItem& f : rec.frames) {
    int32_t padding = 0;
    uint8_t slot[kFrameImageSlot];
    r.I32(f.id);
    r.Path(f.path);
    ReadRect(r, f.rect);
    // The zero field and the image slot are read only to move the stream on to the next frame.
    r.I32(padding);
    r.Bytes(slot, sizeof slot);
  }
  auto readButton = [&](MenuPageRecord::ButtonRecord& b) {
    return r.I32(b.id) && r.Path(b.path) && ReadRect(r, b.rect);
  };
  if (!readButton(rec.buttons[0]) || !r.Flag(rec.previousValid) || !readButton(rec.buttons[1]) ||
      !r.Flag(rec.nextValid) || !readButton(rec.buttons[2]) || !r.Path(rec.musicPath) || !r.I32(musicFlag))
    return false;
  // Any nonzero value announces a clip. The clip reads from s directly, between reads made through
  // r, so the two must share one stream position.
  if (musicFlag != 0) {
    rec.music = std::make_unique<CClipObject>();
    if (!rec.music->ReadFromStream(s)) return false;
  }
  if (!r.I32(textCount) || textCount < 0 || textCount > kMaxTexts || !r.Fits(textCount, kMenuTextBytes)) return false;
  rec.texts.resize(static_cast<size_t>(textCount));
  for (MenuText& t : rec.texts) ReadMenuText(r, t);
  return r.Path(rec.outFile);
}

// Has no way to report failure, so callers pass a record that parsed in full. It moves the music
// out of the record, which therefore cannot be taken twice.
void CMenuDocument::TakeRecord(MenuPageRecord& rec) {
  templateId_ = rec.templateId;
  aspect_ = rec.aspect;
  bgId_ = rec.bgId;
  std::memcpy(bgPath_, rec.bgPath, sizeof bgPath_);
  bgColor_ = rec.color;
  DecodeImage(bgId_, bgPath_, bgImage_);
  // Also sets frameCount_ to 0, so the loop below fills frames_ from the first slot.
  FreeFrames();
  for (const MenuFrameItem& read : rec.frames) {
    MenuFrameItem* f = NewFrameItem();
    if (!f) break;
    f->id = read.id;
    std::memcpy(f->path, read.path, sizeof f->path);
    f->rect = read.rect;
    DecodeImage(f->id, f->path, f->image);
    frames_[frameCount_++] = f;
  }
  Button* pageButtons[3] = {&play_, &previous_, &next_};
  for (int i = 0; i < 3; ++i) {
    pageButtons[i]->id = rec.buttons[i].id;
    std::memcpy(pageButtons[i]->path, rec.buttons[i].path, sizeof pageButtons[i]->path);
    pageButtons[i]->rect = rec.buttons[i].rect;
    DecodeImage(pageButtons[i]->id, pageButtons[i]->path, pageButtons[i]->image);
  }
  previousValid_ = rec.previousValid;
  nextValid_ = rec.nextValid;
  std::memcpy(musicPath_, rec.musicPath, sizeof musicPath_);
  delete music_;
  music_ = nullptr;
  if (rec.music) {
    // LoadData gets the addresses of copies, so whatever it writes there leaves the page's own
    // sample format alone.
    int rate = rate_, channels = channels_, bits = bits_;
    rec.music->Initialize();
    rec.music->LoadData(nullptr, nullptr, &rate, &channels, &bits);
    music_ = rec.music.release();
  }
  FreeTexts();
  for (const MenuText& t : rec.texts) AddMenuText(&t);
  std::memcpy(outFile_, rec.outFile, sizeof outFile_);
  // A shorter frame list can leave the focus behind the end: focus on frame 4 of a page that now
  // has 3 goes back to frame 0.
  if (focus_ == FocusTitleFrame && focusFrame_ >= frameCount_) focusFrame_ = 0;
  staticValid_ = false;
}

// ---- "DVD Document" ---------------------------------------------------------------------

bool CDVDDocument::WriteToStream(CQVMemoryStream* s) {
  if (!s) return false;
  Lock();
  WriteTag(s, kDocumentTag);
  WriteI32(s, int32_t(kMBCurrentDocumentVersion));
  WriteI32(s, reserved_);
  WriteI32(s, standard_);
  WriteI32(s, aspect_);
  s->Write(language_, sizeof language_);
  WriteI32(s, audioCodec_);
  WritePath(s, dvdPath_);
  WritePath(s, tempPath_);
  WritePath(s, label_);
  WriteI32(s, burner_);
  WriteFlag(s, burn_);
  WriteFlag(s, safeMode_);
  WriteI32(s, pageCount_);
  for (int i = 0; i < pageCount_; ++i) pages_[i]->WriteToStream(s);
  titles_.WriteToStream(s);
  Unlock();
  return true;
}

bool CDVDDocument::ReadFromStream(CQVMemoryStream* s) {
  RecordReader r(s);
  if (!r.Tag(kDocumentTag, true)) return false;
  Lock();
  // Every return below, and an exception too, releases the lock through this destructor.
  struct Unlocker {
    CDVDDocument* doc;
    ~Unlocker() { doc->Unlock(); }
  } unlock{this};
  // Kept so that a refusal after this point can put the shared version back.
  const DWORD previousVersion = g_DvdDocumentVersion.load();
  uint32_t version = 0;
  if (!r.U32(version)) return false;
  // Element readers of this record consult the version.
  g_DvdDocumentVersion = version;
  int32_t reserved = 0, standard = 0, aspect = 0, codec = 0, burner = 0, pages = 0;
  WCHAR language[3] = {}, dvdPath[260], tempPath[260], label[260];
  bool burn = false, safe = false;
  const bool header = r.I32(reserved) && r.I32(standard) && r.I32(aspect) && r.Bytes(language, sizeof language) &&
                      r.I32(codec) && r.Path(dvdPath) && r.Path(tempPath) && r.Path(label) && r.I32(burner) &&
                      r.Flag(burn) && r.Flag(safe) && r.I32(pages);
  std::vector<MenuPageRecord> read;
  // The pages must fit at their smallest before the vector grows: two need at least 2 * 3238 =
  // 6476 bytes.
  bool ok = header && pages >= 0 && pages <= kMaxPages && r.Fits(pages, kPageMinBytes);
  if (ok) read.resize(size_t(pages));
  for (int i = 0; ok && i < pages; ++i) ok = CMenuDocument::ParseRecord(s, read[size_t(i)]);
  // The title list is the last part: once it is taken, so is the rest.
  ok = ok && titles_.ReadFromStream(s);
  if (!ok) {
    g_DvdDocumentVersion = previousVersion;
    return false;
  }
  reserved_ = reserved;
  standard_ = standard;
  aspect_ = aspect;
  std::memcpy(language_, language, sizeof language_);
  // The three characters come raw from the stream, so the terminator is set here.
  language_[2] = 0;
  audioCodec_ = codec;
  std::memcpy(dvdPath_, dvdPath, sizeof dvdPath_);
  std::memcpy(tempPath_, tempPath, sizeof tempPath_);
  std::memcpy(label_, label, sizeof label_);
  burner_ = burner;
  burn_ = burn;
  safeMode_ = safe;
  DeleteAllPages();
  for (MenuPageRecord& record : read) {
    auto* page = new CMenuDocument(aspect_, CMenuDocument::kBuiltInTemplate, this);
    // Both calls come before TakeRecord, which loads the page's music in the sample format set
    // here.
    page->SetFrameDuration(frameDuration_);
    page->SetSampleFormat(rate_, channels_, bits_);
    page->TakeRecord(record);
    pages_[pageCount_++] = page;
  }
  if (playType_ == DVDPlayMenu && playIndex_ >= pageCount_) playIndex_ = 0;
  return true;
}
