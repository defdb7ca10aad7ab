// Draws the timeline view's pictures (ids 102 to 121) and writes them as a
// source file that embeds them as the library's built-in resources: bitmap
// resources, and "PNG" resources for the two markers. The sizes are the
// layout's: the view reads its cell, row and header sizes from them.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Painter = std::function<void(QPainter&, int w, int h)>;

// One row of the set that Pictures() lists and Encode() paints. The draw function gets width and
// height, but several painters use fixed coordinates, so changing a size here doesn't rescale
// them.
struct Picture {
  // Must be unique: main() builds the array name, the table row and the preview file name from it,
  // and a repeated id would define the same array twice in the generated source.
  int id;
  int width;
  int height;
  bool png;
  Painter draw;
};

void VerticalShade(QPainter& p, int w, int h, QColor top, QColor bottom) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(0, 0, w, h, g);
}

// A raised, framed area with a soft inner shade.
void Frame(QPainter& p, QRectF r, QColor fill) {
  // The half-pixel inset puts the one-pixel pen on pixel centres: a left edge at 5 is stroked at
  // 5.5 and fills column 5 alone. This counts on the caller having turned antialiasing on.
  p.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), 1));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.setPen(QPen(QColor(255, 255, 255, 160), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
}

void CellBackground(QPainter& p, int w, int h) {
  VerticalShade(p, w, h, QColor(0xE9, 0xE8, 0xE8), QColor(0xD9, 0xD8, 0xD8));
  // The divider is drawn before antialiasing is on, so at whole coordinates it fills just the last
  // column. At 203 x 124 that is x = 202, from y = 4 to 119.
  p.setPen(QColor(0xC4, 0xC3, 0xC3));
  p.drawLine(w - 1, 4, w - 1, h - 5);
  p.setRenderHint(QPainter::Antialiasing);
  Frame(p, QRectF(5, 7, 113, 106), QColor(0xF6, 0xF6, 0xF6));
  // Room below the transition picture for its time, centred on (131, 87, 70, 8).
  Frame(p, QRectF(126, 25, 75, 74), QColor(0xF6, 0xF6, 0xF6));
  // A small arrow between the two: the clip runs into its transition.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9A, 0x9A, 0x9A));
  p.drawPolygon(QPolygonF({QPointF(120, 54), QPointF(125, 59), QPointF(120, 64)}));
}

// Made for 15 x 13 and blind to the size it is given. The body colour comes from the ink, half as
// bright again, so one argument sets both the normal and the pale look.
void Pencil(QPainter& p, int, int, QColor ink) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(ink.lighter(150));
  p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(10, 2), QPointF(13, 5), QPointF(6, 12), QPointF(2.5, 12.5)}));
  p.drawLine(QPointF(9, 3), QPointF(12, 6));
}

void Cross(QPainter& p, int, int, QColor ink) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 2.5), QPointF(11, 10.5));
  p.drawLine(QPointF(11, 2.5), QPointF(4, 10.5));
}

void EmptyCell(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(0xF2, 0xF2, 0xF2));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xA8, 0xA8, 0xA8), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // Inset by 2.5 on each side, so the dashed border follows the size, while the landscape below
  // stays at fixed coordinates near the middle of a 109-pixel cell.
  p.drawRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 4, 4);
  // A plus over a small landscape: a picture is to be added here.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC8, 0xD4, 0xE0));
  p.drawRect(QRectF(40, 14, 30, 22));
  p.setBrush(QColor(0x8F, 0xB0, 0x7A));
  p.drawPolygon(QPolygonF({QPointF(40, 36), QPointF(50, 24), QPointF(58, 32), QPointF(63, 27), QPointF(70, 36)}));
  p.setBrush(QColor(0x4C, 0x8B, 0xD6));
  // The badge is centred on the landscape's lower right corner, (70, 36), and drawn after it so
  // that it covers the corner.
  p.drawEllipse(QPointF(70, 36), 7, 7);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(70, 32), QPointF(70, 40));
  p.drawLine(QPointF(66, 36), QPointF(74, 36));
  QFont f(QStringLiteral("Liberation Sans"));
  // A size in pixels keeps the text the same height whatever the screen's resolution, and both
  // lines must fit between y = 46 and 72.
  f.setPixelSize(9);
  p.setFont(f);
  p.setPen(QColor(0x6A, 0x6A, 0x6A));
  p.drawText(QRectF(0, 46, w, 14), Qt::AlignCenter, QStringLiteral("Double-click to add"));
  p.drawText(QRectF(0, 58, w, 14), Qt::AlignCenter, QStringLiteral("a photo or video"));
}

void Stack(QPainter& p, int, int) {
  p.setRenderHint(QPainter::Antialiasing);
  // Runs from back to front so that each sheet covers the one behind: corners at (7.5, 1.5), (4.5,
  // 3.5), then the yellow one at (1.5, 5.5).
  for (int i = 2; i >= 0; --i) {
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(i == 0 ? QColor(0xFF, 0xC8, 0x3C) : QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(QRectF(1.5 + 3 * i, 5.5 - 2 * i, 10, 8));
  }
}

void MotionMarker(QPainter& p, int, int) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(QColor(0xB8, 0xD8, 0xF4));
  p.drawRect(QRectF(1.5, 2.5, 11, 10));
  p.setPen(QPen(QColor(0xD0, 0x30, 0x30), 1.6));
  p.drawLine(QPointF(5, 10), QPointF(15, 4));
  p.setBrush(QColor(0xD0, 0x30, 0x30));
  p.setPen(Qt::NoPen);
  // The shaft's end, (15, 4), lies inside this head, so the two join without a gap.
  p.drawPolygon(QPolygonF({QPointF(17, 3), QPointF(12, 3), QPointF(15.5, 7.5)}));
}

// The shade runs across and not down, so the rows are identical whatever the height.
void HeaderColumn(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, w, 0);
  g.setColorAt(0, QColor(0x8E, 0x94, 0x9C));
  g.setColorAt(1, QColor(0x74, 0x7A, 0x82));
  p.fillRect(0, 0, w, h, g);
  p.fillRect(w - 1, 0, 1, h, QColor(0x55, 0x58, 0x5E));
}

void RulerIcon(QPainter& p, int w, int h) {
  p.fillRect(QRect(0, 2, w, h - 4), QColor(0xF4, 0xE2, 0x9A));
  p.setPen(QColor(0x5A, 0x4A, 0x20));
  // An outline covers one pixel more than its rectangle's size, hence w - 1 and h - 5 to match the
  // fill's w by h - 4.
  p.drawRect(QRect(0, 2, w - 1, h - 5));
  // At width 18 the ticks fall on 3, 6, 9, 12 and 15; those at 6 and 12 are the long ones.
  for (int x = 3; x < w - 1; x += 3) p.drawLine(x, 3, x, x % 6 == 0 ? 6 : 4);
}

void Star(QPainter& p, int w, int h) {
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting straight up because y grows downwards. Even ones lie
    // on the outer radius, odd ones on the inner.
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 ? 3.4 : 8.0;
    star << QPointF(w / 2.0 + r * std::cos(a), h / 2.0 + 0.5 + r * std::sin(a));
  }
  p.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xD2, 0x30));
  p.drawPolygon(star);
}

void Note(QPainter& p, int, int) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(5.5, 16), 3.5, 2.8);
  p.drawEllipse(QPointF(13.5, 14), 3.5, 2.8);
  p.setPen(QPen(Qt::white, 1.6));
  // Each stem stands 3.1 right of its head's centre, so it overlaps the head's edge.
  p.drawLine(QPointF(8.6, 16), QPointF(8.6, 4));
  p.drawLine(QPointF(16.6, 14), QPointF(16.6, 2));
  p.setPen(QPen(Qt::white, 2.6));
  p.drawLine(QPointF(8.6, 4.5), QPointF(16.6, 2.5));
}

void LetterT(QPainter& p, int w, int h) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 1, w - 6, 3));
  p.drawRect(QRectF(w / 2.0 - 1.5, 1, 3, h - 2));
}

void FilmStrip(QPainter& p, int w, int h) {
  p.fillRect(QRect(1, 0, w - 2, h), QColor(0x26, 0x26, 0x2A));
  // At height 19 the holes start at y = 1, 5, 9, 13 and 17, the last ending on the bottom row.
  for (int y = 1; y < h - 1; y += 4) {
    p.fillRect(QRect(2, y, 2, 2), Qt::white);
    p.fillRect(QRect(w - 4, y, 2, 2), Qt::white);
  }
  p.fillRect(QRect(5, 2, w - 10, 6), QColor(0x8C, 0xB8, 0xE8));
  p.fillRect(QRect(5, 10, w - 10, 6), QColor(0xE8, 0xB0, 0x7C));
}

std::vector<Picture> Pictures() {
  // The lambdas below capture these by copy, as they are called after this function has returned.
  const QColor dark(0x33, 0x33, 0x33), light(0x9C, 0x9C, 0x9C);
  return {
      {102, 13, 20, false,
       [](QPainter& p, int w, int h) {
         VerticalShade(p, w, h, QColor(0xF7, 0xF7, 0xF7), QColor(0xD6, 0xD6, 0xD6));
         p.fillRect(0, h - 1, w, 1, QColor(0xA0, 0xA0, 0xA0));
       }},
      {103, 203, 124, false, CellBackground},
      {105, 4, 19, false,
       [](QPainter& p, int w, int h) {
         VerticalShade(p, w, h, QColor(0xEE, 0xEE, 0xEE), QColor(0xCC, 0xCC, 0xCC));
         p.fillRect(0, h - 2, w, 1, QColor(0x8A, 0x8A, 0x8A));
         p.fillRect(0, h - 1, w, 1, QColor(0xF8, 0xF8, 0xF8));
       }},
      {106, 10, 31, false,
       [](QPainter& p, int w, int h) {
         VerticalShade(p, w, h, QColor(0xC6, 0xC6, 0xC6), QColor(0xBA, 0xBA, 0xBA));
         p.fillRect(0, h - 1, w, 1, QColor(0x9A, 0x9A, 0x9A));
       }},
      {107, 10, 92, false,
       [](QPainter& p, int w, int h) {
         VerticalShade(p, w, h, QColor(0xCC, 0xCC, 0xCC), QColor(0xBC, 0xBC, 0xBC));
         p.fillRect(0, h - 1, w, 1, QColor(0x9A, 0x9A, 0x9A));
       }},
      {108, 15, 13, false, [=](QPainter& p, int w, int h) { Pencil(p, w, h, dark); }},
      {109, 15, 13, false, [=](QPainter& p, int w, int h) { Cross(p, w, h, QColor(0xB0, 0x20, 0x20)); }},
      {110, 15, 13, false, [=](QPainter& p, int w, int h) { Pencil(p, w, h, light); }},
      {111, 15, 13, false, [=](QPainter& p, int w, int h) { Cross(p, w, h, light); }},
      {112, 109, 82, false, EmptyCell},
      {113, 18, 15, true, Stack},
      {114, 18, 15, true, MotionMarker},
      {115, 37, 3, false, HeaderColumn},
      {116, 18, 11, false, RulerIcon},
      {117, 18, 17, false, Star},
      {118, 1, 2, false,
       [](QPainter& p, int, int) {
         p.fillRect(0, 0, 1, 1, QColor(0x50, 0x54, 0x5A));
         p.fillRect(0, 1, 1, 1, QColor(0xA8, 0xAE, 0xB6));
       }},
      {119, 18, 21, false, Note},
      {120, 18, 15, false, LetterT},
      {121, 18, 19, false, FilmStrip},
  };
}

// Returns the picture as a complete image file in memory, or an empty array if it can't be saved,
// which main() takes as failure.
QByteArray Encode(const Picture& pic) {
  QImage img(pic.width, pic.height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and several painters leave part of the area untouched.
  img.fill(Qt::transparent);
  {
    // The painter lives in its own block because it must be finished before the image is
    // converted, replaced or saved.
    QPainter p(&img);
    pic.draw(p, pic.width, pic.height);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Bitmap resources are opaque pictures; the markers keep their alpha.
  if (!pic.png) img = img.convertToFormat(QImage::Format_RGB32);
  if (!img.save(&buffer, pic.png ? "PNG" : "BMP")) return {};
  return bytes;
}

}  // namespace

// Gathers the whole source text in memory and opens the output last, so a picture that fails
// leaves an earlier output file as it was. Exits with 2 for wrong arguments and 1 for a failed
// picture or write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: timeline_artgen <resource .cpp> <preview folder>\n");
    return 2;
  }
  // Must come before the application object, which picks its platform when constructed. Offscreen
  // lets the tool run without a display; a value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string text =
      "// Generated by timeline_artgen: the timeline view's pictures.\n"
      "#include <win32/resources.h>\n\nnamespace {\n";
  // Collected apart from the arrays and appended after them, since its rows use their names and
  // sizes.
  std::string table;
  for (const Picture& pic : Pictures()) {
    const QByteArray bytes = Encode(pic);
    if (bytes.isEmpty()) {
      std::fprintf(stderr, "timeline_artgen: cannot draw picture %d\n", pic.id);
      return 1;
    }
    const std::string name = "pic" + std::to_string(pic.id);
    text += "const unsigned char " + name + "[] = {";
    for (int i = 0; i < bytes.size(); ++i) {
      if (i % 24 == 0) text += "\n ";
      // Without the cast a byte of 0xFF could print as -1, which doesn't fit an unsigned char
      // initialiser.
      text += " " + std::to_string(static_cast<unsigned char>(bytes[i])) + ",";
    }
    text += "\n};\n";
    table += std::string("  {u\"") + (pic.png ? "PNG" : "BMP") + "\", " + std::to_string(pic.id) + ", " + name +
             ", sizeof " + name + "},\n";
    // Decoded from the encoded bytes, so the preview shows what is embedded, after any loss of
    // alpha.
    QImage::fromData(bytes).save(QString::fromLocal8Bit(argv[2]) + "/timeline_" + QString::number(pic.id) + ".png");
  }
  text += "const win32::EmbeddedResource table[] = {\n" + table + "};\n";
  text += "const win32::EmbeddedResourceRegistration reg(&reg, table, sizeof table / sizeof table[0]);\n}  // namespace\n";
  QFile out(QString::fromLocal8Bit(argv[1]));
  // A short write counts as failure too, so the build step doesn't accept a cut-off source file.
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 out.write(text.data(), qint64(text.size())) == qint64(text.size())
             ? 0
             : 1;
}
