/*
 * Holds one menu page and turns it into video and audio frames. Pictures are named by a library id
 * or, with id -1, by a file path, and are decoded when either is set. Background, texts and
 * buttons go into a static layer that is rebuilt when staticValid_ is false, so an edit that
 * changes their look must clear that flag. Title frames are drawn on top for each video frame,
 * with content supplied by the owning document. Positions are kept in page pixels and scaled on
 * the way out, to the target frame or to DVD coordinates.
 */
#include "MenuDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Basekit.h"
#include "ClipObject.h"
#include "DVDDocument.h"
#include "MenuPicture.h"
#include "MenuRecords.h"
#include "MenuResMgr.h"
#include "qvlog.h"
#include "win32/wstring.h"

using namespace dvdmenu;

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kHighlightColor = 0xFF005BB7;
}  // namespace

// Pages are laid out in square pixels: 1024 by 576 is 16:9 and 768 by 576 is 4:3, so the height is
// the same for both.
int GetMenuWidth(int aspect) { return aspect == 1 ? 1024 : 768; }
int GetMenuHeight(int) { return 576; }

CMenuDocument::CMenuDocument(int aspect, unsigned templateId, CDVDDocument* owner)
    : templateId_(templateId), aspect_(aspect), owner_(owner) {
  // LayOutTemplate runs only for an id other than the built-in one. If it fails, the page gets the
  // built-in layout but keeps the requested templateId_.
  if (templateId == kBuiltInTemplate || !LayOutTemplate()) LayOutBuiltIn();
}

CMenuDocument::~CMenuDocument() {
  FreeFrames();
  FreeTexts();
  for (tagVideoFrame* f : {&static_, &content_, &bgImage_, &play_.image, &previous_.image, &next_.image})
    freeFrame(*f);
  delete music_;
}

void CMenuDocument::FreeFrames() {
  for (int i = 0; i < frameCount_; ++i) {
    freeFrame(frames_[i]->image);
    FreeLocalMemory(frames_[i]);
    frames_[i] = nullptr;
  }
  frameCount_ = 0;
}

void CMenuDocument::FreeTexts() {
  for (int i = 0; i < textCount_; ++i) {
    FreeLocalMemory(texts_[i]);
    texts_[i] = nullptr;
  }
  textCount_ = 0;
}

MenuFrameItem* CMenuDocument::NewFrameItem() {
  auto* item = static_cast<MenuFrameItem*>(GetLocalMemory(sizeof(MenuFrameItem)));
  // No constructor runs on this memory. The zeros give an empty path and an image without bits,
  // the state DecodeImage tests for before it allocates.
  if (item) std::memset(item, 0, sizeof(MenuFrameItem));
  return item;
}

// ---- layout ------------------------------------------------------------------

void CMenuDocument::LayOutBuiltIn() {
  const int W = GetWidth();
  bgId_ = aspect_ == 1 ? kMenuWideBackgroundId : kMenuNormalBackgroundId;
  bgPath_[0] = 0;
  bgColor_ = kOpaqueBlack;
  DecodeImage(bgId_, bgPath_, bgImage_);
  FreeFrames();
  FreeTexts();
  if (MenuFrameItem* f = NewFrameItem()) {
    f->id = kMenuTitleFrameId;
    DecodeImage(f->id, f->path, f->image);
    // Centres the picture at its own size: 400 by 300 on a 768-wide page starts at x (768 - 400) /
    // 2 = 184 and y (576 - 300) / 2 = 138.
    f->rect = {(W - f->image.width) >> 1, (576 - f->image.height) >> 1, f->image.width, f->image.height};
    frames_[frameCount_++] = f;
  }
  const int ids[3] = {kMenuPlayButtonId, kMenuPreviousButtonId, kMenuNextButtonId};
  Button* buttons[3] = {&play_, &previous_, &next_};
  for (int i = 0; i < 3; ++i) {
    Button& b = *buttons[i];
    b.id = ids[i];
    b.path[0] = 0;
    DecodeImage(b.id, b.path, b.image);
    const int w = b.image.width, h = b.image.height;
    // Play is centred, previous sits 10 pixels from the left edge and next 10 from the right: a
    // 100-wide next button on a 768-wide page starts at 658. All three stand with their lower edge
    // on kBottom.
    const int x = i == 0 ? (W - w) >> 1 : (i == 1 ? 10 : W - w - 10);
    b.rect = {x, kBottom - h, w, h};
  }
  previousValid_ = nextValid_ = true;
  staticValid_ = false;
}

bool CMenuDocument::LayOutTemplate() {
  if (!GetMenuResMgr()->ApplyTemplate(aspect_, templateId_, this)) return false;
  InvalidateData();
  return true;
}

// An id of -1 selects the file path; any other id is looked up in the resource library and the
// path is ignored.
void CMenuDocument::DecodeImage(int id, const WCHAR* path, tagVideoFrame& target) {
  auto black = [&] {
    // A target without a picture becomes a single black pixel; one that already has a picture
    // keeps its size and turns black.
    if (!target.bits) reallocFrame(target, 1, 1);
    fillFrame(target, kOpaqueBlack);
  };
  if (id == -1) {
    if (!path || !*path) return black();
    DecodePicture(path, target);
    return;
  }
  std::unique_ptr<CQVMemoryStream> bytes(GetMenuResMgr()->GetResourceImage(id));
  if (!bytes) return black();
  DecodePicture(bytes.get(), target);
}

void CMenuDocument::InvalidateData() {
  DecodeImage(bgId_, bgPath_, bgImage_);
  for (int i = 0; i < frameCount_; ++i) DecodeImage(frames_[i]->id, frames_[i]->path, frames_[i]->image);
  for (Button* b : {&play_, &previous_, &next_}) DecodeImage(b->id, b->path, b->image);
  staticValid_ = false;
}

void CMenuDocument::MenuTitleChange() {
  if (owner_) owner_->MenuTitleChange(this);
}

int CMenuDocument::GetNorm() { return owner_ ? owner_->GetDVDStandard() : DVDStandardNTSC; }
int CMenuDocument::GetAudioCodec() { return owner_ ? owner_->GetDVDAudioCodec() : AudioCodeAC3; }
bool CMenuDocument::IsSafeMode() { return owner_ && owner_->GetDVDSafeMode(); }
void CMenuDocument::SetOutFile(const WCHAR* name) { SetPathField(outFile_, name); }

// ---- title frames ------------------------------------------------------------

int CMenuDocument::AddFrame(unsigned frameId) {
  if (frameCount_ >= kMaxFrames) {
    OrvoPrintfTextA("Each Menu can support max title count(%d)", kMaxFrames);
    return -1;
  }
  MenuFrameItem* f = NewFrameItem();
  if (!f) return -1;
  f->id = int32_t(frameId);
  DecodeImage(f->id, f->path, f->image);
  // Each side is capped separately to leave a 10-pixel margin: a 1200 by 700 picture on a
  // 1024-wide page becomes 1004 by 556.
  f->rect = {10, 10, std::min(f->image.width, GetWidth() - 20), std::min(f->image.height, 556)};
  frames_[frameCount_++] = f;
  staticValid_ = false;
  MenuTitleChange();
  return frameCount_ - 1;
}

bool CMenuDocument::CanDelFrame(int index) { return frameCount_ >= 2 && ValidFrame(index); }

void CMenuDocument::DelFrame(int index) {
  if (!CanDelFrame(index)) return;
  freeFrame(frames_[index]->image);
  FreeLocalMemory(frames_[index]);
  // Closes the gap so that indexes stay dense: deleting 1 of 4 moves 2 and 3 down to 1 and 2, and
  // slot 3 becomes null. Later frames therefore change index.
  std::move(frames_ + index + 1, frames_ + frameCount_, frames_ + index);
  frames_[--frameCount_] = nullptr;
  if (focus_ == FocusTitleFrame && focusFrame_ >= frameCount_) focusFrame_ = 0;
  staticValid_ = false;
  MenuTitleChange();
}

void CMenuDocument::SetFrame(unsigned frameId, int index) {
  if (!ValidFrame(index)) return;
  MenuFrameItem* f = frames_[index];
  f->id = int32_t(frameId);
  f->path[0] = 0;
  DecodeImage(f->id, f->path, f->image);
  f->rect.width = f->image.width;
  f->rect.height = f->image.height;
  // The position stays and the size gives way: at x = 100 on a 768-wide page, an 800-wide picture
  // is cut to 768 - 100 - 10 = 658.
  if (f->rect.width > GetWidth() - 20) f->rect.width = GetWidth() - f->rect.x - 10;
  if (f->rect.height > 556) f->rect.height = kBottom - f->rect.y;
  staticValid_ = false;
}

void CMenuDocument::SetFramePath(int index, const WCHAR* path) {
  if (!ValidFrame(index) || !SetPathField(frames_[index]->path, path)) return;
  frames_[index]->id = -1;
  DecodeImage(-1, frames_[index]->path, frames_[index]->image);
  staticValid_ = false;
}

void CMenuDocument::SetTitlePos(const SpumuxButton& rect, int index) {
  if (!ValidFrame(index)) return;
  frames_[index]->rect = rect;
  staticValid_ = false;
}

// A bad index falls back to frame 0, and an empty page to a zero rectangle. The reference points
// into the frame, so it is good only until that frame is freed.
const SpumuxButton& CMenuDocument::GetTitlePos(int index) {
  static const SpumuxButton none{};
  if (!ValidFrame(index)) {
    OrvoPrintfTextA("warning title index(%d) out of range(0-%d).", index, frameCount_);
    index = 0;
  }
  return frameCount_ > 0 ? frames_[index]->rect : none;
}

const tagVideoFrame& CMenuDocument::GetTitleFrame(int index) {
  static const tagVideoFrame none{};
  if (!ValidFrame(index)) {
    OrvoPrintfTextA("warning0 title index(%d) out of range(0-%d).", index, frameCount_);
    index = 0;
  }
  return frameCount_ > 0 ? frames_[index]->image : none;
}

// The rectangle is relative to the frame's picture, not to the page; GetNextVideoFrame adds the
// frame's position to it.
SpumuxButton CMenuDocument::GetTitleValidateRect(int index) {
  if (!ValidFrame(index)) {
    OrvoPrintfTextA("warning1 title index(%d) out of range(0-%d).", index, frameCount_);
    index = 0;
  }
  if (frameCount_ == 0) return {};
  const MenuFrameItem* f = frames_[index];
  // A stored window of a library frame; otherwise the whole picture.
  const SpumuxButton area = f->id == -1 ? SpumuxButton{} : GetMenuResMgr()->GetFrameStoredArea(f->id);
  if (area.width != 0 && area.height != 0) return area;
  return {0, 0, f->image.width, f->image.height};
}

bool CMenuDocument::GetTitleContentThumbnail(tagVideoFrame& frame, int index) {
  return owner_ && owner_->GetMenuTitleThumbnail(frame, this, index);
}

MenuFrameItem* CMenuDocument::GetFrameItem(int index) { return ValidFrame(index) ? frames_[index] : nullptr; }

int CMenuDocument::GetTitleCaps() {
  if (templateId_ == kBuiltInTemplate) return 1;
  bool found = false;
  const MenuTemplate* t = GetMenuResMgr()->GetTemplate(templateId_, aspect_, found);
  if (!found) {
    OrvoPrintfTextA("Error Menu Template ID.");
    return 1;
  }
  return t->frameCount;
}

// Counts the template places not yet used: 6 places with 4 frames give 2, while 8 frames give 0
// rather than a negative number.
int CMenuDocument::GetTitleIdle() {
  const int caps = GetTitleCaps();
  return frameCount_ < caps ? caps - frameCount_ : 0;
}

int CMenuDocument::FillTemplateTitle(int n) {
  if (templateId_ == kBuiltInTemplate) return 0;
  int added = 0;
  while (added < n && frameCount_ < kMaxFrames) {
    MenuFrameItem* f = NewFrameItem();
    if (!f) break;
    // frameCount_ is the index of the place to fill, so filling goes on from the frames already
    // there. The item is not in frames_ yet, so a refusal has to free it here.
    if (!GetMenuResMgr()->FillTemplateFrame(*f, aspect_, frameCount_, templateId_)) {
      FreeLocalMemory(f);
      break;
    }
    DecodeImage(f->id, f->path, f->image);
    frames_[frameCount_++] = f;
    ++added;
  }
  if (added) staticValid_ = false;
  return added;
}

// ---- background and buttons ----------------------------------------------------

void CMenuDocument::SetBackgroundImage(unsigned id) {
  if (int32_t(id) == bgId_) return;
  bgId_ = int32_t(id);
  DecodeImage(bgId_, bgPath_, bgImage_);
  staticValid_ = false;
}

void CMenuDocument::SetBackgroundFile(const WCHAR* path) {
  if (!SetPathField(bgPath_, path)) return;
  bgId_ = -1;
  DecodeImage(bgId_, bgPath_, bgImage_);
  staticValid_ = false;
}

void CMenuDocument::SetBackgroundColor(unsigned argb) {
  bgColor_ = argb;
  staticValid_ = false;
}

void CMenuDocument::PlaceButton(Button& b, unsigned id) {
  const int W = GetWidth();
  b.id = int32_t(id);
  DecodeImage(b.id, b.path, b.image);
  SpumuxButton& r = b.rect;
  r.width = b.image.width;
  r.height = b.image.height;
  // The position is moved inside the 10-pixel margin first, then the size is cut to what remains:
  // at x = 700 on a 768-wide page, a 100-wide button keeps 768 - 700 - 10 = 58.
  r.x = std::max(r.x, 10);
  r.y = std::max(r.y, 10);
  if (r.x + r.width > W - 10) r.width = W - r.x - 10;
  if (r.y + r.height > kBottom) r.height = kBottom - r.y;
  staticValid_ = false;
}

void CMenuDocument::SetPlayButton(unsigned id) { PlaceButton(play_, id); }
void CMenuDocument::SetPreviousButton(unsigned id) { PlaceButton(previous_, id); }
void CMenuDocument::SetNextButton(unsigned id) { PlaceButton(next_, id); }

void CMenuDocument::SetPlayBtnPos(const SpumuxButton& rect) {
  play_.rect = rect;
  staticValid_ = false;
}
void CMenuDocument::SetPreviousPos(const SpumuxButton& rect) {
  previous_.rect = rect;
  staticValid_ = false;
}
void CMenuDocument::SetNextBtnPos(const SpumuxButton& rect) {
  next_.rect = rect;
  staticValid_ = false;
}
void CMenuDocument::SetPreviousValidate(bool valid) {
  previousValid_ = valid;
  staticValid_ = false;
}
void CMenuDocument::SetNextValidate(bool valid) {
  nextValid_ = valid;
  staticValid_ = false;
}

void CMenuDocument::SetAspect(int aspect) {
  if (aspect == aspect_) return;
  // From 768 to 1024 wide the factor is 4/3, so x = 300 becomes 400; y needs no change as both
  // heights are 576. This must be computed before aspect_ changes.
  const float r = float(GetMenuWidth(aspect)) / float(GetMenuWidth(aspect_));
  for (int i = 0; i < textCount_; ++i) texts_[i]->pos.x = texts_[i]->pos.x * double(r);
  auto scale = [&](SpumuxButton& b) {
    b.x = int(double(b.x) * double(r));
    b.width = int(double(b.width) * double(r));
  };
  for (int i = 0; i < frameCount_; ++i) scale(frames_[i]->rect);
  for (Button* b : {&play_, &previous_, &next_}) scale(b->rect);
  aspect_ = aspect;
  staticValid_ = false;
}

// ---- texts ------------------------------------------------------------------------

int CMenuDocument::AddMenuText(const MenuText* text) {
  if (!text) return -1;
  if (textCount_ >= kMaxTexts) {
    OrvoPrintfTextA("Too many text on single menu..");
    return -1;
  }
  // The page owns this copy and frees it in FreeTexts or DeleteMenuText; the caller keeps its own.
  auto* copy = static_cast<MenuText*>(GetLocalMemory(sizeof(MenuText)));
  if (!copy) return -1;
  *copy = *text;
  texts_[textCount_++] = copy;
  staticValid_ = false;
  return textCount_ - 1;
}

void CMenuDocument::SetMenuText(int index, const MenuText* text) {
  if (index < 0 || index >= textCount_ || !text) return;
  *texts_[index] = *text;
  staticValid_ = false;
}

void CMenuDocument::DeleteMenuText(int index) {
  if (index < 0 || index >= textCount_) return;
  FreeLocalMemory(texts_[index]);
  std::move(texts_ + index + 1, texts_ + textCount_, texts_ + index);
  texts_[--textCount_] = nullptr;
  staticValid_ = false;
}

MenuText* CMenuDocument::GetMenuText(int index) {
  return index >= 0 && index < textCount_ ? texts_[index] : nullptr;
}

const WCHAR* CMenuDocument::GetMenuTextCaption(int index) {
  if (MenuText* t = GetMenuText(index)) return t->caption;
  OrvoPrintfTextA("Out(%d) of menu text range(0-%d)", index, textCount_);
  return nullptr;
}

const tagOrvoFont* CMenuDocument::GetMenuTextFont(int index) {
  if (!GetMenuText(index)) {
    OrvoPrintfTextA("Out(%d) of menu text range(0-%d)", index, textCount_);
    index = 0;
  }
  return textCount_ > 0 ? &texts_[index]->font : nullptr;
}

const OrvoPoint* CMenuDocument::GetMenuTextPos(int index) {
  if (!GetMenuText(index)) {
    OrvoPrintfTextA("Out(%d) of menu text range(0-%d)", index, textCount_);
    index = 0;
  }
  return textCount_ > 0 ? &texts_[index]->pos : nullptr;
}

void CMenuDocument::SetMenuTextPos(const OrvoPoint& pos, int index) {
  if (index < 0 || index >= textCount_) return;
  texts_[index]->pos = pos;
  staticValid_ = false;
}

// ---- music ---------------------------------------------------------------------------

bool CMenuDocument::SetMenuMusic(const WCHAR* path) {
  if (!path || !*path || win32::StrLen(path) >= 260) return false;
  {
    // A trial clip checks that the file has sound and no video, and is destroyed at the end of
    // this block, before the real clip is made.
    CClipObject trial(path);
    if (!trial.Initialize() || !trial.AudioStreamExist() || trial.VideoStreamExist()) return false;
  }
  auto clip = std::make_unique<CClipObject>(path);
  int rate = rate_, channels = channels_, bits = bits_;
  if (!clip->Initialize() || !clip->LoadData(nullptr, nullptr, &rate, &channels, &bits)) return false;
  SetPathField(musicPath_, path);
  // The old clip goes only now, so a failure to open or load above leaves the current music in
  // place.
  delete music_;
  music_ = clip.release();
  return true;
}

void CMenuDocument::DeleteMusic() {
  std::memset(musicPath_, 0, sizeof musicPath_);
  delete music_;
  music_ = nullptr;
}

// Music settings live in the clip: without one, the getters here give 0 and the setters do
// nothing, so a setting made before the music is not remembered.
int64_t CMenuDocument::GetFadeInTime() { return music_ ? music_->GetAudioFadeInDuration() : 0; }
int64_t CMenuDocument::GetFadeOutTime() { return music_ ? music_->GetAudioFadeOutDuration() : 0; }
void CMenuDocument::SetFadeInTime(int64_t d) {
  if (music_) music_->SetAudioFadeInDuration(d);
}
void CMenuDocument::SetFadeOutTime(int64_t d) {
  if (music_) music_->SetAudioFadeOutDuration(d);
}
void CMenuDocument::SetMusicClipValidate(int valid) {
  if (music_) music_->SetCropValidate(valid);
}
int64_t CMenuDocument::GetMusicClipStart() { return music_ ? music_->GetCropStart() : 0; }
int64_t CMenuDocument::GetMusicClipEnd() { return music_ ? music_->GetCropEnd() : 0; }
void CMenuDocument::SetMusicClipStart(int64_t start) {
  if (music_) music_->SetCropStart(start);
}
void CMenuDocument::SetMusicClipEnd(int64_t end) {
  if (music_) music_->SetCropEnd(end);
}
int64_t CMenuDocument::GetMusicOriginalLength() { return music_ ? music_->GetAudioLength() : 0; }
void CMenuDocument::SetMusicVolume(int volume) {
  if (music_) music_->SetVolume(volume);
}
int CMenuDocument::GetMusicVolume() { return music_ ? music_->GetVolume() : 0; }

int64_t CMenuDocument::MusicLength() { return music_ ? music_->GetActualLength() : 0; }

int64_t CMenuDocument::GetLength() {
  const int64_t music = MusicLength();
  return music > kMinLength ? music : kMinLength;
}

// ---- playback ---------------------------------------------------------------------------

void CMenuDocument::SetFrameDuration(int64_t duration) {
  // A duration of 0 or less would stop videoPos_ from moving forward, and GetNextVideoFrame would
  // never reach the end.
  if (duration > 0) frameDuration_ = duration;
}

void CMenuDocument::SetSampleFormat(int rate, int channels, int bits) {
  rate_ = rate, channels_ = channels, bits_ = bits;
  if (music_) {
    // The loaded data is in the old format, so it is dropped and loaded again. LoadData gets the
    // by-value parameters, not the fields.
    music_->UnloadData();
    music_->LoadData(nullptr, nullptr, &rate, &channels, &bits);
  }
}

void CMenuDocument::GetSampleFormat(int& rate, int& channels, int& bits) const {
  rate = rate_, channels = channels_, bits = bits_;
}

// Finds the largest centred area of the page's shape inside the target. For a 768 by 576 page on
// 720 by 480, 576 * 720 exceeds 768 * 480, so the height fills: dw = 368640 / 576 = 640, x0 = 40
// and scale = 640 / 768.
void CMenuDocument::Fit(int fw, int fh, float& scale, int& x0, int& y0, int& dw, int& dh) const {
  const int64_t Ws = GetWidth(), Hs = GetHeight();
  if (Hs * fw > Ws * fh) {
    dw = int(Ws * fh / Hs), dh = fh, x0 = (fw - dw) / 2, y0 = 0;
  } else {
    dw = fw, dh = int(Hs * fw / Ws), x0 = 0, y0 = (fh - dh) / 2;
  }
  scale = float(dw) / float(Ws);
}

bool CMenuDocument::BuildStaticLayer() {
  const int W = GetWidth(), H = GetHeight();
  if (!reallocFrame(static_, W, H)) return false;
  fillFrame(static_, bgColor_);
  auto target = WrapFrame(static_);
  if (!target) return false;
  Gdiplus::Graphics g(target.get());
  if (bgImage_.bits) {
    const int64_t bw = bgImage_.width, bh = bgImage_.height;
    int w, h;
    // The whole background is shown, never cropped: 100 by 200 on a 768 by 576 page gives w = 100
    // * 576 / 200 = 288 and h = 576, with bgColor_ left at the sides.
    if (bh * W > bw * H) w = int(bw * H / bh), h = H;
    else w = W, h = int(bh * W / bw);
    if (auto bg = WrapFrame(bgImage_)) g.DrawImage(bg.get(), (W - w) / 2, (H - h) / 2, w, h);
  }
  for (int i = 0; i < textCount_; ++i) {
    const MenuText& t = *texts_[i];
    auto font = std::make_unique<Gdiplus::Font>(t.font.face, Gdiplus::REAL(t.font.size), t.font.style);
    // A face that is not available falls back to the generic sans serif at the same size and
    // style, so the caption can still be drawn.
    if (!font->IsAvailable() || font->GetLastStatus() != Gdiplus::Ok)
      font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), Gdiplus::REAL(t.font.size),
                                             t.font.style);
    Gdiplus::SolidBrush brush{Gdiplus::Color(t.font.color)};
    g.DrawString(t.caption, -1, font.get(), Gdiplus::PointF(float(t.pos.x), float(t.pos.y)), &brush);
  }
  auto drawButton = [&](const Button& b) {
    if (auto img = WrapFrame(b.image)) g.DrawImage(img.get(), b.rect.x, b.rect.y, b.rect.width, b.rect.height);
  };
  drawButton(play_);
  if (previousValid_) drawButton(previous_);
  if (nextValid_) drawButton(next_);
  return true;
}

bool CMenuDocument::GetNextVideoFrame(tagVideoFrame& frame) {
  if (!frame.bits || videoPos_ > GetLength()) return false;
  if (!staticValid_) staticValid_ = BuildStaticLayer();
  float s;
  int x0, y0, dw, dh;
  Fit(frame.width, frame.height, s, x0, y0, dw, dh);
  lastScale_ = s, lastX0_ = x0, lastY0_ = y0;
  fillFrame(frame, kOpaqueBlack);
  DrawScaled(frame, static_, Gdiplus::RectF(float(x0), float(y0), float(dw), float(dh)));
  // Without an owner there is no title content, and the loop is skipped as a whole, frame pictures
  // included.
  for (int f = 0; f < frameCount_ && owner_; ++f) {
    const SpumuxButton r = GetTitleValidateRect(f);
    const SpumuxButton& R = frames_[f]->rect;
    const int cw = int(float(r.width) * s), ch = int(float(r.height) * s);
    if (cw > 0 && ch > 0 && reallocFrame(content_, cw, ch)) {
      if (!owner_->MenuTitleFrame(content_, this, f)) {
        // After a failure the title is sent back to its start and asked once more, so one that has
        // run out can start over; black is the last resort.
        owner_->MenuSeek(this, 0, f);
        if (!owner_->MenuTitleFrame(content_, this, f)) {
          OrvoPrintfTextA("Failed to Get Title frame.");
          fillFrame(content_, kOpaqueBlack);
        }
      }
      DrawScaled(frame, content_,
                 Gdiplus::RectF(float(R.x + r.x) * s + float(x0), float(R.y + r.y) * s + float(y0),
                                float(r.width) * s, float(r.height) * s));
    }
    // The frame picture goes over the content, so its opaque parts cover the content's edges. The
    // width gets one extra pixel after truncation.
    DrawScaled(frame, frames_[f]->image,
               Gdiplus::RectF(float(int(float(R.x) * s + float(x0))), float(int(float(R.y) * s + float(y0))),
                              float(int(float(R.width) * s) + 1), float(int(float(R.height) * s))));
  }
  frame.start = videoPos_;
  videoPos_ += frameDuration_;
  frame.end = videoPos_;
  return true;
}

bool CMenuDocument::GetNextAudioFrame(tagAudioFrame& audio) {
  if (audioPos_ > GetLength()) return false;
  // After the music ends the page goes on in silence, as long as its video.
  if (!music_ || !music_->GetNextAudioFrame(audio)) {
    std::memset(audio.data, 0, sizeof audio.data);
    // A buffer without a size gets 8192 bytes of silence, since a size of 0 would leave audioPos_
    // standing still.
    if (audio.valid <= 0) audio.valid = 8192;
  }
  audio.start = audioPos_;
  const int64_t perSecond = int64_t(bits_) * channels_ * rate_;
  // Turns bytes into 100-nanosecond units: 8192 bytes at 48000 Hz, 2 channels and 16 bits are
  // 65536 bits at 1536000 a second, so audioPos_ grows by 426666. A zero in the format would mean
  // dividing by 0, hence the test.
  if (perSecond > 0) audioPos_ += int64_t(audio.valid) * 8 * 10000000 / perSecond;
  return true;
}

bool CMenuDocument::Seek(int64_t position) {
  const int64_t length = GetLength();
  // Positions past the end wrap round: with a length of 100, position 250 becomes 50. Video, music
  // and titles are then moved to the same place.
  if (length > 0) position %= length;
  videoPos_ = audioPos_ = position;
  if (music_) music_->Seek(position, 0);
  if (owner_) owner_->MenuSeek(this, position, -1);
  return true;
}

void CMenuDocument::ResetSelected() {
  focus_ = FocusTitleFrame;
  focusFrame_ = 0;
}

// The focus walks a ring: title frames in order, previous, play, next, then frame 0. Buttons
// switched off are passed over, while play is always a stop. PreSelected walks the same ring
// backwards, so change both together.
bool CMenuDocument::NextSelected() {
  const int n = frameCount_;
  auto toPlay = [&] { focus_ = FocusPlay, focusFrame_ = 0; };
  auto toFrame = [&](int i) { focus_ = FocusTitleFrame, focusFrame_ = i; };
  switch (focus_) {
    case FocusTitleFrame:
      if (focusFrame_ < n - 1) toFrame(focusFrame_ + 1);
      else if (previousValid_) focus_ = FocusPrevious;
      else toPlay();
      return true;
    case FocusPrevious: toPlay(); return true;
    case FocusPlay:
      if (nextValid_) focus_ = FocusNext;
      else toFrame(0);
      return true;
    case FocusNext: toFrame(0); return true;
    default: return false;
  }
}

bool CMenuDocument::PreSelected() {
  const int n = frameCount_;
  auto toPlay = [&] { focus_ = FocusPlay, focusFrame_ = 0; };
  auto toFrame = [&](int i) { focus_ = FocusTitleFrame, focusFrame_ = i; };
  switch (focus_) {
    case FocusTitleFrame:
      if (focusFrame_ > 0) toFrame(focusFrame_ - 1);
      else if (nextValid_) focus_ = FocusNext;
      else toPlay();
      return true;
    case FocusPrevious: toFrame(n - 1); return true;
    case FocusPlay:
      if (previousValid_) focus_ = FocusPrevious;
      else toFrame(n - 1);
      return true;
    case FocusNext: toPlay(); return true;
    default: return false;
  }
}

void CMenuDocument::DrawSelectFrame(tagVideoFrame& frame) {
  const SpumuxButton* r = nullptr;
  switch (focus_) {
    case FocusTitleFrame:
      // On a page without frames PreSelected can leave focusFrame_ at -1, so the index is checked
      // before use.
      if (ValidFrame(focusFrame_)) r = &frames_[focusFrame_]->rect;
      break;
    case FocusPrevious:
      if (previousValid_) r = &previous_.rect;
      break;
    case FocusNext:
      if (nextValid_) r = &next_.rect;
      break;
    case FocusPlay: r = &play_.rect; break;
  }
  auto target = r ? WrapFrame(frame) : nullptr;
  if (!target) return;
  float s;
  int x0, y0, dw, dh;
  Fit(frame.width, frame.height, s, x0, y0, dw, dh);
  const int x = int(float(r->x) * s + float(x0)), y = int(float(r->y) * s + float(y0));
  const int w = int(float(r->width) * s), h = int(float(r->height) * s);
  Gdiplus::Graphics g(target.get());
  Gdiplus::Pen pen(Gdiplus::Color(kHighlightColor), 4.0f);
  // The 4-pixel pen is centred on its line, so the line starts 2 pixels outside the item: for x =
  // 100 and w = 50 it runs from 98 to 154.
  g.DrawRectangle(&pen, x - 2, y - 2, w + 6, h + 4);
}

// ---- encode positions --------------------------------------------------------------------

SpumuxButton CMenuDocument::EncodePos(const SpumuxButton& r) {
  auto scaled = [](int v, double k, double add) { return int(double(v) * k + add); };
  const double k = MenuToDvdX(aspect_);
  // A page without an owner counts as NTSC, as in GetNorm. This case scales both axes and adds 0.5
  // to round to nearest, where the other case truncates.
  if (!owner_ || owner_->GetDVDStandard() == DVDStandardNTSC)
    return {scaled(r.x, k, 0.5), scaled(r.y, kMenuToDvdY, 0.5), scaled(r.width, k, 0.5),
            scaled(r.height, kMenuToDvdY, 0.5)};
  // Here y and height pass through unscaled. Safe mode on a page that is not wide replaces them
  // with values scaled by the horizontal factor.
  SpumuxButton out{scaled(r.x, k, 0), r.y, scaled(r.width, k, 0), r.height};
  if (aspect_ != 1 && owner_->GetDVDSafeMode()) {
    out.y = scaled(r.y, k, 0);
    out.height = scaled(r.height, k, 0);
  }
  return out;
}

SpumuxButton CMenuDocument::GetTitleEncodePos(int index) { return EncodePos(GetTitlePos(index)); }
SpumuxButton CMenuDocument::GetPlayBtnEncodePos() { return EncodePos(play_.rect); }
SpumuxButton CMenuDocument::GetPreviousBtnEncodePos() { return EncodePos(previous_.rect); }
SpumuxButton CMenuDocument::GetNextBtnEncodePos() { return EncodePos(next_.rect); }
