// Draws the two sample pictures the transition and caption previews play
// over: "A.bmp", hills under a noon sky, and "B.bmp", a sea at dusk.
// Usage: samplegen <output folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Two painters each fill a 640 by 360 image from fixed numbers, working from back to front, and
// main saves the results as BMP files. Nothing is read from disk and nothing is random, so runs
// with the same Qt draw the same pictures. main returns 2 for a wrong argument count, 1 when a
// picture cannot be saved and 0 otherwise.
constexpr int kWidth = 640, kHeight = 360;

QImage Hills() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(70, 140, 220));
  sky.setColorAt(0.7, QColor(190, 225, 250));
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 236, 150));
  p.drawEllipse(QPointF(500, 80), 38, 38);
  p.setBrush(QColor(255, 255, 255, 220));
  for (const QPointF& c : {QPointF(130, 70), QPointF(170, 62), QPointF(205, 74), QPointF(330, 110), QPointF(365, 104)})
    p.drawEllipse(c, 34, 18);
  const QColor greens[] = {QColor(96, 160, 80), QColor(62, 128, 58), QColor(40, 96, 44)};
  for (int layer = 0; layer < 3; ++layer) {
    QPainterPath hill;
    const double base = 230 + layer * 40;
    hill.moveTo(0, kHeight);
    hill.lineTo(0, base);
    // Each pass adds one arch 160 wide, with a control point that varies by layer and x. For layer
    // 1 and x = 160, base is 270 and the control y is 270 - 60 + (37 + 22) % 45 = 224, so the
    // crest lies halfway, at 247. The pass at x = 640 runs past the right edge and is clipped.
    for (int x = 0; x <= kWidth; x += 160) hill.quadTo(x + 80, base - 60 + (layer * 37 + x / 7) % 45, x + 160, base);
    hill.lineTo(kWidth, kHeight);
    p.setBrush(greens[layer]);
    p.drawPath(hill);
  }
  return img;
}

QImage Sea() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 220);
  sky.setColorAt(0, QColor(60, 40, 110));
  sky.setColorAt(0.6, QColor(230, 110, 80));
  sky.setColorAt(1, QColor(250, 190, 110));
  p.fillRect(QRect(0, 0, kWidth, 220), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 210, 120));
  p.drawEllipse(QPointF(320, 220), 60, 60);
  QLinearGradient sea(0, 220, 0, kHeight);
  sea.setColorAt(0, QColor(40, 70, 120));
  sea.setColorAt(1, QColor(15, 30, 60));
  // Painted after the sun, so it hides the half of the disc below the horizon at y = 220.
  p.fillRect(QRect(0, 220, kWidth, kHeight - 220), sea);
  p.setBrush(QColor(255, 200, 120, 150));
  for (int row = 0; row < 8; ++row) {
    // The bars of glitter narrow towards the viewer: row 0 is 100 wide at y = 228, row 7 is 30
    // wide at y = 340.
    const double y = 228 + row * 16, half = 50 - row * 5;
    p.drawRoundedRect(QRectF(320 - half, y, 2 * half, 4), 2, 2);
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: samplegen <output folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The folder must already exist, as save does not create it. If A.bmp fails, B.bmp is not tried.
  if (!Hills().save(folder + "/A.bmp", "BMP") || !Sea().save(folder + "/B.bmp", "BMP")) {
    std::fprintf(stderr, "samplegen: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
