#pragma once
// The decoration picker: the catalogue of one decoration type as a
// scrolling grid of thumbnails in a panel of the host. CDecorateInstance is
// the portable part (sample picture, thumbnail, host link);
// CWin32DecorateInstance draws the grid into a back buffer and shows it in
// a child window of class "Decorate Window Class".
//
// Grid geometry: a cell is (thumbWidth + 16) x (thumbHeight + 16), its
// thumbnail box 8 pixels inside; cell i lies in column i mod columns and
// row i / columns.
#include <memory>

#include "DecorateObject.h"
#include "QVDecorate.h"
#include "gdiplus/gdiplus.h"

class CDecorateInstance {
 public:
  explicit CDecorateInstance(const tagDecorateInstanceInfo& info);
  virtual ~CDecorateInstance();
  CDecorateInstance(const CDecorateInstance&) = delete;
  CDecorateInstance& operator=(const CDecorateInstance&) = delete;

  virtual void UpdateDecorateFrame(const tagVideoFrame* sample) = 0;
  virtual void EditDecorate(const tagVideoFrame* sample, CDecorateObject* object) = 0;
  virtual void ResizeView(int width, int height) = 0;
  virtual void SetDecorateSize(int width, int height);
  virtual void SetDecorateType(DecorateType type);
  virtual int GetSelectIndex() = 0;
  virtual void SetSelectIndex(int index) = 0;
  virtual CDecorateObject* GetSelectDecorate() = 0;
  virtual DecorateType GetSelectType();
  virtual void SetSelectParamValue(int value, int param) = 0;
  virtual void EnableView(BOOL enable) = 0;

  const tagVideoFrame& Thumb() const { return thumb_; }

 protected:
  // Copies the picture as the sample and scales it into the thumbnail box
  // fitted to its aspect. False, with both kept, when it cannot.
  bool TakeSample(const tagVideoFrame& picture);
  // Scales the sample into the thumbnail box again (after a size change).
  bool FitThumb();

  tagVideoFrame sample_{};
  tagVideoFrame thumb_{};
  HWND parent_ = nullptr;
  NotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
  DecorateType type_ = DecorateFilter;
  int thumbWidth_ = 80;
  int thumbHeight_ = 60;
  uint32_t background_ = 0xFFFFFFFFu;
};

class CWin32DecorateInstance : public CDecorateInstance {
 public:
  explicit CWin32DecorateInstance(const tagDecorateInstanceInfo& info);
  ~CWin32DecorateInstance() override;

  void UpdateDecorateFrame(const tagVideoFrame* sample) override;
  void EditDecorate(const tagVideoFrame* sample, CDecorateObject* object) override;
  void ResizeView(int width, int height) override;
  void SetDecorateSize(int width, int height) override;
  void SetDecorateType(DecorateType type) override;
  int GetSelectIndex() override;
  void SetSelectIndex(int index) override;
  CDecorateObject* GetSelectDecorate() override;
  void SetSelectParamValue(int value, int param) override;
  void EnableView(BOOL enable) override;

  HWND Window() const { return window_; }
  int Columns() const { return columns_; }
  int ContentHeight() const { return contentHeight_; }
  int Scroll() const { return scroll_; }

 private:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  void LayoutGrid();
  void RenderGrid();
  // Draws entry i's cell onto the back buffer; clear first paints the box's
  // cell with the background.
  bool DrawCell(Gdiplus::Graphics& g, int i, bool clear);
  void Paint();
  void OnScroll(WPARAM wParam);
  void HitTest(LPARAM lParam, unsigned code);
  void Invalidate();
  int EntryCount() const;

  HWND window_ = nullptr;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  std::unique_ptr<Gdiplus::Bitmap> back_;
  int columns_ = 1;
  int scroll_ = 0;
  int contentHeight_ = 0;
  int selected_ = -1;
  tagVideoFrame cell_{};
};
