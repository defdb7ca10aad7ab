// Picture items: thumbnails, fitting into frames, captions, items from
// memory, bad pictures, and the picture list's factories and sorting.
#include <fstream>

#include "explorer_fixture.h"
#include "test_paths.h"

using namespace explorer_test;

namespace {

// The pitch counts bytes, so the row offset is added to the byte pointer before the cast to 32-bit
// pixels. The top byte of the result is the alpha.
uint32_t Pixel(const tagVideoFrame& f, int x, int y) {
  return reinterpret_cast<const uint32_t*>(f.bits + static_cast<size_t>(y) * f.pitch)[x];
}

// The bounds of the opaque pixels of a frame.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};
// Scans for pixels that are at least half opaque. The bounds start inside out, so x1 still at -1
// means none was found and gives an empty box. Both ends are inclusive, hence the + 1: rows 50 to
// 249 make a height of 200.
Box OpaqueBox(const tagVideoFrame& f) {
  int x0 = f.width, y0 = f.height, x1 = -1, y1 = -1;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if ((Pixel(f, x, y) >> 24) >= 0x80) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

// Each side of the thumbnail is capped separately, and the picture is shrunk to fit and centred in
// it. 1000 by 500 gets a 400 by 300 frame and a scale of 0.4, so it covers 400 by 200 from row 50.
// 300 by 1000 gets 300 by 300 and a scale of 0.3, so it covers 90 by 300 from column 105.
TEST(ImageItemTest, ThumbnailFitsThePictureIntoAtMost400By300) {
  const auto dir = testsupport::ScratchDir();
  struct Case {
    int w, h;
    int tw, th;
    Box picture;
  };
  const Case cases[] = {
      {1000, 500, 400, 300, {0, 50, 400, 200}},
      {300, 1000, 300, 300, {105, 0, 90, 300}},
      {200, 100, 200, 100, {0, 0, 200, 100}},
      {800, 600, 400, 300, {0, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    const auto path = WritePicture(dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png"), c.w, c.h);
    CImageItem item(path.c_str(), nullptr);
    // Constructing an item doesn't decode the picture; that happens in Initialize.
    EXPECT_FALSE(item.InitializeOK());
    ASSERT_TRUE(item.Initialize()) << c.w << "x" << c.h;
    EXPECT_TRUE(item.InitializeOK());
    EXPECT_TRUE(item.GetThumbnailOK());
    const tagVideoFrame& t = item.Thumbnail();
    EXPECT_EQ(t.width, c.tw);
    EXPECT_EQ(t.height, c.th);
    EXPECT_EQ(OpaqueBox(t), c.picture) << c.w << "x" << c.h;
  }
}

TEST(ImageItemTest, ThumbnailIsFittedAndCentredIntoTheViewsFrame) {
  const auto dir = testsupport::ScratchDir();
  // At 400 by 200 the picture is below the thumbnail's limits and keeps its size, so the boxes
  // below result from the fitting into the view's frame alone.
  const auto path = WritePicture(dir / "wide.png", 400, 200);
  CImageItem item(path.c_str(), nullptr);
  ASSERT_TRUE(item.Initialize());
  struct Case {
    int w, h;
    Box drawn;
  };
  // The smaller ratio decides and is capped at 1. For 120 by 90 the ratios are 0.3 and 0.45, which
  // gives 120 by 60 with 15 rows free above; for 500 by 400 nothing is enlarged.
  const Case cases[] = {
      {120, 90, {0, 15, 120, 60}},    // narrower: full width, centred vertically
      {300, 50, {100, 0, 100, 50}},   // lower: full height, centred horizontally
      {500, 400, {50, 100, 400, 200}},  // larger: natural size, centred
      {400, 200, {0, 0, 400, 200}},   // the same size: a copy
  };
  for (const Case& c : cases) {
    tagVideoFrame frame{};
    ASSERT_TRUE(mallocFrame(frame, c.w, c.h));
    EXPECT_TRUE(item.GetFirstFrame(frame));
    // The box matches the drawn area only if the bands around the picture stay transparent.
    EXPECT_EQ(OpaqueBox(frame), c.drawn) << c.w << "x" << c.h;
    freeFrame(frame);
  }
  // Drawn over what the frame holds: the uncovered bands keep it.
  tagVideoFrame frame{};
  mallocFrame(frame, 120, 90);
  // The fill is opaque green, so leftover pixels can be told from drawn ones. The picture covers
  // rows 15 to 74: row 5 lies in the upper band and row 45 in the picture.
  fillFrame(frame, 0xFF00FF00);
  EXPECT_TRUE(item.GetThumbnail(frame, 3, true, false));
  EXPECT_EQ(Pixel(frame, 60, 5), 0xFF00FF00u);
  EXPECT_NE(Pixel(frame, 60, 45), 0xFF00FF00u);
  freeFrame(frame);
}

TEST(ImageItemTest, CaptionsAndDescriptions) {
  const auto dir = testsupport::ScratchDir();
  // A backslash separates folders too, so the caption is a.jpg and not holiday\a.jpg. The file
  // needn't exist, because captions and descriptions don't require Initialize.
  const std::u16string backslashed = win32::FromUtf8((dir / "holiday\\a.jpg").string());
  std::u16string given = u"Beach";
  struct Case {
    const WCHAR* path;
    WCHAR* caption;
    std::u16string shown;
    std::u16string description;
  };
  // A given caption replaces the file name but not the description, which remains the full path.
  // With neither path nor caption both fall back to fixed texts.
  const Case cases[] = {
      {backslashed.c_str(), nullptr, u"a.jpg", backslashed},
      {backslashed.c_str(), given.data(), u"Beach", backslashed},
      {nullptr, nullptr, u"None Caption", u"None Description"},
  };
  for (const Case& c : cases) {
    CImageItem item(c.path, c.caption);
    EXPECT_EQ(std::u16string(item.GetCaption()), c.shown);
    EXPECT_EQ(std::u16string(item.GetDescription()), c.description);
    EXPECT_EQ(item.GetFilePath() != nullptr, c.path != nullptr);
  }
  CImageItem item(backslashed.c_str(), nullptr);
  // A null caption is refused and the old one stays.
  EXPECT_FALSE(item.UpdateCaption(nullptr));
  EXPECT_EQ(std::u16string(item.GetCaption()), u"a.jpg");
  std::u16string same = u"a.jpg";
  EXPECT_TRUE(item.UpdateCaption(same.data()));  // taken even when unchanged
}

TEST(ImageItemTest, ItemFromMemoryCopiesWhatItKeeps) {
  CQVMemoryStream* stream = PictureStream(64, 48);
  std::u16string caption = u"Menu", description = u"Template 3";
  int marker = 0;
  // The record is on the heap so that it can be freed before Initialize runs. The item has to
  // decode from its own copy of the stream.
  auto* data = new ExplorerItemData{stream, caption.c_str(), description.c_str(), 77, &marker};
  CImageItem item(data);
  // The caller frees its record, stream and strings at once.
  delete stream;
  delete data;
  // The new text has the length of the old one, so it overwrites the same characters. An item that
  // had kept the pointer would now show xxxx.
  caption.assign(u"xxxx");
  description.clear();
  ASSERT_TRUE(item.Initialize());
  EXPECT_EQ(item.Thumbnail().width, 64);
  EXPECT_EQ(std::u16string(item.GetCaption()), u"Menu");
  EXPECT_EQ(std::u16string(item.GetDescription()), u"Template 3");
  EXPECT_EQ(item.GetFilePath(), nullptr);
  unsigned id = 0;
  void* ptr = nullptr;
  item.GetReservedData(&id, &ptr);
  EXPECT_EQ(id, 77u);
  // The reserved pointer itself is kept, not what it points to, so its target remains the caller's
  // business.
  EXPECT_EQ(ptr, &marker);

  // A record without a stream still makes an item. The failure appears in Initialize, and asking
  // for a thumbnail afterwards returns false.
  ExplorerItemData empty{nullptr, nullptr, nullptr, 0, nullptr};
  CImageItem blank(&empty);
  EXPECT_FALSE(blank.Initialize());
  EXPECT_FALSE(blank.GetThumbnailOK());
  tagVideoFrame frame{};
  mallocFrame(frame, 8, 8);
  EXPECT_FALSE(blank.GetThumbnail(frame, false, false));
  freeFrame(frame);
}

TEST(ImageItemTest, UnreadablePicturesFailToInitialise) {
  const auto dir = testsupport::ScratchDir();
  const auto good = WritePicture(dir / "good.png", 120, 80);
  const auto goodPath = dir / "good.png";
  const auto size = std::filesystem::file_size(goodPath);
  std::filesystem::copy_file(goodPath, dir / "cut.png");
  // A third of the file keeps the PNG signature but loses the end of the data, so the picture
  // fails while decoding and not at the first look.
  std::filesystem::resize_file(dir / "cut.png", size / 3);
  // The temporary stream is closed at the end of this statement, so the text is on disk before an
  // item reads it.
  std::ofstream(dir / "text.png") << "not a picture";
  for (const char* name : {"cut.png", "text.png", "missing.png"}) {
    const auto path = win32::FromUtf8((dir / name).string());
    CImageItem item(path.c_str(), nullptr);
    EXPECT_FALSE(item.Initialize()) << name;
    EXPECT_FALSE(item.InitializeOK()) << name;
  }
  // The signature is right and the rest is not, so checking the signature alone wouldn't be
  // enough. The 14 bytes include the literal's terminator.
  CQVMemoryStream junk(reinterpret_cast<const unsigned char*>("\x89PNG\r\n\x1a\n junk"), 14);
  ExplorerItemData data{&junk, nullptr, nullptr, 0, nullptr};
  CImageItem fromJunk(&data);
  EXPECT_FALSE(fromJunk.Initialize());
}

TEST(ImageItemListTest, MakesPictureItemsOnly) {
  const auto dir = testsupport::ScratchDir();
  CImageItemList list;
  EXPECT_EQ(list.GetListType(), 1);
  EXPECT_EQ(list.AddColor(0xFF00FF00, true), -1);
  EXPECT_EQ(list.InsertColor(0, 0xFF00FF00, true), -1);
  // Null and empty paths are refused with -1 and leave the list as it was, so the first real file
  // below still gets 0.
  EXPECT_EQ(list.AddFile(nullptr, nullptr, true), -1);
  EXPECT_EQ(list.AddFile(u"", nullptr, true), -1);
  EXPECT_EQ(list.AddItem(nullptr, true), -1);
  const auto path = WritePicture(dir / "one.png", 40, 30);
  EXPECT_EQ(list.AddFile(path.c_str(), nullptr, true), 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(list.GetObjectW(0)->GetThumbnailOK());
}

TEST(ImageItemListTest, SortsByFileSizeAndModificationDate) {
  const auto dir = testsupport::ScratchDir();
  // Bigger pictures make bigger files; the dates run the other way.
  std::vector<std::u16string> paths;
  // The side also sets the age, one day for each 20 pixels: 60 is 3 days old, 20 is 1 day and 120
  // is 6 days. Sorting by size and by date thus gives opposite orders.
  const int sides[] = {60, 20, 120};
  for (int i = 0; i < 3; ++i) {
    const auto p = dir / ("s" + std::to_string(i) + ".png");
    paths.push_back(WritePicture(p, sides[i], sides[i]));
    // Set after the picture is written, since writing would bring the time back to now.
    std::filesystem::last_write_time(
        p, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * (sides[i] / 20)));
  }
  std::vector<WCHAR*> raw;
  for (auto& p : paths) raw.push_back(p.data());
  CImageItemList list;
  list.AddFiles(raw.data(), 3, true);
  ASSERT_EQ(list.GetCount(), 3);
  // Names the items by their thumbnail width. This works because the sides are below the
  // thumbnail's limits, so the width is the picture's own.
  auto sides_in_order = [&] {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(static_cast<CImageItem*>(list.GetObjectW(i))->Thumbnail().width);
    return out;
  };
  struct Case {
    CompareType type;
    SortDirection direction;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {CompareFileSize, SortAscending, {20, 60, 120}},
      {CompareFileSize, SortDescending, {120, 60, 20}},
      {CompareModifyDate, SortAscending, {120, 60, 20}},
      {CompareTakeDate, SortDescending, {20, 60, 120}},  // no EXIF date: the modification date
  };
  for (const Case& c : cases) {
    // Sorts the same list again, so a case starts from the order that the one before it left.
    list.SortBy(c.type, c.direction);
    EXPECT_EQ(sides_in_order(), c.expected) << c.type << " " << c.direction;
  }
}
