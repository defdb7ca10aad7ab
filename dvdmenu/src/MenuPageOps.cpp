// The resource library's operations on menu pages: applying templates and
// layouts, saving a page as a template or a layout, and their icons.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <memory>

#include "Basekit.h"
#include "MenuDocument.h"
#include "MenuPicture.h"
#include "MenuRecords.h"
#include "MenuResMgr.h"
#include "ResourceLoad.h"
#include "qvlog.h"
#include "win32/module.h"

using namespace dvdmenu;

namespace {

constexpr uint32_t kLayoutOutline = 0xFFB1D900;
// A quarter of the page height of 576, matching the 0.25 scale used for the icons.
constexpr int kIconHeight = 144;

// Drops the fraction toward zero: 10.9 gives 10 and -0.5 gives 0.
int Truncated(double v) { return int(v); }

}  // namespace

// Overwrites the page's items in place and grows or shrinks its lists to the template's counts.
// Only ids, rectangles and texts are set; no picture is decoded here, so the caller has to have
// the page reload them.
bool CMenuResMgr::ApplyTemplate(int aspect, unsigned id, CMenuDocument* page) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  bool found = false;
  // The found flag, not the pointer, decides whether there is a template; nothing on the page has
  // been touched when it is false.
  const MenuTemplate* t = page ? GetTemplate(id, aspect, found) : nullptr;
  if (!page || !found) return false;
  page->bgColor_ = t->backgroundColor;
  page->bgId_ = t->backgroundId;
  // An id of -1 with a path means a picture from a file, so the old path is cleared to leave the
  // id as the sole source.
  std::memset(page->bgPath_, 0, sizeof page->bgPath_);
  const int frames = std::min(t->frameCount, CMenuDocument::kMaxFrames);
  for (int k = 0; k < frames; ++k) {
    // Existing items are reused first. With 2 frames on the page and 4 in the template, k = 0 and
    // 1 reuse, k = 2 and 3 allocate.
    if (page->frameCount_ < k + 1) {
      MenuFrameItem* f = page->NewFrameItem();
      if (!f) return false;
      // The count goes up only with a valid item in hand, so every slot below frameCount_ can be
      // dereferenced.
      page->frames_[page->frameCount_++] = f;
    }
    MenuFrameItem* f = page->frames_[k];
    f->id = t->frames[k].id;
    f->rect = MenuRectFromDvd(t->frames[k].rect, aspect);
    std::memset(f->path, 0, sizeof f->path);
  }
  // Trims from the end: going from 5 frames to 3 frees slot 4, then slot 3.
  while (page->frameCount_ > frames) {
    MenuFrameItem*& f = page->frames_[--page->frameCount_];
    // The image is released before the block that holds its descriptor; the reference f then lets
    // the slot itself be nulled.
    freeFrame(f->image);
    FreeLocalMemory(f);
    f = nullptr;
  }
  const int texts = std::min(int(t->texts.size()), CMenuDocument::kMaxTexts);
  for (int k = 0; k < texts; ++k) {
    if (page->textCount_ < k + 1) {
      // No constructor runs on this memory, so MenuText has to remain plain data for the
      // assignment below to work.
      auto* text = static_cast<MenuText*>(GetLocalMemory(sizeof(MenuText)));
      if (!text) return false;
      page->texts_[page->textCount_++] = text;
    }
    MenuText& text = *page->texts_[k];
    text = t->texts[size_t(k)];
    // Scaled from the template's position rather than the text's own, replacing the unscaled value
    // just copied.
    text.pos.x = t->texts[size_t(k)].pos.x * MenuFromDvdX(aspect);
    text.pos.y = t->texts[size_t(k)].pos.y * kMenuFromDvdY;
  }
  while (page->textCount_ > texts) {
    MenuText*& text = page->texts_[--page->textCount_];
    FreeLocalMemory(text);
    text = nullptr;
  }
  // Both arrays list play, previous, next; index i must mean the same button in each.
  const MenuTemplateItem* items[3] = {&t->play, &t->previous, &t->next};
  CMenuDocument::Button* buttons[3] = {&page->play_, &page->previous_, &page->next_};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->id = items[i]->id;
    std::memset(buttons[i]->path, 0, sizeof buttons[i]->path);
    buttons[i]->rect = MenuRectFromDvd(items[i]->rect, aspect);
  }
  page->staticValid_ = false;
  return true;
}

bool CMenuResMgr::ApplyLayout(unsigned layoutId, CMenuDocument* page) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!page) return false;
  // The page's own aspect picks both the list and the horizontal scale, so the two cannot
  // disagree.
  const int aspect = page->aspect_;
  const std::vector<MenuLayout>& list = Layouts(aspect);
  const MenuLayout* layout = nullptr;
  // The loop runs to the end, so if two layouts shared an id the later one would be used.
  for (const MenuLayout& l : list)
    if (unsigned(l.id) == layoutId) layout = &l;
  if (!layout) return false;
  // Items end at least 10 units short of the right edge: a page 1000 wide gives a limit of 990.
  const int right = page->GetWidth() - 10;
  // A negative count is taken as 0, which removes all the page's frames below.
  const int frames = std::min(std::max(layout->frameCount, 0), CMenuDocument::kMaxFrames);
  for (int j = 0; j < frames; ++j) {
    if (page->frameCount_ < j + 1) {
      MenuFrameItem* f = page->NewFrameItem();
      if (!f) return false;
      // A layout stores positions only, so an added frame gets the title frame picture. It must be
      // decoded before its size is read, since the clamping below needs width and height.
      f->id = kMenuTitleFrameId;
      page->DecodeImage(f->id, f->path, f->image);
      f->rect.width = f->image.width;
      f->rect.height = f->image.height;
      page->frames_[page->frameCount_++] = f;
    }
    SpumuxButton& r = page->frames_[j]->rect;
    r.x = Truncated(layout->frames[j].x * MenuFromDvdX(aspect));
    // Pulls the item back by its overhang: with a limit of 990, a width of 200 and x at 850, the
    // right side would be 1050, so x becomes 790.
    if (r.x + r.width > right) r.x = right - r.width;
    r.y = Truncated(layout->frames[j].y * kMenuFromDvdY);
    if (r.y + r.height > CMenuDocument::kBottom) r.y = CMenuDocument::kBottom - r.height;
  }
  while (page->frameCount_ > frames) {
    MenuFrameItem*& f = page->frames_[--page->frameCount_];
    freeFrame(f->image);
    FreeLocalMemory(f);
    f = nullptr;
  }
  // Buttons are only moved; they keep their picture and size.
  const OrvoPoint* places[3] = {&layout->play, &layout->previous, &layout->next};
  CMenuDocument::Button* buttons[3] = {&page->play_, &page->previous_, &page->next_};
  for (int i = 0; i < 3; ++i) {
    SpumuxButton& r = buttons[i]->rect;
    r.x = Truncated(places[i]->x * MenuFromDvdX(aspect));
    if (r.x + r.width > right) r.x = right - r.width;
    r.y = Truncated(places[i]->y * kMenuFromDvdY);
    if (r.y + r.height > CMenuDocument::kBottom) r.y = CMenuDocument::kBottom - r.height;
  }
  page->staticValid_ = false;
  return true;
}

// Adds a file to the library and answers its id instead of its list index, or -1 if it could not
// be added.
int CMenuResMgr::AddPageFile(unsigned kind, const WCHAR* path) {
  const int index = AddResource(kind, path, 0, false);
  return index < 0 ? -1 : GetResourceID(kind, index);
}

int CMenuResMgr::SaveAsTemplate(int userDefined, int aspect, CMenuDocument* page) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!page) return -1;
  MenuTemplate t{};
  // Pictures from files become system items first, so the template names
  // them by id (and the new ids are taken before the template's).
  if (page->bgId_ == -1 && page->bgPath_[0]) {
    const int id = AddPageFile(aspect == 1 ? MenuWideBackground : MenuNormalBackground, page->bgPath_);
    // On failure the page keeps -1 and its path, and saving goes on; the template then records -1,
    // as it holds no paths.
    if (id >= 0) page->bgId_ = id;
  }
  for (int k = 0; k < page->frameCount_; ++k) {
    MenuFrameItem* f = page->frames_[k];
    if (f->id == -1 && f->path[0]) {
      const int id = AddPageFile(MenuTitleFrame, f->path);
      if (id >= 0) f->id = id;
    }
  }
  CMenuDocument::Button* buttons[3] = {&page->play_, &page->previous_, &page->next_};
  const unsigned kinds[3] = {MenuPlayButton, MenuPreviousButton, MenuNextButton};
  for (int i = 0; i < 3; ++i)
    if (buttons[i]->id == -1 && buttons[i]->path[0]) {
      const int id = AddPageFile(kinds[i], buttons[i]->path);
      if (id >= 0) buttons[i]->id = id;
    }

  t.id = int32_t(NewTemplateId(aspect, userDefined));
  // Stands unless the icon is both drawn and encoded. The icon is stored under the template's own
  // id, so that id has to be taken first.
  t.iconId = kMenuNoTemplateIcon;
  if (RenderTemplateIcon(page)) {
    CQVMemoryStream icon;
    if (saveFrameToStream(templateIcon_, &icon, EncoderType(0), 80)) {
      StoreEntry(unsigned(t.id), &icon);
      t.iconId = t.id;
    }
  }
  t.backgroundColor = page->bgColor_;
  t.backgroundId = page->bgId_;
  t.frameCount = page->frameCount_;
  // The inverse of ApplyTemplate's conversion: page units go back to DVD units.
  for (int k = 0; k < page->frameCount_; ++k)
    t.frames[k] = {page->frames_[k]->id, MenuRectToDvd(page->frames_[k]->rect, aspect)};
  MenuTemplateItem* items[3] = {&t.play, &t.previous, &t.next};
  for (int i = 0; i < 3; ++i) *items[i] = {buttons[i]->id, MenuRectToDvd(buttons[i]->rect, aspect)};
  for (int k = 0; k < page->textCount_; ++k) {
    // Works on a copy, so the page's own text keeps its position in page units.
    MenuText text = *page->texts_[k];
    text.pos.x *= MenuToDvdX(aspect);
    text.pos.y *= kMenuToDvdY;
    t.texts.push_back(text);
  }
  return AppendTemplate(aspect, t, true);
}

int CMenuResMgr::SaveLayout(int aspect, int userDefined, CMenuDocument* page, const WCHAR* iconPath) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!page) return -1;
  MenuLayout l{};
  // Unlike a template's, a layout's icon has an id of its own, separate from l.id.
  l.iconId = int32_t(NewLayoutIconId(aspect));
  if (iconPath && *iconPath) {
    // A picture supplied by the caller is stored byte for byte, neither decoded nor resized.
    CQVMemoryStream bytes(iconPath);
    StoreEntry(unsigned(l.iconId), &bytes);
  } else {
    RenderLayoutIcon(page);
    CQVMemoryStream icon;
    if (saveFrameToStream(layoutIcon_, &icon, EncoderType(0), 80)) StoreEntry(unsigned(l.iconId), &icon);
    else l.iconId = kMenuNoLayoutIcon;
  }
  l.id = int32_t(NewId(aspect == 1 ? MenuWideLayout : MenuNormalLayout, userDefined));
  l.frameCount = page->frameCount_;
  // Sizes are left out on purpose of the format: ApplyLayout fits these positions to whatever
  // items the page has.
  for (int k = 0; k < page->frameCount_; ++k)
    l.frames[k] = {page->frames_[k]->rect.x * MenuToDvdX(aspect), page->frames_[k]->rect.y * kMenuToDvdY};
  OrvoPoint* places[3] = {&l.play, &l.previous, &l.next};
  const CMenuDocument::Button* buttons[3] = {&page->play_, &page->previous_, &page->next_};
  for (int i = 0; i < 3; ++i) *places[i] = {buttons[i]->rect.x * MenuToDvdX(aspect), buttons[i]->rect.y * kMenuToDvdY};
  return AppendLayout(aspect, l, true);
}

bool CMenuResMgr::RenderTemplateIcon(CMenuDocument* page) {
  const int w = Truncated(page->GetWidth() * 0.25), h = kIconHeight;
  if (!reallocFrame(templateIcon_, w, h)) return false;
  // Painted first, so the page colour shows in any bars beside the background picture.
  fillFrame(templateIcon_, page->bgColor_);
  auto target = WrapFrame(templateIcon_);
  if (!target) return false;
  Gdiplus::Graphics g(target.get());
  bool ok = g.GetLastStatus() == Gdiplus::Ok;
  auto draw = [&](const tagVideoFrame& img, int x, int y, int dw, int dh) {
    // A picture that cannot be wrapped is skipped without failing the icon, but after one failed
    // draw ok stays false and later draws are skipped.
    if (auto src = WrapFrame(img)) ok = ok && g.DrawImage(src.get(), x, y, dw, dh) == Gdiplus::Ok;
  };
  if (page->bgImage_.bits) {
    const int iw = page->bgImage_.width, ih = page->bgImage_.height;
    // Compares the proportions by cross-multiplying in 64 bits, avoiding both rounding and
    // overflow. For a 256 by 144 icon and a 400 by 300 picture, 57600 < 76800, so it fills the
    // height: dw is 192, with 32 left on each side.
    if (int64_t(iw) * h < int64_t(w) * ih) {
      const int dw = int(int64_t(iw) * h / ih);
      draw(page->bgImage_, (w - dw) / 2, 0, dw, h);
    } else {
      const int dh = int(int64_t(w) * ih / iw);
      draw(page->bgImage_, 0, (h - dh) / 2, w, dh);
    }
  }
  for (int i = 0; i < page->textCount_; ++i) {
    const MenuText& t = *page->texts_[i];
    auto font = std::make_unique<Gdiplus::Font>(t.font.face, Gdiplus::REAL(t.font.size * 0.25), t.font.style);
    // A face that is not installed is replaced by the generic sans serif at the same size and
    // style.
    if (!font->IsAvailable())
      font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), Gdiplus::REAL(t.font.size * 0.25),
                                             t.font.style);
    Gdiplus::SolidBrush brush{Gdiplus::Color(t.font.color)};
    ok = ok && g.DrawString(t.caption, -1, font.get(),
                            Gdiplus::PointF(float(t.pos.x * 0.25), float(t.pos.y * 0.25)), &brush) == Gdiplus::Ok;
  }
  auto drawQuarter = [&](const tagVideoFrame& img, const SpumuxButton& r) {
    draw(img, Truncated(r.x * 0.25), Truncated(r.y * 0.25), Truncated(r.width * 0.25), Truncated(r.height * 0.25));
  };
  // Drawn after the texts, so frames and buttons cover them where they overlap.
  for (int k = 0; k < page->frameCount_; ++k) drawQuarter(page->frames_[k]->image, page->frames_[k]->rect);
  for (const CMenuDocument::Button* b : {&page->play_, &page->previous_, &page->next_}) drawQuarter(b->image, b->rect);
  return ok;
}

void CMenuResMgr::RenderLayoutIcon(CMenuDocument* page) {
  const int W = page->GetWidth();
  CQVMemoryStream bytes;
  // These scales suit the fallback drawing, which is a quarter of the page; a loaded base picture
  // replaces them.
  double fx = 0.25, fy = 0.25;
  tagVideoFrame base{};
  // Each step runs only if the one before succeeded, so the icon takes the base picture's size
  // only once that has been decoded.
  if (BKLoadResource(QV_THIS_MODULE(), page->aspect_ == 1 ? 110 : 109, u"BMP", &bytes) &&
      DecodePicture(&bytes, base) && reallocFrame(layoutIcon_, base.width, base.height)) {
    copyFrame(layoutIcon_, base);
    // Scales follow the base picture's real size: 128 across for a page 1024 wide gives fx =
    // 0.125.
    fx = double(base.width) / W;
    fy = double(base.height) / 576;
  } else {
    reallocFrame(layoutIcon_, Truncated(W * 0.25), kIconHeight);
    fillFrame(layoutIcon_, 0xFFFFFFFF);
    if (auto target = WrapFrame(layoutIcon_)) {
      Gdiplus::Graphics g(target.get());
      Gdiplus::Pen border(Gdiplus::Color(0xFF000000), 1.0f);
      g.DrawRectangle(&border, 0, 0, layoutIcon_.width - 1, layoutIcon_.height - 2);
    }
  }
  // Runs on both paths; base starts zeroed, so it is an empty frame if the resource never loaded.
  freeFrame(base);
  auto target = WrapFrame(layoutIcon_);
  if (!target) return;
  Gdiplus::Graphics g(target.get());
  Gdiplus::Pen pen(Gdiplus::Color(kLayoutOutline), 1.0f);
  auto outline = [&](const SpumuxButton& r) {
    g.DrawRectangle(&pen, Truncated(r.x * fx), Truncated(r.y * fy), Truncated(r.width * fx), Truncated(r.height * fy));
  };
  for (int k = 0; k < page->frameCount_; ++k) outline(page->frames_[k]->rect);
  for (const CMenuDocument::Button* b : {&page->play_, &page->previous_, &page->next_}) outline(b->rect);
}
