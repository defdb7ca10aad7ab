// Builds the default menu store: the artwork drawn by dvdmenu_artgen added
// through the library's own resource library, into a new store that
// replaces the old one only when complete.
//
//   dvdmenu_storegen <artwork folder> <store file>
#include <cstdio>
#include <filesystem>
#include <string>

#include <cstring>
#include <map>

#include "MenuDocument.h"
#include "MenuResMgr.h"
#include "menuart.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

using Ids = std::map<std::string, int>;

MenuText Caption(const char16_t* text, double x, double y, int size, uint32_t argb) {
  MenuText t{};
  std::memcpy(t.caption, text, std::char_traits<char16_t>::length(text) * 2);
  std::memcpy(t.font.face, u"DejaVu Sans", 24);
  t.font.size = size;
  t.font.color = argb;
  t.font.style = 1;
  t.pos = {x, y};
  return t;
}

// The page's buttons: the store's rounded set along the bottom line.
void PlaceButtons(CMenuDocument& page, const Ids& ids) {
  const int W = page.GetWidth(), line = CMenuDocument::kBottom - 32;
  page.SetPlayButton(unsigned(ids.at("play_round.png")));
  page.SetPreviousButton(unsigned(ids.at("previous_round.png")));
  page.SetNextButton(unsigned(ids.at("next_round.png")));
  const SpumuxButton play = page.GetPlayBtnPos(), previous = page.GetPreviousBtnPos(), next = page.GetNextBtnPos();
  page.SetPlayBtnPos({(W - play.width) / 2, line, play.width, play.height});
  page.SetPreviousPos({10, line, previous.width, previous.height});
  page.SetNextBtnPos({W - next.width - 10, line, next.width, next.height});
}

// Two designs per aspect: an album of four prints in a grid and a film
// strip (three frames wide, two on 4:3); each saved as a template and as a
// layout.
bool SaveDesigns(CMenuResMgr* mgr, int aspect, const Ids& ids) {
  const bool wide = aspect == 1;
  const int W = wide ? 1024 : 768;
  int firstTemplate = -1;
  {
    CMenuDocument page(aspect, CMenuDocument::kBuiltInTemplate, nullptr);
    page.SetBackgroundImage(unsigned(ids.at(wide ? "wide_dusk.jpg" : "normal_dusk.jpg")));
    const int frame = ids.at("frame_print.png");
    page.SetFrame(unsigned(frame), 0);
    for (int i = 1; i < 4; ++i) page.AddFrame(unsigned(frame));
    // Frames keep their pictures' size: the title shows through the
    // picture's window in the picture's own pixels.
    const int w = 240, h = 220, gap = 40;
    const int x0 = (W - 2 * w - gap) / 2;
    for (int i = 0; i < 4; ++i) page.SetTitlePos({x0 + (i % 2) * (w + gap), 64 + (i / 2) * (h + 16), w, h}, i);
    const MenuText title = Caption(u"My Photo Album", x0, 18, 26, 0xFFFFF2D0);
    page.AddMenuText(&title);
    PlaceButtons(page, ids);
    firstTemplate = mgr->GetTemplateID(wide, mgr->SaveAsTemplate(0, aspect, &page));
    if (mgr->SaveLayout(aspect, 0, &page, nullptr) < 0) return false;
  }
  {
    CMenuDocument page(aspect, CMenuDocument::kBuiltInTemplate, nullptr);
    page.SetBackgroundImage(unsigned(ids.at(wide ? "wide_meadow.jpg" : "normal_meadow.jpg")));
    const int frame = ids.at("frame_film.png");
    page.SetFrame(unsigned(frame), 0);
    const int count = wide ? 3 : 2, w = 260, h = 204, gap = (W - count * w) / (count + 1);
    for (int i = 1; i < count; ++i) page.AddFrame(unsigned(frame));
    for (int i = 0; i < count; ++i) page.SetTitlePos({gap + i * (w + gap), 190, w, h}, i);
    const MenuText title = Caption(u"Memories", gap, 80, 36, 0xFF1E3A28);
    page.AddMenuText(&title);
    PlaceButtons(page, ids);
    if (mgr->SaveAsTemplate(0, aspect, &page) < 0 || mgr->SaveLayout(aspect, 0, &page, nullptr) < 0) return false;
  }
  if (firstTemplate < 0) return false;
  mgr->SetDefaultTemplate(wide, firstTemplate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dvdmenu_storegen <artwork folder> <store file>\n");
    return 2;
  }
  const std::filesystem::path art = argv[1];
  const bool made = win32::BuildResourceStore(argv[2], [&](const std::string& fresh) {
    SetMenuStorePath(fresh);
    CMenuResMgr* mgr = GetMenuResMgr();
    Ids ids;
    bool ok = true;
    for (const auto& item : menu_art::kStoreItems) {
      const std::u16string path = win32::FromUtf8((art / item.file).string());
      const int index = mgr->AddResource(item.kind, path.c_str(), 0, false);
      if (index < 0) {
        std::fprintf(stderr, "dvdmenu_storegen: cannot add %s\n", item.file);
        ok = false;
        break;
      }
      ids[item.file] = mgr->GetResourceID(item.kind, index);
      if (item.areaWidth > 0)
        mgr->SetFrameValidateRect(item.areaX, item.areaY, item.areaWidth, item.areaHeight,
                                  mgr->GetResourceID(item.kind, index));
    }
    ok = ok && SaveDesigns(mgr, 1, ids) && SaveDesigns(mgr, 2, ids) && mgr->WriteIndex();
    DeleteMenuResMgr();
    return ok;
  });
  if (!made) {
    std::fprintf(stderr, "dvdmenu_storegen: cannot make %s\n", argv[2]);
    return 1;
  }
  return 0;
}
