#pragma once
// The menu edit view: one menu page scaled into a child window of a host
// panel, where frames, buttons and texts are selected, dragged, nudged and
// deleted. A CMenuInstance binds one page to one view; the host hears of
// selections, activations and deletions through its callback.
#include <cstdint>
#include <memory>
#include <vector>

#include "DVDMenuTypes.h"
#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"
#include "win32/notify.h"
#include "win32/window.h"

class CMenuDocument;
class CMenuInstance;

// What the host gives (copied; pointer-sized fields in memory).
struct MenuViewHost {
  HWND parent;
  NotifyCallback callback;
  void* user;
  int32_t layoutMode;  // frames numbered, invalid buttons drawn and hit
};

// What the host is told was selected.
enum MenuSelectType { MenuSelectNone = 0, MenuSelectFrame = 1, MenuSelectPlay = 2, MenuSelectNext = 3,
                      MenuSelectPrevious = 4, MenuSelectText = 5 };
enum MenuViewNotifyCode { MenuViewActivated = 20000, MenuViewSelected = 20001, MenuViewDeleted = 20003 };
// What a point hits.
enum MenuViewHit { HitText = 0, HitFrame = 1, HitPlay = 2, HitPrevious = 3, HitNext = 4, HitPage = 5, HitOutside = 6 };
enum MenuViewUpdate { UpdateClear = 0, UpdateClear1 = 1, UpdateFrame = 2, UpdatePlay = 3, UpdatePrevious = 4,
                      UpdateNext = 5, UpdateText = 6, UpdateLayout = 7, UpdateAll = 8 };

class QV_API CDVDMenuView {
 public:
  virtual ~CDVDMenuView();
  virtual void Update(int kind, int index) = 0;
  virtual void Resize(int width, int height) = 0;
  virtual int GetSelectedType() = 0;
  virtual int GetSelectedIndex() = 0;
  virtual void ShowGrid(bool show) = 0;
};

class QV_API CWin32MenuView : public CDVDMenuView {
 public:
  // Without a parent window the view has no window and draws nothing.
  CWin32MenuView(const MenuViewHost& host, CMenuInstance* instance);
  ~CWin32MenuView() override;
  CWin32MenuView(const CWin32MenuView&) = delete;
  CWin32MenuView& operator=(const CWin32MenuView&) = delete;

  void Update(int kind, int index) override;
  void Resize(int width, int height) override;
  int GetSelectedType() override;
  int GetSelectedIndex() override { return selIndex_; }
  void ShowGrid(bool show) override;

  HWND Window() const { return hwnd_; }
  Gdiplus::RectF PageRect() const { return page_; }
  Gdiplus::RectF SelectionRect() const { return selection_; }
  // A point measured from the page rectangle's corner in window pixels
  // (as a double click reports it) in the page's own pixels; unscaled
  // while the view has no page rectangle.
  Gdiplus::PointF ToPagePoint(float x, float y) const;
  // Composes the back buffer from the layers (for the drag benchmark) or
  // from scratch.
  void Compose();
  void DropLayers();
  void BuildLayers();

 private:
  static LRESULT QV_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  CMenuDocument* Page() const;
  int Aspect() const;
  void ComputePageRect();
  Gdiplus::RectF ToWindow(const SpumuxButton& r) const;
  SpumuxButton ToPage(const Gdiplus::RectF& r) const;
  // Items in drawing order: texts, frames, play, previous, next.
  int ItemCount() const;
  bool ItemAt(int z, int& kind, int& index) const;
  bool Drawn(int kind) const;
  Gdiplus::RectF ItemRect(int kind, int index);
  void DrawItem(Gdiplus::Graphics& g, int kind, int index);
  void DrawBase(Gdiplus::Graphics& g);
  int HitTest(float x, float y, int& index, Gdiplus::RectF& rect);
  void Paint();
  void DrawGrid(Gdiplus::Graphics& g);
  void OnButtonDown(float x, float y);
  void OnMove(float x, float y);
  void OnDoubleClick(float x, float y);
  void OnKey(int key);
  void MoveSelectionTo(Gdiplus::RectF r);
  void Notify(unsigned code, int type, int64_t value);
  void Invalidate();

  HWND parent_ = nullptr;
  NotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
  int32_t layoutMode_ = 0;
  CMenuInstance* instance_;
  tagVideoFrame scratch_{};
  bool grid_ = false;
  Gdiplus::RectF dragOrigin_;
  HWND hwnd_ = nullptr;
  Gdiplus::RectF page_;
  int clientWidth_ = 0, clientHeight_ = 0;
  // The back buffer and the two layers over pixels of our own, so that a
  // drag step copies and blends them directly.
  struct Surface {
    std::vector<uint32_t> pixels;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    Surface(int w, int h);
  };
  std::unique_ptr<Surface> back_;
  std::unique_ptr<Surface> staticLayer_, topLayer_;
  Gdiplus::RectF hover_, selection_;
  bool dragging_ = false;
  Gdiplus::PointF down_;
  int selKind_ = HitOutside;
  int selIndex_ = -1;
};

class QV_API CMenuInstance {
 public:
  // page null: the instance makes and owns a 16:9 built-in page.
  CMenuInstance(unsigned templateId, const MenuViewHost* host, CMenuDocument* page, bool ownsPage);
  virtual ~CMenuInstance();
  CMenuInstance(const CMenuInstance&) = delete;
  CMenuInstance& operator=(const CMenuInstance&) = delete;

  CMenuDocument* Page() const { return page_; }
  int Aspect() const { return aspect_; }
  void SetAspect(int aspect) { aspect_ = aspect; }
  CWin32MenuView* View() const { return view_; }
  // Binds another page (not owned); an owned one is deleted first.
  void Bind(CMenuDocument* page);

 private:
  int32_t templateId_;
  MenuViewHost host_{};
  CMenuDocument* page_ = nullptr;
  bool ownsPage_ = false;
  int32_t aspect_ = 1;
  CWin32MenuView* view_ = nullptr;
};
