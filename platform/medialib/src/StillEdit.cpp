// Still edits: the handle, the record, the geometry of turns and flips, and
// the one drawing of an edited still that clips and the editor share.
#include "StillEdit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <new>

#include "EditContext.h"
#include "Picture.h"
#include "RecordIO.h"
#include "VideoFrame.h"
#include "qvlog.h"

using namespace medialib;

namespace {
constexpr char16_t kStillTag[] = u"Still Edit Data";
constexpr uint32_t kStillRecordVersion = 1;

// std::clamp lets a NaN through, so values are passed through here before they are clamped.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A point of the turned picture after one more visual operation.
OrvoPoint TurnPoint(OrvoPoint p) { return {1.0 - p.y, p.x}; }  // a quarter turn clockwise
OrvoPoint MirrorPoint(OrvoPoint p) { return {1.0 - p.x, p.y}; }
OrvoPoint FlipPoint(OrvoPoint p) { return {p.x, 1.0 - p.y}; }

// Two opposite corners are mapped, and min and abs sort out which one ends up top left. A quarter
// turn takes x 0.1, y 0.2, width 0.3, height 0.4 to corners (0.8, 0.1) and (0.4, 0.4), so to x
// 0.4, y 0.1, width 0.4, height 0.3.
template <typename Map>
OrvoClipRect MapRect(const OrvoClipRect& r, Map map) {
  const OrvoPoint a = map(OrvoPoint{r.x, r.y}), b = map(OrvoPoint{r.x + r.width, r.y + r.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The crop is mapped even while cropValid is false, so switching it on later still picks the same
// part of the picture. Text heights are left alone here; MBTurnStillEdit rescales them itself.
template <typename Map>
void MapAll(tagStillEdit& e, Map map) {
  e.crop = MapRect(e.crop, map);
  for (auto& t : e.texts) {
    const OrvoPoint p = map(OrvoPoint{t.x, t.y});
    t.x = p.x;
    t.y = p.y;
  }
}

// The pixel size comes from the caller, a fraction of the picture's height, and f.size is not
// used. That keeps a text in proportion at any output size.
QFont TextFont(const tagOrvoFont& f, double pixelHeight) {
  // The search is bounded because a face name may fill all 32 units without a NUL.
  const WCHAR* end = std::find(f.face, f.face + 32, u'\0');
  QFont font(QString::fromUtf16(f.face, end - f.face));
  font.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
  font.setBold(f.style & 1);
  font.setItalic(f.style & 2);
  font.setUnderline(f.style & 4);
  font.setStrikeOut(f.style & 8);
  return font;
}

// Where a text lies on a picture of w x h pixels, centred on its place.
QRectF TextBox(const tagStillText& t, int w, int h) {
  const QFont font = TextFont(t.font, t.height * h);
  // An empty text is measured as one space, so its box still has the height of a line.
  const QString text = t.text.empty() ? QStringLiteral(" ") : QString::fromStdU16String(t.text);
  // Just the size of this box matters. Its position is dropped, and the box is centred on the
  // text's place instead.
  const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
  const QPointF centre(t.x * w, t.y * h);
  return QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box.size());
}

// The source pixels to the output frame: turn, mirror, then the crop (or
// the whole turned picture) stretched over the output.
QTransform SourceToOutput(const tagStillEdit& e, double sw, double sh, int outW, int outH, bool crop) {
  QTransform turn;
  switch (e.turns & 3) {
    case 1:
      // The last two numbers shift the turned picture back to start at 0, 0. Here x becomes sh - y
      // and y becomes x, so the source's top left lands at the top right.
      turn = QTransform(0, 1, -1, 0, sh, 0);
      break;
    case 2:
      turn = QTransform(-1, 0, 0, -1, sw, sh);
      break;
    case 3:
      turn = QTransform(0, -1, 1, 0, 0, sw);
      break;
    default:
      break;
  }
  const double ow = (e.turns & 1) ? sh : sw, oh = (e.turns & 1) ? sw : sh;
  // The mirror is multiplied in after the turn, so it works on the turned picture and uses its
  // width ow. MBTurnStillEdit and MBFlipStillEdit count on this order.
  if (e.mirror) turn *= QTransform(-1, 0, 0, 1, ow, 0);
  const OrvoClipRect c = crop && e.cropValid ? e.crop : OrvoClipRect{0, 0, 1, 1};
  // The small floor keeps the divisions below from dividing by zero. With ow 400, crop x 0.25,
  // crop width 0.5 and outW 100, the scale is 0.5 and the shift -50, so pixels 100 to 300 fill the
  // output.
  const double cx = c.x * ow, cy = c.y * oh, cw = std::max(c.width * ow, 1e-6), ch = std::max(c.height * oh, 1e-6);
  return turn * QTransform(outW / cw, 0, 0, outH / ch, -cx * outW / cw, -cy * outH / ch);
}
}  // namespace

// All 32 units of the face are compared, including those after the NUL, so equal names with
// different leftovers count as different.
bool tagStillText::operator==(const tagStillText& o) const {
  return text == o.text && std::equal(font.face, font.face + 32, o.font.face) && font.size == o.font.size &&
         font.color == o.font.color && font.style == o.font.style && x == o.x && y == o.y && height == o.height;
}

// The crop counts even when cropValid is false, and effects and texts must match in order as well
// as in value.
bool tagStillEdit::operator==(const tagStillEdit& o) const {
  const auto sameEffects = [&] {
    // The sizes are compared first because this form of std::equal takes the second list's length
    // on trust.
    return effects.size() == o.effects.size() &&
           std::equal(effects.begin(), effects.end(), o.effects.begin(), [](const auto& a, const auto& b) {
             return a.id == b.id && a.value1 == b.value1 && a.value2 == b.value2 && a.value3 == b.value3;
           });
  };
  return turns == o.turns && mirror == o.mirror && cropValid == o.cropValid && crop.x == o.crop.x &&
         crop.y == o.crop.y && crop.width == o.crop.width && crop.height == o.crop.height && sameEffects() &&
         texts == o.texts;
}

namespace medialib {

// Brings an edit into the ranges the drawing code expects. MBSetStillEdit and ReadStillEdit both
// pass through here before an edit is kept or handed out.
void NormaliseStillEdit(tagStillEdit& e) {
  // The extra 4 handles negative turns, since % keeps the sign: -1 becomes 3.
  e.turns = ((e.turns % 4) + 4) % 4;
  e.crop = InsideUnit(e.crop);
  if (e.effects.size() > size_t(kMaxVideoEffects)) e.effects.resize(kMaxVideoEffects);
  if (e.texts.size() > size_t(kMaxStillTexts)) e.texts.resize(kMaxStillTexts);
  for (auto& t : e.texts) {
    if (t.text.size() > size_t(kMaxStillTextChars)) t.text.resize(kMaxStillTextChars);
    t.font.face[31] = 0;
    t.x = std::clamp(Finite(t.x, 0.5), 0.0, 1.0);
    t.y = std::clamp(Finite(t.y, 0.5), 0.0, 1.0);
    t.height = std::clamp(Finite(t.height, 0.05), 1e-3, 1.0);
  }
}

// Null is refused silently, while a handle of another kind is also logged. Callers treat the null
// result as failure.
StillEditData* StillOf(void* handle) {
  const EditKind k = KindOf(handle);
  if (k == EditKind::Still) return static_cast<StillEditData*>(handle);
  if (handle) OrvoPrintfTextA("Edit data refused: not a still edit.");
  return nullptr;
}

// The order and widths of the fields must match ReadStillEdit, and a change to them needs a new
// kStillRecordVersion. Lists longer than kMaxVideoEffects or kMaxStillTexts would be refused on
// reading, so the edit should be normalised first.
bool WriteStillEdit(CQVMemoryStream* s, const tagStillEdit& e) {
  if (!WriteTag(s, kStillTag) || !WriteU32(s, kStillRecordVersion) || !WriteU32(s, uint32_t(e.turns)) ||
      !WriteU32(s, e.mirror) || !WriteU32(s, e.cropValid) || !WriteRect(s, e.crop) ||
      !WriteU32(s, uint32_t(e.effects.size())))
    return false;
  for (const auto& x : e.effects)
    if (!WriteU32(s, x.id) || !WriteU32(s, uint32_t(x.value1)) || !WriteU32(s, uint32_t(x.value2)) ||
        !WriteU32(s, uint32_t(x.value3)))
      return false;
  if (!WriteU32(s, uint32_t(e.texts.size()))) return false;
  for (const auto& t : e.texts)
    if (!WriteText(s, &t.text) || !WriteFont(s, t.font) || !WriteF64(s, t.x) || !WriteF64(s, t.y) ||
        !WriteF64(s, t.height))
      return false;
  return true;
}

bool ReadStillEdit(CQVMemoryStream* s, tagStillEdit& out) {
  // Reading goes into a local edit, so out keeps its old value when the record is cut short or
  // refused.
  tagStillEdit e;
  uint32_t version = 0, turns = 0, mirror = 0, crop = 0, count = 0;
  if (!ReadTag(s, kStillTag) || !ReadU32(s, version) || version != kStillRecordVersion || !ReadU32(s, turns) ||
      !ReadU32(s, mirror) || !ReadU32(s, crop) || !ReadRect(s, e.crop) || !ReadU32(s, count) ||
      count > uint32_t(kMaxVideoEffects))
    return false;
  e.effects.resize(count);
  for (auto& x : e.effects)
    if (!ReadU32(s, x.id) || !ReadI32(s, x.value1) || !ReadI32(s, x.value2) || !ReadI32(s, x.value3)) return false;
  // The count is checked before the resize, so a damaged record cannot ask for a huge list.
  if (!ReadU32(s, count) || count > uint32_t(kMaxStillTexts)) return false;
  e.texts.resize(count);
  for (auto& t : e.texts) {
    bool present = false;
    if (!ReadText(s, t.text, present, kMaxStillTextChars) || !ReadFont(s, t.font) || !ReadF64(s, t.x) ||
        !ReadF64(s, t.y) || !ReadF64(s, t.height))
      return false;
  }
  // Masking the unsigned value gives the same result as normalising the signed one: -1 is stored
  // as 0xFFFFFFFF and comes back as 3.
  e.turns = int(turns & 3);
  e.mirror = mirror != 0;
  e.cropValid = crop != 0;
  NormaliseStillEdit(e);
  out = std::move(e);
  return true;
}

// Fits the edited picture into the box, gets a source just large enough for it, and draws all
// stages into out. A colour still becomes a plain filled source and then takes the same path as a
// decoded one.
bool RenderEditedStill(const std::string& path, bool isColor, unsigned argb, double srcW, double srcH,
                       const tagStillEdit& e, int boxW, int boxH, Picture& out) {
  // Written as !(srcW > 0) so that a NaN size is refused too.
  if (boxW <= 0 || boxH <= 0 || !(srcW > 0) || !(srcH > 0)) return false;
  double ew, eh;
  MBStillEditSize(e, srcW, srcH, ew, eh);
  const FitRect r = FitPicture(boxW, boxH, ew, eh);
  // The source is decoded at the size the crop needs for r, no larger than
  // it is.
  const double scale = std::min(1.0, std::max(double(r.w) / ew, double(r.h) / eh));
  // The whole source is scaled, not just the crop. If a 4000 x 3000 still is cropped to 2000 x
  // 1500 and r is 500 x 375, the scale is 0.25 and the decode asks for 1000 x 750, whose cropped
  // part is 500 x 375.
  const int needW = std::max(1, int(std::ceil(srcW * scale))), needH = std::max(1, int(std::ceil(srcH * scale)));
  Picture src;
  if (isColor) {
    src.width = std::max(1, std::min(needW, int(srcW)));
    src.height = std::max(1, std::min(needH, int(srcH)));
    src.pixels.assign(size_t(src.width) * src.height, argb);
  } else if (!DecodeStill(path, needW, needH, src, nullptr, nullptr)) {
    return false;
  }
  // out is replaced once the source is at hand, so a failed decode leaves it as it was.
  out = Picture{};
  out.width = r.w;
  out.height = r.h;
  out.pixels.assign(size_t(r.w) * r.h, 0);
  tagVideoFrame dst = FrameView(out);
  MBDrawStillEdit(FrameView(src), e, dst, StillStageAll);
  // Checked after the drawing, because the source's alpha, the effects and the texts all shape the
  // final pixels.
  out.opaque = AllOpaque(out);
  return true;
}

}  // namespace medialib

int MBGetEditDataKind(void* data) {
  switch (KindOf(data)) {
    case EditKind::Video:
      return EditDataVideo;
    case EditKind::Still:
      return EditDataStill;
    default:
      return EditDataNone;
  }
}

void* MBMallocStillEditData() { return new (std::nothrow) StillEditData; }

// The caller owns the copy and releases it with MBFreeVideoEditContext, which takes both kinds.
// The result is null for a null or unknown handle and when memory runs out.
void* MBCloneEditData(void* data) {
  switch (KindOf(data)) {
    case EditKind::Video: {
      auto* copy = new (std::nothrow) VideoEditContext;
      if (copy) copy->settings = static_cast<VideoEditContext*>(data)->Snapshot();
      return copy;
    }
    case EditKind::Still: {
      auto* copy = new (std::nothrow) StillEditData;
      if (copy) copy->edit = static_cast<StillEditData*>(data)->Snapshot();
      return copy;
    }
    default:
      return nullptr;
  }
}

bool MBGetStillEdit(void* data, tagStillEdit& out) {
  StillEditData* d = StillOf(data);
  if (!d) return false;
  out = d->Snapshot();
  return true;
}

bool MBSetStillEdit(void* data, const tagStillEdit& edit) {
  StillEditData* d = StillOf(data);
  if (!d) return false;
  // The copy is made and normalised before the lock is taken, so other users of the handle wait
  // just for the move.
  tagStillEdit copy = edit;
  NormaliseStillEdit(copy);
  std::lock_guard<std::mutex> g(d->lock);
  d->edit = std::move(copy);
  return true;
}

// Gives the edited picture's size in source pixels, at least 1 x 1. A 4000 x 3000 source with one
// turn and a crop of width 0.5 and height 1 gives 1500 x 4000.
void MBStillEditSize(const tagStillEdit& e, double srcW, double srcH, double& width, double& height) {
  width = (e.turns & 1) ? srcH : srcW;
  height = (e.turns & 1) ? srcW : srcH;
  if (e.cropValid) {
    width *= std::max(e.crop.width, 1e-4);
    height *= std::max(e.crop.height, 1e-4);
  }
  width = std::max(width, 1.0);
  height = std::max(height, 1.0);
}

void MBTurnStillEdit(tagStillEdit& e, int quarterTurns, double srcW, double srcH) {
  // Turns counterclockwise become clockwise ones: -1 is done as three quarter turns.
  const int q = ((quarterTurns % 4) + 4) % 4;
  for (int i = 0; i < q; ++i) {
    double w, h;
    // The size must be taken before the crop and turns change. The old width becomes the new
    // height, so a text of 0.1 on a 2000 x 1000 picture, 100 pixels, becomes 0.05 of 2000.
    MBStillEditSize(e, srcW, srcH, w, h);
    MapAll(e, TurnPoint);
    // A text keeps its size in pixels as the picture's height changes.
    for (auto& t : e.texts) t.height = std::clamp(t.height * h / w, 1e-3, 1.0);
    // Turning a mirrored picture clockwise is mirroring one turned the
    // other way.
    e.turns = (e.turns + (e.mirror ? 3 : 1)) & 3;
  }
}

// Texts move with the picture but their letters stay readable, since they are drawn after the turn
// and mirror. Flipping twice the same way restores the turns and the mirror flag.
void MBFlipStillEdit(tagStillEdit& e, bool vertical) {
  if (vertical) {
    MapAll(e, FlipPoint);
    e.turns = (e.turns + 2) & 3;  // a vertical flip is a mirror after a half turn
  } else {
    MapAll(e, MirrorPoint);
  }
  e.mirror = !e.mirror;
}

// Uses the same TextBox as the drawing, so the area matches what is drawn, in fractions of the
// picture. Without a picture size or an application object it is an empty area at the text's
// place.
OrvoClipRect MBStillTextArea(const tagStillText& text, int pictureW, int pictureH) {
  if (pictureW <= 0 || pictureH <= 0 || !QGuiApplication::instance()) return {text.x, text.y, 0, 0};
  const QRectF r = TextBox(text, pictureW, pictureH);
  return {r.x() / pictureW, r.y() / pictureH, r.width() / pictureW, r.height() / pictureH};
}

bool MBDrawStillEdit(const tagVideoFrame& source, const tagStillEdit& e, tagVideoFrame& out, unsigned stages) {
  if (!source.bits || source.width <= 0 || source.height <= 0 || !out.bits || out.width <= 0 || out.height <= 0)
    return false;
  // Both images wrap the callers' pixels without copying them, so painting on target writes
  // straight into out.bits.
  const QImage src(source.bits, source.width, source.height, source.pitch, QImage::Format_ARGB32);
  QImage target(out.bits, out.width, out.height, out.pitch, QImage::Format_ARGB32);
  const bool crop = stages & StillStageCrop;
  {
    // This painter lives in its own block so that it has finished before the effects work on the
    // same pixels.
    QPainter p(&target);
    // Source mode replaces pixels instead of blending, so the clear really empties old content and
    // the still's own alpha reaches the output.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(target.rect(), Qt::transparent);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(SourceToOutput(e, source.width, source.height, out.width, out.height, crop));
    p.drawImage(QPointF(0, 0), src);
  }
  bool ok = true;
  // Effects run on the turned, cropped and scaled output, before the texts, so they do not alter
  // the lettering. A failure is remembered, but the texts are still drawn.
  if ((stages & StillStageEffects) && !e.effects.empty()) ok = RunEffects(e.effects, out);
  // Text places are fractions of the cropped picture, so without the crop stage they would land
  // wrongly and are left out.
  if (!(stages & StillStageTexts) || !crop || e.texts.empty()) return ok;
  // Text needs the application object the programs create.
  if (!QGuiApplication::instance()) return false;
  // A fresh painter has no transform and blends normally, which keeps texts upright and lets the
  // picture show around the letters.
  QPainter p(&target);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::Antialiasing);
  for (const auto& t : e.texts) {
    p.setFont(TextFont(t.font, t.height * out.height));
    p.setPen(QColor::fromRgba(t.font.color));
    p.drawText(TextBox(t, out.width, out.height), Qt::AlignCenter, QString::fromStdU16String(t.text));
  }
  return ok;
}
