// The still-image editor: loading, the tools, the history and the view.
#include "Editor.h"

#include <QColor>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace imageproc {

// Keeps the loaded picture as it is and describes the work on it in an edit record, from which the
// shown image is redrawn. Finished changes are made on a copy of the record and handed to Commit,
// which stores the old one for undo, redraws and reports the history. Text drags and typing runs
// write the current record directly and are folded into one step. The active tool decides what the
// mouse and keys do and which drawing stages run. Positions are mainly fractions of the picture,
// so they hold at different zooms and working sizes. Tools cannot start until a picture is loaded.
QWidget* CreateCanvas(HWND panel, Editor* editor, HWND* window);

namespace {
constexpr int kWorkingMax = 2048;  // the longest side the editor works at
constexpr double kMinZoom = 0.08, kMaxZoom = 32.0;
// Text sizes are in points of the picture as shown at 100 %.
constexpr double kTextPixelsPerPoint = 4.0;
// The effect tiles: one row along the top of the canvas, scrolled by the
// wheel when it is wider than the canvas.
constexpr int kTileW = 64, kTileH = 48, kTileText = 16, kTileGap = 8;
constexpr unsigned kCanvasColor = 0xFF505050;
const char16_t kNewText[] = u"Text";

// Describes the image's own pixel memory without copying it, so the frame is valid only while the
// image lives and is not reassigned. The non-const bits() call first detaches an image that shares
// its pixels, so writes through the frame do not reach other copies.
tagVideoFrame FrameOf(QImage& img) {
  tagVideoFrame f{};
  f.bits = img.bits();
  f.width = img.width();
  f.height = img.height();
  f.pitch = int(img.bytesPerLine());
  f.size = f.pitch * f.height;
  return f;
}

// Packs four 16-bit fields into one callback value, left in the highest bits and height in the
// lowest. Left 10, top 20, width 300 and height 200 give 0x000A0014012C00C8. Clamping keeps a
// negative or large number from spilling into its neighbours.
int64_t PackArea(int left, int top, int width, int height) {
  const auto part = [](int v) { return uint64_t(std::clamp(v, 0, 0xFFFF)); };
  return int64_t(part(left) << 48 | part(top) << 32 | part(width) << 16 | part(height));
}

OrvoClipRect Inside(OrvoClipRect r, QSizeF pixels) {
  // Non-finite input becomes 0, since clamping alone would let a NaN through.
  const auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  r = {c(r.x), c(r.y), c(r.width), c(r.height)};
  const double minW = 1.0 / std::max(pixels.width(), 1.0), minH = 1.0 / std::max(pixels.height(), 1.0);
  // The origin is pulled back before the size is limited, which leaves room for one pixel. On a
  // picture 200 pixels wide, x = 1 becomes 0.995 and the width 0.005.
  r.x = std::min(r.x, 1.0 - minW);
  r.y = std::min(r.y, 1.0 - minH);
  r.width = std::clamp(r.width, minW, 1.0 - r.x);
  r.height = std::clamp(r.height, minH, 1.0 - r.y);
  return r;
}

// Copies only the parts named in the mask. Colour and alpha share one 32-bit value but change
// separately: 0x80FF0000 given only the colour of 0xFF00FF00 becomes 0x8000FF00. The last
// character of the face is always zeroed, so the name ends even if the source's did not.
void ApplyFont(tagOrvoFont& to, const tagOrvoFont& from, int mask) {
  if (mask & ImageFontFace) std::copy(from.face, from.face + 32, to.face);
  if (mask & ImageFontSize) to.size = from.size;
  if (mask & ImageFontColor) to.color = (to.color & 0xFF000000u) | (from.color & 0x00FFFFFFu);
  if (mask & ImageFontAlpha) to.color = (to.color & 0x00FFFFFFu) | (from.color & 0xFF000000u);
  if (mask & ImageFontStyle) to.style = from.style;
  to.face[31] = 0;
}

}  // namespace

Editor::Editor(ImageNotifyCallback callback, void* user, HWND canvas) : callback_(callback), user_(user) {
  // Showing the canvas may call ResizeCanvas before this assignment is done. That works because
  // the member initialisers have already run and Update skips a null canvas.
  if (canvas) canvas_ = CreateCanvas(canvas, this, &canvasWindow_);
  // Eleven letters and the terminating zero make the 12 characters copied.
  std::copy(u"DejaVu Sans", u"DejaVu Sans" + 12, font_.face);
  font_.size = 8;
  font_.color = 0xFFFFFFFF;
}

Editor::~Editor() {
  MBFreeVideoEditContext(saved_);
  // The host panel may have deleted the canvas already; the QPointer is then null and the delete
  // does nothing.
  delete canvas_.data();
}

void Editor::Notify(unsigned code, int64_t value) {
  if (callback_) callback_(code, value, user_);
}

// ---- loading and saving ---------------------------------------------------

bool Editor::LoadFile(const WCHAR* path, void* data) {
  const QString name = QString::fromStdString(win32::ToUtf8(path));
  QImageReader reader(name);
  reader.setAutoTransform(true);
  QSize natural = reader.size();
  // The reader reports the size as stored, before its orientation is applied. Swapping the sides
  // here makes the natural size that of the upright picture.
  if (natural.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) natural.transpose();
  if (natural.isValid() && std::max(natural.width(), natural.height()) > kWorkingMax) {
    const QSize want = natural.scaled(kWorkingMax, kWorkingMax, Qt::KeepAspectRatio);
    // Scaling happens before the reader turns the picture, so the size is given in stored
    // orientation. An upright 3000 x 4000 photo stored sideways should end as 1536 x 2048, so 2048
    // x 1536 is requested.
    reader.setScaledSize((reader.transformation() & QImageIOHandler::TransformationRotate90) ? want.transposed() : want);
  }
  QImage img = reader.read();
  if (img.isNull()) {
    OrvoPrintfTextA("Image editor: cannot read %s", name.toUtf8().constData());
    return false;
  }
  // Some formats give no size before decoding. Such a picture is not shrunk, and its decoded size
  // serves as the natural one.
  if (!natural.isValid()) natural = img.size();
  return Load(img.convertToFormat(QImage::Format_ARGB32), natural, data);
}

bool Editor::LoadColor(unsigned argb, int width, int height, void* data) {
  if (width <= 0 || height <= 0) return false;
  const QSize natural(width, height);
  // Only the working image shrinks; the natural size stays as asked. 4096 x 2048 works at 2048 x
  // 1024.
  const QSize work = std::max(width, height) > kWorkingMax ? natural.scaled(kWorkingMax, kWorkingMax, Qt::KeepAspectRatio) : natural;
  QImage img(work, QImage::Format_ARGB32);
  img.fill(QColor::fromRgba(argb));
  return Load(img, natural, data);
}

bool Editor::Load(QImage source, QSize natural, void* data) {
  tagStillEdit edit;
  // Edit data that cannot be read does not fail the load: the picture opens without edits.
  if (data && !MBGetStillEdit(data, edit)) edit = tagStillEdit{};  // refused and logged
  source_ = std::move(source);
  natural_ = natural;
  edit_ = std::move(edit);
  undo_.clear();
  redo_.clear();
  loaded_ = true;
  // The tool and any pending effect are reset before Rerender, which reads both.
  tool_ = Tool::None;
  selected_ = -1;
  pending_.reset();
  tiles_.clear();
  scroll_ = {};
  Rerender();
  NotifyHistory();
  return true;
}

void* Editor::Save() {
  // The returned buffer stays the editor's: it lasts until the next Save or the destructor, and
  // the caller must not free it.
  MBFreeVideoEditContext(saved_);
  saved_ = MBMallocStillEditData();
  if (saved_) MBSetStillEdit(saved_, edit_);
  return saved_;
}

QSize Editor::EditedSize() const {
  if (!loaded_) return {};
  double w, h;
  MBStillEditSize(edit_, natural_.width(), natural_.height(), w, h);
  return QSize(int(std::lround(w)), int(std::lround(h)));
}

// ---- history ----------------------------------------------------------------

void Editor::Commit(const tagStillEdit& next) {
  // An unchanged record adds no step and keeps the redo list, but it also skips the redraw.
  // Callers that switch tools therefore redraw themselves.
  if (next == edit_) return;
  undo_.push_back(edit_);
  redo_.clear();
  edit_ = next;
  Rerender();
  NotifyHistory();
}

void Editor::NotifyHistory() {
  Notify(ImageNotifyRedo, int64_t(redo_.size()));
  Notify(ImageNotifyUndo, int64_t(undo_.size()));
}

void Editor::Undo() { Step(undo_, redo_); }

void Editor::Redo() { Step(redo_, undo_); }

void Editor::Step(std::vector<tagStillEdit>& from, std::vector<tagStillEdit>& to) {
  if (from.empty()) return;
  to.push_back(edit_);
  edit_ = from.back();
  from.pop_back();
  // The selected index may not exist in the restored record. Dropping it also ends a typing run,
  // so the next character starts a new step.
  Select(-1);
  Rerender();
  NotifyHistory();
}

// ---- drawing ------------------------------------------------------------------

QSizeF Editor::ShownSize() const {
  if (!loaded_) return {};
  tagStillEdit e = edit_;
  // The crop tool shows the picture uncropped, and this size must agree with the stages Rerender
  // picks for that tool.
  if (tool_ == Tool::Crop) e.cropValid = false;
  double w, h;
  MBStillEditSize(e, natural_.width(), natural_.height(), w, h);
  return {w, h};
}

void Editor::Rerender() {
  if (!loaded_) {
    rendered_ = QImage();
    Update();
    return;
  }
  tagStillEdit e = edit_;
  unsigned stages = StillStageAll;
  if (tool_ == Tool::Crop) stages = StillStageEffects;  // the whole turned picture
  // The trial effect is added to the local copy only, so it reaches the record and the history
  // only through EndEffect.
  if (pending_) e.effects.push_back(*pending_);
  // Ratio of working to natural pixels. With a source of 2048 for a natural width of 4096 it is
  // 0.5, so a shown size of 1000 x 800 is rendered at 500 x 400.
  const double s = double(source_.width()) / std::max(natural_.width(), 1);
  const QSizeF shown = ShownSize();
  rendered_ = QImage(std::max(1, int(std::lround(shown.width() * s))), std::max(1, int(std::lround(shown.height() * s))),
                     QImage::Format_ARGB32);
  tagVideoFrame src = FrameOf(source_), out = FrameOf(rendered_);
  MBDrawStillEdit(src, e, out, stages);
  Update();
}

bool Editor::Render(tagVideoFrame& frame) const {
  if (!loaded_ || !frame.bits || frame.width <= 0 || frame.height <= 0) return false;
  const QSize size = EditedSize();
  // The smaller ratio fits the whole picture into the frame, enlarging if needed. An edited size
  // of 1000 x 500 in a 640 x 480 frame gives 0.64, so 640 x 320 with 80 empty rows above and
  // below.
  const double k = std::min(double(frame.width) / size.width(), double(frame.height) / size.height());
  QImage pic(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))),
             QImage::Format_ARGB32);
  // FrameOf needs a writable image and this method is const, so it works on a local copy that
  // detaches from source_.
  QImage src = source_;
  tagVideoFrame in = FrameOf(src), out = FrameOf(pic);
  // Draws the committed record with all stages, so a trial effect or the crop tool's uncropped
  // view does not get into the output.
  MBDrawStillEdit(in, edit_, out, StillStageAll);
  // Wraps the caller's memory, so the fill and the drawing below write straight into the frame.
  QImage target(frame.bits, frame.width, frame.height, frame.pitch, QImage::Format_ARGB32);
  target.fill(Qt::transparent);
  QPainter p(&target);
  p.drawImage(QPointF((frame.width - pic.width()) / 2, (frame.height - pic.height()) / 2), pic);
  return true;
}

void Editor::Update() {
  if (canvas_) canvas_->update();
}

QRectF Editor::ViewArea() const {
  QRectF area(QPointF(0, 0), QSizeF(canvasSize_));
  if (tool_ == Tool::Effect && !tiles_.empty()) {
    // A tile box ends at 8 + 48 + 16 = 72, so the picture area starts at 80. The limit on the next
    // line leaves one row when the canvas is shorter than that.
    const double band = tiles_.back().box.bottom() + kTileGap;
    area.setTop(std::min(band, area.height() - 1));
  }
  return area;
}

QRectF Editor::PictureRect() const {
  const QSizeF shown = ShownSize() * zoom_;
  const QRectF area = ViewArea();
  // Each axis is centred while the picture fits and scrolled once it does not. A picture shown
  // 1000 wide in an area of 800 can scroll from 0 to 200, and a scroll of 150 puts its left edge
  // at -150.
  double x = area.x() + (area.width() - shown.width()) / 2, y = area.y() + (area.height() - shown.height()) / 2;
  if (shown.width() > area.width()) x = area.x() - std::clamp(scroll_.x(), 0.0, shown.width() - area.width());
  if (shown.height() > area.height()) y = area.y() - std::clamp(scroll_.y(), 0.0, shown.height() - area.height());
  return QRectF(QPointF(x, y), shown);
}

// Points beside the picture give fractions below 0 or above 1; they are not clamped, so callers
// can tell a miss or must limit the result. An empty picture gives 0, 0.
QPointF Editor::ToPicture(QPointF at) const {
  const QRectF r = PictureRect();
  if (r.isEmpty()) return {};
  return {(at.x() - r.x()) / r.width(), (at.y() - r.y()) / r.height()};
}

void Editor::Paint(QPainter& p, const QSize& size) {
  canvasSize_ = size;
  p.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgba(kCanvasColor));
  if (!loaded_) return;
  const QRectF r = PictureRect();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(r, rendered_);
  if (tool_ == Tool::Crop && cropArea_.width > 0 && cropArea_.height > 0) {
    const QRectF c(r.x() + cropArea_.x * r.width(), r.y() + cropArea_.y * r.height(), cropArea_.width * r.width(),
                   cropArea_.height * r.height());
    // A path's default odd-even fill leaves the overlap of the two rectangles empty, so only the
    // part outside the crop area is darkened.
    QPainterPath outside;
    outside.addRect(r);
    outside.addRect(c);
    p.fillPath(outside, QColor(0, 0, 0, 128));
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawRect(c);
  }
  if (tool_ == Tool::Text && selected_ >= 0 && selected_ < int(edit_.texts.size())) {
    const QSize e = EditedSize();
    const OrvoClipRect t = MBStillTextArea(edit_.texts[size_t(selected_)], e.width(), e.height());
    p.setPen(QPen(QColor(255, 200, 0), 1, Qt::DashLine));
    p.drawRect(QRectF(r.x() + t.x * r.width(), r.y() + t.y * r.height(), t.width * r.width(), t.height * r.height())
                   .adjusted(-3, -3, 3, 3));
  }
  if (tool_ == Tool::Effect) {
    for (const Tile& t : tiles_) {
      p.drawImage(QRectF(t.box.x(), t.box.y(), kTileW, kTileH), t.preview);
      const bool chosen = pending_ && int(pending_->id) == t.id;
      p.setPen(QPen(chosen ? QColor(255, 200, 0) : QColor(200, 200, 200), chosen ? 2 : 1));
      p.drawRect(QRectF(t.box.x(), t.box.y(), kTileW, kTileH));
      p.setPen(Qt::white);
      p.drawText(QRectF(t.box.x() - kTileGap / 2, t.box.y() + kTileH, kTileW + kTileGap, kTileText), Qt::AlignCenter,
               t.name);
    }
  }
}

// ---- view ---------------------------------------------------------------------

double Editor::Scale(double zoom) {
  // A zoom that is not finite is ignored, and the call then just returns the current one.
  if (std::isfinite(zoom)) zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  Update();
  return zoom_;
}

double Editor::AutoSize() {
  const QSizeF shown = ShownSize();
  const QRectF area = ViewArea();
  // Without a picture there is nothing to fit, and the divisions below would be by zero.
  if (shown.isEmpty() || area.isEmpty()) return zoom_;
  scroll_ = {};
  return Scale(std::min(area.width() / shown.width(), area.height() / shown.height()));
}

void Editor::ResizeCanvas(int width, int height) {
  canvasSize_ = QSize(std::max(width, 1), std::max(height, 1));
  // A new width changes how far the tile row can scroll, so the boxes are placed again.
  if (tool_ == Tool::Effect) LayoutTiles();
  Update();
}

void Editor::Wheel(int delta, bool horizontal) {
  // Over the tile band the wheel moves the tiles instead of the picture, judged by the last
  // reported pointer position.
  if (tool_ == Tool::Effect && !tiles_.empty() && lastPointer_.y() < ViewArea().top()) {
    tilesScroll_ -= delta / 2.0;
    LayoutTiles();
    Update();
    return;
  }
  (horizontal ? scroll_.rx() : scroll_.ry()) -= delta / 2.0;
  const QSizeF shown = ShownSize() * zoom_;
  const QRectF area = ViewArea();
  // The stored scroll is limited here as well as in PictureRect, so turning past an edge does not
  // build up distance that must be turned back first. An axis on which the picture fits returns to
  // 0.
  scroll_ = {std::clamp(scroll_.x(), 0.0, std::max(0.0, shown.width() - area.width())),
             std::clamp(scroll_.y(), 0.0, std::max(0.0, shown.height() - area.height()))};
  Update();
}

// ---- text ---------------------------------------------------------------------

double Editor::TextHeightFor(int size) const {
  const QSize e = EditedSize();
  // Text height is a fraction of the edited picture's height. Size 8 means 32 pixels, which is
  // 0.04 on a picture 800 high.
  return std::clamp(std::max(size, 1) * kTextPixelsPerPoint / std::max(e.height(), 1), 1e-3, 1.0);
}

void Editor::Select(int index) {
  selected_ = index;
  // Ends the typing run, so the first character after a selection change gets its own undo step.
  typing_ = false;
  Update();
  if (index < 0) {
    Notify(ImageNotifyText, INT64_MIN);
    return;
  }
  // The callback receives a pointer to this member copy rather than into the text list, whose
  // storage moves when the record is replaced.
  selectedFont_ = edit_.texts[size_t(index)].font;
  Notify(ImageNotifyText, int64_t(reinterpret_cast<intptr_t>(&selectedFont_)));
}

void Editor::BeginText(const tagOrvoFont& font) {
  if (!loaded_) return;
  font_ = font;
  font_.face[31] = 0;
  if (tool_ != Tool::Text) {
    // The tool changes before the redraw, because leaving the crop tool brings back the cropped
    // view with its texts.
    tool_ = Tool::Text;
    Rerender();
  }
}

void Editor::NewText() {
  if (!loaded_) return;
  if (tool_ != Tool::Text) BeginText(font_);
  tagStillEdit next = edit_;
  tagStillText t;
  t.text = kNewText;
  t.font = font_;
  t.height = TextHeightFor(font_.size);
  // Each new text a little below the last, so they do not cover each other.
  t.y = std::min(0.9, 0.5 + 0.08 * double(next.texts.size() % 5));
  // At the limit no text is added, though the text tool stays open.
  if (next.texts.size() >= size_t(kMaxStillTexts)) return;
  next.texts.push_back(t);
  Commit(next);
  placeholder_ = true;
  Notify(ImageNotifyText, INT64_MAX);
  // Selected only after Commit, since Select reads the text from the current record.
  Select(int(edit_.texts.size()) - 1);
  placeholder_ = true;
}

void Editor::SetFont(const tagOrvoFont& font, int mask) {
  // The default font changes even when no text is selected, so the next new text uses it.
  ApplyFont(font_, font, mask);
  if (tool_ != Tool::Text || selected_ < 0 || selected_ >= int(edit_.texts.size())) return;
  tagStillEdit next = edit_;
  tagStillText& t = next.texts[size_t(selected_)];
  ApplyFont(t.font, font, mask);
  if (mask & ImageFontSize) t.height = TextHeightFor(font.size);
  Commit(next);
  // t refers to the local copy of the record, which is still alive after Commit.
  selectedFont_ = t.font;
  Notify(ImageNotifyText, INT64_MAX);
}

void Editor::DeleteSelText() {
  if (selected_ < 0 || selected_ >= int(edit_.texts.size())) return;
  tagStillEdit next = edit_;
  next.texts.erase(next.texts.begin() + selected_);
  Commit(next);
  Select(-1);
}

void Editor::EndText() {
  if (tool_ != Tool::Text) return;
  tool_ = Tool::None;
  selected_ = -1;
  Rerender();
}

int Editor::TextAt(QPointF f) const {
  const QSize e = EditedSize();
  // Searches from the end of the list, so where areas overlap the text added later is found.
  for (int i = int(edit_.texts.size()) - 1; i >= 0; --i) {
    const OrvoClipRect r = MBStillTextArea(edit_.texts[size_t(i)], e.width(), e.height());
    if (f.x() >= r.x && f.x() <= r.x + r.width && f.y() >= r.y && f.y() <= r.y + r.height) return i;
  }
  return -1;
}

// ---- crop ---------------------------------------------------------------------

void Editor::BeginCrop() {
  if (!loaded_) return;
  tool_ = Tool::Crop;
  // A zero width or height means that no area has been chosen.
  cropArea_ = {0, 0, 0, 0};
  selected_ = -1;
  Rerender();
}

OrvoClipRect Editor::SetCrop(const OrvoClipRect& area) {
  if (tool_ != Tool::Crop) return cropArea_;
  // The area is limited to the picture and to at least one pixel, and the adjusted one is returned
  // so that the caller can show it.
  cropArea_ = Inside(area, ShownSize());
  Update();
  return cropArea_;
}

void Editor::NotifyCropArea() {
  // The reported pixels are natural ones of the uncropped picture, independent of zoom and working
  // size.
  const QSizeF s = ShownSize();
  Notify(ImageNotifyCrop, PackArea(int(std::lround(cropArea_.x * s.width())), int(std::lround(cropArea_.y * s.height())),
                                   int(std::lround(cropArea_.width * s.width())),
                                   int(std::lround(cropArea_.height * s.height()))));
}

void Editor::EndCrop(bool apply) {
  if (tool_ != Tool::Crop) return;
  // Cleared before Commit, so that its redraw already uses the cropped view.
  tool_ = Tool::None;
  if (apply && cropArea_.width > 0 && cropArea_.height > 0) {
    tagStillEdit next = edit_;
    // Texts keep their place on the picture: they move into the new area's
    // fractions.
    const OrvoClipRect old = next.cropValid ? next.crop : OrvoClipRect{0, 0, 1, 1};
    for (auto& t : next.texts) {
      // Goes from fractions of the old crop to fractions of the whole, then to those of the new
      // area. With no old crop, a text at 0.5 in a new area starting at 0.25 and 0.5 wide stays at
      // 0.5, while one at 0.1 is clamped to 0. A height of 0.1 becomes 0.2 when the area is half
      // as high, so the text keeps its size in pixels.
      const double x = old.x + t.x * old.width, y = old.y + t.y * old.height;
      t.x = std::clamp((x - cropArea_.x) / cropArea_.width, 0.0, 1.0);
      t.y = std::clamp((y - cropArea_.y) / cropArea_.height, 0.0, 1.0);
      t.height = std::clamp(t.height * old.height / cropArea_.height, 1e-3, 1.0);
    }
    next.cropValid = true;
    next.crop = cropArea_;
    Commit(next);
  }
  Rerender();
}

void Editor::RestoreCrop() {
  if (!edit_.cropValid) return;
  tagStillEdit next = edit_;
  const OrvoClipRect old = next.crop;
  for (auto& t : next.texts) {
    // The reverse of EndCrop's mapping: with a crop starting at 0.25 and 0.5 wide, 0.5 becomes
    // 0.25 + 0.5 * 0.5 = 0.5 of the whole.
    t.x = old.x + t.x * old.width;
    t.y = old.y + t.y * old.height;
    t.height = std::clamp(t.height * old.height, 1e-3, 1.0);
  }
  next.cropValid = false;
  next.crop = {0, 0, 1, 1};
  Commit(next);
  if (tool_ == Tool::Crop) {
    cropArea_ = {0, 0, 0, 0};
    Notify(ImageNotifyCrop, INT64_MAX);
  }
}

// ---- effects ------------------------------------------------------------------

void Editor::BeginEffect() {
  if (!loaded_) return;
  tool_ = Tool::Effect;
  selected_ = -1;
  pending_.reset();
  tiles_.clear();
  // The enumeration callbacks capture nothing and reach this list and the current tile through
  // their user pointers.
  std::vector<Tile> tiles;
  OrvoEnumEffect(
      [](const tagEffectDesc* d, void* user) -> int {
        if (!d) return 0;
        Tile t;
        t.id = d->id;
        // The search stops at the array's length, so a name that fills it without a zero is still
        // read within bounds.
        t.name = QString::fromUtf16(d->name, std::find(d->name, d->name + kPixfxNameChars, u'\0') - d->name);
        t.enumerator = d->enumParams;
        if (t.enumerator)
          t.enumerator(
              d->id,
              [](const tagEffectParam* prm, void* u) -> int {
                if (!prm) return 0;
                auto* tile = static_cast<Tile*>(u);
                // An effect entry holds three values, so parameters with other indexes are left
                // out.
                if (prm->index >= 0 && prm->index < 3) tile->defaults[prm->index] = prm->defaultValue;
                return 1;
              },
              &t);
        static_cast<std::vector<Tile>*>(user)->push_back(std::move(t));
        return 1;
      },
      &tiles);
  // Each tile shows the picture as it is now with the effect at its defaults.
  QImage base = rendered_.scaled(kTileW, kTileH, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
  for (Tile& t : tiles) {
    // The effect is drawn in place, so each tile needs its own pixels.
    t.preview = base.copy();
    tagVideoFrame f = FrameOf(t.preview);
    const tagEffectValues v{t.id, {t.defaults[0], t.defaults[1], t.defaults[2]}};
    OrvoDoEffect(&f, &v, 0);
  }
  tiles_ = std::move(tiles);
  tilesScroll_ = 0;
  LayoutTiles();
  Rerender();
}

void Editor::LayoutTiles() {
  // Twelve tiles need 8 + 12 * 72 = 872 pixels, so a canvas 800 wide can scroll the row by up to
  // 72. Call this after a change of the tile count, the row's scroll or the canvas width.
  const double row = kTileGap + double(tiles_.size()) * (kTileW + kTileGap);
  tilesScroll_ = std::clamp(tilesScroll_, 0.0, std::max(0.0, row - canvasSize_.width()));
  for (size_t i = 0; i < tiles_.size(); ++i)
    tiles_[i].box = QRectF(kTileGap + double(i) * (kTileW + kTileGap) - tilesScroll_, kTileGap, kTileW, kTileH + kTileText);
}

void Editor::ExecuteEffect(int id, const int32_t* values, int count) {
  if (tool_ != Tool::Effect) return;
  tagVideoEffectEntry e{uint32_t(id), 0, 0, 0};
  const auto tile = std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& t) { return t.id == id; });
  if (!values || count <= 0) {
    // Without values the tile's defaults are used; an id that has no tile keeps zeros.
    if (tile != tiles_.end()) e = {uint32_t(id), tile->defaults[0], tile->defaults[1], tile->defaults[2]};
  } else {
    e.value1 = values[0];
    e.value2 = count > 1 ? values[1] : 0;
    e.value3 = count > 2 ? values[2] : 0;
  }
  // Replaces the previous trial effect, so trying several does not stack them.
  pending_ = e;
  Rerender();
}

void Editor::EndEffect(bool apply) {
  if (tool_ != Tool::Effect) return;
  tool_ = Tool::None;
  if (apply && pending_ && edit_.effects.size() < size_t(kMaxVideoEffects)) {
    tagStillEdit next = edit_;
    next.effects.push_back(*pending_);
    // Must come before Commit: its redraw would otherwise add the pending effect on top of the one
    // just stored and show it twice.
    pending_.reset();
    tiles_.clear();
    Commit(next);
  }
  pending_.reset();
  tiles_.clear();
  Rerender();
}

void Editor::RestoreEffect() {
  tagStillEdit next = edit_;
  // All effects go in one step, so a single undo brings them back.
  next.effects.clear();
  Commit(next);
}

// ---- turns and flips ------------------------------------------------------------

void Editor::Rotate(int quarterTurns) {
  // Accepts one or three quarter turns; a half turn takes two calls.
  if (!loaded_ || (quarterTurns != 1 && quarterTurns != 3)) return;
  tagStillEdit next = edit_;
  MBTurnStillEdit(next, quarterTurns, natural_.width(), natural_.height());
  Commit(next);
}

void Editor::Flip(bool vertical) {
  if (!loaded_) return;
  tagStillEdit next = edit_;
  MBFlipStillEdit(next, vertical);
  Commit(next);
}

void Editor::RestoreRotate() {
  if (!CanRestoreRotate()) return;
  tagStillEdit next = edit_;
  if (next.mirror) MBFlipStillEdit(next, false);
  // The turn count is read after the flip, from the updated record. One recorded turn is completed
  // to a full circle by three more.
  MBTurnStillEdit(next, 4 - next.turns, natural_.width(), natural_.height());
  Commit(next);
}

// ---- the canvas's mouse and keys ---------------------------------------------------

void Editor::MousePress(QPointF at, bool doubleClick) {
  lastPointer_ = at;
  if (!loaded_) return;
  if (tool_ == Tool::Effect) {
    for (const Tile& t : tiles_) {
      if (!t.box.contains(at)) continue;
      pending_ = tagVideoEffectEntry{uint32_t(t.id), t.defaults[0], t.defaults[1], t.defaults[2]};
      // The notification points at this member, which stays in place when pending_ is reset by
      // EndEffect.
      pendingEntry_ = *pending_;
      choice_ = {&pendingEntry_, t.enumerator};
      Rerender();
      Notify(ImageNotifyEffect, int64_t(reinterpret_cast<intptr_t>(&choice_)));
      if (doubleClick) {
        // EndEffect empties tiles_, which ends the life of t, so the loop must be left right after
        // this.
        EndEffect(true);
        Notify(ImageNotifyEffect, INT64_MIN);
      }
      return;
    }
    return;
  }
  const QPointF f = ToPicture(at);
  dragFrom_ = at;
  // The record at the start of the drag is what MouseMove measures from and what MouseRelease
  // gives to the history.
  dragStart_ = edit_;
  dragMoved_ = false;
  if (tool_ == Tool::Crop) {
    const bool inside = f.x() >= cropArea_.x && f.x() <= cropArea_.x + cropArea_.width && f.y() >= cropArea_.y &&
                        f.y() <= cropArea_.y + cropArea_.height;
    if (doubleClick && inside && cropArea_.width > 0) {
      EndCrop(true);
      Notify(ImageNotifyCrop, INT64_MIN);
      return;
    }
    drag_ = Drag::Crop;
    return;
  }
  const int hit = TextAt(f);
  if (tool_ != Tool::Text) {
    if (hit < 0) return;
    // A text clicked outside the text tool opens the tool on it.
    tool_ = Tool::Text;
    Rerender();
    Notify(ImageNotifyText, 0);
  }
  // Clicking the selected text again keeps the selection and its typing run; clicking beside the
  // texts passes -1 and deselects.
  if (hit != selected_) Select(hit);
  drag_ = hit >= 0 ? Drag::Text : Drag::None;
}

void Editor::MouseMove(QPointF at) {
  if (drag_ == Drag::None) return;
  const QRectF r = PictureRect();
  if (r.isEmpty()) return;
  // Movement under 3 pixels still counts as a click. Once the limit is passed it remains a drag,
  // even if the pointer comes back.
  if (!dragMoved_ && (at - dragFrom_).manhattanLength() < 3) return;
  dragMoved_ = true;
  if (drag_ == Drag::Crop) {
    const QPointF a = ToPicture(dragFrom_), b = ToPicture(at);
    const auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const double x0 = c(std::min(a.x(), b.x())), x1 = c(std::max(a.x(), b.x()));
    const double y0 = c(std::min(a.y(), b.y())), y1 = c(std::max(a.y(), b.y()));
    // A drag straight along one axis has no extent on the other, and Inside gives it one pixel
    // there.
    cropArea_ = Inside({x0, y0, x1 - x0, y1 - y0}, ShownSize());
    Update();
    NotifyCropArea();
    return;
  }
  if (selected_ < 0 || selected_ >= int(dragStart_.texts.size())) return;
  tagStillText& t = edit_.texts[size_t(selected_)];
  const tagStillText& t0 = dragStart_.texts[size_t(selected_)];
  // The offset is added to the starting place, not to the last one, so a text pushed past an edge
  // returns with the pointer. On a picture shown 500 wide, moving 50 pixels adds 0.1.
  t.x = std::clamp(t0.x + (at.x() - dragFrom_.x()) / r.width(), 0.0, 1.0);
  t.y = std::clamp(t0.y + (at.y() - dragFrom_.y()) / r.height(), 0.0, 1.0);
  Rerender();
}

void Editor::MouseRelease(QPointF at) {
  // Applies the final position before the drag ends; with no drag under way it does nothing.
  MouseMove(at);
  const Drag was = std::exchange(drag_, Drag::None);
  if (was == Drag::Crop && !dragMoved_ && cropArea_.width > 0) {
    // A click without a drag clears the area.
    cropArea_ = {0, 0, 0, 0};
    Update();
    Notify(ImageNotifyCrop, INT64_MAX);
  }
  if (was == Drag::Text && dragMoved_) {
    // The whole drag is one step of the history.
    const tagStillEdit moved = edit_;
    // The drag has already changed edit_. Without putting the old record back, Commit would find
    // no difference and store no undo step.
    edit_ = dragStart_;
    Commit(moved);
    Notify(ImageNotifyText, INT64_MAX);
  }
}

bool Editor::Key(int key, const QString& text) {
  if (!loaded_) return false;
  const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
  const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
  const QRectF r = PictureRect();
  if (tool_ == Tool::Text && selected_ >= 0 && selected_ < int(edit_.texts.size())) {
    tagStillEdit next = edit_;
    tagStillText& t = next.texts[size_t(selected_)];
    if (dx || dy) {
      // One key press moves the text by one canvas pixel: 0.0025 on a picture shown 400 wide.
      t.x = std::clamp(t.x + dx / std::max(r.width(), 1.0), 0.0, 1.0);
      t.y = std::clamp(t.y + dy / std::max(r.height(), 1.0), 0.0, 1.0);
    } else if (key == Qt::Key_Backspace) {
      if (placeholder_) t.text.clear();
      if (!t.text.empty()) t.text.pop_back();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      t.text += u'\n';
    } else if (!text.isEmpty() && text.at(0).isPrint()) {
      if (placeholder_) t.text.clear();
      t.text += text.toStdU16String();
    } else {
      return false;
    }
    if (t.text.size() > size_t(kMaxStillTextChars)) t.text.resize(kMaxStillTextChars);
    placeholder_ = false;
    // A run of typing is one step of the history.
    if (typing_ && !undo_.empty() && !(dx || dy)) {
      // Bypasses Commit because the undo entry made at the start of the run already holds the text
      // from before it.
      edit_ = next;
      Rerender();
    } else {
      Commit(next);
      // An arrow key ends the run, so characters typed after a move form their own step.
      typing_ = !(dx || dy);
    }
    Notify(ImageNotifyText, INT64_MAX);
    return true;
  }
  if (tool_ == Tool::Crop && cropArea_.width > 0 && (dx || dy)) {
    const QSizeF s = ShownSize();
    // Moves by one natural pixel, unlike texts, which move by one canvas pixel: 0.0005 on a
    // picture 2000 wide.
    cropArea_ = Inside({cropArea_.x + dx / s.width(), cropArea_.y + dy / s.height(), cropArea_.width, cropArea_.height}, s);
    Update();
    NotifyCropArea();
    return true;
  }
  if (dx || dy) {
    // Arrows scroll through Wheel, which subtracts half the delta: Down passes -40 and moves the
    // view 20 pixels further down.
    Wheel(-(dy ? dy : 0) * 40, false);
    if (dx) Wheel(-dx * 40, true);
    return true;
  }
  return false;
}

}  // namespace imageproc
