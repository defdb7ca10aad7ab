#pragma once
// Rendering catalogue rows in the tests of the 2D families, and comparing
// their frames.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TransitionCatalogue.h"
#include "render/pixelframe.h"
#include "test_support.h"

constexpr int64_t kTestDuration = 10'000'000;  // one second

// The row's own render function (not the dispatcher: no clamping).
inline bool RenderRow(int32_t id, TestFrame& a, TestFrame& b, TestFrame& out, int64_t position,
                      int64_t duration = kTestDuration) {
  const TransitionEntry* row = FindTransition(id);
  const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
  return row && row->render && row->render(&frames, duration, position);
}

// A coordinate-coded frame for B that differs from CoordinateFrame (A) at
// every pixel.
inline TestFrame CodedB(int w, int h) {
  TestFrame b = CoordinateFrame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.at(x, y) ^= 0x00C0C0C0u;
  return b;
}

// Largest difference of one byte between the two frames.
inline int LargestByteDifference(const TestFrame& x, const TestFrame& y) {
  const std::vector<uint32_t> px = x.Pixels(), py = y.Pixels();
  int most = 0;
  for (size_t i = 0; i < px.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(static_cast<int>(px[i] >> shift & 0xFF) - static_cast<int>(py[i] >> shift & 0xFF)));
  return most;
}

// A pixel blended with the fast rule at mix m.
inline uint32_t FastPixel(int m, uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= uint32_t{FastBlend(m, static_cast<uint8_t>(a >> shift), static_cast<uint8_t>(b >> shift))} << shift;
  return out;
}

// Red across, green down, the given blue; no wrap-around, so samples
// between pixels stay close to their neighbours.
inline TestFrame GradientFrame(int w, int h, uint8_t blue) {
  TestFrame f(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f.at(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 | static_cast<uint32_t>(y * 255 / h) << 8 | blue;
  return f;
}

// Every byte of the two pixels within the tolerance.
inline bool Near(uint32_t p, uint32_t q, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// A row at a position where it shows one whole frame.
struct WholeFrameCase {
  int32_t id;
  int64_t position;
  bool showsA;  // else B
};

// Each case renders exactly A or B, to the bit.
inline void ExpectWholeFrames(const TestFrame& a, const TestFrame& b, const std::vector<WholeFrameCase>& cases) {
  for (const WholeFrameCase& c : cases) {
    TestFrame ca = a, cb = b, out(a.width(), a.height());
    ASSERT_TRUE(RenderRow(c.id, ca, cb, out, c.position)) << c.id;
    EXPECT_EQ(LargestByteDifference(out, c.showsA ? a : b), 0) << c.id << " at " << c.position;
  }
}

// The 2D rows that have a renderer, in catalogue order.
inline std::vector<int32_t> BuiltRows(int32_t firstId, int32_t lastId) {
  std::vector<int32_t> ids;
  for (const TransitionEntry& row : TransitionTable())
    if (row.render && row.id >= firstId && row.id <= lastId) ids.push_back(row.id);
  return ids;
}

// One sheet a family, into the build's contact sheet folder: a row a
// transition, at 0, 1/4, 1/2, 3/4 and the end.
inline void WriteContactSheet(const std::string& file, const std::vector<int32_t>& ids) {
  const int w = 320, h = 180, gap = 4;  // the soft bands are 100 pixels wide
  QImage sheet(5 * (w + gap) + gap, static_cast<int>(ids.size()) * (h + gap) + gap, QImage::Format_ARGB32);
  sheet.fill(0xFFFFFFFF);
  TestFrame a = PictureA(w, h), b = PictureB(w, h), out(w, h);
  for (size_t row = 0; row < ids.size(); ++row)
    for (int step = 0; step <= 4; ++step) {
      ASSERT_TRUE(RenderRow(ids[row], a, b, out, kTestDuration * step / 4)) << ids[row];
      const int left = gap + step * (w + gap), top = gap + static_cast<int>(row) * (h + gap);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sheet.setPixel(left + x, top + y, out.at(x, y));
    }
  const std::filesystem::path folder = QV_CONTACT_SHEET_DIR;
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(sheet.save(QString::fromStdString((folder / file).string()), "PNG"));
}

// Over white A and transparent black B every pixel of a result tells the mix
// it was blended with: FastMix(m) where the fast rule wrote it, m in every
// byte (ExactMix) where the exact rule did.
constexpr uint32_t kMixA = 0xFFFFFFFF, kMixB = 0x00000000;
inline uint32_t FastMix(int m) { return FastPixel(m, kMixA, kMixB); }
inline uint32_t ExactMix(int m) { return 0x01010101u * static_cast<uint32_t>(m); }

// The result of a row over those two frames.
inline TestFrame MixResult(int32_t id, int w, int h, int64_t position) {
  TestFrame a = SolidFrame(w, h, kMixA), b = SolidFrame(w, h, kMixB), out(w, h);
  EXPECT_TRUE(RenderRow(id, a, b, out, position)) << id;
  return out;
}

// Pixels expected of a row at a position.
struct MixProbe {
  int x, y;
  uint32_t pixel;
};
struct MixProbeCase {
  int32_t id;
  int64_t position;
  std::vector<MixProbe> probes;
};

inline void ExpectProbes(const MixProbeCase& c, int w, int h) {
  const TestFrame out = MixResult(c.id, w, h, c.position);
  for (const MixProbe& p : c.probes)
    EXPECT_EQ(out.at(p.x, p.y), p.pixel) << "id " << c.id << " at " << c.position << ", pixel (" << p.x << ", " << p.y
                                         << ")";
}

// Pixels that differ between two results.
inline int DifferingPixels(const TestFrame& x, const TestFrame& y) {
  const std::vector<uint32_t> px = x.Pixels(), py = y.Pixels();
  int n = 0;
  for (size_t i = 0; i < px.size(); ++i) n += px[i] != py[i];
  return n;
}
