// Draws the programs' skin pictures at build time from list files.
//
//   skingen <output folder> <list file> ...
//
// A list line is one of (a line starting with # is a comment):
//   button  <base> <width> <height> <#rrggbb> [glyph] [#rrggbb]
//       base_up.bmp, base_over.bmp, base_down.bmp and base_dis.bmp; the
//       second colour fills the corners outside the rounded face (light
//       grey by default, for buttons on a dark panel)
//   picture <file.bmp> <width> <height> <#rrggbb> [style]
//       one picture; style flat (default), gradient, groove, thumb, start,
//       end, frame, title, badge:<glyph> (a window icon: the gradient
//       with a white glyph) or chosen[:#rrggbb] (a disabled button face
//       ringed in the colour, corners as for buttons); a groove is a band
//       of kit::kGrooveBand pixels across the picture's middle
// Thumbs and markers stand on pure magenta, which the kit loads as
// transparent. Glyphs: none play pause stop record close minimize maximize restore plus
// minus left right up down check folder music muted text photo disc, dropdown (a small dark
// arrow at the right end, beside a caption), and label:<text> for a short
// caption drawn into the picture (keypads).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "kit/SkinMetrics.h"

namespace {

// Bitmaps carry no alpha: the kit loads pure magenta as transparent.
const QColor kTransparent(255, 0, 255);

void Glyph(QPainter& p, const QString& glyph, const QRectF& r, const QColor& ink) {
  if (glyph.isEmpty() || glyph == "none") return;
  const double s = std::min(r.width(), r.height()) * 0.5;
  const QPointF c = r.center();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(ink, std::max(1.5, s / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(ink);
  const double h = s / 2;
  auto tri = [&](QPointF a, QPointF b, QPointF d) { p.drawPolygon(QPolygonF({a, b, d})); };
  if (glyph == "play") tri(c + QPointF(-h * 0.7, -h), c + QPointF(-h * 0.7, h), c + QPointF(h, 0));
  else if (glyph == "pause") { p.drawRect(QRectF(c.x() - h * 0.8, c.y() - h, h * 0.5, 2 * h)); p.drawRect(QRectF(c.x() + h * 0.3, c.y() - h, h * 0.5, 2 * h)); }
  else if (glyph == "stop") p.drawRect(QRectF(c.x() - h * 0.8, c.y() - h * 0.8, h * 1.6, h * 1.6));
  else if (glyph == "record") { p.setBrush(QColor(220, 40, 40)); p.setPen(Qt::NoPen); p.drawEllipse(c, h, h); }
  else if (glyph == "close") { p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h)); p.drawLine(c + QPointF(h, -h), c + QPointF(-h, h)); }
  else if (glyph == "minimize") p.drawLine(c + QPointF(-h, h * 0.6), c + QPointF(h, h * 0.6));
  else if (glyph == "maximize") { p.setBrush(Qt::NoBrush); p.drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h)); }
  else if (glyph == "restore") { p.setBrush(Qt::NoBrush); p.drawRect(QRectF(c.x() - h, c.y() - h * 0.4, h * 1.4, h * 1.4)); p.drawPolyline(QPolygonF({c + QPointF(-h * 0.4, -h * 0.4), c + QPointF(-h * 0.4, -h), c + QPointF(h, -h), c + QPointF(h, h * 0.4), c + QPointF(h * 0.4, h * 0.4)})); }
  else if (glyph == "plus") { p.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0)); p.drawLine(c + QPointF(0, -h), c + QPointF(0, h)); }
  else if (glyph == "minus") p.drawLine(c + QPointF(-h, 0), c + QPointF(h, 0));
  else if (glyph == "left") tri(c + QPointF(h, -h), c + QPointF(h, h), c + QPointF(-h, 0));
  else if (glyph == "right") tri(c + QPointF(-h, -h), c + QPointF(-h, h), c + QPointF(h, 0));
  else if (glyph == "up") tri(c + QPointF(-h, h * 0.6), c + QPointF(h, h * 0.6), c + QPointF(0, -h * 0.6));
  else if (glyph == "down") tri(c + QPointF(-h, -h * 0.6), c + QPointF(h, -h * 0.6), c + QPointF(0, h * 0.6));
  else if (glyph == "dropdown") {
    const double d = r.height() * 0.14;
    const QPointF at(r.right() - r.height() * 0.7, c.y());
    tri(at + QPointF(-d * 1.4, -d * 0.7), at + QPointF(d * 1.4, -d * 0.7), at + QPointF(0, d * 0.9));
  }
  else if (glyph == "photo") {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(c.x() - h, c.y() - h * 0.75, 2 * h, 1.5 * h));
    p.setBrush(ink);
    tri(c + QPointF(-h * 0.8, h * 0.6), c + QPointF(-h * 0.1, -h * 0.2), c + QPointF(h * 0.6, h * 0.6));
    p.drawEllipse(c + QPointF(h * 0.45, -h * 0.3), h * 0.18, h * 0.18);
  }
  else if (glyph == "disc") {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, h * 0.95, h * 0.95);
    p.setBrush(ink);
    p.drawEllipse(c, h * 0.22, h * 0.22);
  }
  else if (glyph == "check") { p.setBrush(Qt::NoBrush); p.drawPolyline(QPolygonF({c + QPointF(-h, 0), c + QPointF(-h * 0.3, h * 0.7), c + QPointF(h, -h * 0.7)})); }
  else if (glyph == "folder") { p.setBrush(Qt::NoBrush); p.drawPolygon(QPolygonF({c + QPointF(-h, -h * 0.6), c + QPointF(-h * 0.2, -h * 0.6), c + QPointF(0, -h * 0.3), c + QPointF(h, -h * 0.3), c + QPointF(h, h * 0.7), c + QPointF(-h, h * 0.7)})); }
  else if (glyph == "music" || glyph == "muted") {
    p.drawEllipse(c + QPointF(-h * 0.5, h * 0.6), h * 0.35, h * 0.28);
    p.drawLine(c + QPointF(-h * 0.18, h * 0.6), c + QPointF(-h * 0.18, -h));
    p.drawLine(c + QPointF(-h * 0.18, -h), c + QPointF(h * 0.6, -h * 0.6));
    // Sound off: the note struck through.
    if (glyph == "muted") p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
  }
  else if (glyph.startsWith("label:")) { QFont f; f.setPixelSize(int(s * 0.9)); f.setBold(true); p.setFont(f); p.drawText(r, Qt::AlignCenter, glyph.mid(6)); }
  else if (glyph == "turnright" || glyph == "turnleft") {
    // An open ring with a head: room inside for a caption such as "90".
    const bool right = glyph == "turnright";
    const double R = s * 0.78;
    p.setPen(QPen(ink, std::max(1.5, s / 9), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - R, c.y() - R, 2 * R, 2 * R), (right ? 60 : 120) * 16, (right ? -300 : 300) * 16);
    // The head sits at the ring's upper end and points the way it turns.
    const double end = (right ? 240.0 : -60.0) * std::numbers::pi / 180;
    const QPointF tip = c + QPointF(std::cos(end), std::sin(end)) * R;
    const QPointF d = right ? QPointF(-std::sin(end), std::cos(end)) : QPointF(std::sin(end), -std::cos(end));
    const QPointF n(-d.y(), d.x());
    const double k = s * 0.32;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    tri(tip + d * k, tip - d * (k * 0.3) + n * (k * 0.75), tip - d * (k * 0.3) - n * (k * 0.75));
  }
  else if (glyph == "text") { QFont f; f.setPixelSize(int(s)); f.setBold(true); p.setFont(f); p.drawText(r, Qt::AlignCenter, "T"); }
  p.restore();
}

// One state of a button: a rounded face with a soft gradient and the glyph.
QImage ButtonFace(int w, int h, QColor base, const QString& glyph, int state, QColor corners) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(corners.isValid() ? corners : QColor(0xE4, 0xE4, 0xE4));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QColor face = base;
  if (state == 1) face = base.lighter(118);
  if (state == 2) face = base.darker(125);
  // Disabled faces are a light grey whatever the colour, so the grey caption
  // the button draws on them stays readable.
  if (state == 3) { const int g = 196 + qGray(base.rgb()) * 40 / 255; face = QColor(g, g, g); }
  QLinearGradient grad(0, 0, 0, h);
  grad.setColorAt(0, face.lighter(state == 2 ? 100 : 125));
  grad.setColorAt(1, face);
  p.setBrush(grad);
  p.setPen(QPen(face.darker(140), 1));
  const double radius = std::min(w, h) / 5.0;
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
  const QPointF shift = state == 2 ? QPointF(1, 1) : QPointF();
  // On the light disabled face a white glyph would vanish: it is drawn grey.
  // The drop-down arrow sits beside a dark caption on a light face: dark.
  const QColor ink = state == 3 ? QColor(0x8C, 0x8C, 0x8C) : glyph == "dropdown" ? QColor(0x4A, 0x55, 0x62) : QColor(Qt::white);
  Glyph(p, glyph, QRectF(0, 0, w, h).translated(shift), ink);
  return img;
}

QImage Picture(int w, int h, QColor base, const QString& style) {
  if (style.startsWith("chosen")) {
    // The chosen one of a row of buttons while the row is disabled: the
    // disabled face ringed in the button's own colour.
    QImage img = ButtonFace(w, h, base, QString(), 3, QColor(style.section(':', 1)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(base, 2));
    const double radius = std::min(w, h) / 5.0;
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), radius - 1, radius - 1);
    return img;
  }
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(base);
  QPainter p(&img);
  if (style.startsWith("badge:")) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(110));
    p.fillRect(img.rect(), g);
    Glyph(p, style.mid(6), QRectF(0, 0, w, h), Qt::white);
  } else if (style == "gradient" || style == "title") {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(style == "title" ? 135 : 115));
    g.setColorAt(1, base.darker(style == "title" ? 115 : 105));
    p.fillRect(img.rect(), g);
  } else if (style == "groove") {
    // A band across the middle on a transparent ground: a groove picture as
    // tall as its thumb runs through the thumb's middle, and its whole
    // height takes clicks beside the thumb.
    img.fill(kTransparent);
    const int band = std::min(h, kit::kGrooveBand), top = (h - band) / 2;
    p.fillRect(QRect(0, top, w, band), base.darker(160));
    p.setPen(base.lighter(130));
    p.drawLine(0, top + band - 1, w, top + band - 1);
  } else if (style == "thumb") {
    img.fill(kTransparent);
    QRadialGradient g(QPointF(w * 0.4, h * 0.35), std::max(w, h) * 0.6);
    g.setColorAt(0, base.lighter(160));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(base.darker(150), 1));
    p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
  } else if (style == "start" || style == "end") {
    img.fill(kTransparent);
    p.setBrush(base);
    p.setPen(Qt::NoPen);
    const bool start = style == "start";
    p.drawPolygon(QPolygonF({QPointF(start ? w : 0, 0), QPointF(start ? w : 0, h),
                             QPointF(start ? 0 : w, h * 0.5)}));
  } else if (style == "frame") {
    p.setPen(QPen(base.darker(150), 2));
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
  }
  return img;
}

bool Save(const QImage& img, const QString& path) {
  if (img.save(path, "BMP")) return true;
  std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: skingen <output folder> <list file> ...\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]) + '/';
  QDir().mkpath(out);
  bool ok = true;
  for (int a = 2; a < argc; ++a) {
    QFile f(QString::fromLocal8Bit(argv[a]));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      std::fprintf(stderr, "skingen: cannot read %s\n", argv[a]);
      return 1;
    }
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
      ++lineNo;
      const QString line = in.readLine().trimmed();
      if (line.isEmpty() || line.startsWith('#')) continue;
      const QStringList w = line.split(' ', Qt::SkipEmptyParts);
      const int width = w.value(2).toInt(), height = w.value(3).toInt();
      const QColor colour(w.value(4));
      if (w.size() < 5 || width <= 0 || height <= 0 || !colour.isValid()) {
        std::fprintf(stderr, "%s:%d: bad line\n", argv[a], lineNo);
        ok = false;
        continue;
      }
      if (w[0] == "button") {
        static const char* const kEndings[] = {"_up.bmp", "_over.bmp", "_down.bmp", "_dis.bmp"};
        for (int s = 0; s < 4; ++s) ok &= Save(ButtonFace(width, height, colour, w.value(5), s, QColor(w.value(6))), out + w[1] + kEndings[s]);
      } else if (w[0] == "picture") {
        ok &= Save(Picture(width, height, colour, w.value(5, "flat")), out + w[1]);
      } else {
        std::fprintf(stderr, "%s:%d: unknown kind %s\n", argv[a], lineNo, qPrintable(w[0]));
        ok = false;
      }
    }
  }
  return ok ? 0 : 1;
}
