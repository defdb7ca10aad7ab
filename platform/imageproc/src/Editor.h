#pragma once
// The still-image editor behind the flat calls: the picture, its edits with
// their history, the tools, and the view (zoom and scroll) that the canvas
// widget paints and feeds with the user's mouse and keys.
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "QVImageProcessing.h"
#include "StillEdit.h"

class QPainter;
class QWidget;

namespace imageproc {

class Editor {
 public:
  Editor(ImageNotifyCallback callback, void* user, HWND canvas);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  bool LoadFile(const WCHAR* path, void* data);
  bool LoadColor(unsigned argb, int width, int height, void* data);
  void* Save();
  QSize EditedSize() const;  // natural pixels, 0 x 0 when empty
  double Scale(double zoom);
  double AutoSize();
  void ResizeCanvas(int width, int height);

  void BeginText(const tagOrvoFont& font);
  void NewText();
  void SetFont(const tagOrvoFont& font, int mask);
  void DeleteSelText();
  void EndText();

  void BeginCrop();
  OrvoClipRect SetCrop(const OrvoClipRect& area);
  void EndCrop(bool apply);
  bool CanRestoreCrop() const { return edit_.cropValid; }
  void RestoreCrop();

  void BeginEffect();
  void ExecuteEffect(int id, const int32_t* values, int count);
  void EndEffect(bool apply);
  bool CanRestoreEffect() const { return !edit_.effects.empty(); }
  void RestoreEffect();

  void Rotate(int quarterTurns);
  void Flip(bool vertical);
  bool CanRestoreRotate() const { return edit_.turns != 0 || edit_.mirror; }
  void RestoreRotate();

  void Undo();
  void Redo();

  bool Render(tagVideoFrame& frame) const;
  HWND CanvasWindow() const { return canvasWindow_; }

  // The canvas widget's side.
  void Paint(QPainter& p, const QSize& size);
  void MousePress(QPointF at, bool doubleClick);
  void MouseMove(QPointF at);
  void MouseRelease(QPointF at);
  bool Key(int key, const QString& text);
  void Wheel(int delta, bool horizontal);
  void Hover(QPointF at) { lastPointer_ = at; }

 private:
  enum class Tool { None, Text, Crop, Effect };
  struct Tile {
    int id = 0;
    QString name;
    EffectParamEnumerator enumerator = nullptr;
    int32_t defaults[3] = {0, 0, 0};
    QImage preview;
    QRectF box;  // canvas pixels
  };

  bool Load(QImage source, QSize natural, void* data);
  void Notify(unsigned code, int64_t value);
  void Commit(const tagStillEdit& next);  // one undo step
  void NotifyHistory();
  // Undo or redo: the state on top of from becomes current, the current one
  // goes onto to.
  void Step(std::vector<tagStillEdit>& from, std::vector<tagStillEdit>& to);
  void Rerender();
  void Update();
  // The picture on show (the whole turned picture in the crop tool) in
  // natural pixels, and where it lies on the canvas.
  QSizeF ShownSize() const;
  QRectF PictureRect() const;
  QRectF ViewArea() const;  // the canvas less the effect tiles
  QPointF ToPicture(QPointF canvas) const;  // fractions of the picture on show
  int TextAt(QPointF fraction) const;
  void Select(int index);
  void NotifyCropArea();
  void LayoutTiles();
  double TextHeightFor(int size) const;

  ImageNotifyCallback callback_;
  void* user_;
  QPointer<QWidget> canvas_;
  HWND canvasWindow_ = nullptr;

  QImage source_;  // the working picture (large ones shrunk)
  QSize natural_;
  bool loaded_ = false;
  tagStillEdit edit_;
  std::vector<tagStillEdit> undo_, redo_;
  void* saved_ = nullptr;

  Tool tool_ = Tool::None;
  tagOrvoFont font_{};
  tagOrvoFont selectedFont_{};
  int selected_ = -1;
  bool typing_ = false, placeholder_ = false;
  OrvoClipRect cropArea_{0, 0, 0, 0};
  std::optional<tagVideoEffectEntry> pending_;
  tagVideoEffectEntry pendingEntry_{};
  tagImageEffectChoice choice_{};
  std::vector<Tile> tiles_;
  double tilesScroll_ = 0;
  QPointF lastPointer_;  // where the wheel turns

  double zoom_ = 1.0;
  QSize canvasSize_{800, 600};
  QPointF scroll_;
  QImage rendered_;

  enum class Drag { None, Text, Crop } drag_ = Drag::None;
  QPointF dragFrom_;
  tagStillEdit dragStart_;
  bool dragMoved_ = false;
};

}  // namespace imageproc
