/*
 * Renders the 3D transitions of kD3DTransitionRows by id, from two source frames into a result
 * frame, and judges the pixels that come out. Solid colours tell which source shows where, while
 * patterned frames are compared as whole pictures at the two ends. The renderers share one device
 * context that takes the size of the result frame, so some tests first render once to bring it to
 * a known size. Further tests cover refused frames, two threads at once and a process in which no
 * device can be made.
 */
#include "render/d3dtransitions.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "d3dcontext.h"
#include "test_support.h"

namespace {

constexpr int64_t kDuration = 10'000'000;  // one second
// One frame size for most tests: each change of size re-creates the device,
// which is slow under the sanitizers.
constexpr int kW = 96, kH = 64;

// Gives null for an id outside the table. Render calls the result unchecked, so it may only be
// given ids that have a row.
TransitionProc Renderer(int32_t id) {
  for (const D3DTransitionRow& row : kD3DTransitionRows)
    if (row.id == id) return row.render;
  return nullptr;
}

// Progress is position / duration; a test that needs an exact fraction passes its own duration.
bool Render(int32_t id, TestFrame& a, TestFrame& b, TestFrame& out, int64_t position, int64_t duration = kDuration) {
  const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
  return Renderer(id)(&frames, duration, position);
}

int Channel(uint32_t argb, int shift) { return argb >> shift & 0xFF; }

// Largest difference of any channel of any pixel.
int MaxDifference(const TestFrame& x, const TestFrame& y) {
  // Walks the size of x, so y must be at least as large.
  int most = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i)
      for (int shift : {0, 8, 16, 24})
        most = std::max(most, std::abs(Channel(x.at(i, j), shift) - Channel(y.at(i, j), shift)));
  return most;
}

// Averages over the three colour channels and leaves alpha out. It suits pictures whose pixels are
// displaced, where the largest difference of a single pixel says little.
double MeanDifference(const TestFrame& x, const TestFrame& y) {
  double sum = 0;
  for (int j = 0; j < x.height(); ++j)
    for (int i = 0; i < x.width(); ++i)
      for (int shift : {0, 8, 16}) sum += std::abs(Channel(x.at(i, j), shift) - Channel(y.at(i, j), shift));
  return sum / (3.0 * x.width() * x.height());
}

// Counts exact matches only: a pixel blended with the background or with the other frame is not
// included.
int CountPixels(const TestFrame& f, uint32_t argb) {
  int n = 0;
  for (uint32_t p : f.Pixels()) n += p == argb;
  return n;
}

TEST(D3DTransitions, TheFamilyHasTheSevenCatalogueIds) {
  std::set<int32_t> ids;
  for (const D3DTransitionRow& row : kD3DTransitionRows) {
    ids.insert(row.id);
    EXPECT_NE(row.render, nullptr);
  }
  EXPECT_EQ(ids, (std::set<int32_t>{400, 401, 4000, 4002, 403, 404, 405}));
}

class D3DTransitionEndpoints : public ::testing::TestWithParam<D3DTransitionRow> {};

TEST_P(D3DTransitionEndpoints, StartShowsAAndEndShowsB) {
  const int32_t id = GetParam().id;
  TestFrame a = CoordinateFrame(kW, kH), b = PictureB(kW, kH), out(kW, kH);
  ASSERT_TRUE(Render(id, a, b, out, 0));
  // 405 still displaces pixels at both ends, so it cannot match pixel for pixel. It has to be over
  // four times closer on average to the frame it should show than to the other one.
  if (id == 405) {
    EXPECT_LT(MeanDifference(out, a), MeanDifference(out, b) / 4);  // rippled
  } else {
    EXPECT_LE(MaxDifference(out, a), 1);
  }
  ASSERT_TRUE(Render(id, a, b, out, kDuration));
  if (id == 405) {
    EXPECT_LT(MeanDifference(out, b), MeanDifference(out, a) / 4);
  } else {
    EXPECT_LE(MaxDifference(out, b), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, D3DTransitionEndpoints, ::testing::ValuesIn(kD3DTransitionRows),
                         [](const auto& info) { return std::to_string(info.param.id); });

TEST(D3DTransitions, RotateIsBlackAtTheMiddleSaveOneColumn) {
  TestFrame a = SolidFrame(kW, kH, 0xFFFF0000), b = SolidFrame(kW, kH, 0xFF00FF00), out(kW, kH);
  // Half way through, the picture stands edge-on to the viewer, so at most one column may differ
  // from the opaque black background.
  ASSERT_TRUE(Render(400, a, b, out, kDuration / 2));
  int lit = 0;
  for (int x = 0; x < out.width(); ++x) {
    bool any = false;
    for (int y = 0; y < out.height(); ++y) any = any || out.at(x, y) != 0xFF000000u;
    lit += any;
  }
  EXPECT_LE(lit, 1);
}

TEST(D3DTransitions, CurtainUsesAUpToHalfAndBJustAfter) {
  TestFrame a = SolidFrame(kW, kH, 0xFFFF0000), b = SolidFrame(kW, kH, 0xFF00FF00), out(kW, kH);
  // Edge-on strips off the centre still show as slivers in perspective.
  ASSERT_TRUE(Render(4002, a, b, out, 500, 1000));
  EXPECT_GT(CountPixels(out, 0xFFFF0000), 0);
  EXPECT_EQ(CountPixels(out, 0xFF00FF00), 0);
  // With a duration of 1000, 500 is exactly half and still belongs to A; 501 is the first position
  // past it and must show no trace of A.
  ASSERT_TRUE(Render(4002, a, b, out, 501, 1000));
  EXPECT_EQ(CountPixels(out, 0xFFFF0000), 0);
  EXPECT_GT(CountPixels(out, 0xFF00FF00), 0);
}

// A transition at one position, with the source expected near the left and right borders. In 403 A
// is the door and opens off B; in 404 B is the door and closes over A, so its position 3/4 is as
// far open as 403 at 1/4.
struct DoorCase {
  int32_t id;
  int64_t position;
  bool leftIsA, rightIsA;  // which frame the outermost columns show
};

class D3DTransitionDoors : public ::testing::TestWithParam<DoorCase> {};

TEST_P(D3DTransitionDoors, SwingOnTheLeftEdgeAwayFromTheViewer) {
  const DoorCase c = GetParam();
  TestFrame a = SolidFrame(kW, kH, 0xFFFF0000), b = SolidFrame(kW, kH, 0xFF0000FF), out(kW, kH);
  ASSERT_TRUE(Render(c.id, a, b, out, c.position));
  // Sampled at mid-height, where the door's free side is still covered even though perspective
  // shortens it at the top and bottom.
  EXPECT_EQ(out.at(1, kH / 2), c.leftIsA ? 0xFFFF0000u : 0xFF0000FFu);
  EXPECT_EQ(out.at(kW - 2, kH / 2), c.rightIsA ? 0xFFFF0000u : 0xFF0000FFu);
}

// At a quarter turn the door still covers its hinge side, and what lies
// flat shows at the free side.
INSTANTIATE_TEST_SUITE_P(QuarterOpen, D3DTransitionDoors,
                         ::testing::Values(DoorCase{403, kDuration / 4, true, false},
                                           DoorCase{404, kDuration * 3 / 4, false, true}));

TEST(D3DTransitions, WaterWaveCrossfadesGreyToAboutHalfAtTheMiddle) {
  TestFrame a = SolidFrame(kW, kH, 0xFFC8C8C8), b = SolidFrame(kW, kH, 0xFF646464), out(kW, kH);
  // (1 - q) A over black, then q B over that: 50 + 50 at the middle. The
  // weights darken the colours only: the picture stays opaque throughout.
  for (auto [position, grey] : {std::pair{int64_t{0}, 200}, {kDuration / 2, 100}, {kDuration / 4, 137}, {kDuration, 100}}) {
    // The result is q B + (1 - q)(1 - q) A with A = 200 and B = 100. At a quarter that is 25 +
    // 0.75 x 150 = 137.5, at the start 200, at the end 100. The middle is therefore as dark as the
    // end.
    ASSERT_TRUE(Render(405, a, b, out, position));
    for (uint32_t p : out.Pixels()) {
      ASSERT_NEAR(Channel(p, 0), grey, 2) << position;
      ASSERT_NEAR(Channel(p, 16), grey, 2) << position;
      ASSERT_EQ(Channel(p, 24), 255) << position;
    }
  }
}

TEST(D3DTransitions, TheFirstFrameOfANewSizeRecreatesTheDeviceOnce) {
  TestFrame a = SolidFrame(kW, kH, 0xFF808080), b = a, out(kW, kH);
  // Brings the shared context to the small size, whatever ran before, so that 640 x 480 is sure to
  // be a change. The log is opened only afterwards and misses any device made here.
  ASSERT_TRUE(Render(401, a, b, out, 0));
  TestFrame a2 = SolidFrame(640, 480, 0xFF808080), b2 = a2, out2(640, 480);
  LogLines log;
  ASSERT_TRUE(Render(401, a2, b2, out2, 0));
  EXPECT_EQ(log.Count("Default Adapter supprot 32 ARGB."), 1);
  // Another transition at the same size must reuse the device, so the count stays at one.
  ASSERT_TRUE(Render(4000, a2, b2, out2, kDuration / 3));
  EXPECT_EQ(log.Count("Default Adapter supprot 32 ARGB."), 1);
  EXPECT_EQ(GetDirect3DContext()->Width(), 640);
}

TEST(D3DTransitions, AnEmptyResultFrameIsLoggedAndRefused) {
  TestFrame a = SolidFrame(kW, kH, 0xFF808080), b = a, empty(0, 0), out(kW, kH);
  ASSERT_TRUE(Render(400, a, b, out, 0));  // the context now has the size of out
  LogLines log;
  // The sources keep their 96 x 64 size, yet the refusal has to be reported as a failed resize to
  // the result's 0 x 0.
  EXPECT_FALSE(Render(400, a, b, empty, 0));
  EXPECT_EQ(log.Count("Error resize width and height(0x0)"), 1);
}

TEST(D3DTransitions, FramesWithoutPixelsOrOfAnotherSizeAreRefusedUntouched) {
  TestFrame a = SolidFrame(kW, kH, 0xFF808080), b = a, out(kW, kH), small(kW / 2, kH);
  TestFrame noPixels = a;
  noPixels.get()->bits = nullptr;
  // A marker colour: if a refused call wrote even one pixel, the count below would fall short of
  // kW * kH.
  out.Fill(0x01020304);
  // Each bad frame is tried once as A and once as B, with a good frame in the other place.
  for (TestFrame* from : {&noPixels, &small}) {
    EXPECT_FALSE(Render(404, *from, b, out, 0));
    EXPECT_FALSE(Render(404, a, *from, out, 0));
    EXPECT_EQ(CountPixels(out, 0x01020304), kW * kH);
  }
  // Called directly, since Render always passes a complete set of frames and cannot express a
  // missing result or a null argument.
  const tagTransitionFrames none = {a.get(), b.get(), nullptr};
  EXPECT_FALSE(Render3DRotate(&none, kDuration, 0));
  EXPECT_FALSE(Render3DRotate(nullptr, kDuration, 0));
}

TEST(D3DTransitions, TwoThreadsRenderingAtOnceEachGetTheirOwnPicture) {
  // The second thread's frames have another size, so the one device is
  // re-created between the two threads' frames as well.
  auto run = [](int32_t id, int w, int h, int frames, bool* ok) {
    TestFrame a = CoordinateFrame(w, h), b = PictureB(w, h), out(w, h);
    // Start and end alternate, so each result must equal a different source than the one before; a
    // picture left over from the previous frame or taken from the other thread fails the
    // comparison. The loop stops at the first failure.
    for (int i = 0; i < frames && *ok; ++i) {
      const bool atStart = i % 2 == 0;
      *ok = Render(id, a, b, out, atStart ? 0 : kDuration) && MaxDifference(out, atStart ? a : b) <= 1;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread t1(run, 400, kW, kH, 12, &ok1), t2(run, 4002, 80, 40, 3, &ok2);
  // The flags are plain bools written by the threads, so they may be read only after both joins.
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(D3DTransitions, ContactSheetOfTheSevenAtFivePositions) {
  const int w = 192, h = 144, gap = 4;
  const int64_t positions[] = {0, kDuration / 4, kDuration / 2, kDuration * 3 / 4, kDuration};
  // Five columns by seven rows with a gap around each cell: 5 x 196 + 4 = 984 by 7 x 148 + 4 =
  // 1040 pixels. The factors must follow the number of positions and of table rows.
  QImage sheet(5 * (w + gap) + gap, 7 * (h + gap) + gap, QImage::Format_ARGB32);
  sheet.fill(0xFFFFFFFF);
  TestFrame a = PictureA(w, h), b = PictureB(w, h), out(w, h);
  for (size_t row = 0; row < kD3DTransitionRows.size(); ++row)
    for (int col = 0; col < 5; ++col) {
      ASSERT_TRUE(Render(kD3DTransitionRows[row].id, a, b, out, positions[col]));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sheet.setPixel(gap + col * (w + gap) + x, gap + int(row) * (h + gap) + y, out.at(x, y));
    }
  const std::filesystem::path folder = QV_CONTACT_SHEET_DIR;
  // Saving an image does not create folders, so the path must exist first; a folder already there
  // is no error.
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "transitions-3d.png").string();
  ASSERT_TRUE(sheet.save(QString::fromStdString(file), "PNG"));
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

// Everything a context without a device offers fails, and nothing is written.
bool EverythingFailsWithoutADevice() {
  // Must exist before this process first asks for the context, as the failed device creation is
  // logged then and has to be counted exactly once.
  LogLines log;
  TestFrame a = SolidFrame(64, 48, 0xFF808080), b = a, out(64, 48);
  out.Fill(0x01020304);
  CDirect3DContext* context = GetDirect3DContext();
  bool ok = context->Device() == nullptr && log.Count("Failed to Create Device.") == 1;
  // Once ok is false the remaining renderers are skipped, so the result reports the first failure
  // and not which row caused it.
  for (const D3DTransitionRow& row : kD3DTransitionRows) ok = ok && !Render(row.id, a, b, out, kDuration / 2);
  ok = ok && CountPixels(out, 0x01020304) == 64 * 48;
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  // Returns nothing to check; the call only has to get through without a device.
  context->SetCamera(64, 48);
  return ok && !context->Resize(640, 480) && !context->CreateTextureFromFrame(&texture, a.frame()) &&
         !context->MakeVertexBuffer(&vertices, 96) && !context->ReadBackFrame(out.frame());
}

TEST(D3DTransitionsDeathTest, WithoutAnyGlDriverEveryTransitionFailsQuietly) {
  // In this style the child starts the test program anew and runs up to the death test, so the
  // variable is set before any driver is loaded. A plain fork would inherit whatever earlier tests
  // had loaded. The child's exit code carries the verdict back: 0 when everything failed as
  // expected.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The driver list is read once per process, so this runs in a fresh one.
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
        std::exit(EverythingFailsWithoutADevice() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
