// Font families, fonts, string formats, and measuring and drawing text.
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextLayout>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "RowSlices.h"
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

struct PlacedLine {
  QTextLine line;
  QPointF origin;  // where line.draw puts the line
  QRectF box;
};

struct Laidout {
  std::vector<std::unique_ptr<QTextLayout>> paragraphs;
  std::vector<PlacedLine> lines;
  QRectF box;
  int units = 0;
};

Status Layout(GpGraphics* g, const WCHAR* s, INT length, const GpFont* font, const RectF* rect,
              const GpStringFormat* format, Laidout& out) {
  if (!g || !s || !font || !rect || length < -1) return InvalidParameter;
  if (!HaveGuiApplication()) return GdiplusNotInitialized;
  const GpStringFormat defaults;
  const GpStringFormat& fmt = format ? *format : defaults;
  const bool wrap = rect->Width > 0 && !(fmt.flags & StringFormatFlagsNoWrap);
  const QFont qfont = MakeQFont(*font, g->target);
  QTextOption option;
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);

  const size_t n = length < 0 ? win32::StrLen(s) : static_cast<size_t>(length);
  out.units = static_cast<int>(n);
  out.box = QRectF(rect->X, rect->Y, 0, 0);
  if (n == 0) return Ok;
  const QStringList paragraphs = Paragraphs(QString::fromUtf16(s, static_cast<qsizetype>(n)));
  double height = 0;
  bool first = true;
  for (const QString& text : paragraphs) {
    auto layout = std::make_unique<QTextLayout>(text, qfont, g->target);
    layout->setTextOption(option);
    layout->beginLayout();
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(wrap ? rect->Width : kUnwrappedLineWidth);
      line.setPosition(QPointF(0, height));
      height += line.height();
      out.lines.push_back(PlacedLine{line, QPointF(), QRectF()});
    }
    layout->endLayout();
    out.paragraphs.push_back(std::move(layout));
  }

  const double top = rect->Y + Aligned(fmt.lineAlign, rect->Height, height);
  for (PlacedLine& placed : out.lines) {
    const QRectF natural = placed.line.naturalTextRect();
    const double width = placed.line.naturalTextWidth();
    const double left = rect->X + Aligned(fmt.align, rect->Width, width);
    placed.origin = QPointF(left - natural.x(), top);
    placed.box = QRectF(left, top + placed.line.y(), width, placed.line.height());
    out.box = first ? placed.box : out.box.united(placed.box);
    first = false;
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

// Draws laid-out text; within device columns only, when given.
Status DrawLaidOut(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                   const RectF* layoutRect, const GpStringFormat* format, const GpBrush& brush,
                   const QRect& columns = QRect()) {
  Laidout text;
  const Status s = Layout(graphics, string, length, font, layoutRect, format, text);
  if (s != Ok || text.lines.empty()) return s;
  Canvas canvas(graphics);
  if (!canvas.active()) return GenericError;
  QPainter& p = canvas.painter();
  if (!columns.isNull()) {
    p.resetTransform();
    p.setClipRect(columns, Qt::IntersectClip);
    p.setWorldTransform(graphics->world);
  }
  if (ClipsToLayout(*layoutRect, format))
    p.setClipRect(QRectF(layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height), Qt::IntersectClip);
  p.setPen(QPen(MakeBrush(brush, graphics->world), 0));
  for (const PlacedLine& placed : text.lines) placed.line.draw(&p, placed.origin);
  return Ok;
}

}  // namespace

Status GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                      const RectF* layoutRect, const GpStringFormat* format, const GpBrush* brush) {
  if (!brush) return InvalidParameter;
  if (!graphics || !graphics->target || !font || !layoutRect || !FilledAsOutlines(*graphics, *font))
    return DrawLaidOut(graphics, string, length, font, layoutRect, format, *brush);
  // The painter hands every large batch of an outline fill's spans to Qt's
  // pool and waits for it, many hand-offs a string. Drawn on that pool's
  // threads, a string is filled there whole: in bands of device columns at
  // once (the painter builds outlines only for the glyphs a band's clip
  // reaches), or, where a clip is set already (the bands' would round its
  // edges another way), whole on one thread. Each band lays the text out
  // itself: fonts may not be shared between threads.
  Status s = Ok;
  Laidout text;
  if (graphics->clip.infinite && !ClipsToLayout(*layoutRect, format)) {
    s = Layout(graphics, string, length, font, layoutRect, format, text);
    if (s != Ok || text.lines.empty()) return s;
  }
  QImage& target = *graphics->target;
  const QRect reach = graphics->world.mapRect(text.box).toAlignedRect() & target.rect();
  if (reach.width() < 2 * kMinOutlineColumns) {
    rowslices::OnPainterPool([&] { s = DrawLaidOut(graphics, string, length, font, layoutRect, format, *brush); });
    return s;
  }
  // Columns left and right of the text's box go with the first and last
  // bands. A painter is one to a picture: each band paints its own over the
  // target's pixels.
  uchar* const bits = target.bits();
  std::atomic<Status> failed = Ok;
  rowslices::ForEachPainterBand(reach.width(), kMinOutlineColumns, [&](int first, int end) {
    const int left = first == 0 ? 0 : reach.left() + first;
    const int right = end == reach.width() ? target.width() : reach.left() + end;
    QImage picture(bits, target.width(), target.height(), target.bytesPerLine(), target.format());
    picture.setDotsPerMeterX(target.dotsPerMeterX());
    picture.setDotsPerMeterY(target.dotsPerMeterY());
    picture.setDevicePixelRatio(target.devicePixelRatio());
    GpGraphics band{&picture, graphics->world, graphics->clip};
    const Status drawn = DrawLaidOut(&band, string, length, font, layoutRect, format, *brush,
                                     QRect(left, 0, right - left, target.height()));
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
