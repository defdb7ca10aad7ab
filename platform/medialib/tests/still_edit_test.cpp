// Still edits: the handle kinds, the geometry of turns and flips, and the
// still clip that keeps, stores and draws them.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <vector>

#include "ClipObject.h"
#include "QVMemoryStream.h"
#include "StillEdit.h"
#include "VideoEditContext.h"
#include "media_fixtures.h"
#include "test_paths.h"

namespace {

// Opaque colours, with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// 40 x 20 in quadrants: red top left, green top right, blue bottom left,
// white bottom right.
fixtures::OwnedFrame Quadrants() {
  fixtures::OwnedFrame f(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) f.pixels[size_t(y) * 40 + x] = y < 10 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kWhite);
  return f;
}

// The colours at the four corners of a drawing: top left, top right,
// bottom left, bottom right.
std::vector<uint32_t> Corners(const fixtures::OwnedFrame& f) {
  // Samples lie one pixel inside each edge: a 40 x 20 drawing is read at columns 1 and 38 and rows
  // 1 and 18.
  const int w = f.frame.width - 2, h = f.frame.height - 2;
  return {f.At(1, 1), f.At(w, 1), f.At(1, h), f.At(w, h)};
}

TEST(StillEdit, TurnsAndFlipsDrawAsTheyAreMadeWhateverTheOrder) {
  struct Case {
    const char* steps;  // r clockwise, l the other way, h and v flips
    // Steps apply from left to right to the picture as it then looks, so "hr" and "rh" differ:
    // after h the bottom left is white, and r carries it to the top left, while "rh" ends with red
    // there.
    std::vector<uint32_t> corners;
  } cases[] = {
      {"", {kRed, kGreen, kBlue, kWhite}},
      {"r", {kBlue, kRed, kWhite, kGreen}},
      {"l", {kGreen, kWhite, kRed, kBlue}},
      {"rr", {kWhite, kBlue, kGreen, kRed}},
      {"h", {kGreen, kRed, kWhite, kBlue}},
      {"v", {kBlue, kWhite, kRed, kGreen}},
      {"hr", {kWhite, kGreen, kBlue, kRed}},
      {"rh", {kRed, kBlue, kGreen, kWhite}},
      {"vl", {kWhite, kGreen, kBlue, kRed}},
      {"hv", {kWhite, kBlue, kGreen, kRed}},
  };
  const auto src = Quadrants();
  for (const auto& c : cases) {
    tagStillEdit e;
    for (const char* s = c.steps; *s; ++s) {
      // Turns count clockwise quarters, so three make one the other way. The size passed stays
      // that of the source, 40 x 20, even after an earlier turn has swapped the sides.
      if (*s == 'r' || *s == 'l') MBTurnStillEdit(e, *s == 'r' ? 1 : 3, 40, 20);
      if (*s == 'h' || *s == 'v') MBFlipStillEdit(e, *s == 'v');
    }
    double w, h;
    // An odd number of quarter turns swaps width and height, so the output is sized from the edit
    // and not from the source.
    MBStillEditSize(e, 40, 20, w, h);
    fixtures::OwnedFrame out{int(w), int(h)};
    ASSERT_TRUE(MBDrawStillEdit(src.frame, e, out.frame, StillStageAll)) << c.steps;
    EXPECT_EQ(Corners(out), c.corners) << c.steps;
  }
}

TEST(StillEdit, ACropMadeBeforeATurnStaysOnTheSamePartOfThePicture) {
  tagStillEdit e;
  e.cropValid = true;
  // The crop is in fractions of the picture: here columns 20 to 39 and rows 0 to 9.
  e.crop = {0.5, 0, 0.5, 0.5};  // the green quadrant
  MBTurnStillEdit(e, 1, 40, 20);
  double w, h;
  MBStillEditSize(e, 40, 20, w, h);
  // The crop is 20 x 10 pixels before the turn, so 10 x 20 after it.
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 20);
  const auto src = Quadrants();
  fixtures::OwnedFrame out(10, 20);
  ASSERT_TRUE(MBDrawStillEdit(src.frame, e, out.frame));
  // The turned picture has red at its top right, so a crop left at its old fractions would show
  // red instead of green.
  EXPECT_EQ(Corners(out), std::vector<uint32_t>(4, kGreen));
}

TEST(StillEdit, HandlesOfTheOtherKindAreRefusedAndOneCallFreesEither) {
  void* video = MBMallocVideoEditContext();
  void* still = MBMallocStillEditData();
  EXPECT_EQ(MBGetEditDataKind(video), EditDataVideo);
  EXPECT_EQ(MBGetEditDataKind(still), EditDataStill);
  EXPECT_EQ(MBGetEditDataKind(nullptr), EditDataNone);
  tagStillEdit e;
  // Five quarter turns come back as one, since four make a full circle.
  e.turns = 5;  // kept in range
  // This crop would reach 0.8 + 0.5 = 1.3 on both axes; the far edges must be back within 1.0 when
  // it is read.
  e.crop = {0.8, 0.8, 0.5, 0.5};
  e.cropValid = true;
  EXPECT_TRUE(MBSetStillEdit(still, e));
  EXPECT_FALSE(MBSetStillEdit(video, e));
  EXPECT_FALSE(MBGetStillEdit(video, e));
  MBSetCropValidate(TRUE, still);  // not a video context: nothing happens
  EXPECT_FALSE(MBGetCropValidate(still));
  EXPECT_EQ(MBAddVideoEffect(2, 1, 2, 3, still), -1);
  // Reading the edit from the clone checks both that the values were brought into range and that
  // cloning carries them over.
  void* copy = MBCloneEditData(still);
  tagStillEdit got;
  ASSERT_TRUE(MBGetStillEdit(copy, got));
  EXPECT_EQ(got.turns, 1);
  EXPECT_LE(got.crop.x + got.crop.width, 1.0);
  EXPECT_LE(got.crop.y + got.crop.height, 1.0);
  // The clone is a handle of its own, so all three need freeing.
  MBFreeVideoEditContext(video);
  MBFreeVideoEditContext(still);
  MBFreeVideoEditContext(copy);
}

struct StillClipTest : ::testing::Test {
  std::filesystem::path dir = testsupport::ScratchDir();
  std::u16string picture;
  void SetUp() override {
    const auto q = Quadrants();
    // QImage uses the pixels of q without copying them, so q has to live until the picture is
    // saved.
    QImage img(reinterpret_cast<const uchar*>(q.pixels.data()), 40, 20, QImage::Format_ARGB32);
    const auto path = dir / "quadrants.png";
    ASSERT_TRUE(img.save(QString::fromStdString(path.string())));
    picture = fixtures::U16(path);
  }
};

TEST_F(StillClipTest, AStillKeepsStoresAndDrawsItsEditsOnFramesAndThumbnails) {
  CClipObject clip(picture.c_str());
  ASSERT_TRUE(clip.Initialize());
  void* data = MBMallocStillEditData();
  tagStillEdit e;
  MBTurnStillEdit(e, 1, 40, 20);  // 20 x 40, blue at the top left
  tagStillText t;
  t.text = u"caption";
  e.texts.push_back(t);
  MBSetStillEdit(data, e);
  clip.SetEditData(data);
  MBFreeVideoEditContext(data);  // the clip holds its own copy

  CQVMemoryStream s;
  ASSERT_TRUE(clip.WriteToStream(&s));
  // Writing leaves the position at the end of the record, so reading needs a rewind.
  s.Seek(0, QVSeekBegin);
  // This clip starts with no path and no edit, so whatever it shows below came from the stream.
  CClipObject stored;
  ASSERT_TRUE(stored.ReadFromStream(&s));
  // The handle given back belongs to the caller, who frees it once the edit is read.
  void* back = stored.GetEditData();
  tagStillEdit got;
  ASSERT_TRUE(MBGetStillEdit(back, got));
  EXPECT_EQ(got, e);
  MBFreeVideoEditContext(back);

  ASSERT_TRUE(stored.Initialize());
  // The same size as the turned picture, so the corners hold picture and not bars.
  fixtures::OwnedFrame thumb(20, 40);
  ASSERT_TRUE(stored.GetThumbnail(thumb.frame, true, false));
  EXPECT_EQ(Corners(thumb), (std::vector<uint32_t>{kBlue, kRed, kWhite, kGreen}));
  int w = 20, h = 40;
  ASSERT_TRUE(stored.LoadData(&w, &h, nullptr, nullptr, nullptr));
  fixtures::OwnedFrame frame(20, 40);
  ASSERT_TRUE(stored.GetNextVideoFrame(frame.frame, 0, 1000000));
  EXPECT_EQ(Corners(frame), (std::vector<uint32_t>{kBlue, kRed, kWhite, kGreen}));

  // A damaged still record leaves the clip as it was.
  std::vector<unsigned char> bytes(size_t(s.GetLength()));
  s.Seek(0, QVSeekBegin);
  s.Read(bytes.data(), int(bytes.size()));
  CQVMemoryStream cut;
  // Dropping the last 12 bytes cuts into the still record at the end, after the clip's own fields
  // have been read.
  cut.Write(bytes.data(), int(bytes.size()) - 12);
  cut.Seek(0, QVSeekBegin);
  // A path unlike the stored one shows whether the failed read changed anything.
  CClipObject damaged(u"other.png");
  EXPECT_FALSE(damaged.ReadFromStream(&cut));
  EXPECT_EQ(std::u16string(damaged.GetFilePath()), u"other.png");
  EXPECT_EQ(damaged.GetEditData(), nullptr);
}

TEST_F(StillClipTest, AVideoRefusesAStillEditAndAColourTakesOne) {
  const auto video = dir / "clip.mkv";
  fixtures::VideoSpec spec;
  spec.seconds = 0.5;
  spec.audio = false;
  fixtures::WriteVideo(video, spec);
  CClipObject clip(fixtures::U16(video).c_str());
  ASSERT_TRUE(clip.Initialize());
  void* still = MBMallocStillEditData();
  // The refused handle stays with the test, which fills it and gives it to the colour clip below.
  clip.SetEditData(still);
  EXPECT_EQ(clip.GetEditData(), nullptr);

  CClipObject color(0xFF112233u);
  ASSERT_TRUE(color.Initialize());
  tagStillEdit e;
  e.cropValid = true;
  // Half the width of a 512 x 768 colour would be 256 x 768, which fits into 64 x 96 as 32 x 96
  // and would miss the corners checked below.
  e.crop = {0, 0, 0.5, 1};
  MBSetStillEdit(still, e);
  color.SetEditData(still);
  // Freed before the thumbnail is drawn, so the clip cannot lean on the caller's handle.
  MBFreeVideoEditContext(still);
  fixtures::OwnedFrame thumb(64, 96);
  ASSERT_TRUE(color.GetThumbnail(thumb.frame, true, false));
  // 512 x 768 fitted into 64 x 96: the whole frame, in the colour.
  EXPECT_EQ(Corners(thumb), std::vector<uint32_t>(4, 0xFF112233u));
}

}  // namespace
