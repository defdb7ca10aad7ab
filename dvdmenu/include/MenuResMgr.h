#pragma once
// The menu resource library: backgrounds, title frames, buttons, layouts
// and templates that menu pages are built from. Built-in pictures come with
// the library; everything else, and the lists themselves, live in the store
// "QVDVDMenu1.dll" beside the library (or in the per-user data folder when
// that folder is not writable). Every change is written back at once.
//
// Store entries are named by the low 16 bits of an id; entry 65534 is the
// index. New ids skip values whose entry another picture already uses.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DVDMenuTypes.h"
#include "QVMemoryStream.h"

class CResourceLoad;
class CMenuDocument;

constexpr const char* kMenuStoreName = "QVDVDMenu1.dll";
constexpr unsigned kMenuIndexEntry = 65534;

class QV_API CMenuResMgr {
 public:
  // storePath: the store file (UTF-8); empty for a library without store.
  explicit CMenuResMgr(const std::string& storePath);
  virtual ~CMenuResMgr();
  CMenuResMgr(const CMenuResMgr&) = delete;
  CMenuResMgr& operator=(const CMenuResMgr&) = delete;

  // ---- items by kind (MenuResourceKind) ----
  int GetResourceCount(unsigned kind);
  int GetResourceID(unsigned kind, int index);
  // The item's encoded picture (kinds 3 and 4: the layout's icon); the
  // caller frees the stream.
  CQVMemoryStream* GetResourceIconData(unsigned kind, int index);
  void DeleteResource(unsigned kind, int id);
  // Stores the picture file as a new item and returns its index; -1 for
  // layouts, kinds above 7 and files that do not hold a picture.
  int AddResource(unsigned kind, const WCHAR* path, int userDefined, bool writeIndex = true);
  int IsUserDefResource(unsigned kind, int index);
  int IsUserDefLayout(int wide, int index);

  // ---- title frame pictures ----
  int SetFrameValidateRect(int x, int y, int width, int height, int frameId);
  SpumuxButton GetFrameValidateRect(int frameId);
  SpumuxButton GetFrameAreaByResource(int resourceId);
  // The inner area stored for a frame item; all zero when none is stored.
  SpumuxButton GetFrameStoredArea(int frameId);
  int GetFrameMaxWidth(int frameId);
  int GetFrameMaxHeight(int frameId);

  // ---- templates (wide: non-zero for 16:9) ----
  int GetTemplateCount(int wide);
  int GetTemplateID(int wide, int index);
  CQVMemoryStream* GetTemplateIconData(int wide, int index);
  void DeleteTemplate(int wide, int templateId);
  void SetDefaultTemplate(int wide, int templateId);
  int IsUserDefTemplate(int wide, int index);
  // aspect 1: the 16:9 list, any other value the 4:3 list.
  int GetDefaultTemplateId(int aspect);
  // The template with that id and found = true; otherwise the default
  // template (null when the list is empty) and found = false.
  const MenuTemplate* GetTemplate(unsigned id, int aspect, bool& found);
  bool FillTemplateFrame(MenuFrameItem& frame, int aspect, int frameIndex, unsigned templateId);
  // ---- page operations ----
  // Lays the page out from the template (its pictures are not decoded).
  bool ApplyTemplate(int aspect, unsigned id, CMenuDocument* page);
  // Moves the page's frames and buttons to the layout's places.
  bool ApplyLayout(unsigned layoutId, CMenuDocument* page);
  // The page as a new template or layout of the aspect; the new index, -1
  // on failure. Pictures the page took from files become system items.
  int SaveAsTemplate(int userDefined, int aspect, CMenuDocument* page);
  int SaveLayout(int aspect, int userDefined, CMenuDocument* page, const WCHAR* iconPath);

  // Appends a finished template or layout of the aspect; its index.
  int AppendTemplate(int aspect, const MenuTemplate& t, bool writeIndex = true);
  int AppendLayout(int aspect, const MenuLayout& l, bool writeIndex = true);

  // The encoded picture of an id: a built-in picture or a store entry;
  // null for -9, -10 and missing entries. The caller frees the stream.
  CQVMemoryStream* GetResourceImage(int id);

  // ---- the store index ----
  // Reads entry 65534; false when it is missing or could not be read whole.
  // A damaged index is kept beside the store as a copy (the user is told)
  // and written afresh from the lists read whole; when no copy can be made
  // the index is never written by this library object.
  bool ReadIndex();
  bool WriteIndex();
  // The index as bytes, and back; ReadIndexStream takes each list that is
  // read whole and stops at the first part that does not match or fit.
  void WriteIndexStream(CQVMemoryStream* s);
  bool ReadIndexStream(CQVMemoryStream* s);

  const std::string& StorePath() const { return storePath_; }
  // For the page operations and tests; not for use while another thread
  // changes layouts.
  const std::vector<MenuLayout>& Layouts(int aspect) const { return layouts_[aspect == 1 ? 0 : 1]; }

 private:
  struct TemplateList {
    std::vector<MenuTemplate> items;
    int defaultIndex = 0;
  };
  TemplateList& Templates(int wide) { return templates_[wide ? 0 : 1]; }
  template <typename Fn>
  auto WithList(unsigned kind, Fn&& fn);
  unsigned NewId(unsigned kind, int userDefined);
  unsigned NewTemplateId(int aspect, int userDefined);
  unsigned NewLayoutIconId(int aspect);
  // Skips ids whose store entry is the index or another picture's.
  unsigned FreeEntryId(unsigned id) const;
  bool EntryInUse(unsigned entry) const;
  // Writes a picture entry; kept in memory when the store cannot take it.
  bool StoreEntry(unsigned id, CQVMemoryStream* bytes);
  bool EnsureStore();
  bool PictureSize(int resourceId, int& width, int& height);
  const MenuFrameEntry* FrameItem(int frameId) const;
  bool RenderTemplateIcon(CMenuDocument* page);
  void RenderLayoutIcon(CMenuDocument* page);
  // A picture the page took from a file, added as a system item of kind;
  // the new item's id, or -1 (the page keeps the file).
  int AddPageFile(unsigned kind, const WCHAR* path);

  // Pages are built on the title list's decode thread while the window
  // thread uses the library: every public operation holds this lock, the
  // innermost of all (no call leaves the library while it is held).
  std::recursive_mutex lock_;
  std::string storePath_;
  std::unique_ptr<CResourceLoad> store_;
  TemplateList templates_[2];                  // 16:9, 4:3
  std::vector<MenuImageEntry> backgrounds_[2];  // 16:9, 4:3
  std::vector<MenuFrameEntry> frames_;
  std::vector<MenuLayout> layouts_[2];          // 16:9, 4:3
  std::vector<MenuButtonEntry> buttons_[3];     // play, previous, next
  tagVideoFrame templateIcon_{};
  tagVideoFrame layoutIcon_{};
  // Set when the stored index could not be read whole: writing it would
  // lose the items not read.
  bool indexLocked_ = false;
  bool lockLogged_ = false;
  bool storeLogged_ = false;
  // Pictures the store could not take, so they still show in this process.
  std::map<unsigned, std::vector<uint8_t>> unsaved_;
};

// The library-wide instance, made on first use.
QV_API CMenuResMgr* GetMenuResMgr();
QV_API void DeleteMenuResMgr();
// Where the instance keeps its store (for the build-time store and tests);
// takes effect for the next instance. Empty: beside the library.
QV_API void SetMenuStorePath(const std::string& path);

// Page canvas to the 720 x 480 space of templates and layouts, and back.
QV_API SpumuxButton MenuRectToDvd(const SpumuxButton& rect, int aspect);
QV_API SpumuxButton MenuRectFromDvd(const SpumuxButton& rect, int aspect);
// The factors, single-precision constants used in double products.
QV_API double MenuToDvdX(int aspect);
QV_API double MenuFromDvdX(int aspect);
constexpr double kMenuToDvdY = double(0.8333333f);
constexpr double kMenuFromDvdY = double(1.2f);
