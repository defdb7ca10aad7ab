// Draws the DVD menu library's own artwork at build time: its built-in
// pictures (written as a source file that embeds them as resources) and
// the pictures of the default store.
//
//   dvdmenu_artgen <artwork folder> <resource .cpp>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

#include "menuart.h"

namespace {

// Clears the picture explicitly because a new QImage holds uninitialised pixels. Backdrop and
// LayoutBase skip this, as they paint an opaque gradient over the whole area first.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// The alpha of glow sets the strength at the centre of the light; the alpha of accent has no
// effect, since Backdrop replaces it for each wave.
struct Palette {
  QColor top, bottom, glow, accent;
};

// A backdrop: a vertical gradient, a soft glow, gentle waves and a few
// light specks, so pages look finished without competing with the titles.
QImage Backdrop(int w, int h, const Palette& c, int seed) {
  QImage img(w, h, QImage::Format_ARGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, c.top);
  sky.setColorAt(1, c.bottom);
  p.fillRect(img.rect(), sky);
  QRadialGradient glow(QPointF(w * 0.72, h * 0.28), h * 0.6);
  glow.setColorAt(0, c.glow);
  // The outer stop repeats the glow's colour at zero alpha. Past the radius the gradient keeps
  // that last stop, so filling the whole picture leaves the sky there unchanged.
  glow.setColorAt(1, QColor(c.glow.red(), c.glow.green(), c.glow.blue(), 0));
  p.fillRect(img.rect(), glow);
  p.setPen(Qt::NoPen);
  for (int band = 0; band < 3; ++band) {
    QPainterPath wave;
    // The waves rest at 70, 80 and 90 percent of the height and swing by 3.5 percent: at 576
    // pixels the first lies at about 403, give or take 20. Later waves are painted over earlier
    // ones.
    const double base = h * (0.7 + band * 0.1);
    wave.moveTo(0, base);
    // Steps of 8 end exactly on the right edge for the widths used here, 1024 and 768. Another
    // width would close the last piece with a slanted line down to the corner.
    for (int x = 0; x <= w; x += 8)
      wave.lineTo(x, base + std::sin((x + seed * 97 + band * 151) / (w / 5.0)) * h * 0.035);
    wave.lineTo(w, h);
    wave.lineTo(0, h);
    QColor a = c.accent;
    // Opacity grows towards the bottom: 70, 115, then 160.
    a.setAlpha(70 + band * 45);
    p.setBrush(a);
    p.drawPath(wave);
  }
  // A small generator with wrapping unsigned arithmetic, started from the seed alone, so the same
  // seed puts the specks in the same places on each run.
  unsigned r = 2166136261u ^ unsigned(seed);
  for (int i = 0; i < 60; ++i) {
    r = r * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out before
    // the remainder is taken.
    const double x = (r >> 8) % unsigned(w);
    r = r * 1664525u + 1013904223u;
    // Specks stay in the upper half. The divisor is h / 2, so the height must be at least 2.
    const double y = (r >> 8) % unsigned(h / 2);
    // Alpha runs from 40 to 159. The radius below is 1.2, 2.2 or 3.2, taken from the same draw as
    // y.
    p.setBrush(QColor(255, 255, 255, 40 + int((r >> 4) % 120)));
    p.drawEllipse(QPointF(x, y), 1.2 + (r % 3), 1.2 + (r % 3));
  }
  return img;
}

// A title frame: a bevelled border around a window that stays clear.
QImage Frame(int w, int h, QRect window, QColor light, QColor dark, double radius) {
  QImage img = Blank(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bevel(0, 0, w, h);
  bevel.setColorAt(0, light);
  bevel.setColorAt(0.5, dark);
  bevel.setColorAt(1, light);
  p.setPen(QPen(dark.darker(160), 2));
  p.setBrush(bevel);
  // Insetting by 1 keeps the outer half of the 2 pixel pen inside the picture.
  p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
  p.setPen(QPen(light.lighter(130), 2));
  p.setBrush(Qt::NoBrush);
  // This line covers 2 to 4 pixels outside the window, so the clearing below does not cut into it.
  p.drawRect(QRectF(window).adjusted(-3, -3, 3, 3));
  // Clear mode erases what is already painted. In the default mode a transparent fill would change
  // nothing and the bevel would still cover the window.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(window, Qt::transparent);
  return img;
}

// A film strip frame: dark with sprocket holes above and below the window.
QImage FilmFrame(int w, int h, QRect window) {
  QImage img = Frame(w, h, window, QColor(70, 70, 74), QColor(24, 24, 26), 10);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(236, 236, 230));
  // The holes are opaque light patches, not cut-outs. At a width of 260 they start at 12, 34 and
  // so on up to 232, eleven in each row; the condition keeps the last one off the right edge.
  for (int x = 12; x + 12 < w; x += 22) {
    p.drawRoundedRect(QRectF(x, 8, 12, 12), 3, 3);
    p.drawRoundedRect(QRectF(x, h - 20, 12, 12), 3, 3);
  }
  return img;
}

enum class Glyph { Play, Previous, Next };

// A rounded button with a glyph and, when wide enough, a caption.
QImage Button(int w, int h, Glyph glyph, const QString& caption, QColor fill) {
  QImage img = Blank(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, fill.lighter(140));
  g.setColorAt(1, fill.darker(130));
  p.setPen(QPen(QColor(255, 255, 255, 200), 1));
  p.setBrush(g);
  // The half pixel inset centres the 1 pixel outline on whole pixels, and a radius of nearly half
  // the height rounds the ends.
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0 - 1, h / 2.0 - 1);
  const double c = h / 2.0, s = h * 0.28;
  // The glyph sits near the left end, or near the right end for Next, so the arrow points away
  // from the caption.
  const double gx = glyph == Glyph::Next ? w - h / 2.0 - 2 : h / 2.0 + 2;
  QPolygonF tri;
  if (glyph == Glyph::Previous)
    tri << QPointF(gx - s, c) << QPointF(gx + s * 0.8, c - s) << QPointF(gx + s * 0.8, c + s);
  else
    tri << QPointF(gx + s, c) << QPointF(gx - s * 0.8, c - s) << QPointF(gx - s * 0.8, c + s);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(tri);
  // Text is drawn only when the button is more than twice as wide as it is high, because the glyph
  // already takes about one height of the width.
  if (!caption.isEmpty() && w > 2 * h) {
    QFont font("DejaVu Sans");
    font.setPixelSize(int(h * 0.55));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The caption is centred in what the glyph leaves: one height is kept free on its side and 4
    // pixels at the other end. A 127 by 24 button gets text from 24 to 123.
    const QRectF text = glyph == Glyph::Next ? QRectF(4, 0, w - h - 4, h) : QRectF(h, 0, w - h - 4, h);
    p.drawText(text, Qt::AlignCenter, caption);
  }
  return img;
}

// Placeholder of layout icons: a page outline with faint frame slots.
QImage LayoutBase(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(250, 250, 252));
  g.setColorAt(1, QColor(226, 230, 238));
  p.fillRect(img.rect(), g);
  p.setPen(QColor(150, 158, 176));
  // A one pixel outline reaches one pixel beyond the given width and height, hence the minus 1 to
  // keep the right and bottom edges visible.
  p.drawRect(0, 0, w - 1, h - 1);
  return img;
}

// 256 colours taken from the picture itself (its most frequent colours at
// 5 bits a channel), diffused, so gradients stay smooth.
QImage Palettised(const QImage& img) {
  std::map<QRgb, int> counts;
  // The mask drops the low three bits of each channel, so near shades are counted together: 0x50
  // and 0x57 both count as 0x50.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y) & 0xFFF8F8F8u];
  std::vector<std::pair<int, QRgb>> byCount;
  for (const auto& [colour, n] : counts) byCount.push_back({n, colour});
  // With the count first in each pair, the reversed sort puts the most frequent colours in front;
  // equal counts fall back to the colour value, which keeps the order repeatable.
  std::sort(byCount.rbegin(), byCount.rend());
  QVector<QRgb> table;
  // Adding 4 moves each colour to the middle of its step, so 0x50 to 0x57 is represented by 0x54.
  // The table stops at 256, the limit of an 8 bit index.
  for (size_t i = 0; i < byCount.size() && table.size() < 256; ++i) table.push_back(byCount[i].second | 0xFF040404u);
  return img.convertToFormat(QImage::Format_Indexed8, table, Qt::DiffuseDither);
}

// A failed save gives an empty array, which WriteFile and main both take as the sign of failure.
QByteArray Encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, format, quality) ? bytes : QByteArray();
}

bool WriteFile(const QDir& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir.filePath(name));
  // Empty bytes are refused before the file is opened, so a failed encoding does not truncate an
  // existing picture.
  return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The type is pasted unescaped into a string literal of the generated source, so it must be a
// plain name.
struct Embedded {
  const char* type;
  unsigned id;
  QByteArray bytes;
};

bool WriteResources(const std::vector<Embedded>& items, const QString& path) {
  QByteArray text =
      "// Generated by dvdmenu_artgen: the library's built-in pictures.\n#include <win32/resources.h>\n\nnamespace {\n";
  // Item i becomes the array res followed by i. The table loop below builds the same names from
  // the same indexes, so both must walk the list in one order.
  for (size_t i = 0; i < items.size(); ++i) {
    text += "const unsigned char res" + QByteArray::number(qulonglong(i)) + "[] = {";
    for (int k = 0; k < items[i].bytes.size(); ++k) {
      if (k % 24 == 0) text += "\n";
      // Without the cast a byte above 127 could print as a negative number, which an unsigned char
      // array does not accept in its braces.
      text += QByteArray::number(uint8_t(items[i].bytes[k])) + ",";
    }
    text += "\n};\n";
  }
  text += "const win32::EmbeddedResource table[] = {\n";
  for (size_t i = 0; i < items.size(); ++i)
    text += "    {u\"" + QByteArray(items[i].type) + "\", " + QByteArray::number(items[i].id) + ", res" +
            QByteArray::number(qulonglong(i)) + ", sizeof res" + QByteArray::number(qulonglong(i)) + "},\n";
  text += "};\nconst win32::EmbeddedResourceRegistration reg(&reg, table, sizeof table / sizeof table[0]);\n}  // namespace\n";
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dvdmenu_artgen <artwork folder> <resource .cpp>\n");
    return 2;
  }
  // Fonts need the application object, so it must exist before a caption is drawn.
  QGuiApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(dir.path())) return 1;

  const Palette dusk{QColor(22, 30, 72), QColor(118, 64, 110), QColor(255, 170, 120, 150), QColor(40, 20, 60)};
  const Palette meadow{QColor(96, 160, 220), QColor(210, 236, 190), QColor(255, 250, 200, 170), QColor(60, 130, 70)};
  const Palette slate{QColor(46, 52, 60), QColor(14, 16, 20), QColor(120, 160, 200, 90), QColor(80, 96, 120)};
  const Palette night{QColor(6, 14, 40), QColor(20, 48, 96), QColor(150, 190, 255, 110), QColor(10, 30, 70)};

  // Built-in pictures, in the formats and sizes the library promises.
  QImage normal = Backdrop(768, 576, night, 4);
  // The 4:3 background is a palettised bitmap (kept under the "JPG" type).
  const QImage indexed = Palettised(normal);
  // Leaves a 16 pixel border on each side of the 227 by 188 frame: 16 + 195 + 16 and 16 + 156 +
  // 16.
  const QRect builtInWindow(16, 16, 195, 156);
  std::vector<Embedded> builtIns = {
      {"JPG", 101, Encode(Backdrop(1024, 576, night, 3), "JPG", 90)},
      {"JPG", 105, Encode(indexed, "BMP")},
      {"PNG", 107, Encode(Frame(227, 188, builtInWindow, QColor(246, 226, 160), QColor(170, 130, 50), 8), "PNG")},
      {"PNG", 103, Encode(Button(40, 24, Glyph::Play, QString(), QColor(40, 150, 60)), "PNG")},
      {"PNG", 104, Encode(Button(127, 24, Glyph::Previous, "Previous", QColor(40, 90, 170)), "PNG")},
      {"PNG", 102, Encode(Button(90, 23, Glyph::Next, "Next", QColor(40, 90, 170)), "PNG")},
      {"BMP", 110, Encode(LayoutBase(80, 45), "BMP")},
      {"BMP", 109, Encode(LayoutBase(80, 60), "BMP")},
  };
  // Checked before a file is written, so a failed encoding here leaves the artwork folder without
  // new pictures.
  for (const Embedded& e : builtIns)
    if (e.bytes.isEmpty()) {
      std::fprintf(stderr, "dvdmenu_artgen: cannot encode resource %u\n", e.id);
      return 1;
    }

  // The default store's pictures.
  struct Drawn {
    const char* file;
    QImage img;
    const char* format;
  };
  // File names and frame windows must agree with kStoreItems in menuart.h: storegen opens the
  // pictures by those names and registers the windows from those numbers.
  const std::vector<Drawn> store = {
      {"wide_dusk.jpg", Backdrop(1024, 576, dusk, 11), "JPG"},
      {"wide_meadow.jpg", Backdrop(1024, 576, meadow, 12), "JPG"},
      {"wide_slate.jpg", Backdrop(1024, 576, slate, 13), "JPG"},
      {"normal_dusk.jpg", Backdrop(768, 576, dusk, 21), "JPG"},
      {"normal_meadow.jpg", Backdrop(768, 576, meadow, 22), "JPG"},
      {"normal_slate.jpg", Backdrop(768, 576, slate, 23), "JPG"},
      {"frame_film.png", FilmFrame(260, 204, QRect(22, 28, 216, 148)), "PNG"},
      {"frame_print.png", Frame(240, 220, QRect(14, 14, 212, 160), QColor(252, 252, 248), QColor(214, 214, 206), 4),
       "PNG"},
      {"play_round.png", Button(96, 32, Glyph::Play, "Play", QColor(200, 90, 40)), "PNG"},
      {"previous_round.png", Button(120, 32, Glyph::Previous, "Back", QColor(90, 90, 100)), "PNG"},
      {"next_round.png", Button(120, 32, Glyph::Next, "More", QColor(90, 90, 100)), "PNG"},
  };
  for (const Drawn& d : store)
    if (!WriteFile(dir, d.file, Encode(d.img, d.format, 90))) {
      std::fprintf(stderr, "dvdmenu_artgen: cannot write %s\n", d.file);
      return 1;
    }
  if (!WriteResources(builtIns, QString::fromLocal8Bit(argv[2]))) return 1;
  // Created last, after the pictures and the resource source; a failure above returns before
  // reaching it.
  QFile stamp(dir.filePath("stamp"));
  return stamp.open(QIODevice::WriteOnly) ? 0 : 1;
}
