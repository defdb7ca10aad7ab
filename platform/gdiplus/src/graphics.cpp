// The graphics: images, transforms, clipping, lines, rectangles and paths.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <QThread>
#include <QThreadPool>

#include "RowSlices.h"
#include "gdiplus/pixels.h"
#include "gdiplus/qt_bridge.h"
#include "objects.h"
#include "scaled.h"

namespace Gdiplus {
namespace {

QColor ToQColor(ARGB argb) { return QColor::fromRgba(argb); }

QPen MakePen(const GpPen& pen) {
  QPen p(ToQColor(pen.color));
  // Zero or negative widths draw the thinnest line, one pixel.
  p.setWidthF(pen.width > 0 ? pen.width : 0);
  p.setJoinStyle(Qt::MiterJoin);
  // Thin solid lines include both end pixels; wider ones end flat.
  p.setCapStyle(pen.dash == DashStyleSolid && pen.width <= 1 ? Qt::SquareCap : Qt::FlatCap);
  switch (pen.dash) {
    case DashStyleSolid: break;
    case DashStyleDash: p.setDashPattern({3, 1}); break;
    case DashStyleDot: p.setDashPattern({1, 1}); break;
    case DashStyleDashDot: p.setDashPattern({3, 1, 1, 1}); break;
    case DashStyleDashDotDot: p.setDashPattern({3, 1, 1, 1, 1, 1}); break;
  }
  return p;
}

QImage HatchTile(ARGB fore, ARGB back) {
  // Large checkerboard: 4 x 4 squares, the foreground at the origin.
  QImage tile(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<ARGB*>(tile.scanLine(y));
    for (int x = 0; x < 8; ++x) row[x] = ((x / 4 + y / 4) % 2 == 0) ? fore : back;
  }
  return tile;
}

// Identity except the alpha-to-alpha factor: drawn as opacity.
bool AlphaOnly(const ColorMatrix& cm, double* alpha) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      if (i == 3 && j == 3) continue;
      if (cm.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    }
  if (!(cm.m[3][3] >= 0 && cm.m[3][3] <= 1)) return false;
  *alpha = cm.m[3][3];
  return true;
}

// Straight colour through the matrix, clamped.
QImage ApplyColorMatrix(const QImage& source, const ColorMatrix& cm) {
  QImage out = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<ARGB*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const ARGB p = row[x];
      const float in[5] = {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f,
                           (p >> 24) / 255.0f, 1.0f};
      ARGB c[4];
      for (int j = 0; j < 4; ++j) {
        float v = 0;
        for (int i = 0; i < 5; ++i) v += in[i] * cm.m[i][j];
        c[j] = static_cast<ARGB>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      }
      row[x] = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
    }
  }
  return out;
}

// Source-over of straight-alpha pixels, exact: over transparent black the
// source comes out unchanged, and a transparent source changes nothing.
inline ARGB BlendStraight(ARGB d, ARGB s, uint32_t sa) {
  if (sa == 0) return d;
  if (sa == 255) return s | 0xFF000000u;
  const uint32_t da = d >> 24, inv = 255 - sa;
  const uint32_t a255 = sa * 255 + da * inv;  // result alpha x 255
  auto mix = [&](int shift) {
    const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    return ((sc * sa * 255 + dc * da * inv + a255 / 2) / a255) << shift;
  };
  return (((a255 + 127) / 255) << 24) | mix(16) | mix(8) | mix(0);
}

// The source pixels and the whole-pixel shift of a translation-only
// placement; false when either is fractional or out of range.
bool WholePixels(const QRectF& part, const QTransform& final, QRect* from, QPoint* offset) {
  if (final.type() > QTransform::TxTranslate) return false;
  *from = part.toRect();
  if (QRectF(*from) != part || final.dx() != std::floor(final.dx()) || final.dy() != std::floor(final.dy()))
    return false;
  if (std::fabs(final.dx()) > 1e9 || std::fabs(final.dy()) > 1e9) return false;
  *offset = QPoint(static_cast<int>(final.dx()), static_cast<int>(final.dy()));
  return true;
}

// Whole-pixel placement without clip or scaling: blended here, exactly, in
// straight alpha (the painter would round through premultiplied colour).
bool TryBlitExact(GpGraphics* g, const QImage& source, const QRectF& part, const QTransform& final, double opacity) {
  QImage& target = *g->target;
  if (!g->clip.infinite || target.format() != QImage::Format_ARGB32 || final.type() > QTransform::TxTranslate)
    return false;
  QRect from;
  QPoint offset;
  if (!WholePixels(part, final, &from, &offset)) return false;
  const QRect to = from.translated(offset).intersected(target.rect());
  for (int y = to.top(); y <= to.bottom(); ++y)
    BlendPixelsOver(reinterpret_cast<ARGB*>(target.scanLine(y)) + to.left(),
                    reinterpret_cast<const ARGB*>(source.constScanLine(y - offset.y())) + (to.left() - offset.x()),
                    to.width(), opacity);
  return true;
}

// Copies count runs of pixels of an opaque picture, run(i) giving run i,
// each checked just before it is copied, in one pass on this thread (bands
// on other threads would add a hand-off to each of the many draws of a
// frame). False at the first pixel that is not opaque: the caller leaves
// the whole draw to the painter, which puts over the runs copied so far
// the same opaque pixels.
struct RowCopy {
  ARGB* to;
  const ARGB* from;
  int n;
};
template <typename Run>
bool CopyOpaqueRows(int count, Run run) {
  for (int i = 0; i < count; ++i) {
    const RowCopy r = run(i);
    if (!AllOpaque(r.from, r.n)) return false;
    std::memcpy(r.to, r.from, static_cast<size_t>(r.n) * 4);
  }
  return true;
}

// The device pixels a painter's rectangle clip leaves: edges rounded to
// the nearest pixel boundary, halves upwards.
QRect ClipPixels(const QRectF& r) {
  auto edge = [](double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
  const int left = edge(r.left()), top = edge(r.top()), right = edge(r.right()), bottom = edge(r.bottom());
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Whole-pixel placement of an opaque image, unscaled, at full opacity,
// under a clip of whole-pixel rectangles or of one rectangle: the painter
// would put the source pixels there unchanged, so the rows are copied (the
// band and cell transitions draw a hundred such pieces a frame). False
// leaves it to the painter.
bool TryCopyClipped(GpGraphics* g, const QImage& source, const QRectF& part, const QTransform& final, double opacity) {
  QImage& target = *g->target;
  if (g->clip.infinite || opacity != 1 || target.format() != QImage::Format_ARGB32 ||
      source.format() != QImage::Format_ARGB32 || final.type() > QTransform::TxTranslate)
    return false;
  QRegion clip;
  QRectF rect;
  if (g->clip.pixels)
    clip = *g->clip.pixels;
  else if (IsAxisRect(g->clip.path, &rect))
    clip = ClipPixels(rect);
  else
    return false;
  QRect from;
  QPoint offset;
  if (!WholePixels(part, final, &from, &offset)) return false;
  const QRegion area = clip.intersected(from.translated(offset).intersected(target.rect()));
  auto sourceRow = [&](int y, int x) {
    return reinterpret_cast<const ARGB*>(source.constScanLine(y - offset.y())) + (x - offset.x());
  };
  // Anything not opaque is blended, which only the painter does alike.
  for (const QRect& to : area)
    for (int y = to.top(); y <= to.bottom(); ++y)
      if (!AllOpaque(sourceRow(y, to.left()), to.width())) return false;
  for (const QRect& to : area)
    for (int y = to.top(); y <= to.bottom(); ++y)
      std::memcpy(reinterpret_cast<ARGB*>(target.scanLine(y)) + to.left(), sourceRow(y, to.left()),
                  static_cast<size_t>(to.width()) * 4);
  return true;
}

// A part of an opaque image at its own place, without transform, clip or
// fade, whose edges fall between pixels: the painter copies the pixels of
// the part with its edges rounded to the nearest pixel boundary (halves
// upwards), so they are copied here. False leaves it to the painter.
bool TryCopyRounded(GpGraphics* g, const QImage& source, const QRectF& part, const QTransform& final, double opacity) {
  QImage& target = *g->target;
  if (!g->clip.infinite || opacity != 1 || final.type() != QTransform::TxNone ||
      target.format() != QImage::Format_ARGB32 || source.format() != QImage::Format_ARGB32)
    return false;
  if (!(std::fabs(part.left()) < 1e9 && std::fabs(part.right()) < 1e9 && std::fabs(part.top()) < 1e9 &&
        std::fabs(part.bottom()) < 1e9))
    return false;
  const int left = qRound(part.left()), top = qRound(part.top()), right = qRound(part.right()),
            bottom = qRound(part.bottom());
  const QRect area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(target.rect());
  if (area.isEmpty() || !source.rect().contains(area)) return false;
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  return CopyOpaqueRows(area.height(), [&](int i) {
    const int y = area.top() + i;
    return RowCopy{reinterpret_cast<ARGB*>(bits + y * stride) + area.left(),
                   reinterpret_cast<const ARGB*>(source.constScanLine(y)) + area.left(), area.width()};
  });
}

// Copies the pixels of an opaque image placed at offset where the painter
// fills the clip path, found with a mask filled and scanned in bands of
// rows, each band copying its own runs; false at the first pixel that is
// not opaque.
bool CopyInPath(QImage& target, const QPainterPath& clip, const QImage& source, const QRect& from, QPoint offset) {
  const QRect area = from.translated(offset).intersected(target.rect());
  if (area.isEmpty()) return true;
  const QRect rows = clip.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(area);
  if (rows.isEmpty()) return true;
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  // A painter converts a path for drawing when it first fills it and keeps
  // that in the path's shared data: converted here, the path is only read
  // by the bands' painters.
  {
    thread_local QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pixel);
    p.fillPath(clip, QColor(0, 0, 0, 0));
  }
  return FillMask(
      target.size(), rows, true, [&](QPainter& p) { p.fillPath(clip, QColor(255, 255, 255)); },
      [&](const QImage& mask, int first, int end) {
        const int right = rows.right() + 1;
        for (int y = first; y < end; ++y) {
          const ARGB* from = reinterpret_cast<const ARGB*>(source.constScanLine(y - offset.y())) - offset.x();
          auto* to = reinterpret_cast<ARGB*>(bits + y * stride);
          for (int x = FirstFilled(mask, y, rows.left(), right); x < right;) {
            const int runEnd = FilledEnd(mask, y, x, right);
            if (!AllOpaque(from + x, runEnd - x)) return false;
            std::memcpy(to + x, from + x, static_cast<size_t>(runEnd - x) * 4);
            x = FirstFilled(mask, y, runEnd, right);
          }
        }
        return true;
      });
}

// Whether the painter clips to a path as it fills it, on this machine: an
// opaque picture drawn through a few clips both ways.
bool ClipsAsItFills() {
  static const bool same = [] {
    QImage picture(67, 41, QImage::Format_ARGB32), frame(59, 43, QImage::Format_ARGB32);
    uint32_t seed = 2463534242u;
    for (QImage* image : {&picture, &frame})
      for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
          seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
          reinterpret_cast<uint32_t*>(image->scanLine(y))[x] = 0xFF000000u | seed;
        }
    QPainterPath triangle, fold, pie, ellipse, two;
    triangle.addPolygon(QPolygonF({{0, 0}, {37.3, 0}, {0, 37.3}}));
    fold.addPolygon(QPolygonF({{21.6, 43}, {59, 43}, {59, 5.6}}));
    pie.moveTo(29.5, 21.5);
    pie.arcTo(QRectF(-10, -18, 79, 79), -90, 137.3);
    pie.closeSubpath();
    ellipse.addEllipse(QRectF(4.5, 3, 50, 37.5));
    two.addPolygon(QPolygonF({{3.2, 40.1}, {30.5, 2.7}, {55.9, 40.8}}));
    two.addEllipse(QRectF(20, 10, 21, 13));
    for (const QPainterPath& clip : {triangle, fold, pie, ellipse, two})
      for (const QPoint offset : {QPoint(0, 0), QPoint(-5, 3)}) {
        QImage painted = frame.copy(), copied = frame.copy();
        {
          QPainter p(&painted);
          p.setRenderHint(QPainter::SmoothPixmapTransform, true);
          p.setClipPath(clip);
          p.drawImage(QPointF(offset), picture);
        }
        if (!CopyInPath(copied, clip, picture, picture.rect(), offset) || copied != painted) return false;
      }
    return true;
  }();
  return same;
}

// Whole-pixel placement of an opaque image, unscaled, at full opacity,
// under a clip of a small polygon (a fold's triangle): the painter puts the
// source pixels unchanged where its clip lets it, so those runs are copied.
// Curved and many-sided clips (pies, stars) the painter draws on several
// threads at once, faster than the mask here. False leaves it to the
// painter.
bool TryCopyInPath(GpGraphics* g, const QImage& source, const QRectF& part, const QTransform& final, double opacity) {
  QImage& target = *g->target;
  if (g->clip.infinite || g->clip.pixels || opacity != 1 || target.format() != QImage::Format_ARGB32 ||
      source.format() != QImage::Format_ARGB32 || final.type() > QTransform::TxTranslate)
    return false;
  QRect from;
  QPoint offset;
  const QPainterPath& clip = g->clip.path;
  constexpr int kMaxCorners = 8;
  if (clip.elementCount() > kMaxCorners) return false;
  for (int i = 0; i < clip.elementCount(); ++i)
    if (clip.elementAt(i).isCurveTo()) return false;
  if (!WholePixels(part, final, &from, &offset) || !ClipsAsItFills()) return false;
  return CopyInPath(target, clip, source, from, offset);
}

// An upright scaled draw under at most a rectangle clip is sampled here
// rather than by the painter, with the same pixels.
bool TryDrawScaled(GpGraphics* g, const QImage& source, const QRectF& part, const QTransform& final, double opacity) {
  if (g->clip.infinite) return DrawScaledExact(*g->target, nullptr, source, part, final, opacity);
  QRectF rect;
  if (!IsAxisRect(g->clip.path, &rect)) return false;
  const QRect pixels = ClipPixels(rect);
  return DrawScaledExact(*g->target, &pixels, source, part, final, opacity);
}

// Qt's raster engine splits a blend of 96 spans or more over its thread
// pool and waits for it: on a busy machine the wake-ups cost more than the
// pixels, and a frame draws dozens of such calls. Bands of fewer spans
// stay on the caller's thread. A clip to whole rows only drops spans, so
// the pixels are the same for images scaled, sheared or turned by quarter
// turns; an image turned by any other angle takes another way through the
// engine, whose edge pixels differ under such a clip, and is left whole.
constexpr int kSpansPerBand = 88;

bool SameInBands(const QTransform& m) {
  switch (m.type()) {
    case QTransform::TxProject: return false;
    case QTransform::TxRotate: return m.m11() == 0 && m.m22() == 0;
    default: return true;
  }
}

// The spans each row from rows.top() on can hold: one for the drawn
// rectangle, cut into more by every two edges of the clip that cross the
// row (an upper bound; counted on the path flattened).
const std::vector<int>& SpansPerRow(const QRect& rows, const GpRegion& clip) {
  thread_local std::vector<int> spans;
  spans.assign(static_cast<size_t>(rows.height()) + 1, 0);
  if (!clip.infinite)
    for (const QPolygonF& polygon : clip.path.toSubpathPolygons()) {
      for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        // Rows whose centres the edge reaches.
        const double low = std::ceil(std::min(a.y(), b.y()) - 0.5), high = std::floor(std::max(a.y(), b.y()) - 0.5);
        const int from = static_cast<int>(std::clamp<double>(low, rows.top(), rows.bottom() + 1));
        const int to = static_cast<int>(std::clamp<double>(high + 1, rows.top(), rows.bottom() + 1));
        if (from >= to) continue;
        ++spans[static_cast<size_t>(from - rows.top())];
        --spans[static_cast<size_t>(to - rows.top())];
      }
    }
  int crossing = 0;
  for (int& n : spans) {
    crossing += n;
    n = 1 + (crossing + 1) / 2;
  }
  return spans;
}

// A band handed to another thread should hold at least this many pixels:
// fewer cost less to draw than to hand over. The painter samples a moved
// image several times faster than a scaled, sheared or turned one.
constexpr int kPoolBandPixels = 64 * 1024, kPoolBandSampledPixels = 16 * 1024;

// Runs draw(painter), which fills at most area (device space) under the
// painter's world transform and opacity and the graphics' clip, in bands
// of rows. Each band keeps the whole draw's transform and is only clipped
// to its rows, so each pixel is sampled as when drawn whole. Every painter
// call draws too few spans for the painter to hand them to its own pool; a
// large draw also has bands drawn on the row-band pool's threads (which
// watch for the next pass, where the painter's pool sleeps), each by its
// own painter over the same pixels set up as p.
template <typename Draw>
void InBands(QPainter& p, const QRectF& area, const GpRegion& clip, Draw&& draw) {
  const QRect device = p.device() ? QRect(0, 0, p.device()->width(), p.device()->height()) : QRect();
  // A pixel reached by a bilinear sample or a rounded edge lies within a
  // pixel of the area.
  QRect rows = area.toAlignedRect().adjusted(0, -1, 0, 1).intersected(device);
  if (!clip.infinite) rows = rows.intersected(clip.path.boundingRect().toAlignedRect().adjusted(0, -1, 0, 1));
  QThreadPool* pool = QThreadPool::globalInstance();
  const bool onPool = pool && pool->contains(QThread::currentThread());
  if (onPool || rows.isEmpty() || rows.height() * 2 < kSpansPerBand || !area.isValid() ||
      !SameInBands(p.worldTransform())) {
    draw(p);
    return;
  }
  const QTransform world = p.worldTransform();
  const std::vector<int>& spans = SpansPerRow(rows, clip);
  // Rows first to end - 1 (from rows.top()) on painter, in pieces of
  // fewer spans than the painter splits.
  // clipped: the painter is clipped to those rows already.
  auto inPieces = [&](QPainter& painter, int first, int end, bool clipped) {
    for (int top = rows.top() + first, last = rows.top() + end - 1; top <= last;) {
      int bottom = top, count = spans[static_cast<size_t>(top - rows.top())];
      while (bottom < last && count + spans[static_cast<size_t>(bottom + 1 - rows.top())] <= kSpansPerBand)
        count += spans[static_cast<size_t>(++bottom - rows.top())];
      if (top == rows.top() + first && bottom == last && (clipped || (first == 0 && end == rows.height()))) {
        draw(painter);
        return;
      }
      painter.save();
      painter.resetTransform();
      painter.setClipRect(QRect(0, top, device.width(), bottom + 1 - top), Qt::IntersectClip);
      painter.setWorldTransform(world);
      draw(painter);
      painter.restore();
      top = bottom + 1;
    }
  };
  auto* image = dynamic_cast<QImage*>(p.device());
  if (!image) {
    inPieces(p, 0, rows.height(), false);
    return;
  }
  // Each band's painter sets the clip anew; a clip path it finds the spans
  // of again, which costs less than the band's pixels. The path was
  // converted for clipping when p was clipped to it (a painter keeps that
  // in the path's shared data), so the bands' painters only read it.
  const double opacity = p.opacity();
  const QPainter::CompositionMode mode = p.compositionMode();
  const QPainter::RenderHints hints = p.renderHints();
  uchar* const bits = image->bits();  // the painter has it detached already
  const QImage& shape = *image;
  // The pool's bands count by bytes.
  const int bandPixels = world.type() <= QTransform::TxTranslate ? kPoolBandPixels : kPoolBandSampledPixels;
  const size_t bytesPerRow = rowslices::kMinBandBytes / std::max(1, bandPixels / rows.width());
  const std::thread::id caller = std::this_thread::get_id();
  rowslices::ForEachBand(rows.height(), bytesPerRow, [&](int first, int end) {
    if (std::this_thread::get_id() == caller) {
      inPieces(p, first, end, false);
      return;
    }
    QPainter band(&ViewOf(bits, shape));
    band.setRenderHints(hints);
    band.setCompositionMode(mode);
    if (!clip.infinite) band.setClipPath(clip.path);
    band.setClipRect(QRect(0, rows.top() + first, device.width(), end - first), Qt::IntersectClip);
    band.setWorldTransform(world);
    band.setOpacity(opacity);
    inPieces(band, first, end, true);
  });
}

// Draws the part src of the image, mapped to world space by toWorld.
Status DrawMapped(GpGraphics* g, GpImage* image, QRectF src, QTransform toWorld, const GpImageAttributes* attrs) {
  if (!g || !image) return InvalidParameter;
  if (!(src.width() > 0 && src.height() > 0) || !toWorld.isInvertible()) return InvalidParameter;
  const QRectF part = src.intersected(QRectF(image->image.rect()));
  if (part.isEmpty()) return Ok;
  const QImage* source = &image->image;
  QImage adjusted;
  // Drawing a bitmap onto itself reads from a snapshot.
  if (g->target->constBits() == source->constBits()) {
    adjusted = source->copy();
    source = &adjusted;
  }
  double opacity = 1;
  QRectF from = part;
  if (attrs && attrs->matrix && !AlphaOnly(*attrs->matrix, &opacity)) {
    const QRect area = part.toAlignedRect().intersected(source->rect());
    adjusted = ApplyColorMatrix(source->copy(area), *attrs->matrix);
    source = &adjusted;
    toWorld = QTransform::fromTranslate(area.x(), area.y()) * toWorld;
    from = part.translated(-area.x(), -area.y());
  }
  if (source->isNull()) return OutOfMemory;
  if (TryBlitExact(g, *source, from, toWorld * g->world, opacity)) return Ok;
  if (TryCopyClipped(g, *source, from, toWorld * g->world, opacity)) return Ok;
  if (TryCopyRounded(g, *source, from, toWorld * g->world, opacity)) return Ok;
  if (TryCopyInPath(g, *source, from, toWorld * g->world, opacity)) return Ok;
  if (TryDrawScaled(g, *source, from, toWorld * g->world, opacity)) return Ok;
  if (g->clip.infinite && DrawTurnedExact(*g->target, *source, from, toWorld * g->world, opacity)) return Ok;
  Canvas canvas(g);
  if (!canvas.active()) return GenericError;
  QPainter& p = canvas.painter();
  const QTransform final = toWorld * g->world;
  p.setWorldTransform(final);
  p.setOpacity(opacity);
  InBands(p, final.mapRect(from), g->clip, [&](QPainter& band) { band.drawImage(from, *source, from); });
  return Ok;
}

// The transform that maps the source rectangle onto the destination one.
QTransform RectToRect(const QRectF& src, const QRectF& dst) {
  const double sx = dst.width() / src.width(), sy = dst.height() / src.height();
  return QTransform(sx, 0, 0, sy, dst.x() - src.x() * sx, dst.y() - src.y() * sy);
}

Status DrawPointRect(GpGraphics* g, GpImage* image, double x, double y, const QRectF& src, Unit unit) {
  if (unit != UnitPixel) return NotImplemented;
  return DrawMapped(g, image, src, QTransform::fromTranslate(x - src.x(), y - src.y()), nullptr);
}

Status DrawRectRect(GpGraphics* g, GpImage* image, const QRectF& dst, const QRectF& src, Unit unit,
                    const GpImageAttributes* attrs) {
  if (unit != UnitPixel) return NotImplemented;
  if (dst.width() == 0 || dst.height() == 0) return Ok;
  if (!(src.width() > 0 && src.height() > 0)) return InvalidParameter;
  return DrawMapped(g, image, src, RectToRect(src, dst), attrs);
}

Status WholeRect(GpGraphics* g, GpImage* image, double x, double y, double w, double h) {
  if (!image) return InvalidParameter;
  const QRectF src(image->image.rect());
  return DrawRectRect(g, image, QRectF(x, y, w, h), src, UnitPixel, nullptr);
}

Status SetClip(GpGraphics* g, const GpRegion& worldArea, CombineMode mode) {
  if (!g || mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  CombineRegion(g->clip, TransformedRegion(worldArea, g->world), mode);
  return Ok;
}

GpRegion RectArea(double x, double y, double w, double h) { return RegionOfRect(QRectF(x, y, w, h)); }

// Runs a drawing on a canvas; the usual argument checks first.
template <typename Draw>
Status Paint(GpGraphics* g, Draw&& draw) {
  if (!g) return InvalidParameter;
  Canvas canvas(g);
  if (!canvas.active()) return GenericError;
  draw(canvas.painter());
  return Ok;
}

// The same for a rectangle fill that reaches only the device area, in bands.
template <typename Draw>
Status PaintArea(GpGraphics* g, const QRectF& area, Draw&& draw) {
  return Paint(g, [&](QPainter& p) { InBands(p, area, g->clip, draw); });
}

bool FiniteAll(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

bool AllOpaque(const ARGB* pixels, int n) {
  // No early exit, and eight pixels a step in four words that do not wait
  // on each other, so the processor checks many pixels at once.
  uint64_t a = ~0ull, b = ~0ull, c = ~0ull, d = ~0ull;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t next[4];
    std::memcpy(next, pixels + i, sizeof next);
    a &= next[0];
    b &= next[1];
    c &= next[2];
    d &= next[3];
  }
  const uint64_t both = a & b & c & d;
  ARGB all = static_cast<ARGB>(both) & static_cast<ARGB>(both >> 32);
  for (; i < n; ++i) all &= pixels[i];
  return all >= 0xFF000000u;
}

void BlendPixelsOver(ARGB* dst, const ARGB* src, int n, double opacity) {
  const uint32_t factor = static_cast<uint32_t>(std::lround(opacity * 65536));
  // A frame's rows are mostly opaque, or wholly transparent beside a
  // picture of another shape: piece by piece, at full opacity an opaque
  // piece replaces what is under it in one copy, and a piece whose alphas
  // are all 0 changes nothing.
  constexpr int kPiece = 128;
  for (int at = 0; at < n; at += kPiece) {
    const int count = std::min(kPiece, n - at);
    const ARGB* s = src + at;
    ARGB* d = dst + at;
    ARGB all = 0xFFFFFFFFu, any = 0;
    for (int i = 0; i < count; ++i) {
      all &= s[i];
      any |= s[i];
    }
    if (factor >= 65536 && all >= 0xFF000000u) {
      std::memcpy(d, s, static_cast<size_t>(count) * 4);
      continue;
    }
    if (any < 0x01000000u) continue;
    for (int x = 0; x < count; ++x) {
      const ARGB px = s[x];
      const uint32_t sa = factor >= 65536 ? (px >> 24) : ((px >> 24) * factor + 32768) >> 16;
      d[x] = BlendStraight(d[x], px & 0xFFFFFFu, sa);
    }
  }
}

bool CopyOpaque(ARGB* d, const ARGB* src, int n) {
  int i = 0;
  __m128i all0 = _mm_set1_epi32(-1), all1 = all0, all2 = all0, all3 = all0;
  for (; i + 16 <= n; i += 16) {
    const auto* from = reinterpret_cast<const __m128i*>(src + i);
    auto* to = reinterpret_cast<__m128i*>(d + i);
    const __m128i p0 = _mm_loadu_si128(from), p1 = _mm_loadu_si128(from + 1), p2 = _mm_loadu_si128(from + 2),
                  p3 = _mm_loadu_si128(from + 3);
    _mm_storeu_si128(to, p0);
    _mm_storeu_si128(to + 1, p1);
    _mm_storeu_si128(to + 2, p2);
    _mm_storeu_si128(to + 3, p3);
    all0 = _mm_and_si128(all0, p0);
    all1 = _mm_and_si128(all1, p1);
    all2 = _mm_and_si128(all2, p2);
    all3 = _mm_and_si128(all3, p3);
  }
  const __m128i all =
      _mm_or_si128(_mm_and_si128(_mm_and_si128(all0, all1), _mm_and_si128(all2, all3)), _mm_set1_epi32(0x00FFFFFF));
  uint32_t rest = _mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_set1_epi32(-1))) == 0xFFFF ? 0xFFFFFFFFu : 0u;
  for (; i < n; ++i) {
    d[i] = src[i];
    rest &= src[i];
  }
  return rest >= 0xFF000000u;
}

bool LayPixelsOverClear(ARGB* dst, const ARGB* src, int n) {
  // What the blend gives over transparent black, in one pass: opaque
  // pieces (most of a frame) copied whole, the others mended.
  constexpr int kPiece = 256;
  bool opaque = true;
  for (int at = 0; at < n; at += kPiece) {
    const int count = std::min(kPiece, n - at);
    if (CopyOpaque(dst + at, src + at, count)) continue;
    opaque = false;
    for (int i = at; i < at + count; ++i) dst[i] = src[i] >= 0x01000000u ? src[i] : 0;
  }
  return opaque;
}

Canvas::Canvas(GpGraphics* g) {
  if (!g || !g->target || g->target->isNull()) return;
  if (!painter_.begin(g->target)) return;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  if (!g->clip.infinite) painter_.setClipPath(g->clip.path);
  painter_.setWorldTransform(g->world);
}

QBrush MakeBrush(const GpBrush& brush, const QTransform& world) {
  switch (brush.kind) {
    case GpBrush::Solid: return QBrush(ToQColor(brush.color));
    case GpBrush::Texture: {
      QBrush b(brush.texture);
      b.setTransform(brush.transform);
      return b;
    }
    case GpBrush::Hatch: {
      // Hatches stay aligned with the device pixels whatever the transform.
      QBrush b(brush.texture);
      bool invertible = false;
      const QTransform inverse = world.inverted(&invertible);
      if (invertible) b.setTransform(inverse);
      return b;
    }
  }
  return QBrush();
}

// ---- Graphics ---------------------------------------------------------------

Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!image || !graphics) return InvalidParameter;
  return CreateGraphicsOnQImage(&image->image, graphics);
}

Status CreateGraphicsOnQImage(QImage* target, GpGraphics** graphics) {
  if (!target || !graphics || target->isNull()) return InvalidParameter;
  const QImage::Format f = target->format();
  if (f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32)
    return InvalidParameter;
  auto* g = NewObject<GpGraphics>();
  if (g) g->target = target;
  return Publish(g, graphics);
}

Status GdipDeleteGraphics(GpGraphics* graphics) { return DeleteObject(graphics); }

Status GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  if (!graphics) return InvalidParameter;
  QImage& target = *graphics->target;
  if (graphics->clip.infinite && target.format() == QImage::Format_ARGB32) {
    // Exact words, also for colours whose alpha is 0.
    for (int y = 0; y < target.height(); ++y) {
      auto* row = reinterpret_cast<ARGB*>(target.scanLine(y));
      std::fill(row, row + target.width(), color);
    }
    return Ok;
  }
  return Paint(graphics, [&](QPainter& p) {
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(target.rect(), ToQColor(color));
  });
}

Status GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
  if (!image) return InvalidParameter;
  return DrawPointRect(graphics, image, x, y, QRectF(image->image.rect()), UnitPixel);
}

Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) {
  return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

Status GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  return WholeRect(graphics, image, x, y, width, height);
}

Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) {
  return WholeRect(graphics, image, x, y, width, height);
}

Status GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy,
                              REAL srcwidth, REAL srcheight, Unit srcUnit) {
  return DrawPointRect(graphics, image, x, y, QRectF(srcx, srcy, srcwidth, srcheight), srcUnit);
}

Status GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth,
                               INT srcheight, Unit srcUnit) {
  return DrawPointRect(graphics, image, x, y, QRectF(srcx, srcy, srcwidth, srcheight), srcUnit);
}

Status GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const PointF* points, INT count) {
  if (!image) return InvalidParameter;
  const QRectF src(image->image.rect());
  return GdipDrawImagePointsRect(graphics, image, points, count, static_cast<REAL>(src.x()),
                                 static_cast<REAL>(src.y()), static_cast<REAL>(src.width()),
                                 static_cast<REAL>(src.height()), UnitPixel, nullptr);
}

Status GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const PointF* points, INT count, REAL srcx,
                               REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit,
                               const GpImageAttributes* attributes) {
  if (!points) return InvalidParameter;
  if (count != 3) return NotImplemented;
  if (srcUnit != UnitPixel) return NotImplemented;
  if (!(srcwidth > 0 && srcheight > 0)) return InvalidParameter;
  // The affine map taking the source corners to upper-left, upper-right
  // and lower-left.
  const double m11 = (points[1].X - points[0].X) / srcwidth, m12 = (points[1].Y - points[0].Y) / srcwidth;
  const double m21 = (points[2].X - points[0].X) / srcheight, m22 = (points[2].Y - points[0].Y) / srcheight;
  const double dx = points[0].X - srcx * m11 - srcy * m21, dy = points[0].Y - srcx * m12 - srcy * m22;
  if (!FiniteAll({m11, m12, m21, m22, dx, dy})) return InvalidParameter;
  const QTransform map(m11, m12, m21, m22, dx, dy);
  if (!map.isInvertible()) return Ok;  // a flat parallelogram covers nothing
  return DrawMapped(graphics, image, QRectF(srcx, srcy, srcwidth, srcheight), map, attributes);
}

Status GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                             REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit,
                             const GpImageAttributes* attributes) {
  return DrawRectRect(graphics, image, QRectF(dstx, dsty, dstwidth, dstheight),
                      QRectF(srcx, srcy, srcwidth, srcheight), srcUnit, attributes);
}

Status GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight,
                              INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                              const GpImageAttributes* attributes) {
  return DrawRectRect(graphics, image, QRectF(dstx, dsty, dstwidth, dstheight),
                      QRectF(srcx, srcy, srcwidth, srcheight), srcUnit, attributes);
}

// ---- World transform ------------------------------------------------------------

Status GdipSetWorldTransform(GpGraphics* graphics, const GpMatrix* matrix) {
  if (!graphics || !matrix) return InvalidParameter;
  graphics->world = matrix->m;
  return Ok;
}

Status GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  if (!graphics || !matrix) return InvalidParameter;
  matrix->m = graphics->world;
  return Ok;
}

Status GdipResetWorldTransform(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->world = QTransform();
  return Ok;
}

Status GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order) {
  if (!matrix) return InvalidParameter;
  return CombineInto(graphics ? &graphics->world : nullptr, matrix->m, order);
}

Status GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) {
  return CombineInto(graphics ? &graphics->world : nullptr, QTransform::fromTranslate(dx, dy), order);
}

Status GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) {
  return CombineInto(graphics ? &graphics->world : nullptr, QTransform::fromScale(sx, sy), order);
}

Status GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) {
  return RotateInto(graphics ? &graphics->world : nullptr, angle, order);
}

// ---- Clip ------------------------------------------------------------------------

Status GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode) {
  if (!FiniteAll({x, y, width, height})) return InvalidParameter;
  return SetClip(graphics, RectArea(x, y, width, height), mode);
}

Status GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode) {
  return SetClip(graphics, RectArea(x, y, width, height), mode);
}

Status GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  if (!path) return InvalidParameter;
  GpRegion area;
  area.infinite = false;
  area.path = path->path;
  return SetClip(graphics, area, mode);
}

Status GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode) {
  if (!region) return InvalidParameter;
  return SetClip(graphics, *region, mode);
}

Status GdipResetClip(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  graphics->clip = GpRegion{};
  return Ok;
}

// ---- Lines, rectangles, paths --------------------------------------------------------

Status GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  if (!pen || !FiniteAll({x1, y1, x2, y2})) return InvalidParameter;
  return Paint(graphics, [&](QPainter& p) {
    p.setPen(MakePen(*pen));
    p.drawLine(QLineF(x1, y1, x2, y2));
  });
}

Status GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2) {
  return GdipDrawLine(graphics, pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                      static_cast<REAL>(y2));
}

Status GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  if (!pen || !FiniteAll({x, y, width, height})) return InvalidParameter;
  if (width < 0 || height < 0) return Ok;
  return Paint(graphics, [&](QPainter& p) {
    p.setPen(MakePen(*pen));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x, y, width, height));
  });
}

Status GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
  return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

Status GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  if (!brush || !FiniteAll({x, y, width, height})) return InvalidParameter;
  if (!graphics) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  const QRectF rect(x, y, width, height);
  const QBrush b = MakeBrush(*brush, graphics->world);
  return PaintArea(graphics, graphics->world.mapRect(rect), [&](QPainter& p) { p.fillRect(rect, b); });
}

Status GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
  return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

Status GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  if (!pen || !path) return InvalidParameter;
  return Paint(graphics, [&](QPainter& p) { p.strokePath(path->path, MakePen(*pen)); });
}

Status GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  if (!brush || !path) return InvalidParameter;
  return Paint(graphics, [&](QPainter& p) { p.fillPath(path->path, MakeBrush(*brush, graphics->world)); });
}

Status GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region) {
  if (!graphics || !brush || !region) return InvalidParameter;
  const QBrush b = MakeBrush(*brush, graphics->world);
  if (!region->infinite) return Paint(graphics, [&](QPainter& p) { p.fillPath(region->path, b); });
  // Everything: the whole target, brought into world space.
  QPainterPath all;
  all.addRect(QRectF(graphics->target->rect()));
  bool invertible = false;
  const QTransform inverse = graphics->world.inverted(&invertible);
  if (!invertible) return Ok;
  return PaintArea(graphics, QRectF(graphics->target->rect()), [&](QPainter& p) { p.fillPath(inverse.map(all), b); });
}

// ---- Pens -----------------------------------------------------------------------------

Status GdipCreatePen1(ARGB color, REAL width, Unit unit, GpPen** pen) {
  if (!pen || !std::isfinite(width)) return InvalidParameter;
  auto* p = NewObject<GpPen>();
  if (p) {
    p->color = color;
    p->width = width;
    p->unit = unit;
  }
  return Publish(p, pen);
}

Status GdipDeletePen(GpPen* pen) { return DeleteObject(pen); }

Status GdipSetPenColor(GpPen* pen, ARGB color) {
  if (!pen) return InvalidParameter;
  pen->color = color;
  return Ok;
}

Status GdipGetPenColor(GpPen* pen, ARGB* color) {
  if (!pen || !color) return InvalidParameter;
  *color = pen->color;
  return Ok;
}

Status GdipSetPenWidth(GpPen* pen, REAL width) {
  if (!pen || !std::isfinite(width)) return InvalidParameter;
  pen->width = width;
  return Ok;
}

Status GdipGetPenWidth(GpPen* pen, REAL* width) {
  if (!pen || !width) return InvalidParameter;
  *width = pen->width;
  return Ok;
}

Status GdipSetPenDashStyle(GpPen* pen, DashStyle style) {
  if (!pen || style < DashStyleSolid || style > DashStyleDashDotDot) return InvalidParameter;
  pen->dash = style;
  return Ok;
}

Status GdipGetPenDashStyle(GpPen* pen, DashStyle* style) {
  if (!pen || !style) return InvalidParameter;
  *style = pen->dash;
  return Ok;
}

// ---- Brushes ----------------------------------------------------------------------------

Status GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  if (!brush) return InvalidParameter;
  auto* b = NewObject<GpBrush>();
  if (b) b->color = color;
  return Publish(b, brush);
}

Status GdipSetSolidFillColor(GpSolidFill* brush, ARGB color) {
  if (!brush || brush->kind != GpBrush::Solid) return InvalidParameter;
  brush->color = color;
  return Ok;
}

Status GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color) {
  if (!brush || !color || brush->kind != GpBrush::Solid) return InvalidParameter;
  *color = brush->color;
  return Ok;
}

Status GdipCreateTexture(GpImage* image, WrapMode mode, GpTexture** texture) {
  if (!image || !texture) return InvalidParameter;
  if (mode != WrapModeTile) return NotImplemented;
  auto* b = NewObject<GpBrush>();
  if (!b) return OutOfMemory;
  b->kind = GpBrush::Texture;
  // A copy of its own: the brush must not share (and so detach) the
  // pixels of a bitmap that wraps a caller's frame.
  b->texture = image->image.copy();
  if (b->texture.isNull()) {
    delete b;
    return OutOfMemory;
  }
  *texture = b;
  return Ok;
}

Status GdipSetTextureTransform(GpTexture* brush, const GpMatrix* matrix) {
  if (!brush || !matrix || brush->kind != GpBrush::Texture) return InvalidParameter;
  brush->transform = matrix->m;
  return Ok;
}

Status GdipResetTextureTransform(GpTexture* brush) {
  if (!brush || brush->kind != GpBrush::Texture) return InvalidParameter;
  brush->transform = QTransform();
  return Ok;
}

Status GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, MatrixOrder order) {
  if (!brush || brush->kind != GpBrush::Texture) return InvalidParameter;
  return CombineInto(&brush->transform, QTransform::fromTranslate(dx, dy), order);
}

Status GdipScaleTextureTransform(GpTexture* brush, REAL sx, REAL sy, MatrixOrder order) {
  if (!brush || brush->kind != GpBrush::Texture) return InvalidParameter;
  return CombineInto(&brush->transform, QTransform::fromScale(sx, sy), order);
}

Status GdipCreateHatchBrush(HatchStyle style, ARGB foreground, ARGB background, GpHatch** brush) {
  if (!brush) return InvalidParameter;
  if (style != HatchStyleLargeCheckerBoard) return NotImplemented;
  auto* b = NewObject<GpBrush>();
  if (!b) return OutOfMemory;
  b->kind = GpBrush::Hatch;
  b->color = foreground;
  b->background = background;
  b->texture = HatchTile(foreground, background);
  *brush = b;
  return Ok;
}

Status GdipCloneBrush(GpBrush* brush, GpBrush** clone) {
  if (!brush || !clone) return InvalidParameter;
  auto* b = NewObject<GpBrush>(*brush);
  if (b) b->texture = brush->texture.copy();
  return Publish(b, clone);
}

Status GdipDeleteBrush(GpBrush* brush) { return DeleteObject(brush); }

// ---- Image attributes ---------------------------------------------------------------------

Status GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!attributes) return InvalidParameter;
  return Publish(NewObject<GpImageAttributes>(), attributes);
}

Status GdipDisposeImageAttributes(GpImageAttributes* attributes) { return DeleteObject(attributes); }

Status GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                         const ColorMatrix* colorMatrix, const ColorMatrix*, ColorMatrixFlags flags) {
  if (!attributes || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)) return InvalidParameter;
  if (flags != ColorMatrixFlagsDefault) return NotImplemented;
  if (!enable) {
    attributes->matrix.reset();
    return Ok;
  }
  if (!colorMatrix) return InvalidParameter;
  attributes->matrix = *colorMatrix;
  return Ok;
}

}  // namespace Gdiplus
