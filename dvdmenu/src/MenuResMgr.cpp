/*
 * Keeps the lists of menu pictures, layouts and templates in memory and their pictures in a
 * resource store. GetMenuResMgr makes one shared object, whose constructor puts in the built-in
 * items and then lets ReadIndex replace them with the stored lists. Changes go to the lists first,
 * new pictures pass through StoreEntry, and WriteIndex saves the lists as one entry. Pictures that
 * cannot be saved stay in unsaved_, which GetResourceImage searches before the store. One
 * recursive lock guards this state, since methods holding it call others that take it again.
 */
#include "MenuResMgr.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "MenuPicture.h"
#include "ResourceLoad.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/module.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

struct IdRange {
  unsigned first;
  unsigned last;
};
// Items carry no flag for being user-made: NewId numbers them from one of these two ranges, and
// IsUserDefResource later tells from the id which range it was.
struct KindRanges {
  IdRange system;
  IdRange user;
};

// Indexed by MenuResourceKind.
constexpr KindRanges kKindRanges[8] = {
    {{1, 149999}, {150000, 199999}},          {{200000, 349999}, {350000, 390000}},
    {{400000, 469999}, {470000, 499999}},     {{100000, 599999}, {600000, 799999}},
    {{800000, 1299999}, {1300000, 1599999}},  {{500000, 569999}, {570000, 599999}},
    {{600000, 669999}, {670000, 699999}},     {{700000, 769999}, {770000, 799999}},
};
constexpr KindRanges kTemplateRanges[2] = {{{900000, 1999999}, {2000000, 2999999}},
                                           {{3000000, 4999999}, {5000000, 5999999}}};
// Indexed by MenuResourceKind; the zeros stand at the layout kinds, which have no built-in
// picture.
constexpr int kBuiltInIds[8] = {kMenuWideBackgroundId, kMenuNormalBackgroundId, kMenuTitleFrameId, 0, 0,
                                kMenuPlayButtonId, kMenuPreviousButtonId, kMenuNextButtonId};

bool InRange(unsigned v, IdRange r) { return v >= r.first && v <= r.last; }

// Read without the lock once made, so pages built under the library's own
// lock (page operations) never take the instance lock after it.
std::atomic<CMenuResMgr*> g_instance{nullptr};
std::string g_storeOverride;
std::recursive_mutex g_instanceLock;

// Beside the library when that folder is writable; otherwise the per-user
// folder, which starts from a copy of the store beside the library.
std::string DefaultStorePath() {
  const HMODULE module = QV_THIS_MODULE();
  const std::string own = win32::WritableFolderBeside(module) + kMenuStoreName;
  win32::SeedResourceStore(win32::ModuleFolder(module) + kMenuStoreName, own);
  return own;
}

int RoundScaled(int v, double factor) { return int(double(v) * factor + 0.5); }

}  // namespace

// ---- the process's instance ------------------------------------------------

CMenuResMgr* GetMenuResMgr() {
  if (CMenuResMgr* made = g_instance.load()) return made;
  std::lock_guard<std::recursive_mutex> hold(g_instanceLock);
  // The second test is needed: two threads may both find no instance, and the one that waited for
  // the lock must not make another.
  if (!g_instance) g_instance = new CMenuResMgr(g_storeOverride.empty() ? DefaultStorePath() : g_storeOverride);
  return g_instance;
}

void DeleteMenuResMgr() {
  std::lock_guard<std::recursive_mutex> hold(g_instanceLock);
  // The pointer is cleared before the object is destroyed, and the next GetMenuResMgr builds a new
  // one. Pointers fetched earlier must not be used after this.
  delete g_instance.exchange(nullptr);
}

void SetMenuStorePath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(g_instanceLock);
  // Read only when an instance is made, so a living one keeps its store until DeleteMenuResMgr. An
  // empty path brings back the default.
  g_storeOverride = path;
}

double MenuToDvdX(int aspect) { return aspect == 1 ? double(0.703125f) : double(0.9375f); }
double MenuFromDvdX(int aspect) { return aspect == 1 ? double(1.4222223f) : double(1.0666667f); }

// The four numbers are rounded separately, so a rectangle may change by a unit on the way there
// and back. With aspect 1, x 103 gives 72.42, so 72; MenuRectFromDvd makes 102.4 of that, so 102.
SpumuxButton MenuRectToDvd(const SpumuxButton& r, int aspect) {
  const double k = MenuToDvdX(aspect);
  return {RoundScaled(r.x, k), RoundScaled(r.y, kMenuToDvdY), RoundScaled(r.width, k),
          RoundScaled(r.height, kMenuToDvdY)};
}

SpumuxButton MenuRectFromDvd(const SpumuxButton& r, int aspect) {
  const double k = MenuFromDvdX(aspect);
  return {RoundScaled(r.x, k), RoundScaled(r.y, kMenuFromDvdY), RoundScaled(r.width, k),
          RoundScaled(r.height, kMenuFromDvdY)};
}

// ---- CMenuResMgr ------------------------------------------------------------

CMenuResMgr::CMenuResMgr(const std::string& storePath) : storePath_(storePath) {
  // An empty path leaves store_ null: the built-in items still work, and pictures added later live
  // in unsaved_ only.
  if (!storePath.empty()) store_ = std::make_unique<CResourceLoad>(win32::FromUtf8(storePath).c_str());
  backgrounds_[0] = {{kMenuWideBackgroundId, kMenuWideBackgroundId}};
  backgrounds_[1] = {{kMenuNormalBackgroundId, kMenuNormalBackgroundId}};
  frames_ = {{kMenuTitleFrameId, kMenuTitleFrameId, {}}};
  const int buttonIds[3] = {kMenuPlayButtonId, kMenuPreviousButtonId, kMenuNextButtonId};
  for (int i = 0; i < 3; ++i) buttons_[i] = {{buttonIds[i], buttonIds[i], {}}};
  // Must come last: lists read from the store replace the built-in ones set above, and lists that
  // cannot be read keep them. Setting the built-ins afterwards would drop the stored items.
  ReadIndex();
}

CMenuResMgr::~CMenuResMgr() {
  freeFrame(templateIcon_);
  freeFrame(layoutIcon_);
}

// The lists hold different types, so fn is a generic lambda compiled for each of them and must
// return the same type for all. The default branch takes the next button but also any number past
// the last kind, so callers test kind > 7 first.
template <typename Fn>
auto CMenuResMgr::WithList(unsigned kind, Fn&& fn) {
  switch (kind) {
    case MenuWideBackground: return fn(backgrounds_[0]);
    case MenuNormalBackground: return fn(backgrounds_[1]);
    case MenuTitleFrame: return fn(frames_);
    case MenuWideLayout: return fn(layouts_[0]);
    case MenuNormalLayout: return fn(layouts_[1]);
    case MenuPlayButton: return fn(buttons_[0]);
    case MenuPreviousButton: return fn(buttons_[1]);
    default: return fn(buttons_[2]);
  }
}

namespace {
// The picture an item names: the resource id of image items, the icon of
// layouts.
int PictureOf(const MenuImageEntry& e) { return e.resourceId; }
int PictureOf(const MenuFrameEntry& e) { return e.resourceId; }
int PictureOf(const MenuButtonEntry& e) { return e.resourceId; }
int PictureOf(const MenuLayout& e) { return e.iconId; }
}  // namespace

int CMenuResMgr::GetResourceCount(unsigned kind) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7) return 0;
  return WithList(kind, [](auto& list) { return int(list.size()); });
}

int CMenuResMgr::GetResourceID(unsigned kind, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7) return -1;
  return WithList(kind, [&](auto& list) { return index >= 0 && index < int(list.size()) ? list[index].id : -1; });
}

CQVMemoryStream* CMenuResMgr::GetResourceIconData(unsigned kind, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7 || !store_) return nullptr;
  const int picture =
      WithList(kind, [&](auto& list) { return index >= 0 && index < int(list.size()) ? PictureOf(list[index]) : -9; });
  return picture == kMenuNoLayoutIcon ? nullptr : GetResourceImage(picture);
}

void CMenuResMgr::DeleteResource(unsigned kind, int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7) return;
  const bool layout = kind == MenuWideLayout || kind == MenuNormalLayout;
  const bool deleted = WithList(kind, [&](auto& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
    if (it == list.end()) return false;
    // Taken before the erase, which ends the iterator. A built-in picture comes from the module
    // and a layout without an icon has none, so in both cases there is no store entry to clear.
    const int picture = PictureOf(*it);
    const bool builtIn = layout ? picture == kMenuNoLayoutIcon : picture == kBuiltInIds[kind];
    list.erase(it);
    if (!builtIn) {
      CQVMemoryStream empty;
      StoreEntry(unsigned(picture), &empty);
    }
    return true;
  });
  if (deleted) WriteIndex();
}

int CMenuResMgr::AddResource(unsigned kind, const WCHAR* path, int userDefined, bool writeIndex) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7 || kind == MenuWideLayout || kind == MenuNormalLayout || !path || !*path) return -1;
  CQVMemoryStream bytes(path);
  int w = 0, h = 0;
  // The picture is checked before an id is taken, so a refused file leaves neither a list item nor
  // a store entry behind.
  if (bytes.GetLength() <= 0 || !dvdmenu::DecodedSize(&bytes, w, h)) {
    OrvoPrintfTextA("Menu resource refused, not a picture: %ls", path);
    return -1;
  }
  const unsigned id = NewId(kind, userDefined);
  const int index = WithList(kind, [&](auto& list) {
    using Entry = std::decay_t<decltype(list[0])>;
    Entry e{};
    e.id = int32_t(id);
    if constexpr (!std::is_same_v<Entry, MenuLayout>) e.resourceId = int32_t(id);
    list.push_back(e);
    return int(list.size()) - 1;
  });
  // If the store does not take the bytes, StoreEntry keeps them in memory, so the new item still
  // has its picture while this object lives. With writeIndex false the item is missing from the
  // stored index until a later WriteIndex.
  StoreEntry(id, &bytes);
  if (writeIndex) WriteIndex();
  return index;
}

int CMenuResMgr::IsUserDefResource(unsigned kind, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (kind > 7) return 0;
  return WithList(kind, [&](auto& list) {
    if (index < 0 || index >= int(list.size())) return 0;
    const auto& e = list[index];
    // Backgrounds and title frames are judged by their picture's id, buttons and layouts by the
    // item's own id.
    int tested = e.id;
    if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, MenuLayout>)
      if (kind <= MenuTitleFrame) tested = e.resourceId;
    return InRange(unsigned(tested), kKindRanges[kind].user) ? 1 : 0;
  });
}

int CMenuResMgr::IsUserDefLayout(int wide, int index) {
  return IsUserDefResource(wide ? MenuWideLayout : MenuNormalLayout, index);
}

// ---- ids ---------------------------------------------------------------------

bool CMenuResMgr::EntryInUse(unsigned entry) const {
  if (entry == kMenuIndexEntry) return true;
  auto uses = [&](int picture) { return picture >= 0 && (unsigned(picture) & 0xFFFF) == entry; };
  for (const auto& list : backgrounds_)
    for (const auto& e : list)
      if (uses(e.resourceId)) return true;
  for (const auto& e : frames_)
    if (uses(e.resourceId)) return true;
  for (const auto& list : buttons_)
    for (const auto& e : list)
      if (uses(e.resourceId)) return true;
  for (const auto& list : layouts_)
    for (const auto& l : list)
      if (uses(l.iconId)) return true;
  for (const auto& list : templates_)
    for (const auto& t : list.items)
      if (uses(t.iconId)) return true;
  return false;
}

unsigned CMenuResMgr::FreeEntryId(unsigned id) const {
  // At most 65536 steps: every entry name is tried once.
  for (int i = 0; i < 65536 && EntryInUse(id & 0xFFFF); ++i) ++id;
  return id;
}

unsigned CMenuResMgr::NewId(unsigned kind, int userDefined) {
  const IdRange range = userDefined ? kKindRanges[kind].user : kKindRanges[kind].system;
  // The first number of a range is not handed out: with no user-made wide background the result is
  // 150001, and with 150004 as the highest it is 150005, or a later id if that entry is taken.
  unsigned highest = range.first;
  WithList(kind, [&](auto& list) {
    for (const auto& e : list) {
      int v = e.id;
      if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, MenuLayout>) {
        if (e.resourceId == kBuiltInIds[kind]) continue;
        v = e.resourceId;
      }
      if (InRange(unsigned(v), range)) highest = std::max(highest, unsigned(v));
    }
    return 0;
  });
  // Layout ids name no store entry; pictures do.
  return kind == MenuWideLayout || kind == MenuNormalLayout ? highest + 1 : FreeEntryId(highest + 1);
}

unsigned CMenuResMgr::NewTemplateId(int aspect, int userDefined) {
  const int which = aspect == 1 ? 0 : 1;
  const IdRange range = userDefined ? kTemplateRanges[which].user : kTemplateRanges[which].system;
  unsigned highest = range.first;
  for (const MenuTemplate& t : templates_[which].items)
    if (InRange(unsigned(t.id), range)) highest = std::max(highest, unsigned(t.id));
  if (highest == range.last) OrvoPrintfTextA(which == 0 ? "Max wide menu template exist." : "Max normal menu template exist.");
  // A template's icon is stored under its id.
  return FreeEntryId(highest + 1);
}

unsigned CMenuResMgr::NewLayoutIconId(int aspect) {
  // With no icons yet, aspect 1 gives 800001 and the other 850001, unless those entries are in
  // use. kMenuNoLayoutIcon marks a missing icon and is no picture id, so it takes no part in the
  // maximum.
  unsigned highest = aspect == 1 ? 800000 : 850000;
  for (const MenuLayout& l : Layouts(aspect))
    if (l.iconId != kMenuNoLayoutIcon) highest = std::max(highest, unsigned(l.iconId));
  return FreeEntryId(highest + 1);
}

// ---- store ---------------------------------------------------------------------

bool CMenuResMgr::EnsureStore() {
  if (!store_) return false;
  // A missing store is made here, under the store's lock since another
  // program may be making it too; an existing file that is not a store is
  // left alone (the update then fails).
  if (!win32::CreateResourceStoreIfMissing(storePath_)) {
    if (!storeLogged_) OrvoPrintfTextA("Failed to create the menu store %s.", storePath_.c_str());
    storeLogged_ = true;
    return false;
  }
  return true;
}

// False does not mean the picture is lost: its bytes are then copied into unsaved_ under the same
// 16-bit name. While indexLocked_ is set nothing goes to the store, because items that could not
// be read are missing from the lists, and an id that seems free may name a picture still in the
// file.
bool CMenuResMgr::StoreEntry(unsigned id, CQVMemoryStream* bytes) {
  const auto* data = static_cast<const uint8_t*>(bytes->GetData());
  const bool written = !indexLocked_ && EnsureStore() && store_->UpdateResourceW(id, bytes);
  if (written) {
    // The store now has the newer bytes; a copy left here would hide them from GetResourceImage.
    unsaved_.erase(id & 0xFFFF);
  } else {
    // An empty stream stands for a deleted picture. One zero byte is kept for it, so that
    // GetResourceImage finds this entry and does not fall back to the old picture in the store.
    unsaved_[id & 0xFFFF] = bytes->GetLength() > 0 ? std::vector<uint8_t>(data, data + bytes->GetLength())
                                                   : std::vector<uint8_t>(1, 0);
  }
  return written;
}

// The order matters: markers for no icon, built-in pictures from the module, unsaved bytes, then
// the store. The caller owns the returned stream and must delete it, as PictureSize does through
// its unique_ptr.
CQVMemoryStream* CMenuResMgr::GetResourceImage(int id) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  struct BuiltIn {
    int id;
    const char16_t* type;
    unsigned name;
  };
  static constexpr BuiltIn kBuiltIns[] = {{kMenuWideBackgroundId, u"JPG", 101}, {kMenuNormalBackgroundId, u"JPG", 105},
                                          {kMenuTitleFrameId, u"PNG", 107},     {kMenuPlayButtonId, u"PNG", 103},
                                          {kMenuPreviousButtonId, u"PNG", 104}, {kMenuNextButtonId, u"PNG", 102}};
  if (id == kMenuNoLayoutIcon || id == kMenuNoTemplateIcon) return nullptr;
  auto s = std::make_unique<CQVMemoryStream>();
  for (const BuiltIn& b : kBuiltIns)
    if (b.id == id) return BKLoadResource(QV_THIS_MODULE(), b.name, b.type, s.get()) ? s.release() : nullptr;
  const auto kept = unsaved_.find(unsigned(id) & 0xFFFF);
  if (kept != unsaved_.end()) {
    s->Write(kept->second.data(), int(kept->second.size()));
    s->Seek(0, QVSeekBegin);
    return s.release();
  }
  if (!store_ || !store_->LoadResource(unsigned(id), s.get())) return nullptr;
  s->Seek(0, QVSeekBegin);
  return s.release();
}

bool CMenuResMgr::PictureSize(int resourceId, int& width, int& height) {
  std::unique_ptr<CQVMemoryStream> bytes(GetResourceImage(resourceId));
  return bytes && dvdmenu::DecodedSize(bytes.get(), width, height);
}

// ---- title frames ----------------------------------------------------------------

const MenuFrameEntry* CMenuResMgr::FrameItem(int frameId) const {
  for (const MenuFrameEntry& e : frames_)
    if (e.id == frameId) return &e;
  return nullptr;
}

int CMenuResMgr::SetFrameValidateRect(int x, int y, int width, int height, int frameId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto it = std::find_if(frames_.begin(), frames_.end(), [&](const MenuFrameEntry& e) { return e.id == frameId; });
  if (it == frames_.end()) return 0;
  it->area = {x, y, width, height};
  WriteIndex();
  return 1;
}

SpumuxButton CMenuResMgr::GetFrameValidateRect(int frameId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const MenuFrameEntry* e = FrameItem(frameId);
  if (!e) return {};
  return GetFrameAreaByResource(e->resourceId);
}

SpumuxButton CMenuResMgr::GetFrameAreaByResource(int resourceId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const MenuFrameEntry& e : frames_) {
    if (e.resourceId != resourceId) continue;
    // A zero width or height means that no area was set and the whole picture counts: a stored {0,
    // 0, 0, 0} with a 400 by 80 picture returns {0, 0, 400, 80}. If the picture cannot be decoded,
    // w and h stay zero.
    if (e.area.width != 0 && e.area.height != 0) return e.area;
    int w = 0, h = 0;
    PictureSize(resourceId, w, h);
    return {0, 0, w, h};
  }
  return {};
}

// Gives the area as stored, without the change to the whole picture that GetFrameValidateRect
// makes. A zero rectangle means an unset area or an unknown frame.
SpumuxButton CMenuResMgr::GetFrameStoredArea(int frameId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const MenuFrameEntry* e = FrameItem(frameId);
  return e ? e->area : SpumuxButton{};
}

int CMenuResMgr::GetFrameMaxWidth(int frameId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const MenuFrameEntry* e = FrameItem(frameId);
  int w = 0, h = 0;
  return e && PictureSize(e->resourceId, w, h) ? w : 0;
}

int CMenuResMgr::GetFrameMaxHeight(int frameId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const MenuFrameEntry* e = FrameItem(frameId);
  int w = 0, h = 0;
  return e && PictureSize(e->resourceId, w, h) ? h : 0;
}

// ---- templates -----------------------------------------------------------------------

int CMenuResMgr::GetTemplateCount(int wide) { return int(Templates(wide).items.size()); }

int CMenuResMgr::GetTemplateID(int wide, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const auto& items = Templates(wide).items;
  return index >= 0 && index < int(items.size()) ? items[index].id : -1;
}

CQVMemoryStream* CMenuResMgr::GetTemplateIconData(int wide, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const auto& items = Templates(wide).items;
  if (index < 0 || index >= int(items.size()) || items[index].iconId == kMenuNoTemplateIcon) return nullptr;
  return GetResourceImage(items[index].iconId);
}

void CMenuResMgr::DeleteTemplate(int wide, int templateId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  TemplateList& list = Templates(wide);
  auto it = std::find_if(list.items.begin(), list.items.end(), [&](const MenuTemplate& t) { return t.id == templateId; });
  if (it != list.items.end()) {
    // With the default at 3, deleting 1 moves it to 2, deleting 3 sets it to -1 and deleting 5
    // leaves it alone.
    const int index = int(it - list.items.begin());
    list.items.erase(it);
    // The default stays on the same template; deleting it leaves none.
    if (index < list.defaultIndex) --list.defaultIndex;
    else if (index == list.defaultIndex) list.defaultIndex = -1;
  }
  WriteIndex();
}

void CMenuResMgr::SetDefaultTemplate(int wide, int templateId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  TemplateList& list = Templates(wide);
  list.defaultIndex = -1;
  for (size_t i = 0; i < list.items.size(); ++i)
    if (list.items[i].id == templateId) {
      list.defaultIndex = int(i);
      break;
    }
  WriteIndex();
}

int CMenuResMgr::IsUserDefTemplate(int wide, int index) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const int id = GetTemplateID(wide, index);
  if (index < 0 || index >= GetTemplateCount(wide)) return 0;
  return InRange(unsigned(id), kTemplateRanges[wide ? 0 : 1].user) ? 1 : 0;
}

int CMenuResMgr::GetDefaultTemplateId(int aspect) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const TemplateList& list = templates_[aspect == 1 ? 0 : 1];
  // The index may come straight from the store, so it is tested against the list; unlike
  // GetTemplate, this leaves a bad one as it is.
  return list.defaultIndex >= 0 && list.defaultIndex < int(list.items.size()) ? list.items[list.defaultIndex].id : -1;
}

// When no template has the id, the default is returned with found false, so callers must look at
// found to know which they got. Null comes back only from an empty list. A defaultIndex outside
// the list is set to 0 in memory and reaches the store with the next WriteIndex. The pointer leads
// into the list and must not be kept across a change of it.
const MenuTemplate* CMenuResMgr::GetTemplate(unsigned id, int aspect, bool& found) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  TemplateList& list = templates_[aspect == 1 ? 0 : 1];
  for (const MenuTemplate& t : list.items)
    if (unsigned(t.id) == id) {
      found = true;
      return &t;
    }
  found = false;
  if (list.defaultIndex < 0 || list.defaultIndex >= int(list.items.size())) list.defaultIndex = 0;
  return list.items.empty() ? nullptr : &list.items[list.defaultIndex];
}

bool CMenuResMgr::FillTemplateFrame(MenuFrameItem& frame, int aspect, int frameIndex, unsigned templateId) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  bool found = false;
  const MenuTemplate* t = GetTemplate(templateId, aspect, found);
  // t can be null only when found is false, so found has to be tested first.
  if (!found || frameIndex < 0 || frameIndex >= t->frameCount) return false;
  frame.id = t->frames[frameIndex].id;
  frame.rect = MenuRectFromDvd(t->frames[frameIndex].rect, aspect);
  return true;
}

int CMenuResMgr::AppendTemplate(int aspect, const MenuTemplate& t, bool writeIndex) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto& items = templates_[aspect == 1 ? 0 : 1].items;
  items.push_back(t);
  if (writeIndex) WriteIndex();
  return int(items.size()) - 1;
}

int CMenuResMgr::AppendLayout(int aspect, const MenuLayout& l, bool writeIndex) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  auto& list = layouts_[aspect == 1 ? 0 : 1];
  list.push_back(l);
  if (writeIndex) WriteIndex();
  return int(list.size()) - 1;
}
