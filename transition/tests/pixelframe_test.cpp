/*
 * Checks the pixel-level helpers that transitions build on: blending, frame checks and copies,
 * progress, mix profiles and the per-thread mask cache. The blend cases compare each routine byte
 * by byte with the one-byte rules FastBlend and ExactBlend, over output prefilled with a marker so
 * that stray writes show. The cache cases partly use the process-wide object, so they measure
 * against its state at the start, and the last one deletes it and lets it be made again.
 */
#include "render/pixelframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "render_checks.h"
#include "win32/sync.h"

namespace {

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

// The mix is A's weight. With A = 255 and B = 0, mix 255 gives 255 * 255 / 256 = 254 by the fast
// rule but 255 by the exact one, so the fast rule never quite reaches A.
TEST(PixelFrame, TheFastRuleDividesBy256AndTheExactRuleBy255) {
  const struct {
    int m;
    uint8_t fast, exact;
  } cases[] = {{255, 254, 255}, {0, 0, 0}, {128, 127, 128}};
  const uint8_t a[4] = {255, 255, 255, 255}, b[4] = {0, 0, 0, 0};
  for (const auto& c : cases) {
    uint8_t row[4] = {}, pixel[4] = {}, column[4] = {};
    BlendRow(1, row, a, b, c.m);
    BlendPixel(1, c.m, a, b, pixel, 0, 0);
    // The row range is inclusive: 0 to 0 blends one row.
    BlendColumn(column, a, b, 4, 4, 4, 0, 0, c.m);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(row[i], c.fast) << c.m;
      EXPECT_EQ(column[i], c.fast) << c.m;
      EXPECT_EQ(pixel[i], c.exact) << c.m;
    }
  }
}

TEST(PixelFrame, EveryFastRoutineWritesEachPixelOfItsRunWithTheSameRule) {
  // Runs of odd length and longer than one vector step.
  const int w = 37, h = 5, m = 77;
  const auto a = RandomBytes(w * 4 * h, 1), b = RandomBytes(w * 4 * h, 2);
  // Bytes outside from..to must still hold 0xEE, which catches a vector step that runs past its
  // end.
  auto expect = [&](const std::vector<uint8_t>& out, int from, int to, const char* what) {
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
      const bool inside = i >= from && i < to;
      EXPECT_EQ(out[i], inside ? FastBlend(m, a[i], b[i]) : 0xEE) << what << " byte " << i;
    }
  };
  std::vector<uint8_t> out(a.size(), 0xEE);
  BlendRow(w, out.data(), a.data(), b.data(), m);
  expect(out, 0, w * 4, "row");
  out.assign(a.size(), 0xEE);
  // Both ends of a span count: pixels 3 to 33 are bytes 12 to 135, hence the limit 34 * 4.
  BlendSpan(out.data(), a.data(), b.data(), 3, 33, m);
  expect(out, 12, 34 * 4, "span");
  // Column 2 over the five rows: every row, the odd last one too.
  out.assign(a.size(), 0xEE);
  const int pitch = w * 4;
  // The pointers start 8 bytes in, at column 2, and h - 1 is the last row blended.
  BlendColumn(out.data() + 8, a.data() + 8, b.data() + 8, pitch, pitch, pitch, 0, h - 1, m);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 4; ++i) {
      const int at = y * pitch + 8 + i;
      EXPECT_EQ(out[at], FastBlend(m, a[at], b[at])) << "column row " << y;
    }
  // A colour takes B's place.
  out.assign(a.size(), 0xEE);
  BlendRowWithColour(0x80402010u, out.data(), a.data(), w, m);
  // The colour's bytes in memory order, lowest first.
  const uint8_t colour[4] = {0x10, 0x20, 0x40, 0x80};
  for (int i = 0; i < w * 4; ++i) EXPECT_EQ(out[i], FastBlend(m, a[i], colour[i % 4])) << "colour byte " << i;
  // One mix a byte.
  const auto mixes = RandomBytes(a.size(), 3);
  BlendBytesByMix(a.size(), out.data(), a.data(), b.data(), mixes.data());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(out[i], FastBlend(mixes[i], a[i], b[i])) << "mixes byte " << i;
}

TEST(PixelFrame, MarkedPixelsTakeTheExactBlendAndTheOthersA) {
  // Every mix, on rows shorter and longer than a vector step and a word of
  // marks, with a tail; random marks, then a word all marked and one clear
  // (the runs copied whole).
  const int w = 150;
  // 24 random bytes make three 64-bit words of marks, enough for 192 pixels where 150 are needed.
  const auto a = RandomBytes(w * 4, 3), b = RandomBytes(w * 4, 4), bits = RandomBytes(24, 5);
  std::vector<uint64_t> marks(3);
  std::memcpy(marks.data(), bits.data(), 24);
  // The list is built before the loop body overwrites marks[1], so the first round still uses the
  // random word. This word covers pixels 64 to 127.
  for (const uint64_t second : {marks[1], ~uint64_t{0}, uint64_t{0}})
    for (int m = 0; m <= 255; ++m)
      for (const int n : {1, 4, 7, 64, 70, w}) {
        marks[1] = second;
        std::vector<uint8_t> out(a.size(), 0xEE);
        BlendMarkedPixels(n, out.data(), a.data(), b.data(), marks.data(), m);
        for (int i = 0; i < w * 4; ++i) {
          const int x = i / 4;
          // Pixel 70, for instance, is bit 6 of word 1.
          const bool marked = marks[static_cast<size_t>(x / 64)] >> (x % 64) & 1;
          const int want = x >= n ? 0xEE : marked ? ExactBlend(m, a[i], b[i]) : a[i];
          // ASSERT stops at the first wrong byte; the loops make over two million comparisons, and
          // a broken routine would flood the log.
          ASSERT_EQ(out[i], want) << "mix " << m << " width " << n << " byte " << i;
        }
      }
}

TEST(PixelFrame, TheFrameCheckCopiesBForAnEmptyTransitionAndRefusesMismatches) {
  TestFrame a = CoordinateFrame(16, 8), b = PictureB(16, 8), out(16, 8), small(15, 8);
  TestFrame noPixels(16, 8);
  noPixels.get()->bits = nullptr;
  out.Fill(0x0A0B0C0D);
  small.Fill(0x0A0B0C0D);

  EXPECT_TRUE(CheckTransitionFrames({a.get(), b.get(), out.get()}, kTestDuration));
  EXPECT_EQ(out.at(0, 0), 0x0A0B0C0Du);  // the check alone writes nothing
  // With no duration A is never shown, so its missing pixels do not matter and B is copied to the
  // output.
  EXPECT_TRUE(CheckTransitionFrames({noPixels.get(), b.get(), out.get()}, 0));
  EXPECT_EQ(out.Pixels(), b.Pixels());

  out.Fill(0x0A0B0C0D);
  // B and a matching output are required for either duration, as both are needed even for the
  // plain copy.
  for (int64_t duration : {int64_t{0}, kTestDuration}) {
    EXPECT_FALSE(CheckTransitionFrames({a.get(), noPixels.get(), out.get()}, duration));
    EXPECT_FALSE(CheckTransitionFrames({a.get(), b.get(), small.get()}, duration));
  }
  EXPECT_FALSE(CheckTransitionFrames({noPixels.get(), b.get(), out.get()}, kTestDuration));
  // A refused call leaves the output as it was.
  EXPECT_EQ(out.at(5, 5), 0x0A0B0C0Du);
  EXPECT_EQ(small.at(5, 5), 0x0A0B0C0Du);
}

TEST(PixelFrame, TheCopyKeepsToEachFramesPitch) {
  // The copy runs from padded to tight rows and then back to a different padding, so copying the
  // whole buffer in one block would shift the rows.
  TestFrame padded = CoordinateFrame(10, 6, 12), tight(10, 6);
  ASSERT_TRUE(CopyTransitionFrame(padded.frame(), tight.frame()));
  EXPECT_EQ(tight.Pixels(), padded.Pixels());
  TestFrame back(10, 6, 8);
  ASSERT_TRUE(CopyTransitionFrame(tight.frame(), back.frame()));
  EXPECT_EQ(back.Pixels(), padded.Pixels());
  TestFrame other(10, 7);
  EXPECT_FALSE(CopyTransitionFrame(tight.frame(), other.frame()));
}

TEST(PixelFrame, ProgressStaysWithinTheTransition) {
  // Exact comparison is fine here because 0.25 has an exact float value.
  EXPECT_EQ(TransitionProgress(kTestDuration, kTestDuration / 4), 0.25f);
  EXPECT_EQ(TransitionProgress(kTestDuration, -1), 0.0f);
  EXPECT_EQ(TransitionProgress(kTestDuration, 2 * kTestDuration), 1.0f);
  // A transition without length counts as finished, so the progress is defined without dividing by
  // zero.
  EXPECT_EQ(TransitionProgress(0, 0), 1.0f);
  // 127.5 is cut, not rounded.
  EXPECT_EQ(FadeMix(0.5), 127);
}

TEST(PixelFrame, AMixProfileWritesEachEntryOnceInOrder) {
  MixProfile p(10);
  p.Fill(3, 7);
  p.Fill(2, 9);  // ends before the cursor: nothing
  // The function gets the absolute index: entries 3 to 5 ask for 300, 400 and 500, each capped at
  // 255. An index counted from the cursor would start at 0 instead.
  p.Ramp(6, [](int i) { return i * 100; });
  p.Fill(40, 255);  // kept to the length
  EXPECT_EQ(p.cursor(), 10);
  const std::vector<uint8_t> got(p.data(), p.data() + 10);
  EXPECT_EQ(got, (std::vector<uint8_t>{7, 7, 7, 255, 255, 255, 255, 255, 255, 255}));
  MixProfile q(4);
  q.Ramp(4, [](int i) { return i - 1; });
  EXPECT_EQ(q[0], 0);  // kept to 0..255
  EXPECT_EQ(q[3], 2);
}

TEST(MaskCache, StoringAgainReplacesTheBufferAndKeepsOneEntryAThread) {
  CMultiObject cache;
  const DWORD key = 0x7FFF0001;  // not a live thread
  // The array is handed over with the entry; the test does not free it.
  cache.StoreMask({key, new int32_t[4](), 4});
  int32_t* second = new int32_t[9]();
  cache.StoreMask({key, second, 9});
  EXPECT_EQ(cache.EntryCount(), 1);
  // The later buffer and its count must both be in place, since a count left from the first store
  // would describe the wrong array.
  EXPECT_EQ(cache.FindMask(key), second);
  EXPECT_EQ(cache.FindMaskCount(key), 9);
  EXPECT_EQ(cache.FindMask(key + 1), nullptr);
  EXPECT_EQ(cache.FindMaskCount(key + 1), 0);
  cache.ForgetMask(key);
  EXPECT_EQ(cache.EntryCount(), 0);
}

TEST(MaskCache, AThreadKeepsItsMaskUntilTheSizeChanges) {
  int32_t* mask = ThreadMask(12);
  ASSERT_NE(mask, nullptr);
  // Leaves a mark that must not reappear in the mask made for the next size, which has to be all
  // zero.
  mask[3] = 1;
  EXPECT_EQ(ThreadMask(12), mask);
  int32_t* other = ThreadMask(20);
  ASSERT_NE(other, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(other[i], 0);
  EXPECT_EQ(GetMultiObject()->FindMaskCount(GetCurrentThreadId()), 20);
  EXPECT_EQ(ThreadMask(0), nullptr);
}

TEST(MaskCache, TheMaskOfAThreadThatEndsIsFreedSoTheTableNeverFills) {
  CMultiObject* cache = GetMultiObject();
  // The calling thread may already own an entry from an earlier test, so the count is compared
  // with this value and not with zero.
  const int before = cache->EntryCount();
  // Far more threads than a fixed table of 128 would hold, in waves.
  for (int wave = 0; wave < 5; ++wave) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 60; ++i)
      threads.emplace_back([] {
        int32_t* m = ThreadMask(64);
        if (m) m[0] = 1;
      });
    // join returns only once a thread has ended completely, including its exit cleanup, so the
    // count below is settled.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(cache->EntryCount(), before) << wave;
  }
  // A thread that outlives the cache ends quietly.
  std::thread late([] {
    ThreadMask(8);
    // The thread deletes the cache while its own mask is still registered, so its exit cleanup
    // must cope with the cache being gone. From here on the pointer taken at the top is invalid.
    DeleteMultiObject();
  });
  late.join();
  // The next request makes a new cache, so later users are not left with a deleted one.
  EXPECT_NE(GetMultiObject(), nullptr);
}

}  // namespace
