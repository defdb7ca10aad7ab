// Draws the library's own artwork at build time: the picker's sample
// picture (also written as a source file that embeds it as bitmap
// resource 101) and the default photo frames and banners.
//
//   decorate_artgen <artwork folder> <sample resource .cpp>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <string>

#include "artwork.h"

namespace {

using decorate_art::Artwork;

// QImage leaves its pixels uninitialised, so the fill is what makes the areas a frame or banner
// never paints come out with alpha 0.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// Places ten corners 36 degrees apart, alternating the outer and inner radius. Since y grows
// downwards, the default turn of -90 degrees puts corner 0, an outer tip, at (x, y - outer), and
// corner 5, an inner one, straight below the centre.
QPolygonF Star(QPointF centre, double outer, double inner, double turn = -M_PI / 2) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer, a = turn + i * M_PI / 5;
    star << QPointF(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
  }
  return star;
}

// A small landscape with edges, flat areas and every hue, so that each
// filter shows what it does.
QImage Sample(int w, int h) {
  // The image starts uninitialised and is not cleared: the opaque sky fill below covers the whole
  // rectangle, so it has to stay the first drawing step.
  QImage img(w, h, QImage::Format_ARGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h * 0.6);
  sky.setColorAt(0, QColor(64, 132, 214));
  sky.setColorAt(1, QColor(196, 226, 248));
  p.fillRect(img.rect(), sky);
  QRadialGradient sun(QPointF(w * 0.8, h * 0.22), h * 0.14);
  sun.setColorAt(0, QColor(255, 246, 170));
  sun.setColorAt(0.7, QColor(255, 204, 64));
  // The last stop has alpha 0 and lies on the rim of the ellipse drawn with the same radius, so
  // the sun fades into the sky instead of ending in a hard edge.
  sun.setColorAt(1, QColor(255, 204, 64, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(w * 0.8, h * 0.22), h * 0.14, h * 0.14);
  p.setBrush(QColor(120, 128, 160));
  // The flat bottom at 0.7 h is meant to be hidden. The hills painted later dip to about 0.69 h at
  // their lowest, so neither this edge nor a strip of sky shows; moving either shape needs the
  // other checked.
  p.drawPolygon(QPolygonF({QPointF(0, h * 0.62), QPointF(w * 0.18, h * 0.3), QPointF(w * 0.34, h * 0.55),
                           QPointF(w * 0.52, h * 0.26), QPointF(w * 0.74, h * 0.6), QPointF(w, h * 0.45),
                           QPointF(w, h * 0.7), QPointF(0, h * 0.7)}));
  p.setBrush(QColor(244, 248, 252));
  p.drawPolygon(QPolygonF({QPointF(w * 0.52, h * 0.26), QPointF(w * 0.47, h * 0.34), QPointF(w * 0.57, h * 0.34)}));
  QLinearGradient grass(0, h * 0.6, 0, h);
  grass.setColorAt(0, QColor(108, 178, 72));
  grass.setColorAt(1, QColor(40, 110, 40));
  p.setBrush(grass);
  QPainterPath hills;
  hills.moveTo(0, h * 0.68);
  hills.cubicTo(w * 0.3, h * 0.56, w * 0.6, h * 0.78, w, h * 0.64);
  hills.lineTo(w, h);
  hills.lineTo(0, h);
  p.drawPath(hills);
  p.setBrush(QColor(70, 140, 200));
  p.drawEllipse(QRectF(w * 0.55, h * 0.8, w * 0.36, h * 0.12));
  // A house: red walls, a brown roof, a yellow window.
  p.setBrush(QColor(200, 48, 40));
  p.drawRect(QRectF(w * 0.16, h * 0.6, w * 0.16, h * 0.2));
  p.setBrush(QColor(110, 60, 30));
  p.drawPolygon(QPolygonF({QPointF(w * 0.14, h * 0.6), QPointF(w * 0.24, h * 0.46), QPointF(w * 0.34, h * 0.6)}));
  p.setBrush(QColor(255, 220, 90));
  p.drawRect(QRectF(w * 0.2, h * 0.65, w * 0.04, h * 0.06));
  p.setBrush(QColor(60, 40, 120));
  p.drawRect(QRectF(w * 0.27, h * 0.68, w * 0.03, h * 0.12));
  // Each x is a fraction of the width, while the trunk is a fixed 6 pixels wide: at width 400, 0.4
  // gives a trunk from 157 to 163. The crown is drawn second and hides the trunk down to 0.71 h.
  for (double x : {0.4, 0.46, 0.08}) {
    p.setBrush(QColor(100, 64, 32));
    p.drawRect(QRectF(w * x - 3, h * 0.66, 6, h * 0.12));
    p.setBrush(QColor(24, 96, 48));
    p.drawEllipse(QPointF(w * x, h * 0.62), w * 0.035, h * 0.09);
  }
  p.setBrush(QColor(240, 90, 200));
  for (int i = 0; i < 9; ++i) p.drawEllipse(QPointF(w * (0.05 + i * 0.05), h * 0.9), 4, 4);
  return img;
}

// Photo frames: opaque around the video's rectangle, which stays clear.
QRectF VideoRect(const Artwork& a) {
  // Turns the stored fractions back into picture pixels, for example 40 / 800 of a width of 800
  // into 40. This holds for photo frames only, as a banner's rectangle is relative to the video
  // frame and not to its own picture.
  return QRectF(a.rect.x * a.width, a.rect.y * a.height, a.rect.width * a.width, a.rect.height * a.height);
}

QImage WhiteBorder(const Artwork& a) {
  QImage img = Blank(a.width, a.height);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(252, 252, 250));
  // A thin dark edge, so the white border still reads on a light
  // background (the picker's grey, a bright picture).
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(84, 84, 80));
  const QRectF outer(0, 0, a.width, a.height);
  QPainterPath edge;
  edge.addRect(outer);
  // Two rectangles in one path under the default odd-even rule cancel out where they overlap, so
  // only a ring 8 pixels wide is filled.
  edge.addRect(outer.adjusted(8, 8, -8, -8));
  p.drawPath(edge);
  const QRectF hole = VideoRect(a);
  p.setPen(QPen(QColor(200, 200, 196), 2));
  p.setBrush(Qt::NoBrush);
  // The 2 pixel pen is centred 3 pixels outside the hole and covers 2 to 4 pixels from it, so
  // clearing the hole does not cut into the line.
  p.drawRect(hole.adjusted(-3, -3, 3, 3));
  // Clear mode sets the pixels to alpha 0. In the normal mode a transparent fill would change
  // nothing and the white would stay. It comes last because later drawing could cover the hole
  // again.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(hole, Qt::transparent);
  return img;
}

QImage FilmStrip(const Artwork& a) {
  QImage img = Blank(a.width, a.height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Opaque to the corners: nothing of the picture shows outside its hole.
  p.fillRect(img.rect(), QColor(22, 20, 18));
  // Sprocket holes along both edges.
  p.setBrush(QColor(236, 232, 220));
  const QRectF hole = VideoRect(a);
  // At width 800 this gives 16 holes, at 22, 70 and so on up to 742; the next, at 790, would run
  // past the right edge.
  for (double x = 22; x + 26 < a.width; x += 48) {
    // Both rows are centred in the bands above and below the video. With the hole from 72 to 378
    // in a height of 450, the 34 pixel holes start at 19 and at 397.
    p.drawRoundedRect(QRectF(x, (hole.top() - 34) / 2, 26, 34), 6, 6);
    p.drawRoundedRect(QRectF(x, hole.bottom() + (a.height - hole.bottom() - 34) / 2, 26, 34), 6, 6);
  }
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  // Clear mode ignores the colour, but a brush must be set for the shape to be filled. The rounded
  // corners keep some film colour inside the video's rectangle.
  p.setBrush(Qt::black);
  p.drawRoundedRect(hole, 14, 14);
  return img;
}

QImage GoldFrame(const Artwork& a) {
  QImage img = Blank(a.width, a.height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gold(0, 0, a.width, a.height);
  gold.setColorAt(0.0, QColor(150, 104, 24));
  gold.setColorAt(0.3, QColor(246, 214, 112));
  gold.setColorAt(0.5, QColor(184, 134, 40));
  gold.setColorAt(0.75, QColor(250, 226, 140));
  gold.setColorAt(1.0, QColor(130, 88, 20));
  p.fillRect(img.rect(), gold);
  const QRectF hole = VideoRect(a);
  // Bevels: a light outer edge and a dark inner lip.
  p.setPen(QPen(QColor(255, 240, 190), 4));
  // No brush has been set yet, so the rectangles here and below are outlines only and leave the
  // gold between them visible.
  p.drawRect(QRectF(6, 6, a.width - 12, a.height - 12));
  p.setPen(QPen(QColor(110, 72, 16), 6));
  // A 6 pixel pen centred 8 pixels out covers 5 to 11 pixels from the hole, and the light line
  // below covers 13 to 15. Both stay clear of the area erased at the end.
  p.drawRect(hole.adjusted(-8, -8, 8, 8));
  p.setPen(QPen(QColor(255, 230, 150), 2));
  p.drawRect(hole.adjusted(-14, -14, 14, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 236, 160));
  for (QPointF c : {QPointF(30, 30), QPointF(a.width - 30, 30), QPointF(30, a.height - 30),
                    QPointF(a.width - 30, a.height - 30)})
    p.drawPolygon(Star(c, 18, 7));
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(hole, Qt::transparent);
  return img;
}

// Paints from back to front: tails, the dark folds under the band, the band, then the text. The
// band has to cover the inner ends of the tails, so the order matters.
QImage BirthdayRibbon(const Artwork& a) {
  QImage img = Blank(a.width, a.height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = a.width, h = a.height;
  p.setPen(Qt::NoPen);
  // Tails behind the band, folded in at their ends.
  p.setBrush(QColor(150, 16, 36));
  p.drawPolygon(QPolygonF({QPointF(0, h * 0.3), QPointF(w * 0.16, h * 0.3), QPointF(w * 0.16, h * 0.9),
                           QPointF(0, h * 0.9), QPointF(w * 0.06, h * 0.6)}));
  p.drawPolygon(QPolygonF({QPointF(w, h * 0.3), QPointF(w * 0.84, h * 0.3), QPointF(w * 0.84, h * 0.9),
                           QPointF(w, h * 0.9), QPointF(w * 0.94, h * 0.6)}));
  p.setBrush(QColor(96, 8, 24));
  p.drawPolygon(QPolygonF({QPointF(w * 0.1, h * 0.9), QPointF(w * 0.16, h * 0.9), QPointF(w * 0.16, h * 0.76)}));
  p.drawPolygon(QPolygonF({QPointF(w * 0.9, h * 0.9), QPointF(w * 0.84, h * 0.9), QPointF(w * 0.84, h * 0.76)}));
  QLinearGradient band(0, h * 0.1, 0, h * 0.76);
  band.setColorAt(0, QColor(238, 54, 72));
  band.setColorAt(1, QColor(186, 24, 48));
  p.setBrush(band);
  QPainterPath arc;
  arc.moveTo(w * 0.1, h * 0.16);
  // A quadratic curve reaches only halfway to its control point, so the top edge rises from 0.16 h
  // to 0.09 h in the middle. The lower edge bends by the same amount, which keeps the band 0.6 h
  // high throughout.
  arc.quadTo(w * 0.5, h * 0.02, w * 0.9, h * 0.16);
  arc.lineTo(w * 0.9, h * 0.76);
  arc.quadTo(w * 0.5, h * 0.62, w * 0.1, h * 0.76);
  arc.closeSubpath();
  p.drawPath(arc);
  QFont font("DejaVu Sans");
  font.setBold(true);
  // A pixel size follows the picture and not the screen's resolution: a height of 200 gives 72
  // pixels.
  font.setPixelSize(int(h * 0.36));
  p.setFont(font);
  p.setPen(QColor(110, 8, 24));
  // The shadow goes first, in a box of the same size shifted by 3 pixels, so the light text lands
  // on top of it. The box height of 0.78 h centres the text at 0.39 h, the middle of the band.
  p.drawText(QRectF(3, 3, w, h * 0.78), Qt::AlignCenter, "Happy Birthday");
  p.setPen(QColor(255, 248, 232));
  p.drawText(QRectF(0, 0, w, h * 0.78), Qt::AlignCenter, "Happy Birthday");
  return img;
}

QImage StarBanner(const Artwork& a) {
  QImage img = Blank(a.width, a.height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = a.width, h = a.height;
  p.setPen(QPen(QColor(140, 90, 10), 3));
  // Radii as fractions of the height. At 160 the middle star has a radius of 76.8 around y = 80,
  // which leaves about 3 pixels above its tip for the outline; a larger value would be cut off.
  const double sizes[] = {0.28, 0.38, 0.48, 0.38, 0.28};
  for (int i = 0; i < 5; ++i) {
    const QPointF c(w * (0.1 + i * 0.2), h * 0.5);
    QRadialGradient fill(c, h * sizes[i]);
    fill.setColorAt(0, QColor(255, 244, 160));
    fill.setColorAt(1, QColor(244, 176, 24));
    p.setBrush(fill);
    // The turn grows by 0.12 radians per star, from -0.24 to 0.24, so the outer stars lean away
    // from the upright middle one.
    p.drawPolygon(Star(c, h * sizes[i], h * sizes[i] * 0.42, -M_PI / 2 + (i - 2) * 0.12));
  }
  return img;
}

QImage Draw(const Artwork& a) {
  // A std::string makes the comparisons below compare text; comparing the char pointers would
  // compare addresses.
  const std::string file = a.file;
  if (file == "frame_white.png") return WhiteBorder(a);
  if (file == "frame_film.png") return FilmStrip(a);
  if (file == "frame_gold.png") return GoldFrame(a);
  if (file == "banner_birthday.png") return BirthdayRibbon(a);
  if (file == "banner_stars.png") return StarBanner(a);
  // A null image tells main that no drawing belongs to the name, so a new entry in kDefaults
  // without a branch here ends the run with an error.
  return {};
}

bool WriteSampleResource(const QByteArray& png, const QString& path) {
  std::string text =
      "// Generated by decorate_artgen: the picker's built-in sample picture,\n"
      "// bitmap resource 101.\n#include <win32/resources.h>\n\nnamespace {\nconst unsigned char sample[] = {";
  for (int i = 0; i < png.size(); ++i) {
    if (i % 20 == 0) text += "\n ";
    // Plain char may be signed: without the cast the first PNG byte, 0x89, would be written as
    // -119 instead of 137, which does not fit an unsigned char initialiser.
    text += " " + std::to_string(static_cast<unsigned char>(png[i])) + ",";
  }
  text += "\n};\nconst win32::EmbeddedResource table[] = {{u\"BMP\", 101, sample, sizeof sample}};\n"
          "const win32::EmbeddedResourceRegistration reg(&reg, table, 1);\n}  // namespace\n";
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: decorate_artgen <artwork folder> <sample resource .cpp>\n");
    return 2;
  }
  // Must run before the QGuiApplication is constructed, which picks its platform then. Offscreen
  // lets the tool run without a display; a value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(dir.path())) return 1;

  const QImage sample = Sample(decorate_art::kSampleWidth, decorate_art::kSampleHeight);
  QByteArray png;
  {
    // Encodes the sample into memory, so that the embedded resource and the file written below
    // come from the same image.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!sample.save(&buffer, "PNG")) return 1;
  }
  if (!sample.save(dir.filePath(decorate_art::kSampleFile), "PNG")) return 1;
  for (const Artwork& a : decorate_art::kDefaults) {
    const QImage img = Draw(a);
    if (img.isNull() || !img.save(dir.filePath(a.file), "PNG")) {
      std::fprintf(stderr, "decorate_artgen: cannot draw %s\n", a.file);
      return 1;
    }
  }
  if (!WriteSampleResource(png, QString::fromLocal8Bit(argv[2]))) return 1;
  // Reached only after the pictures and the resource source were written, as each earlier failure
  // returns first.
  QFile stamp(dir.filePath("stamp"));
  return stamp.open(QIODevice::WriteOnly | QIODevice::Truncate) ? 0 : 1;
}
