// Font families, fonts, string formats, and measuring and drawing text.
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QThreadStorage>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "RowSlices.h"
#include "gdiplus/pixels.h"
#include "objects.h"
#include "win32/wstring.h"

namespace Gdiplus {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPixelsPerInch = 96.0;  // points convert at 96 dpi everywhere
// Wide enough for any unwrapped line, within the text engine's fixed point.
constexpr double kUnwrappedLineWidth = 1.0e6;
// The painter takes glyphs up to this many device pixels from its glyph
// cache and fills larger ones as outlines.
constexpr double kLargestCachedGlyph = 64;
// The fewest device columns of a band of a string filled as outlines.
constexpr int kMinOutlineColumns = 128;

QString FamilyOfFont(const QString& name) { return QFontInfo(QFont(name)).family(); }

struct FamilyNames {
  std::mutex lock;
  QString generic;
  std::map<QString, QString> resolved;  // requested name -> family ("" when not found)
};

FamilyNames& Families() {
  static FamilyNames names;
  return names;
}

// The face the font configuration gives the generic sans-serif name.
QString GenericSansSerif() {
  FamilyNames& names = Families();
  std::lock_guard<std::mutex> hold(names.lock);
  if (names.generic.isEmpty()) {
    QFont generic(QStringLiteral("sans-serif"));
    generic.setStyleHint(QFont::SansSerif);
    names.generic = QFontInfo(generic).family();
  }
  return names.generic;
}

// The installed family for a name: the family itself, or a substitute the
// font configuration names for it (a metric-compatible face). The
// configuration answers every unknown name with its default face, so an
// answer equal to the generic face counts as not found.
QString ResolveFamily(const QString& name) {
  if (name.trimmed().isEmpty()) return QString();
  const QString generic = GenericSansSerif();
  FamilyNames& names = Families();
  std::lock_guard<std::mutex> hold(names.lock);
  const auto known = names.resolved.find(name);
  if (known != names.resolved.end()) return known->second;
  QString family;
  if (QFontDatabase::hasFamily(name)) {
    family = name;
  } else {
    const QString substitute = FamilyOfFont(name);
    if (!substitute.isEmpty() && substitute.compare(generic, Qt::CaseInsensitive) != 0) family = substitute;
  }
  names.resolved.emplace(name, family);
  return family;
}

double PixelsPerUnit(Unit unit) {
  switch (unit) {
    case UnitPoint: return kPixelsPerInch / kPointsPerInch;
    case UnitInch: return kPixelsPerInch;
    case UnitDocument: return kPixelsPerInch / 300.0;
    case UnitMillimeter: return kPixelsPerInch / 25.4;
    case UnitWorld:
    case UnitDisplay:
    case UnitPixel: return 1.0;
  }
  return 1.0;
}

QFont MakeQFont(const GpFont& font, const QPaintDevice* device) {
  QFont f(font.family);
  // The device's own resolution turns points back into the pixels asked for.
  const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : static_cast<int>(kPixelsPerInch);
  f.setPointSizeF(font.pixels * kPointsPerInch / dpi);
  f.setBold(font.style & FontStyleBold);
  f.setItalic(font.style & FontStyleItalic);
  f.setUnderline(font.style & FontStyleUnderline);
  f.setStrikeOut(font.style & FontStyleStrikeout);
  // Unhinted outlines scale smoothly and measure the same at every size.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QStringList Paragraphs(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  return text.split(QChar(u'\n'));
}

double Aligned(StringAlignment align, double extent, double used) {
  // With no extent the text aligns around the layout point.
  switch (align) {
    case StringAlignmentNear: return 0;
    case StringAlignmentCenter: return extent > 0 ? (extent - used) / 2 : -used / 2;
    case StringAlignmentFar: return extent > 0 ? extent - used : -used;
  }
  return 0;
}

// A string broken into lines with a font on a device, before placing: the
// costly part of laying text out, the same wherever the text is placed.
struct Shaped {
  QString text;
  QFont font;
  int dpiX = 0, dpiY = 0;
  double lineWidth = 0;
  bool wrap = false;
  std::vector<std::unique_ptr<QTextLayout>> paragraphs;
  std::vector<std::pair<const QTextLayout*, QTextLine>> lines;
  double height = 0;
  mutable std::optional<std::vector<std::vector<QRectF>>> glyphBoxes;

  // The boxes of each line's glyphs where line.draw at (0, 0) puts them,
  // learnt once. Only the thread that shaped the string uses them.
  const std::vector<std::vector<QRectF>>& GlyphBoxes() const {
    if (!glyphBoxes) {
      glyphBoxes.emplace();
      for (const auto& [paragraph, line] : lines) {
        std::vector<QRectF>& boxes = glyphBoxes->emplace_back();
        for (const QGlyphRun& run : line.glyphRuns()) {
          const QRawFont font = run.rawFont();
          const QList<quint32> glyphs = run.glyphIndexes();
          const QList<QPointF> at = run.positions();
          for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
            boxes.push_back(font.boundingRect(glyphs[i]).translated(at[i]));
        }
      }
    }
    return *glyphBoxes;
  }

  bool Same(const QString& t, const QFont& f, const QPaintDevice* device, double width, bool wrapped) const {
    return wrap == wrapped && lineWidth == width && dpiX == device->logicalDpiX() && dpiY == device->logicalDpiY() &&
           font == f && text == t;
  }
};

std::shared_ptr<const Shaped> Shape(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                                    bool wrap) {
  auto out = std::make_shared<Shaped>();
  out->text = text;
  out->font = font;
  out->dpiX = device->logicalDpiX();
  out->dpiY = device->logicalDpiY();
  out->lineWidth = width;
  out->wrap = wrap;
  QTextOption option;
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  for (const QString& paragraph : Paragraphs(text)) {
    auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
    layout->setTextOption(option);
    layout->beginLayout();
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(0, out->height));
      out->height += line.height();
      out->lines.emplace_back(layout.get(), line);
    }
    layout->endLayout();
    out->paragraphs.push_back(std::move(layout));
  }
  return out;
}

// The strings a thread shaped last: a caption measured, then drawn, frame
// after frame (and in bands) shapes the same string with the same font each
// time. Fonts are the thread's own, so each thread keeps its own; the
// storage frees them as the thread (or, for the main thread, the
// application) ends.
struct ShapedCache {
  static constexpr size_t kKept = 4;
  std::vector<std::shared_ptr<const Shaped>> recent;  // most recent first
};

QThreadStorage<ShapedCache*>& ThreadShapes() {
  static QThreadStorage<ShapedCache*> shapes;
  return shapes;
}

std::shared_ptr<const Shaped> ShapeReused(const QString& text, const QFont& font, const QPaintDevice* device,
                                          double width, bool wrap) {
  QThreadStorage<ShapedCache*>& storage = ThreadShapes();
  if (!storage.hasLocalData()) storage.setLocalData(new ShapedCache);
  std::vector<std::shared_ptr<const Shaped>>& recent = storage.localData()->recent;
  for (auto it = recent.begin(); it != recent.end(); ++it)
    if ((*it)->Same(text, font, device, width, wrap)) {
      std::rotate(recent.begin(), it, it + 1);
      return recent.front();
    }
  recent.insert(recent.begin(), Shape(text, font, device, width, wrap));
  if (recent.size() > ShapedCache::kKept) recent.pop_back();
  return recent.front();
}

struct PlacedLine {
  const QTextLayout* paragraph;
  QTextLine line;
  QPointF origin;  // where line.draw puts the line
  QRectF box;
};

struct Laidout {
  std::shared_ptr<const Shaped> shaped;
  std::vector<PlacedLine> lines;
  QRectF box;
  int units = 0;
};

// Lays a string out in a rectangle, taking the shaping from the thread's
// recent strings where it can: a caption is measured, then drawn, and drawn
// again on the next frame.
Status Layout(GpGraphics* g, const WCHAR* s, INT length, const GpFont* font, const RectF* rect,
              const GpStringFormat* format, Laidout& out) {
  if (!g || !s || !font || !rect || length < -1) return InvalidParameter;
  if (!HaveGuiApplication()) return GdiplusNotInitialized;
  const GpStringFormat defaults;
  const GpStringFormat& fmt = format ? *format : defaults;
  const bool wrap = rect->Width > 0 && !(fmt.flags & StringFormatFlagsNoWrap);
  const QFont qfont = MakeQFont(*font, g->target);

  const size_t n = length < 0 ? win32::StrLen(s) : static_cast<size_t>(length);
  out.units = static_cast<int>(n);
  out.box = QRectF(rect->X, rect->Y, 0, 0);
  if (n == 0) return Ok;
  const QString text = QString::fromUtf16(s, static_cast<qsizetype>(n));
  const double width = wrap ? rect->Width : kUnwrappedLineWidth;
  out.shaped = ShapeReused(text, qfont, g->target, width, wrap);

  const double top = rect->Y + Aligned(fmt.lineAlign, rect->Height, out.shaped->height);
  bool first = true;
  for (const auto& [paragraph, line] : out.shaped->lines) {
    const QRectF natural = line.naturalTextRect();
    const double used = line.naturalTextWidth();
    const double left = rect->X + Aligned(fmt.align, rect->Width, used);
    PlacedLine placed{paragraph, line, QPointF(left - natural.x(), top), QRectF(left, top + line.y(), used, line.height())};
    out.box = first ? placed.box : out.box.united(placed.box);
    first = false;
    out.lines.push_back(placed);
  }
  return Ok;
}

Status NewFamily(const QString& family, GpFontFamily** out) {
  auto* f = NewObject<GpFontFamily>();
  if (f) f->family = family;
  return Publish(f, out);
}

}  // namespace

// ---- Families and fonts --------------------------------------------------------

Status GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family) {
  if (!name || !family || collection) return InvalidParameter;
  if (!HaveGuiApplication()) return GdiplusNotInitialized;
  const QString resolved = ResolveFamily(QString::fromUtf16(name, static_cast<qsizetype>(win32::StrLen(name))));
  if (resolved.isEmpty()) return FontFamilyNotFound;
  return NewFamily(resolved, family);
}

Status GdipGetGenericFontFamilySansSerif(GpFontFamily** family) {
  if (!family) return InvalidParameter;
  if (!HaveGuiApplication()) return GdiplusNotInitialized;
  return NewFamily(GenericSansSerif(), family);
}

Status GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone) {
  if (!family || !clone) return InvalidParameter;
  return NewFamily(family->family, clone);
}

Status GdipDeleteFontFamily(GpFontFamily* family) { return DeleteObject(family); }

Status GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], LANGID) {
  if (!family || !name) return InvalidParameter;
  const std::u16string text = family->family.toStdU16String();
  win32::StrCopy(name, 32, text);
  return Ok;
}

Status GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, Unit unit, GpFont** font) {
  if (!family || !font || !(emSize > 0) || !std::isfinite(emSize) || unit < UnitWorld || unit > UnitMillimeter)
    return InvalidParameter;
  if (!HaveGuiApplication()) return GdiplusNotInitialized;
  auto* f = NewObject<GpFont>();
  if (f) {
    f->family = family->family;
    f->emSize = emSize;
    f->style = style & (FontStyleBold | FontStyleItalic | FontStyleUnderline | FontStyleStrikeout);
    f->unit = unit;
    f->pixels = static_cast<REAL>(emSize * PixelsPerUnit(unit));
  }
  return Publish(f, font);
}

Status GdipCloneFont(GpFont* font, GpFont** clone) {
  if (!font || !clone) return InvalidParameter;
  return Publish(NewObject<GpFont>(*font), clone);
}

Status GdipDeleteFont(GpFont* font) { return DeleteObject(font); }

Status GdipGetFontSize(GpFont* font, REAL* size) {
  if (!font || !size) return InvalidParameter;
  *size = font->emSize;
  return Ok;
}

Status GdipGetFontStyle(GpFont* font, INT* style) {
  if (!font || !style) return InvalidParameter;
  *style = font->style;
  return Ok;
}

Status GdipGetFontUnit(GpFont* font, Unit* unit) {
  if (!font || !unit) return InvalidParameter;
  *unit = font->unit;
  return Ok;
}

Status GdipGetFamily(GpFont* font, GpFontFamily** family) {
  if (!font || !family) return InvalidParameter;
  return NewFamily(font->family, family);
}

// ---- String formats --------------------------------------------------------------

Status GdipCreateStringFormat(INT flags, LANGID, GpStringFormat** format) {
  if (!format) return InvalidParameter;
  auto* f = NewObject<GpStringFormat>();
  if (f) f->flags = flags;
  return Publish(f, format);
}

Status GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone) {
  if (!format || !clone) return InvalidParameter;
  return Publish(NewObject<GpStringFormat>(*format), clone);
}

Status GdipDeleteStringFormat(GpStringFormat* format) { return DeleteObject(format); }

Status GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
  if (!format) return InvalidParameter;
  format->flags = flags;
  return Ok;
}

Status GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
  if (!format || !flags) return InvalidParameter;
  *flags = format->flags;
  return Ok;
}

Status GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
  if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  format->align = align;
  return Ok;
}

Status GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align) {
  if (!format || !align) return InvalidParameter;
  *align = format->align;
  return Ok;
}

Status GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
  if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
  format->lineAlign = align;
  return Ok;
}

Status GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align) {
  if (!format || !align) return InvalidParameter;
  *align = format->lineAlign;
  return Ok;
}

// ---- Drawing and measuring ---------------------------------------------------------

namespace {

// Whether the painter fills this font's glyphs as outlines: their em size
// in whole device pixels past the glyph cache's largest.
bool FilledAsOutlines(const GpGraphics& g, const GpFont& font) {
  const double em = std::round(font.pixels);
  return em * em * std::abs(g.world.determinant()) > kLargestCachedGlyph * kLargestCachedGlyph;
}

bool ClipsToLayout(const RectF& layoutRect, const GpStringFormat* format) {
  const INT flags = format ? format->flags : 0;
  return layoutRect.Width > 0 && layoutRect.Height > 0 && !(flags & StringFormatFlagsNoClip);
}

// Where a string's glyphs ink the device: one span of columns a glyph.
// The painter fills, for a clip, only the glyphs whose boxes come within a
// pixel of it, and all of them as one outline, whose rasterizing costs more
// than in proportion to its size; columns cut where no glyph comes near
// split that work. Cut or not, each pixel is filled once with the coverage
// of the glyphs over it, so a cut only changes the cost.
std::vector<std::pair<double, double>> InkColumns(const Laidout& text, const QTransform& world) {
  std::vector<std::pair<double, double>> ink;
  const std::vector<std::vector<QRectF>>& boxes = text.shaped->GlyphBoxes();
  for (size_t line = 0; line < text.lines.size() && line < boxes.size(); ++line)
    for (const QRectF& glyph : boxes[line]) {
      const QRectF box = world.mapRect(glyph.translated(text.lines[line].origin));
      if (!box.isEmpty()) ink.emplace_back(box.left(), box.right());
    }
  std::sort(ink.begin(), ink.end());
  return ink;
}

// The columns inside [columns.left, columns.right] where a clip may end with
// no glyph within the painter's reach of both sides: one in each gap between
// inked columns more than twice that reach wide.
std::vector<int> ClearCuts(const std::vector<std::pair<double, double>>& ink, const QRect& columns) {
  constexpr double kReach = 1.25;  // the painter's pixel and a margin for rounding
  std::vector<int> cuts;
  double right = -std::numeric_limits<double>::infinity();
  for (const auto& [left, end] : ink) {
    const double cut = std::ceil(right + kReach);
    if (cut <= left - kReach && cut > columns.left() && cut <= columns.right() && (cuts.empty() || cut > cuts.back()))
      cuts.push_back(static_cast<int>(cut));
    right = std::max(right, end);
  }
  return cuts;
}

// Draws laid-out text; within device columns only, when given, and there
// clipped in turn to the spans between glyphs that do not touch.
Status DrawLaidOut(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                   const RectF* layoutRect, const GpStringFormat* format, const GpBrush& brush,
                   const QRect& columns = QRect()) {
  Laidout text;
  const Status s = Layout(graphics, string, length, font, layoutRect, format, text);
  if (s != Ok || text.lines.empty()) return s;
  Canvas canvas(graphics);
  if (!canvas.active()) return GenericError;
  QPainter& p = canvas.painter();
  if (ClipsToLayout(*layoutRect, format))
    p.setClipRect(QRectF(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height), Qt::IntersectClip);
  p.setPen(QPen(MakeBrush(brush, graphics->world), 0));
  if (columns.isNull()) {
    for (const PlacedLine& placed : text.lines) placed.line.draw(&p, placed.origin);
    return Ok;
  }
  std::vector<int> cuts;
  if (graphics->world.type() <= QTransform::TxScale) cuts = ClearCuts(InkColumns(text, graphics->world), columns);
  cuts.push_back(columns.right() + 1);
  int left = columns.left();
  for (const int end : cuts) {
    p.save();
    p.resetTransform();
    p.setClipRect(QRect(left, columns.top(), end - left, columns.height()), Qt::IntersectClip);
    p.setWorldTransform(graphics->world);
    for (const PlacedLine& placed : text.lines) placed.line.draw(&p, placed.origin);
    p.restore();
    left = end;
  }
  return Ok;
}

// The device columns where `bands` bands of a string's columns meet, each
// at a boundary between two characters (where the glyphs either side seldom
// both come within the painter's reach), so that each band holds about as
// many visible characters that ink (the cost of a band), from the layout the
// caller already has. Without such boundaries (a turned string) the reach is
// split evenly. The first band starts at column 0, the last ends at the
// picture's right edge.
std::vector<int> BandEdges(const Laidout& text, const QTransform& world, const QRect& reach, int width, int bands) {
  struct Boundary {
    double x;
    int inked;  // inking characters left of it
  };
  std::vector<Boundary> between;
  if (world.type() <= QTransform::TxScale)
    for (const PlacedLine& placed : text.lines) {
      const QString& all = placed.paragraph->text();
      const int first = placed.line.textStart(), end = first + placed.line.textLength();
      double x = world.map(QPointF(placed.origin.x() + placed.line.cursorToX(first), 0)).x();
      for (int i = first; i < end; ++i) {
        const double next = world.map(QPointF(placed.origin.x() + placed.line.cursorToX(i + 1), 0)).x();
        const bool seen = std::max(x, next) > reach.left() && std::min(x, next) < reach.left() + reach.width();
        between.push_back({std::min(x, next), 0});
        between.push_back({std::max(x, next), seen && !all.at(i).isSpace() ? 1 : 0});
        x = next;
      }
    }
  std::sort(between.begin(), between.end(), [](const Boundary& a, const Boundary& b) { return a.x < b.x; });
  int total = 0;
  for (Boundary& b : between) b.inked = total += b.inked;
  std::vector<int> edges{0};
  for (int b = 1; b < bands; ++b) {
    double edge = reach.left() + static_cast<double>(reach.width()) * b / bands;
    if (total >= bands) {
      const auto at = std::lower_bound(between.begin(), between.end(), total * b / bands,
                                       [](const Boundary& a, int inked) { return a.inked < inked; });
      if (at != between.end()) edge = at->x;
    }
    const int column = static_cast<int>(std::lround(edge));
    if (column > edges.back() && column < width) edges.push_back(column);
  }
  edges.push_back(width);
  return edges;
}

// A glyph's outline as the font engine gives it at the origin, in the
// steps the engine takes to place it: it makes each curve from a quadratic
// control point and divides by 3 after moving, so the control point is
// found again here and each curve is made anew at its place.
struct GlyphStep {
  QPainterPath::ElementType type;
  QPointF start, control, end;  // a move or a line: end only
};

// The steps of an outline; none (and false) for a curve that is no
// quadratic (an outline of cubic curves).
bool QuadraticSteps(const QPainterPath& glyph, std::vector<GlyphStep>& steps) {
  // Outline points lie on a 1/64-pixel grid, where a control point found
  // again from its rounded cubic form snaps back exactly.
  auto grid = [](QPointF v) { return QPointF(std::round(v.x() * 64) / 64, std::round(v.y() * 64) / 64); };
  steps.clear();
  steps.reserve(static_cast<size_t>(glyph.elementCount()));
  QPointF last;
  for (int i = 0; i < glyph.elementCount(); ++i) {
    const QPainterPath::Element e = glyph.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
      case QPainterPath::LineToElement:
        last = e;
        steps.push_back({e.type, {}, {}, last});
        break;
      case QPainterPath::CurveToElement: {
        if (i + 2 >= glyph.elementCount()) {
          steps.clear();
          return false;
        }
        const QPointF c1 = glyph.elementAt(i), c2 = glyph.elementAt(i + 1), end = glyph.elementAt(i + 2);
        const QPointF control = grid((3 * c1 - last) / 2);
        if ((2 * control + last) / 3 != c1 || (2 * control + end) / 3 != c2) {
          steps.clear();
          return false;
        }
        steps.push_back({e.type, last, control, end});
        i += 2;
        last = end;
        break;
      }
      case QPainterPath::CurveToDataElement: last = e; break;
    }
  }
  return true;
}

// Adds a glyph's outline to a path at a fixed-point position, each
// coordinate as the font engine itself computes it there.
void AddGlyphOutline(QPainterPath& out, const std::vector<GlyphStep>& steps, QPointF at) {
  out.reserve(out.elementCount() + static_cast<int>(steps.size()) * 3);
  for (const GlyphStep& step : steps) switch (step.type) {
      case QPainterPath::MoveToElement: out.moveTo(step.end + at); break;
      case QPainterPath::LineToElement: out.lineTo(step.end + at); break;
      case QPainterPath::CurveToElement: {
        const QPointF start = step.start + at, control = step.control + at, end = step.end + at;
        out.cubicTo((2 * control + start) / 3, (2 * control + end) / 3, end);
        break;
      }
      case QPainterPath::CurveToDataElement: break;
    }
}

// A glyph's outline at its place, and the device pixels it may ink.
struct GlyphOutline {
  QPainterPath path;
  QRectF device;
};

// The outlines of glyphs as the font engine gives them at the origin, kept
// by each thread for the fonts it drew last: loading (and hinting) an
// outline costs more than filling it, and a caption is drawn frame after
// frame with the same fonts. A raw font is one font engine, which the entry
// keeps alive, so a later font equal to it has the same outlines.
class OutlineCache {
 public:
  // The glyph's steps; null when its outline is not made of quadratics.
  const std::vector<GlyphStep>* Outline(const QRawFont& raw, quint32 glyph) {
    auto font = std::find_if(recent_.begin(), recent_.end(), [&](const Font& f) { return f.raw == raw; });
    if (font == recent_.end()) {
      if (recent_.size() == kFonts) recent_.pop_back();
      recent_.insert(recent_.begin(), Font{raw, {}});
      font = recent_.begin();
    } else if (font != recent_.begin()) {
      std::rotate(recent_.begin(), font, font + 1);
      font = recent_.begin();
    }
    auto [shape, added] = font->glyphs.try_emplace(glyph);
    if (added) shape->second.quadratic = QuadraticSteps(raw.pathForGlyph(glyph), shape->second.steps);
    return shape->second.quadratic ? &shape->second.steps : nullptr;
  }

 private:
  // A zooming caption draws at a new size every frame or two, and a
  // renderer may draw several fonts a frame.
  static constexpr size_t kFonts = 8;
  struct Glyph {
    std::vector<GlyphStep> steps;
    bool quadratic = false;
  };
  struct Font {
    QRawFont raw;
    std::map<quint32, Glyph> glyphs;
  };
  std::vector<Font> recent_;  // most recent first
};

OutlineCache& ThreadOutlines() {
  static QThreadStorage<OutlineCache*> outlines;
  if (!outlines.hasLocalData()) outlines.setLocalData(new OutlineCache);
  return *outlines.localData();
}

// The outlines of a laid-out string's glyphs as the painter fills glyphs too
// large for its cache: each at the position it gives it (the line's origin
// truncated to its 1/64-pixel fixed point once, the glyphs' fixed-point
// offsets added). None when an outline cannot be made as the painter's own,
// or the font draws lines (underline, strikeout) the painter adds to the
// glyphs. Made on the thread that laid the string out.
std::vector<GlyphOutline> GlyphOutlines(const Laidout& text, const GpFont& font, const QTransform& world) {
  std::vector<GlyphOutline> outlines;
  if (font.style & (FontStyleUnderline | FontStyleStrikeout)) return outlines;
  OutlineCache& cache = ThreadOutlines();
  auto fixed = [](double v) { return static_cast<double>(static_cast<int>(v * 64)) / 64; };
  for (const PlacedLine& placed : text.lines) {
    const QPointF origin(fixed(placed.origin.x()), fixed(placed.origin.y()));
    for (const QGlyphRun& run : placed.line.glyphRuns()) {
      const QRawFont raw = run.rawFont();
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> at = run.positions();
      for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i) {
        const std::vector<GlyphStep>* steps = cache.Outline(raw, glyphs[i]);
        if (!steps) return {};
        GlyphOutline& glyph = outlines.emplace_back();
        AddGlyphOutline(glyph.path, *steps, at[i] + origin);
        glyph.device = world.mapRect(glyph.path.controlPointRect());
      }
    }
  }
  return outlines;
}

// Glyphs that are filled together: those whose device pixels may meet. The
// painter's coverage of a pixel comes from the outlines that reach it alone
// (a closed outline elsewhere on its row adds nothing), so each group filled
// on its own gives the pixels of the whole string filled at once, while the
// painter rasterizes many small outlines for far less than one long one.
struct GlyphGroup {
  QPainterPath path;
  std::vector<QRect> pixels;  // the device pixels its glyphs may ink, on the picture
  double cost = 0;             // about what filling it takes
};

std::vector<GlyphGroup> GlyphGroups(std::vector<GlyphOutline>& outlines, const QRect& device) {
  // The painter's pixel, the fixed point's truncation and a margin.
  constexpr double kReach = 2;
  // Blank glyphs and glyphs off the picture ink none of its pixels.
  const QRectF seen = QRectF(device).adjusted(-kReach, -kReach, kReach, kReach);
  std::erase_if(outlines, [&](const GlyphOutline& g) { return g.path.isEmpty() || !g.device.intersects(seen); });
  const size_t n = outlines.size();
  std::vector<size_t> parent(n);
  for (size_t i = 0; i < n; ++i) parent[i] = i;
  auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // Each glyph's pixels within its reach; groups never share one, so no
  // thread reads a pixel another writes.
  std::vector<QRect> pixels(n);
  for (size_t i = 0; i < n; ++i)
    pixels[i] = outlines[i].device.adjusted(-kReach, -kReach, kReach, kReach).toAlignedRect() & device;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (pixels[i].intersects(pixels[j])) parent[root(j)] = root(i);
  // Groups in the order of their first glyph, along the line.
  std::vector<GlyphGroup> groups;
  std::vector<size_t> groupOf(n, n);
  for (size_t i = 0; i < n; ++i) {
    const size_t r = root(i);
    if (groupOf[r] == n) {
      groupOf[r] = groups.size();
      groups.emplace_back();
    }
    GlyphGroup& group = groups[groupOf[r]];
    GlyphOutline& glyph = outlines[i];
    // The painter works each outline's elements on every band of rows it
    // splits it into, and blends each inked pixel.
    group.cost += glyph.path.elementCount() * 4.0 + glyph.device.width() * glyph.device.height() / 16;
    if (!pixels[i].isEmpty()) group.pixels.push_back(pixels[i]);
    if (group.path.isEmpty())
      group.path = std::move(glyph.path);
    else
      group.path.addPath(glyph.path);
  }
  for (GlyphGroup& group : groups) group.path.setFillRule(Qt::WindingFill);
  return groups;
}

// Consecutive runs of groups of about equal cost, at most `most` runs: the
// index of each run's first group, and the end.
std::vector<int> GroupRuns(const std::vector<GlyphGroup>& groups, int most) {
  double total = 0;
  for (const GlyphGroup& group : groups) total += group.cost;
  std::vector<int> starts{0};
  double done = 0;
  const int runs = std::max(1, std::min<int>(most, static_cast<int>(groups.size())));
  for (size_t i = 0; i < groups.size(); ++i) {
    done += groups[i].cost;
    const int run = static_cast<int>(starts.size());
    if (run < runs && i + 1 < groups.size() && done >= total * run / runs) starts.push_back(static_cast<int>(i + 1));
  }
  starts.push_back(static_cast<int>(groups.size()));
  return starts;
}

// Fills groups of glyph outlines (made on another thread), each as one path
// with the winding rule. Each group is filled by one thread only: filling a
// path fills in caches in it. Over pixels that are all opaque, the painter
// blends a solid colour into a picture with unpremultiplied alpha exactly
// as into one with premultiplied alpha (the alpha stays 255 and converting
// an opaque pixel changes nothing), so there it fills the same pixels seen
// as premultiplied and spares converting every pixel of every span there
// and back.
Status FillGroups(const GpGraphics& band, QImage* premultiplied, const std::vector<GlyphGroup>& groups, int first,
                  int end, const GpBrush& brush) {
  struct Painter {
    GpGraphics graphics;
    std::optional<Canvas> canvas;
    QBrush fill;

    QPainter* Get(const GpBrush& brush) {
      if (!canvas) {
        canvas.emplace(&graphics);
        canvas->painter().setRenderHint(QPainter::Antialiasing, true);
        fill = MakeBrush(brush, graphics.world);
      }
      return canvas->active() ? &canvas->painter() : nullptr;
    }
  };
  Painter as{band, {}, {}}, opaque{{premultiplied, band.world, band.clip}, {}, {}};
  const QImage& picture = *band.target;
  for (int i = first; i < end; ++i) {
    bool allOpaque = premultiplied && !groups[i].pixels.empty();
    for (const QRect& r : groups[i].pixels)
      for (int y = r.top(); allOpaque && y <= r.bottom(); ++y)
        allOpaque = AllOpaque(reinterpret_cast<const ARGB*>(picture.constScanLine(y)) + r.left(), r.width());
    Painter& with = allOpaque ? opaque : as;
    QPainter* p = with.Get(brush);
    if (!p) return GenericError;
    p->fillPath(groups[i].path, with.fill);
  }
  return Ok;
}

// The picture a band paints over a target's pixels, kept by each thread
// while the target stays where it is, so that its painter's buffers are not
// made again for every band of every frame.
QImage& BandPicture(const QImage& target, uchar* bits, QImage::Format format) {
  // One of the target's own format, one seen as premultiplied.
  static QThreadStorage<std::array<QImage, 2>*> pictures;
  if (!pictures.hasLocalData()) pictures.setLocalData(new std::array<QImage, 2>);
  QImage& picture = (*pictures.localData())[format == target.format() ? 0 : 1];
  if (picture.constBits() != bits || picture.size() != target.size() ||
      picture.bytesPerLine() != target.bytesPerLine() || picture.format() != format)
    picture = QImage(bits, target.width(), target.height(), target.bytesPerLine(), format);
  picture.setDotsPerMeterX(target.dotsPerMeterX());
  picture.setDotsPerMeterY(target.dotsPerMeterY());
  picture.setDevicePixelRatio(target.devicePixelRatio());
  return picture;
}

}  // namespace

Status GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                      const RectF* layoutRect, const GpStringFormat* format, const GpBrush* brush) {
  if (!brush) return InvalidParameter;
  // With splitting off (to compare the two), a string is filled whole.
  if (!graphics || !graphics->target || !font || !layoutRect || !FilledAsOutlines(*graphics, *font) ||
      !rowslices::Splitting())
    return DrawLaidOut(graphics, string, length, font, layoutRect, format, *brush);
  // The painter hands every large batch of an outline fill's spans to Qt's
  // pool and waits for it, many hand-offs a string. Drawn on that pool's
  // threads, a string is filled there whole: its glyphs in groups that no
  // pixel shares, the groups spread over the pool's threads; or, where the
  // glyphs' outlines cannot be made here, in bands of device columns (the
  // painter builds outlines only for the glyphs a band's clip reaches), or
  // on one thread where it spans few columns; or, where a clip is set
  // already (column clips would round its edges another way), whole on one
  // thread. A band that lays the text out does it itself (fonts may not be
  // shared between threads) or takes its thread's last shaping of it.
  Status s = Ok;
  if (!graphics->clip.infinite || ClipsToLayout(*layoutRect, format)) {
    rowslices::OnPainterPool([&] { s = DrawLaidOut(graphics, string, length, font, layoutRect, format, *brush); });
    return s;
  }
  Laidout text;
  s = Layout(graphics, string, length, font, layoutRect, format, text);
  if (s != Ok || text.lines.empty()) return s;
  QImage& target = *graphics->target;
  // Each thread paints its own picture over the target's pixels: a painter
  // is one to a picture.
  uchar* const bits = target.bits();
  // The glyph outlines are made once here, and each group of them is
  // filled by one band, whole.
  std::vector<GlyphOutline> outlines = GlyphOutlines(text, *font, graphics->world);
  if (!outlines.empty()) {
    const std::vector<GlyphGroup> groups = GlyphGroups(outlines, target.rect());
    if (groups.empty()) return Ok;
    const std::vector<int> runs = GroupRuns(groups, rowslices::BandThreads());
    std::atomic<Status> failed = Ok;
    const bool premultipliable = target.format() == QImage::Format_ARGB32 && brush->kind == GpBrush::Solid;
    auto fill = [&](int first, int end) {
      const GpGraphics band{&BandPicture(target, bits, target.format()), graphics->world, graphics->clip};
      QImage* premultiplied =
          premultipliable ? &BandPicture(target, bits, QImage::Format_ARGB32_Premultiplied) : nullptr;
      const Status drawn = FillGroups(band, premultiplied, groups, runs[first], runs[end], *brush);
      if (drawn != Ok) failed = drawn;
    };
    const int count = static_cast<int>(runs.size()) - 1;
    if (count == 1)
      rowslices::OnPainterPool([&] { fill(0, 1); });
    else
      rowslices::ForEachPainterBand(count, 1, fill);
    return failed;
  }
  const QRect reach = graphics->world.mapRect(text.box).toAlignedRect() & target.rect();
  if (reach.width() < 2 * kMinOutlineColumns) {
    rowslices::OnPainterPool(
        [&] { s = DrawLaidOut(graphics, string, length, font, layoutRect, format, *brush, target.rect()); });
    return s;
  }
  // Columns left and right of the text's box go with the first and last
  // bands.
  const std::vector<int> edges = BandEdges(text, graphics->world, reach, target.width(),
                                           std::min(rowslices::BandThreads(), reach.width() / kMinOutlineColumns));
  std::atomic<Status> failed = Ok;
  rowslices::ForEachPainterBand(static_cast<int>(edges.size()) - 1, 1, [&](int first, int end) {
    GpGraphics band{&BandPicture(target, bits, target.format()), graphics->world, graphics->clip};
    const QRect columns(edges[first], 0, edges[end] - edges[first], target.height());
    const Status drawn = DrawLaidOut(&band, string, length, font, layoutRect, format, *brush, columns);
    if (drawn != Ok) failed = drawn;
  });
  return failed;
}

Status GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                         const RectF* layoutRect, const GpStringFormat* format, RectF* boundingBox,
                         INT* codepointsFitted, INT* linesFilled) {
  if (!boundingBox) return InvalidParameter;
  Laidout text;
  const Status s = Layout(graphics, string, length, font, layoutRect, format, text);
  if (s != Ok) return s;
  *boundingBox = RectF(static_cast<REAL>(text.box.x()), static_cast<REAL>(text.box.y()),
                       static_cast<REAL>(text.box.width()), static_cast<REAL>(text.box.height()));
  if (codepointsFitted) *codepointsFitted = text.units;
  if (linesFilled) *linesFilled = static_cast<INT>(text.lines.size());
  return Ok;
}

}  // namespace Gdiplus
