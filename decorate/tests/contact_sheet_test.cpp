// A contact sheet for a human look: every filter on the built-in sample
// picture, then the default store's photo frames around it and banners
// over it, written as a PNG into the build folder's contact-sheets.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DecorateMgr.h"
#include "QVDecorate.h"
#include "picture.h"
#include "test_support.h"
#include "win32/module.h"
#include "win32/resources.h"

using namespace decorate_test;

namespace {

// The tile size is that of the sample picture, as the test asserts, so each drawing goes on the
// sheet unscaled with its label strip below.
constexpr int kTileW = 400, kTileH = 225, kLabelH = 26, kColumns = 4;

struct Tile {
  std::string label;
  QImage image;
};

// The QImage constructor only wraps the frame's pixels, so copy() is needed: a drawn frame is
// freed long before its tile reaches the sheet.
QImage ToImage(const tagVideoFrame& f) {
  return QImage(f.bits, f.width, f.height, f.pitch, QImage::Format_ARGB32).copy();
}

// Keeps the low byte of each unit, so only ASCII names come out right; a null name gives an empty
// string.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += char(*s);
  return out;
}

// The effect library's names by effect id, for the labels.
int QV_STDCALL NameEffect(const tagEffectDesc* d, void* user) {
  (*static_cast<std::map<int, std::string>*>(user))[d->id] = Narrow(d->name);
  return 1;
}

class ContactSheet : public ::testing::Test {
 protected:
  // Drops the default store's catalogue and puts the unused path back, so a later test does not
  // open the default store by accident.
  void TearDown() override {
    QVDeinitializeDecorate();
    SetDecorateStorePath((std::filesystem::temp_directory_path() / "decorate-tests-unused.dll").string());
  }
};

TEST_F(ContactSheet, FiltersFramesAndBannersOfTheDefaultStore) {
  // The sample picture built into the library (bitmap resource 101).
  std::unique_ptr<Gdiplus::Bitmap> builtIn(Gdiplus::Bitmap::FromResource(QV_THIS_MODULE(), MAKEINTRESOURCEW(101)));
  Frame sample(1, 1);
  ASSERT_TRUE(decorate::DecodePicture(*builtIn, sample.f));
  ASSERT_EQ(sample.f.width, kTileW);
  ASSERT_EQ(sample.f.height, kTileH);

  QVDeinitializeDecorate();
  SetDecorateStorePath(QV_DEFAULT_DECORATE_STORE);
  ASSERT_EQ(QVInitializeDecorate(), 1);
  ASSERT_EQ(QVGetDecorateCount(DecoratePhotoFrame), 3);
  ASSERT_EQ(QVGetDecorateCount(DecorateBanner), 2);
  EXPECT_EQ(QVGetDecorateIndexByID(DecoratePhotoFrame, 1000002), 2);
  EXPECT_EQ(QVGetDecorateIndexByID(DecorateBanner, 2000001), 1);

  std::vector<Tile> tiles{{"Sample picture (resource 101)", ToImage(sample.f)}};
  // Each call starts from a fresh copy of the sample, so decorations do not pile up. A failed
  // drawing is reported with EXPECT, because ASSERT needs a function returning void, and its tile
  // is added all the same.
  auto drawn = [&](const std::string& label, DecorateType type, int index) {
    Frame f(kTileW, kTileH);
    copyFrame(f.f, sample.f);
    std::unique_ptr<CDecorateObject> d(QVGetDecorateObject(type, index));
    EXPECT_TRUE(d && d->DecorateFrame(f.f, 0)) << label;
    tiles.push_back({label, ToImage(f.f)});
    return tiles.back().image;
  };
  std::map<int, std::string> effectNames;
  OrvoEnumEffect(NameEffect, &effectNames);
  for (int i = 0; i < QVGetDecorateCount(DecorateFilter); ++i) {
    std::unique_ptr<CDecorateObject> d(QVGetDecorateObject(DecorateFilter, i));
    // The cast holds because the object was asked for as a filter. An effect id missing from the
    // map gives an empty name.
    std::string label = effectNames[int(static_cast<CFilterDecorate*>(d.get())->GetEffectID())];
    for (int p = 0; p < d->GetParamCount(); ++p)
      label += " " + Narrow(d->GetParamName(p)) + "=" + std::to_string(d->GetParamValue(p));
    drawn(label, DecorateFilter, i);
  }
  const QImage white = drawn("Photo frame 0 (white border)", DecoratePhotoFrame, 0);
  EXPECT_EQ(white.pixel(5, 5), 0xFFFCFCFAu);
  EXPECT_EQ(white.pixel(kTileW / 2, kTileH / 2) >> 24, 0xFFu);
  drawn("Photo frame 1 (film strip)", DecoratePhotoFrame, 1);
  const QImage gold = drawn("Photo frame 2 (gold)", DecoratePhotoFrame, 2);
  EXPECT_GT(qRed(gold.pixel(15, kTileH / 2)), qBlue(gold.pixel(15, kTileH / 2)) + 60);
  const QImage ribbon = drawn("Banner 0 (birthday ribbon)", DecorateBanner, 0);
  // The point is 400 x 0.17 = 68 across and 225 x 0.14 = 31.5, cut to 31, down.
  const QRgb band = ribbon.pixel(int(kTileW * 0.17), int(kTileH * (0.05 + 0.2 * 0.45)));
  EXPECT_GE(qRed(band), 140);  // the ribbon's left tail
  EXPECT_LT(qGreen(band), 60);
  drawn("Banner 1 (stars)", DecorateBanner, 1);

  // Rounds up, so a part-filled last row gets its place: 18 tiles give 21 / 4 = 5 rows.
  const int rows = (int(tiles.size()) + kColumns - 1) / kColumns;
  QImage sheet(kColumns * (kTileW + 8) + 8, rows * (kTileH + kLabelH + 8) + 8, QImage::Format_ARGB32);
  sheet.fill(0xFF303030u);
  QPainter p(&sheet);
  QFont font("DejaVu Sans");
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(Qt::white);
  for (size_t i = 0; i < tiles.size(); ++i) {
    // Tile 5 stands in column 1 of row 1, at x = 8 + 408 = 416 and y = 8 + 259 = 267.
    const int x = 8 + int(i % kColumns) * (kTileW + 8), y = 8 + int(i / kColumns) * (kTileH + kLabelH + 8);
    p.drawImage(x, y, tiles[i].image);
    p.drawText(QRect(x, y + kTileH, kTileW, kLabelH), Qt::AlignCenter, QString::fromStdString(tiles[i].label));
  }
  // Painting has to end before the image is saved, while the painter still exists.
  p.end();
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  const std::string out = std::string(QV_CONTACT_SHEET_DIR) + "/decorate.png";
  ASSERT_TRUE(sheet.save(QString::fromStdString(out), "PNG"));
}

}  // namespace
