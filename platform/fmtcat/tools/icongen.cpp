// Draws the catalogue's profile and format icons at build time: one tile
// per icon name the catalogue uses, labelled with the device or file type.
//
//   fmtcat_icongen <Fmtcat.xml> <icon folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

namespace {

// Labels that are not simply the name in capitals.
const std::map<std::string, QString> kLabels = {
    {"ipad", "iPad"}, {"iphone", "iPhone"}, {"video", "Video"}, {"hd", "HD"}};

// An FNV-1a hash of the name picks the hue, so a name gets the same colour in every build.
// Unsigned arithmetic wraps by definition, and reading unsigned chars keeps bytes above 127 from
// being sign-extended.
QColor TileColour(const std::string& name) {
  unsigned h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return QColor::fromHsv(static_cast<int>(h % 360), 150, 200);
}

QImage Tile(const std::string& name) {
  constexpr int kSize = 48;
  QImage img(kSize, kSize, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the corners outside the tile must be cleared first.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = TileColour(name);
  QLinearGradient g(0, 0, 0, kSize);
  g.setColorAt(0, base.lighter(130));
  g.setColorAt(1, base.darker(140));
  QPainterPath tile;
  // The 2 pixel margin leaves room for the outline, which is drawn half outside the path.
  tile.addRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 8, 8);
  p.fillPath(tile, g);
  p.setPen(QPen(base.darker(180), 1.5));
  p.drawPath(tile);
  const auto it = kLabels.find(name);
  const QString label = it != kLabels.end() ? it->second : QString::fromStdString(name).toUpper();
  QFont font("DejaVu Sans");
  font.setBold(true);
  // Longer labels get smaller type to fit the tile: "HD" is drawn at 15 pixels, "iPad" at 12 and
  // "iPhone" at 10.
  font.setPixelSize(label.size() > 4 ? 10 : label.size() > 3 ? 12 : 15);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(2, 2, kSize - 4, kSize - 4), Qt::AlignCenter, label);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <Fmtcat.xml> <icon folder>\n", argv[0]);
    return 2;
  }
  // Qt needs the application object before fonts can be used, even when painting on an image.
  QGuiApplication app(argc, argv);
  pugi::xml_document doc;
  if (!doc.load_file(argv[1])) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // Many entries may share an icon; the set leaves one tile per name.
  std::set<std::string> names;
  for (pugi::xpath_node n : doc.select_nodes("//*[@icon]")) names.insert(n.node().attribute("icon").value());
  QDir().mkpath(argv[2]);
  for (const std::string& name : names) {
    const QString path = QString(argv[2]) + "/" + QString::fromStdString(name) + ".png";
    // A folder that could not be made shows up here too, and the first failed write ends the run
    // with an error code.
    if (!Tile(name).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
