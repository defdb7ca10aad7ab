// Interlaces and stripes. Their bands have whole-pixel edges at the
// positions used here, so every pixel is compared exactly with the
// coordinate-coded frame it must come from.
#include <gtest/gtest.h>

#include <functional>

#include "render_checks.h"

namespace {

constexpr int kW = 480, kH = 270;
constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

// Where a result pixel comes from: B or A, and the pixel there.
struct Source {
  bool fromB;
  int x, y;
};
using SourceOf = std::function<Source(int x, int y)>;

struct BandCase {
  int32_t id;
  int64_t position;
  SourceOf source;
};

// Pixels of out that are not the pixel their source names.
int WrongPixels(const TestFrame& out, const TestFrame& a, const TestFrame& b, const SourceOf& source) {
  int wrong = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const Source s = source(x, y);
      wrong += out.at(x, y) != (s.fromB ? b : a).at(s.x, s.y);
    }
  return wrong;
}

void ExpectBands(int w, int h, const std::vector<BandCase>& cases) {
  const TestFrame a = CoordinateFrame(w, h), b = CodedB(w, h);
  for (const BandCase& c : cases) {
    TestFrame ca = a, cb = b, out(w, h);
    ASSERT_TRUE(RenderRow(c.id, ca, cb, out, c.position)) << c.id;
    EXPECT_EQ(WrongPixels(out, a, b, c.source), 0) << "id " << c.id << " at " << c.position;
  }
}

bool EvenBand(int i, int size) { return i / size % 2 == 0; }
// B in place where shown, A elsewhere.
Source BOrA(bool showsB, int x, int y) { return {showsB, x, y}; }

TEST(Interlaces, BandsOfTenMoveOrWipeInTurn) {
  ExpectBands(kW, kH, {
      // 236, u = 240: even rows of 10 show B's right half then A's right
      // half, odd rows A's left half then B's left half.
      {236, kHalf,
       [](int x, int y) -> Source {
         if (EvenBand(y, 10)) return x < 240 ? Source{true, x + 240, y} : Source{false, x, y};
         return x < 240 ? Source{false, x, y} : Source{true, x - 240, y};
       }},
      {236, kQuarter,
       [](int x, int y) -> Source {
         if (EvenBand(y, 10)) return x < 120 ? Source{true, x + 360, y} : Source{false, x, y};
         return x < 360 ? Source{false, x, y} : Source{true, x - 360, y};
       }},
      // 237: B's even columns of 10 slide down, its odd ones up, carrying
      // their own pixels.
      {237, kHalf,
       [](int x, int y) -> Source {
         if (EvenBand(x, 10)) return y < 135 ? Source{true, x, y + 135} : Source{false, x, y};
         return y < 135 ? Source{false, x, y} : Source{true, x, y - 135};
       }},
      // 238: even rows reveal B from the left up to p W, odd rows from the
      // right down to (1 - p) W.
      {238, kQuarter, [](int x, int y) { return BOrA(EvenBand(y, 10) ? x < 120 : x >= 360, x, y); }},
      // 239: even columns reveal B from the top, odd ones from the bottom.
      {239, kHalf, [](int x, int y) { return BOrA(EvenBand(x, 10) ? y < 135 : y >= 135, x, y); }},
      {239, kTestDuration * 2 / 5, [](int x, int y) { return BOrA(EvenBand(x, 10) ? y < 108 : y >= 162, x, y); }},
  });
}

TEST(Stripes, EveryStripeOfTwentyWipesTheSameWay) {
  ExpectBands(kW, kH, {
      // 240: 24 stripes, B in the first 10 columns of each.
      {240, kHalf, [](int x, int y) { return BOrA(x % 20 < 10, x, y); }},
      // 241: A keeps the first 15 columns of each stripe, B shows right of it.
      {241, kQuarter, [](int x, int y) { return BOrA(x % 20 >= 15, x, y); }},
      // 242: 14 stripes; the last starts at row 260 and is cut by the frame.
      {242, 3 * kQuarter, [](int x, int y) { return BOrA(y % 20 < 15, x, y); }},
      {243, kQuarter, [](int x, int y) { return BOrA(y % 20 >= 15, x, y); }},
  });
}

// A frame that is no whole number of bands: the counts round up, so the
// last, cut band still takes part.
TEST(InterlacesAndStripes, TheLastCutBandStillCounts) {
  const int64_t p40 = kTestDuration * 2 / 5;  // edges at 190 and 285 across, 106 and 159 down
  ExpectBands(475, 265, {
      {239, p40, [](int x, int y) { return BOrA(EvenBand(x, 10) ? y < 106 : y >= 159, x, y); }},
      {240, kHalf, [](int x, int y) { return BOrA(x % 20 < 10, x, y); }},
      {238, p40, [](int x, int y) { return BOrA(EvenBand(y, 10) ? x < 190 : x >= 285, x, y); }},
  });
}

// Rows are found through each frame's own pitch, also by the vertical
// slide, which samples B into a frame of its own and copies columns back.
TEST(Interlaces, SlideInterlacesReadPaddedRows) {
  const std::vector<std::pair<int32_t, SourceOf>> cases = {
      {236,
       [](int x, int y) -> Source {
         if (EvenBand(y, 10)) return x < 240 ? Source{true, x + 240, y} : Source{false, x, y};
         return x < 240 ? Source{false, x, y} : Source{true, x - 240, y};
       }},
      {237,
       [](int x, int y) -> Source {
         if (EvenBand(x, 10)) return y < 15 ? Source{true, x, y + 15} : Source{false, x, y};
         return y < 15 ? Source{false, x, y} : Source{true, x, y - 15};
       }},
  };
  for (const auto& [id, source] : cases) {
    const TestFrame a = CoordinateFrame(kW, 30, 12), b = CodedB(kW, 30);
    TestFrame ca = a, cb = b, out(kW, 30, 4);
    ASSERT_TRUE(RenderRow(id, ca, cb, out, kHalf));
    EXPECT_EQ(WrongPixels(out, a, b, source), 0) << id;
  }
}

TEST(InterlacesAndStripes, EndsShowOneFrameExactly) {
  std::vector<WholeFrameCase> cases;
  for (int32_t id = 236; id <= 243; ++id)
    for (const bool start : {true, false}) cases.push_back({id, start ? 0 : kTestDuration, start});
  ExpectWholeFrames(CoordinateFrame(kW, kH), CodedB(kW, kH), cases);
}

TEST(InterlacesAndStripes, ContactSheet) { WriteContactSheet("transitions-interlaces.png", BuiltRows(236, 243)); }

}  // namespace
