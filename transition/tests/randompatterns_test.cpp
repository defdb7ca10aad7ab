// Random pattern transitions over white A and clear B. Each scenario runs
// on a thread of its own, so it starts with the generator at its first
// state and without a mask left by another test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "Basekit.h"
#include "render_checks.h"

namespace {

constexpr int64_t kHalf = kTestDuration / 2, kQuarter = kTestDuration / 4;

template <class Scenario>
void OnFreshThread(Scenario scenario) {
  std::thread thread(scenario);
  thread.join();
}

int CountPixels(const TestFrame& f, uint32_t pixel) {
  int n = 0;
  for (uint32_t v : f.Pixels()) n += v == pixel;
  return n;
}

int CountInRow(const TestFrame& f, int y, uint32_t pixel) {
  int n = 0;
  for (int x = 0; x < f.width(); ++x) n += f.at(x, y) == pixel;
  return n;
}

TEST(RandomPatterns, DissolveSwitchesExactlyTheShareOfPixelsTheProgressAsks) {
  OnFreshThread([] {
    const int n = 720 * 480;
    const TestFrame half = MixResult(98, 720, 480, kHalf);
    EXPECT_EQ(CountPixels(half, ExactMix(0)), 172'800);
    EXPECT_EQ(CountPixels(half, ExactMix(255)), n - 172'800);
    // Further on, every pixel that showed B still does.
    const TestFrame later = MixResult(98, 720, 480, kTestDuration * 3 / 4);
    EXPECT_EQ(CountPixels(later, ExactMix(0)), n * 3 / 4);
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 720; ++x)
        if (half.at(x, y) == ExactMix(0)) {
          ASSERT_EQ(later.at(x, y), ExactMix(0)) << x << ", " << y;
        }
    // The same position again clears the mask (A everywhere); the next
    // larger one starts a new pattern from nothing.
    EXPECT_EQ(MixResult(98, 720, 480, kTestDuration * 3 / 4).Pixels(), SolidFrame(720, 480, ExactMix(255)).Pixels());
    EXPECT_EQ(CountPixels(MixResult(98, 720, 480, kTestDuration * 4 / 5), ExactMix(0)), n * 4 / 5);
  });
  OnFreshThread([] {
    // "Dissolve Fade In": the switched quarter crossfades at 191.
    const TestFrame out = MixResult(99, 720, 480, kQuarter);
    EXPECT_EQ(CountPixels(out, ExactMix(191)), 720 * 480 / 4);
    EXPECT_EQ(CountPixels(out, ExactMix(255)), 720 * 480 * 3 / 4);
  });
}

// The block of a pixel: 25 x 25, the top block row short when the height is
// not a multiple of 25, the last block column taking the rest of the width.
std::pair<int, int> BlockOf(int x, int y, int w, int h) {
  const int top = h % 25;
  const int row = top ? (y < top ? 0 : 1 + (y - top) / 25) : y / 25;
  return {row, std::min(x / 25, w / 25 - 1)};
}

// Checks that every block has one pixel value and returns the blocks that
// show `marked`.
int MarkedBlocks(const TestFrame& out, uint32_t marked, uint32_t unmarked) {
  std::map<std::pair<int, int>, uint32_t> blocks;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const uint32_t v = out.at(x, y);
      EXPECT_TRUE(v == marked || v == unmarked) << x << ", " << y;
      const auto [it, added] = blocks.emplace(BlockOf(x, y, out.width(), out.height()), v);
      if (!added && it->second != v) {
        ADD_FAILURE() << "block of (" << x << ", " << y << ") is not one piece";
        return -1;
      }
    }
  int n = 0;
  for (const auto& block : blocks) n += block.second == marked;
  return n;
}

TEST(RandomPatterns, PixelSwitchesWholeBlocks) {
  OnFreshThread([] {
    // 720 x 480: 28 block columns (the last 45 wide), 20 block rows (the
    // first 5 rows tall); half of the 560 blocks show B.
    EXPECT_EQ(MarkedBlocks(MixResult(83, 720, 480, kHalf), FastMix(0), FastMix(255)), 280);
    // 400 x 225: 16 x 9 whole blocks, the last ending at column 399.
    EXPECT_EQ(MarkedBlocks(MixResult(83, 400, 225, kQuarter), FastMix(0), FastMix(255)), 36);
    // "Fade Pixel": the switched blocks crossfade.
    EXPECT_EQ(MarkedBlocks(MixResult(84, 720, 480, kQuarter), FastMix(191), FastMix(255)), 140);
  });
}

TEST(RandomPatterns, PixelOnAFrameNarrowerThanABlockLeavesItCleared) {
  TestFrame a = PictureA(24, 40), b = PictureB(24, 40), out(24, 40);
  for (int32_t id : {83, 84}) {
    out.Fill(0x12345678);
    EXPECT_TRUE(RenderRow(id, a, b, out, kHalf)) << id;
    EXPECT_EQ(out.Pixels(), SolidFrame(24, 40, 0).Pixels()) << id;
  }
}

TEST(RandomPatterns, DissolveDownThinsItsSpecklesTwoPercentARow) {
  OnFreshThread([] {
    for (const auto& [position, edge] : {std::pair{int64_t{0}, 0}, std::pair{kHalf, 240}}) {
      const TestFrame out = MixResult(97, 720, 480, position);
      for (int y = 0; y < edge; ++y) ASSERT_EQ(CountInRow(out, y, FastMix(0)), 720) << y;
      for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(CountInRow(out, edge + k, ExactMix(0)), (50 - k) * 720 / 50) << edge + k;
        EXPECT_EQ(CountInRow(out, edge + k, FastMix(255)), 720 - (50 - k) * 720 / 50) << edge + k;
      }
      for (int y = edge + 50; y < 480; ++y) ASSERT_EQ(CountInRow(out, y, FastMix(255)), 720) << y;
    }
  });
}

// The row down to which a column shows B's weight (the rest shows A), or -1
// when the column is not in that shape.
int StreamFront(const TestFrame& out, int x, uint32_t bPixel) {
  int front = 0;
  while (front < out.height() && out.at(x, front) == bPixel) ++front;
  for (int y = front; y < out.height(); ++y)
    if (out.at(x, y) != FastMix(255)) return -1;
  return front;
}

TEST(RandomPatterns, StreamsRunDownInStripsOfFourColumns) {
  OnFreshThread([] {
    const struct {
      int32_t id;
      int64_t position;
      uint32_t bPixel;
      int lowest, highest;  // the fronts' range
    } cases[] = {
        {81, 0, FastMix(0), 0, 29},             // fronts scattered over rows -30 to 29
        {81, kHalf, FastMix(0), 240, 299},      // about row trunc(0.5 x 540) = 270
        {82, kHalf, FastMix(128), 240, 299},    // B at weight 127
        {81, kTestDuration, FastMix(0), 480, 480},  // B everywhere
    };
    for (const auto& c : cases) {
      const TestFrame out = MixResult(c.id, 722, 480, c.position);
      std::vector<int> fronts;
      for (int x = 0; x < 722; ++x) {
        const int front = StreamFront(out, x, c.bPixel);
        ASSERT_GE(front, c.lowest) << c.id << " at " << c.position << ", column " << x;
        ASSERT_LE(front, c.highest) << c.id << " at " << c.position << ", column " << x;
        // One front a strip, the last strip two columns wide.
        if (x % 4) {
          ASSERT_EQ(front, fronts.back()) << c.id << " at " << c.position << ", column " << x;
        }
        fronts.push_back(front);
      }
      if (c.lowest < c.highest) {
        EXPECT_GT(std::set<int>(fronts.begin(), fronts.end()).size(), 20u) << c.id;
      }
    }
  });
}

TEST(RandomPatterns, TheFoundationLibrarysSeedDoesNotReachThePatterns) {
  std::vector<uint32_t> first, seeded;
  OnFreshThread([&] { first = MixResult(98, 160, 90, kHalf).Pixels(); });
  OnFreshThread([&] {
    SetRandomSeed(12345);
    for (int i = 0; i < 10; ++i) GetRandomNumber();
    seeded = MixResult(98, 160, 90, kHalf).Pixels();
  });
  EXPECT_EQ(first, seeded);
  // Two threads at once keep their own masks and generators.
  std::vector<uint32_t> left, right;
  std::thread one([&] { left = MixResult(98, 160, 90, kHalf).Pixels(); });
  std::thread two([&] { right = MixResult(98, 160, 90, kHalf).Pixels(); });
  one.join();
  two.join();
  EXPECT_EQ(left, first);
  EXPECT_EQ(right, first);
}

TEST(RandomPatterns, DissolveEndsOnAFrameTallerThanTheGeneratorReaches) {
  // Rows past 32,767 are never drawn; the end still switches every pixel.
  OnFreshThread([] {
    EXPECT_EQ(MixResult(98, 2, 40'000, kTestDuration).Pixels(), SolidFrame(2, 40'000, ExactMix(0)).Pixels());
  });
}

// The dissolves as plainly described: one generator and one mask of a
// mark an element a thread, the mask a clear one whenever the element
// count changes or the cache is deleted, cleared by a target not above its
// marks, and grown by drawing row then column until enough clear elements
// were met.
class PlainDissolves {
 public:
  // The marks of "Dissolve" at that position, y x w + x.
  const std::vector<uint8_t>& Pixels(int w, int h, int64_t position) {
    Grow(h, w, static_cast<double>(position) / kTestDuration);
    return mask_;
  }
  // "Pixel": 25 x 25 blocks, progress in single precision.
  void Blocks(int w, int h, int64_t position) {
    Grow(h / 25 + (h % 25 ? 1 : 0), w / 25, static_cast<float>(static_cast<double>(position) / kTestDuration));
  }
  void Forget() { mask_.clear(); }

 private:
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>(state_ >> 16 & 32767);
  }
  void Grow(int rows, int columns, double p) {
    const size_t n = static_cast<size_t>(rows) * columns;
    if (mask_.size() != n) mask_.assign(n, 0);
    int64_t wanted = static_cast<int64_t>(p * static_cast<double>(n)) - std::count(mask_.begin(), mask_.end(), 1);
    if (wanted <= 0) std::fill(mask_.begin(), mask_.end(), 0);
    while (wanted > 0) {
      const int row = Next() % rows;
      uint8_t& e = mask_[static_cast<size_t>(row) * columns + Next() % columns];
      wanted -= e == 0;
      e = 1;
    }
  }

  uint32_t state_ = 1;
  std::vector<uint8_t> mask_;
};

TEST(RandomPatterns, DissolvesAfterJumpsAndOtherMembersMatchTheDrawByDrawMarking) {
  // Long runs of draws (marked in chunks) and short ones, steps forward,
  // back (a cleared mask) and forward again from nothing, "Dissolve Fade
  // In" continuing the mask, "Pixel" replacing it with its own (the
  // generator running on), a frame of the same element count in another
  // shape, and the cache deleted.
  OnFreshThread([] {
    PlainDissolves plain;
    const struct Step {
      int32_t id;
      int w, h;
      int64_t position;
    } steps[] = {
        // A small step after a long one shows where the generator was left.
        {98, 320, 180, kTestDuration / 5},      {98, 320, 180, kTestDuration * 9 / 10},
        {98, 320, 180, kTestDuration / 2},      {98, 320, 180, kTestDuration / 10},
        {98, 320, 180, kTestDuration * 97 / 100}, {98, 320, 180, 0},
        {98, 320, 180, kTestDuration / 20},     {83, 320, 180, kHalf},
        {98, 320, 180, kTestDuration * 3 / 5},  {99, 320, 180, kTestDuration * 4 / 5},
        {98, 180, 320, kTestDuration * 9 / 10}, {98, 180, 320, kTestDuration},
        {98, 180, 320, kTestDuration / 3},
        {98, 180, 320, kTestDuration * 2 / 3},  {-1, 0, 0, 0},
        {98, 180, 320, kTestDuration * 3 / 4},  {98, 180, 320, kTestDuration * 9 / 10},
        {98, 180, 320, kTestDuration / 50},     {98, 180, 320, kTestDuration / 25},
    };
    for (const Step& step : steps) {
      if (step.id < 0) {
        DeleteMultiObject();
        plain.Forget();
        continue;
      }
      const TestFrame out = MixResult(step.id, step.w, step.h, step.position);
      if (step.id == 83) {
        plain.Blocks(step.w, step.h, step.position);
        continue;
      }
      const std::vector<uint8_t>& marks = plain.Pixels(step.w, step.h, step.position);
      const int mix = step.id == 99 ? FadeMix(TransitionProgress(kTestDuration, step.position)) : 0;
      for (int y = 0; y < step.h; ++y)
        for (int x = 0; x < step.w; ++x) {
          const uint32_t want = ExactMix(marks[static_cast<size_t>(y) * step.w + x] ? mix : 255);
          ASSERT_EQ(out.at(x, y), want) << step.id << " " << step.w << "x" << step.h << " at " << step.position
                                        << ": " << x << ", " << y;
        }
    }
  });
}

TEST(RandomPatterns, ContactSheet) {
  OnFreshThread([] { WriteContactSheet("transitions-randompatterns.png", {81, 82, 83, 84, 97, 98, 99}); });
}

}  // namespace
