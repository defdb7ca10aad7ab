/*
 * Checks object motion from the arithmetic up: the way between states, the frames a
 * CMotionClipObject draws, its stream record, its list of objects and the template store. The
 * placement test draws a picture whose colours encode coordinates, so a frame pixel tells which
 * picture point landed there. FullClip and PanZoomClip build the richer clips that the frame
 * comparison and record tests share. The template store is one shared instance, so the MotionTest
 * fixture points it at a scratch folder before each test body and resets the folder afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>

#include "Medialib.h"
#include "MotionClipObject.h"
#include "MotionRecord.h"
#include "MotionTemplates.h"
#include "QVMemoryStream.h"
#include "ResourceLoad.h"
#include "RowSlices.h"
#include "media_fixtures.h"
#include "motion_fixtures.h"
#include "win32/resources.h"

namespace fs = std::filesystem;
using fixtures::OwnedFrame;
using fixtures::U16;

namespace {

// Clip times count in units of 100 ns. A thirtieth of a second is not a whole number of them:
// kSecond / 30 gives 333333.
constexpr int64_t kSecond = 10000000;

// Two states need exactly one change. Only states is assigned, so this relies on a new
// ObjectMotion already holding that change.
ObjectMotion Move(MotionState from, MotionState to, int style = MotionStyleLinear) {
  ObjectMotion m;
  m.states = {from, to};
  m.changes[0].pathStyle = m.changes[0].zoomStyle = m.changes[0].rotateStyle = style;
  return m;
}

// A 256 x 256 picture whose pixel (x, y) has red x and green y.
fs::path CoordinatePicture(const fs::path& dir) {
  // At 256 pixels a side each coordinate runs from 0 to 255 and just fills one colour byte.
  OwnedFrame f(256, 256);
  // Alpha is full and blue fixed at 0x80, so the pixel at (3, 5) is 0xFF030580.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) f.pixels[size_t(y) * 256 + x] = 0xFF000080u | uint32_t(x) << 16 | uint32_t(y) << 8;
  const fs::path path = dir / "coordinates.png";
  // PNG is lossless, so the coordinates come back from the file exactly.
  EXPECT_TRUE(saveFrameToFile(f.frame, U16(path).c_str(), EncoderPNG, 100));
  return path;
}

using motionfixtures::Load;

class MotionTest : public ::testing::Test {
 protected:
  motionfixtures::ScratchTemplates scratch_{&motiondef::MotionTemplates()};
  // Bound to a member of scratch_, so it has to be declared after it: members are initialised in
  // the order of declaration.
  const fs::path& dir_ = scratch_.dir;
};

TEST(ObjectMotionTest, ChangeStylesShapeTheWayBetweenTwoStates) {
  struct Row {
    int style;
    // The share of the way covered at a quarter and at half of the time. Smooth follows (1 -
    // cos(pi t)) / 2, about 0.146 at a quarter; accelerate is t squared, 0.0625; decelerate is 1 -
    // (1 - t) squared, 0.4375.
    double quarter, half;
  } rows[] = {
      {MotionStyleLinear, 0.25, 0.5},
      {MotionStyleSmooth, (1 - std::cos(M_PI / 4)) / 2, 0.5},
      {MotionStyleAccelerate, 0.0625, 0.25},
      {MotionStyleDecelerate, 0.4375, 0.75},
  };
  for (const Row& r : rows) {
    const ObjectMotion m = Move({0, 0, 1, 0}, {1, 2, 3, 90}, r.style);
    EXPECT_NEAR(m.At(0.25).x, r.quarter, 1e-12) << r.style;
    // The end state differs in every field, so a mixed-up field shows. With accelerate, half is
    // 0.25, which gives y 0.5, zoom 1.5 and rotation 22.5.
    EXPECT_NEAR(m.At(0.5).y, 2 * r.half, 1e-12) << r.style;
    EXPECT_NEAR(m.At(0.5).zoom, 1 + 2 * r.half, 1e-12) << r.style;
    EXPECT_NEAR(m.At(0.5).rotate, 90 * r.half, 1e-12) << r.style;
    // The ends are compared exactly: time 1 has to give the last state without a rounding error,
    // and a time before 0 is held at the first state.
    EXPECT_EQ(m.At(1), (MotionState{1, 2, 3, 90}));
    EXPECT_EQ(m.At(-3), (MotionState{0, 0, 1, 0}));
  }
}

TEST(ObjectMotionTest, StatesShareTheSpanAndBezierPathsBend) {
  ObjectMotion m;
  m.states = {{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 2, 0}};
  m.changes.assign(2, MotionChange{});
  // Two changes split the span in half, so 0.25 is the middle of the first change and 0.75 the
  // middle of the second. There y is halfway from 0 to 1 and zoom halfway from 1 to 2.
  EXPECT_NEAR(m.At(0.25).x, 0.5, 1e-12);
  EXPECT_NEAR(m.At(0.75).y, 0.5, 1e-12);
  EXPECT_NEAR(m.At(0.75).zoom, 1.5, 1e-12);
  // One control point makes a quadratic curve: halfway it is the average of
  // the midpoints of both legs.
  m.changes[0].pathType = MotionPathBezier;
  m.changes[0].controlPoints = {{0.5, 1}};
  // The midpoints of the legs are (0.25, 0.5) and (0.75, 0.5), and their average is (0.5, 0.5). x
  // is the same as on the straight path, so only y shows the bend.
  EXPECT_NEAR(m.At(0.25).x, 0.5, 1e-12);
  EXPECT_NEAR(m.At(0.25).y, 0.5, 1e-12);
  EXPECT_TRUE(m.IsWellFormed());
  // One unknown style in one change is enough to make the whole motion ill-formed.
  m.changes[1].zoomStyle = 9;
  EXPECT_FALSE(m.IsWellFormed());
}

// Picture coordinate shown at frame pixel (x, y), from the red and green.
std::pair<int, int> Shown(const OwnedFrame& f, int x, int y) {
  const uint32_t p = f.At(x, y);
  return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF)};
}

TEST_F(MotionTest, ZoomRotationAndPositionPlaceThePictureAsTheStateSays) {
  const fs::path picture = CoordinatePicture(dir_);
  struct Probe {
    int fx, fy;
    double px, py;  // the picture's point expected there
  };
  struct Row {
    const char* what;
    ObjectMotion motion;
    int64_t at;
    std::vector<Probe> probes;
  };
  // Frame and picture are both 256 x 256, so zoom 1 shows the picture 1:1.
  const double c = 128;
  // In the first row zoom is 1.5 at 2 s: frame pixel 32 lies 96 left of the centre, which is 64 in
  // the picture, so it shows point 64. A quarter frame is 64 pixels, so frame pixel 192 shows 128.
  // The clockwise turn brings the point 50 above the centre to 50 right of it.
  const Row rows[] = {
      {"zoom 1 to 2 over 4 s, at 2 s", Move({0, 0, 1, 0}, {0, 0, 2, 0}), 2 * kSecond,
       {{128, 128, c, c}, {32, 200, c + (32 - c) / 1.5, c + (200 - c) / 1.5}, {220, 40, c + (220 - c) / 1.5, c + (40 - c) / 1.5}}},
      {"quarter frame to the right", Move({0.25, 0, 1, 0}, {0.25, 0, 1, 0}), 0, {{192, 100, 128, 100}, {100, 30, 36, 30}}},
      {"a quarter turn clockwise", Move({0, 0, 1, 90}, {0, 0, 1, 90}), 0, {{178, 128, 128, 78}, {128, 178, 178, 128}}},
  };
  for (const Row& r : rows) {
    CMotionClipObject clip(U16(picture).c_str());
    ASSERT_TRUE(clip.Initialize());
    // Object 0 is the clip itself, so this moves its own picture.
    ASSERT_TRUE(clip.SetObjectMotion(0, r.motion));
    clip.SetTotalDuration(4 * kSecond);
    ASSERT_TRUE(Load(clip, 256, 256));
    OwnedFrame f(256, 256);
    ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, r.at, 4 * kSecond)) << r.what;
    for (const Probe& p : r.probes) {
      const auto [x, y] = Shown(f, p.fx, p.fy);
      // Two points of slack leave room for sampling between pixels.
      EXPECT_NEAR(x, p.px, 2.0) << r.what << " at " << p.fx << "," << p.fy;
      EXPECT_NEAR(y, p.py, 2.0) << r.what << " at " << p.fx << "," << p.fy;
    }
  }
}

TEST_F(MotionTest, WithoutMotionTheClipDrawsItsOwnFittedPicture) {
  const fs::path picture = CoordinatePicture(dir_);
  CMotionClipObject moving(U16(picture).c_str());
  CClipObject plain(U16(picture).c_str());
  ASSERT_TRUE(moving.Initialize() && plain.Initialize());
  ASSERT_TRUE(Load(moving, 200, 100) && Load(plain, 200, 100));
  // Both frames start with the same visible colour, so pixels the clip fails to write would not
  // pass for transparent ones below.
  OwnedFrame a(200, 100, 0xFF123456), b(200, 100, 0xFF123456);
  ASSERT_TRUE(moving.GetNextVideoFrame(a.frame, kSecond, 5 * kSecond));
  ASSERT_TRUE(plain.GetNextVideoFrame(b.frame, kSecond, 5 * kSecond));
  EXPECT_EQ(a.pixels, b.pixels);
  // The square picture fits a 200 x 100 frame as 100 x 100 in the middle, leaving bands 50 wide on
  // either side; x = 10 is in the left one.
  EXPECT_EQ(a.At(10, 50), 0u);  // the bands are transparent
}

// A clip with every kind of setting: a picture, a colour object and a
// picture object, three states, a curved path and each synchronous type.
std::unique_ptr<CMotionClipObject> FullClip(const fs::path& picture) {
  auto clip = std::make_unique<CMotionClipObject>(U16(picture).c_str());
  EXPECT_TRUE(clip->Initialize());
  // Added objects count from 1, because index 0 is the clip itself.
  EXPECT_EQ(clip->AddClipObject(0xFF00FF00u), 1);
  EXPECT_EQ(clip->AddClipObject(U16(picture).c_str()), 2);
  ObjectMotion m;
  m.synchronous = SynchronousStretch;
  m.states = {{0.1, -0.2, 1.25, 15}, {0.3, 0.2, 0.5, -30}, {0, 0, 2, 0}};
  m.changes.assign(2, MotionChange{});
  // The braces fill MotionChange by position, so reordering its members would change this clip
  // without any error.
  m.changes[0] = {MotionStyleSmooth, MotionStyleAccelerate, MotionStyleDecelerate, MotionStyleSmooth,
                  MotionPathBezier, {{0.5, 0.5}, {-0.25, 1}}};
  EXPECT_TRUE(clip->SetObjectMotion(0, m));
  EXPECT_TRUE(clip->SetObjectMotion(1, Move({-0.25, 0, 0.5, 0}, {0.25, 0, 0.5, 0})));
  EXPECT_TRUE(clip->SetSynchronousType(SynchronousLoop, 2));
  clip->SetFrameDuration(kSecond / 10);
  clip->SetTotalDuration(7 * kSecond);
  return clip;
}

// Returns a snapshot by value, so a test can keep one from before an operation and compare it
// afterwards.
CMotionContext ContextOf(CMotionClipObject& clip) {
  CMotionContext c;
  clip.GetMotionContext(c);
  return c;
}

// Upright pictures only, zoomed out and in, panning, over one another: a
// see-through colour and a picture whose alpha runs across it.
std::unique_ptr<CMotionClipObject> PanZoomClip(const fs::path& picture, const fs::path& dir) {
  OwnedFrame fading(300, 200);
  // Alpha climbs from 0 at x = 0 to 255 at x = 299, while red holds the row. The picture is not
  // square either, unlike the coordinate picture.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      fading.pixels[size_t(y) * 300 + x] = uint32_t(x * 255 / 299) << 24 | uint32_t(y) << 16 | 0x3070u;
  const fs::path see = dir / "fading.png";
  EXPECT_TRUE(saveFrameToFile(fading.frame, U16(see).c_str(), EncoderPNG, 100));
  auto clip = std::make_unique<CMotionClipObject>(U16(picture).c_str());
  EXPECT_TRUE(clip->Initialize());
  EXPECT_EQ(clip->AddClipObject(0x80FF2000u), 1);
  EXPECT_EQ(clip->AddClipObject(U16(see).c_str()), 2);
  EXPECT_TRUE(clip->SetObjectMotion(0, Move({-0.1, 0.05, 0.3, 0}, {0.02, -0.03, 1.4, 0})));
  EXPECT_TRUE(clip->SetObjectMotion(1, Move({-0.3, 0.2, 0.5, 0}, {0.3, -0.1, 0.45, 0})));
  EXPECT_TRUE(clip->SetObjectMotion(2, Move({0.2, 0.1, 1.3, 0}, {-0.15, 0, 0.7, 0}, MotionStyleSmooth)));
  clip->SetFrameDuration(kSecond / 10);
  clip->SetTotalDuration(7 * kSecond);
  return clip;
}

// Held pictures are prepared once and sampled from there, and the clears
// and draws of large frames run in bands of rows on several threads: every
// frame stays what a fresh clip draws on one thread, also when the frame
// size changes, for turned pictures and for upright ones.
TEST_F(MotionTest, HeldPicturesAndBandsDrawExactlyWhatAFreshClipDraws) {
  const fs::path picture = CoordinatePicture(dir_);
  struct Pull {
    int64_t t;
    int width, height;
  };
  // The sizes go up, down and back to 640 x 360, all on one clip, so anything kept from an earlier
  // size would show in a later frame.
  const Pull pulls[] = {{0, 640, 360},           {kSecond / 2, 640, 360}, {3 * kSecond, 1280, 720},
                        {5 * kSecond, 320, 180}, {6 * kSecond, 320, 180}, {13 * kSecond / 2, 640, 360}};
  // Factories rather than clips, since every pull needs a new clip to compare with.
  const std::function<std::unique_ptr<CMotionClipObject>()> kinds[] = {
      [&] { return FullClip(picture); }, [&] { return PanZoomClip(picture, dir_); }};
  for (const auto& make : kinds) {
    auto moving = make();
    ASSERT_TRUE(Load(*moving, 640, 360));
    for (const Pull& p : pulls) {
      OwnedFrame got(p.width, p.height), want(p.width, p.height);
      ASSERT_TRUE(moving->GetNextVideoFrame(got.frame, p.t, 7 * kSecond)) << p.t;
      // Only the fresh clip is built and drawn with splitting off; the moving clip has drawn its
      // frame by now.
      rowslices::SetSplitting(false);
      auto fresh = make();
      // Loaded as the moving clip was, and pulled once.
      const bool drawn = Load(*fresh, 640, 360) && fresh->GetNextVideoFrame(want.frame, p.t, 7 * kSecond);
      // Splitting is switched on again before the assertion. A failing ASSERT leaves the test at
      // once and would keep it off for the tests that follow, which is why the outcome waits in
      // drawn.
      rowslices::SetSplitting(true);
      ASSERT_TRUE(drawn) << p.t;
      // No tolerance: one differing pixel fails.
      ASSERT_EQ(got.pixels, want.pixels) << "at " << p.t << ", " << p.width << " x " << p.height;
    }
  }
}

// A dot in a slowly moving picture moves the same way on every frame: its
// centre never steps back, whatever the rounding of the sampling.
TEST_F(MotionTest, ASlowMotionNeverStepsBack) {
  constexpr int kW = 320, kH = 180, kFrames = 150;
  OwnedFrame dot(kW, kH, 0xFF000000);
  // A 6 x 6 square centred on (238.5, 42.5), well away from the frame centre, so that zooming
  // moves it on both axes.
  for (int y = 40; y < 46; ++y)
    for (int x = 236; x < 242; ++x) dot.pixels[size_t(y) * kW + x] = 0xFFFFFFFF;
  const fs::path path = dir_ / "dot.png";
  ASSERT_TRUE(saveFrameToFile(dot.frame, U16(path).c_str(), EncoderPNG, 100));
  struct Row {
    const char* what;
    ObjectMotion motion;
  };
  const Row rows[] = {{"slow zoom in", Move({0, 0, 1, 0}, {0, 0, 1.2, 0})},
                      {"slow pan", Move({0, 0, 1.1, 0}, {0.05, 0.03, 1.1, 0})},
                      {"slow smooth zoom out", Move({0, 0, 1.3, 0}, {0, 0, 1.1, 0}, MotionStyleSmooth)}};
  for (const Row& r : rows) {
    CMotionClipObject clip(U16(path).c_str());
    ASSERT_TRUE(clip.Initialize() && clip.SetObjectMotion(0, r.motion));
    clip.SetFrameDuration(kSecond / 30);
    clip.SetTotalDuration(kFrames * kSecond / 30);
    ASSERT_TRUE(Load(clip, kW, kH));
    OwnedFrame f(kW, kH);
    std::vector<double> xs, ys;
    for (int i = 0; i < kFrames; ++i) {
      // Multiplying before dividing keeps rounding from adding up: frame 30 is pulled at exactly
      // 10000000, where 30 times the rounded step would give 9999990.
      ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, i * kSecond / 30, kFrames * kSecond / 30)) << r.what;
      double sum = 0, sx = 0, sy = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          // The weight is green times alpha. The black ground and transparent pixels count as
          // nothing, so the weighted mean is the centre of the dot alone, in fractions of a pixel.
          const double v = (f.At(x, y) >> 8 & 0xFF) * double(f.At(x, y) >> 24);
          sum += v;
          sx += v * x;
          sy += v * y;
        }
      // Guards the divisions below and fails if the dot has vanished from the frame.
      ASSERT_GT(sum, 0) << r.what << " frame " << i;
      xs.push_back(sx / sum);
      ys.push_back(sy / sum);
    }
    for (const std::vector<double>* axis : {&xs, &ys}) {
      int reversals = 0;
      double last = 0;
      for (size_t i = 1; i < axis->size(); ++i) {
        const double step = (*axis)[i] - (*axis)[i - 1];
        // A negative product means the direction has turned. Steps of zero do not replace last, so
        // a pause cannot hide a reversal: +0.1, 0, -0.1 counts as one.
        if (step * last < 0) ++reversals;
        if (step != 0) last = step;
      }
      EXPECT_EQ(reversals, 0) << r.what << (axis == &xs ? " across" : " down");
    }
  }
}

TEST_F(MotionTest, TheRecordCarriesEveryObjectAndMotion) {
  const fs::path picture = CoordinatePicture(dir_);
  auto clip = FullClip(picture);
  CQVMemoryStream s;
  ASSERT_TRUE(clip->WriteToStream(&s));
  // Writing leaves the position at the end of the record, so it must go back before reading.
  s.Seek(0, QVSeekBegin);
  CMotionClipObject copy;
  ASSERT_TRUE(copy.ReadFromStream(&s));
  // The reader has to stop exactly at the end of the record, neither short of it nor beyond.
  EXPECT_EQ(s.Tell(), s.GetLength());
  EXPECT_EQ(ContextOf(copy), ContextOf(*clip));
  EXPECT_EQ(copy.GetMotionObjectCount(), 3);
  EXPECT_EQ(copy.GetTotalDuration(), 7 * kSecond);
  EXPECT_EQ(copy.GetFrameDuration(), kSecond / 10);
  EXPECT_EQ(copy.GetMotionClipObject(1)->GetColor(), 0xFF00FF00u);
  EXPECT_EQ(std::u16string(copy.GetMotionClipObject(2)->GetFilePath()), U16(picture));
  EXPECT_EQ(std::u16string(copy.GetFilePath()), U16(picture));
}

TEST_F(MotionTest, ATruncatedRecordIsRefusedAndChangesNothing) {
  const fs::path picture = CoordinatePicture(dir_);
  auto clip = FullClip(picture);
  CQVMemoryStream full;
  ASSERT_TRUE(clip->WriteToStream(&full));
  CMotionClipObject target(0xFF0000FFu);
  target.SetObjectMotion(0, Move({0, 0, 1, 0}, {0, 0, 3, 0}));
  const CMotionContext before = ContextOf(target);
  // A step of 7 shares no factor with 4 or 8, so the cuts also fall inside numbers and not just
  // between them.
  for (int cut = 0; cut < full.GetLength(); cut += 7) {
    CQVMemoryStream part(static_cast<const unsigned char*>(full.GetData()), cut);
    part.Seek(0, QVSeekBegin);
    ASSERT_FALSE(target.ReadFromStream(&part)) << cut;
    // A refused read puts the stream back to where it started.
    EXPECT_EQ(part.Tell(), 0) << cut;
  }
  // Checked once after all the cuts: anything a refused read had left in the target would still be
  // there.
  EXPECT_EQ(ContextOf(target), before);
  EXPECT_EQ(target.GetMotionObjectCount(), 1);
  EXPECT_EQ(target.GetColor(), 0xFF0000FFu);
}

// A state's numbers reach the 2D layer as floats: one past the float range
// (finite as a double) would arrive there as an infinity.
TEST_F(MotionTest, StatesWhoseNumbersDoNotFitAFloatAreRefused) {
  // A value that occurs nowhere else in the motion, so its bytes can be found in the record
  // without knowing the layout.
  constexpr double kMarker = 12345.5;
  CMotionClipObject source(0xFF00FF00u);
  ASSERT_TRUE(source.SetObjectMotion(0, Move({0, 0, 1, kMarker}, {0, 0, 1, 0})));
  CQVMemoryStream record;
  ASSERT_TRUE(source.WriteToStream(&record));
  const auto* data = static_cast<const unsigned char*>(record.GetData());
  const std::vector<unsigned char> bytes(data, data + record.GetLength());
  const unsigned char* marker = reinterpret_cast<const unsigned char*>(&kMarker);
  // Finds the first state's rotation by its eight raw bytes. This holds as long as the record
  // stores doubles as they lie in memory; otherwise the next assertion stops the test.
  const auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 8);
  ASSERT_NE(at, bytes.end());

  const struct {
    double value;
    // The largest float is about 3.4e38, so 3e38 still fits and -1e39 does not. Infinity and NaN
    // are refused as well.
    bool read;
  } cases[] = {{1e200, false}, {-1e39, false}, {INFINITY, false}, {NAN, false}, {3e38, true}, {-720.25, true}};
  for (const auto& c : cases) {
    std::vector<unsigned char> patched = bytes;
    // Each case patches its own copy of the bytes, so no case sees the value of another.
    std::memcpy(&patched[size_t(at - bytes.begin())], &c.value, 8);
    CQVMemoryStream s(patched.data(), static_cast<int>(patched.size()));
    s.Seek(0, QVSeekBegin);
    CMotionClipObject target(0xFF0000FFu);
    EXPECT_EQ(target.ReadFromStream(&s), c.read) << c.value;
    // The colour tells whether the target was replaced: the source's green after a good read, its
    // own blue after a refused one.
    EXPECT_EQ(target.GetColor(), c.read ? 0xFF00FF00u : 0xFF0000FFu) << c.value;
  }
}

TEST_F(MotionTest, ObjectsAreAddedReplacedAndDeletedButObjectZeroStays) {
  const fs::path picture = CoordinatePicture(dir_);
  CMotionClipObject clip(0xFF000000u);
  // A file that cannot be loaded takes up no index, so the next object still becomes 1.
  EXPECT_EQ(clip.AddClipObject(U16(dir_ / "missing.png").c_str()), -1);
  EXPECT_EQ(clip.AddClipObject(U16(picture).c_str()), 1);
  // Inserting at 1 pushes the picture up to index 2, where it is replaced further down.
  EXPECT_TRUE(clip.InsertClipObject(1, 0xFF112233u));
  EXPECT_EQ(clip.GetMotionClipObject(1)->GetColor(), 0xFF112233u);
  EXPECT_FALSE(clip.UpdateClipObject(0, 0xFF445566u));
  EXPECT_FALSE(clip.UpdateClipObject(1, U16(dir_ / "missing.png").c_str()));
  EXPECT_TRUE(clip.UpdateClipObject(2, 0xFF445566u));
  EXPECT_FALSE(clip.DeleteClipObject(0));
  // The object at 2 moves down to 1, so the colour set there is looked up at 1 below.
  EXPECT_TRUE(clip.DeleteClipObject(1));
  EXPECT_EQ(clip.GetMotionObjectCount(), 2);
  EXPECT_EQ(clip.GetMotionClipObject(1)->GetColor(), 0xFF445566u);
  EXPECT_EQ(clip.GetMotionClipObject(0), &clip);
  EXPECT_EQ(clip.GetMotionClipObject(2), nullptr);
}

TEST_F(MotionTest, BuiltInMotionTemplatesHaveNamesAndIcons) {
  auto& store = motiondef::MotionTemplates();
  // An ASSERT, because the loop below uses each index without a further check on the count.
  ASSERT_EQ(store.Count(), 7);
  const char16_t* names[] = {u"Zoom In", u"Zoom Out", u"Pan Left to Right", u"Pan Right to Left",
                             u"Pan Top to Bottom", u"Pan Bottom to Top", u"Spin In"};
  // A set keeps equal icons once, so seven entries at the end mean seven different icons.
  std::set<std::vector<unsigned char>> icons;
  for (int i = 0; i < 7; ++i) {
    const motiondef::MotionTemplate* t = store.At(i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, unsigned(i + 1));
    EXPECT_EQ(t->name, names[i]);
    EXPECT_FALSE(t->description.empty());
    EXPECT_EQ(t->body.size(), 1u);
    const fs::path icon = dir_ / "icon.png";
    // The stream is a temporary and closes at the end of this statement, so the icon is complete
    // on disk before it is read back. Each round overwrites the same file.
    std::ofstream(icon, std::ios::binary).write(reinterpret_cast<const char*>(t->icon.data()), long(t->icon.size()));
    std::vector<unsigned char> back;
    EXPECT_TRUE(motiondef::ReadIconFile(U16(icon).c_str(), back));
    icons.insert(t->icon);
  }
  EXPECT_EQ(icons.size(), 7u) << "each motion's icon tells it apart";
  // Built-in templates cannot be deleted.
  EXPECT_FALSE(store.Delete(1));
}

TEST_F(MotionTest, UserMotionTemplatesAreSavedBesideTheLibraryAndComeBack) {
  auto& store = motiondef::MotionTemplates();
  CMotionClipObject clip(0xFF808080u);
  const ObjectMotion swing = Move({-0.1, 0, 1.2, -5}, {0.1, 0, 1.2, 5}, MotionStyleSmooth);
  ASSERT_TRUE(clip.SetObjectMotion(0, swing));
  // A motion clip does not save a template of the style kind. The result 0 means failure, and no
  // id is used up, as the next save still gets the first user id.
  EXPECT_EQ(clip.SaveAsTemplate(u"Swing", nullptr, TemplateKindStyle), 0u);
  const unsigned id = clip.SaveAsTemplate(u"Swing", nullptr, TemplateKindMotion);
  EXPECT_EQ(id, kFirstUserTemplateId);
  EXPECT_TRUE(fs::exists(dir_ / "MotionTemplates.dat"));
  EXPECT_EQ(clip.SaveAsTemplate(u"Again", nullptr, TemplateKindMotion), kFirstUserTemplateId + 1);

  store.Release();  // as a new process would find them
  // Seven built-in templates and the two saved ones, now read back from the file.
  ASSERT_EQ(store.Count(), 9);
  ASSERT_NE(store.Find(id), nullptr);
  EXPECT_EQ(store.Find(id)->name, u"Swing");
  EXPECT_EQ(store.Find(id)->body, CMotionContext{swing});
  // Saved without an icon path, the template still has an icon.
  EXPECT_FALSE(store.Find(id)->icon.empty());

  ASSERT_TRUE(clip.UpdateToTemplate(id, u"Slow Swing", nullptr, TemplateKindMotion));
  CMotionClipObject other(0xFF000000u);
  ASSERT_TRUE(other.CopyFromTemplate(id, TemplateKindMotion));
  EXPECT_EQ(ContextOf(other), CMotionContext{swing});
  ASSERT_TRUE(store.Delete(kFirstUserTemplateId + 1));
  store.Release();
  // Nine less the deleted one: the update renamed its template in place and added none.
  EXPECT_EQ(store.Count(), 8);
  EXPECT_EQ(store.Find(id)->name, u"Slow Swing");
}

TEST_F(MotionTest, ADamagedTemplateStoreIsNeitherReadNorOverwritten) {
  const fs::path file = dir_ / "MotionTemplates.dat";
  ASSERT_TRUE(win32::CreateResourceStore(file.string()));
  {
    // The inner scope closes this handle before the template store opens the same file.
    CResourceLoad store(U16(file).c_str());
    CQVMemoryStream junk;
    motiondef::RecordWriter(&junk).Tag(u"Motion Templates").U32(1).U32(5).U32(0x80000000u);
    ASSERT_TRUE(store.UpdateResourceW(1, &junk));
  }
  const auto before = fs::file_size(file);
  auto& store = motiondef::MotionTemplates();
  // Only the built-in templates are left; nothing from the damaged file is listed.
  EXPECT_EQ(store.Count(), 7);
  CMotionClipObject clip(0xFF000000u);
  // While the file cannot be read, saving fails with 0 instead of writing a new list over it.
  EXPECT_EQ(clip.SaveAsTemplate(u"Lost?", nullptr, TemplateKindMotion), 0u);
  EXPECT_EQ(fs::file_size(file), before);
}

}  // namespace
