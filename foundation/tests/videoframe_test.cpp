// The frame record's allocation rules, pixel operations and encoders.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Basekit.h"
#include "QVMemoryStream.h"
#include "VideoFrame.h"
#include "gdiplus/gdiplus.h"
#include "qvlog.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace {

// A frame that frees itself.
struct Owned {
  tagVideoFrame f{};
  Owned() = default;
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow.
  Owned(int w, int h, uint32_t argb) {
    EXPECT_TRUE(mallocFrame(f, w, h));
    fillFrame(f, argb);
  }
  ~Owned() { freeFrame(f); }
  // Rows are found by pitch in bytes and pixels by index within the row. There is no range check,
  // so x and y must lie inside the frame.
  uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t*>(f.bits + y * f.pitch)[x]; }
};

bool AllZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

int Channel(uint32_t v, int shift) { return int((v >> shift) & 0xFF); }

// Compares channel by channel, since scaling and blending may round differently. Comparing whole
// values would let a small difference in alpha outweigh a large one in blue.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {24, 16, 8, 0})
    if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
  return true;
}

std::vector<unsigned char> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(FrameAllocation, RefusedSizesLeaveAClearedRecord) {
  // The last case is the overflow edge: 65536 * 8193 * 4 = 2147745792 bytes, just above the
  // largest int, 2147483647.
  struct Case {
    int w, h;
  } cases[] = {{0, 10}, {10, 0}, {-4, 3}, {3, -4}, {65536, 8193}};
  for (const Case& c : cases) {
    tagVideoFrame f;
    // Filling the record with junk first proves that the refusal clears it, rather than finding it
    // already zero.
    std::memset(&f, 0xAB, sizeof f);
    EXPECT_FALSE(mallocFrame(f, c.w, c.h)) << c.w << "x" << c.h;
    EXPECT_TRUE(AllZero(&f, sizeof f)) << c.w << "x" << c.h;
    Owned o(2, 2, 0);
    // Unlike a refused mallocFrame, a refused reallocFrame leaves the existing frame as it was.
    EXPECT_FALSE(reallocFrame(o.f, c.w, c.h));
    EXPECT_EQ(o.f.width, 2);
  }
}

TEST(FrameAllocation, NewFrameIsTransparentBlackWithItsPitch) {
  tagVideoFrame f;
  // The junk includes the buffer pointer, so mallocFrame must not read or free what the record
  // held before.
  std::memset(&f, 0xCD, sizeof f);
  ASSERT_TRUE(mallocFrame(f, 4, 3));
  EXPECT_EQ(f.width, 4);
  EXPECT_EQ(f.height, 3);
  // 4 pixels of 4 bytes make a 16-byte row, and 3 rows make 48 bytes.
  EXPECT_EQ(f.pitch, 16);
  EXPECT_EQ(f.size, 48);
  EXPECT_EQ(f.start, 0);
  EXPECT_EQ(f.end, 0);
  EXPECT_TRUE(AllZero(f.reserved, sizeof f.reserved));
  EXPECT_TRUE(AllZero(f.bits, 48));
  EXPECT_TRUE(freeFrame(f));
  EXPECT_TRUE(AllZero(&f, sizeof f));
}

TEST(FrameAllocation, ReallocKeepsOrGrowsTheBufferAndItsSize) {
  tagVideoFrame f{};
  ASSERT_TRUE(reallocFrame(f, 100, 50));  // without a buffer: a new frame
  EXPECT_TRUE(AllZero(f.bits, size_t(f.size)));
  fillFrame(f, 0xFF00FF00);
  unsigned char* before = f.bits;
  // 100 * 50 * 4 and 50 * 100 * 4 are both 20000 bytes, so only the shape and the pitch change.
  ASSERT_TRUE(reallocFrame(f, 50, 100));  // same bytes: same buffer, pixels kept
  EXPECT_EQ(f.bits, before);
  EXPECT_EQ(f.width, 50);
  EXPECT_EQ(f.height, 100);
  EXPECT_EQ(f.pitch, 200);
  // Index 4999 is the last of the 5000 pixels.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(f.bits)[4999], 0xFF00FF00u);
  // Shrink and grow back: the recorded size follows the buffer, so filling
  // the whole grown frame stays inside it.
  ASSERT_TRUE(reallocFrame(f, 200, 100));
  ASSERT_TRUE(reallocFrame(f, 100, 50));
  EXPECT_EQ(f.size, 100 * 50 * 4);
  ASSERT_TRUE(reallocFrame(f, 200, 100));
  EXPECT_EQ(f.size, 200 * 100 * 4);
  EXPECT_TRUE(fillFrame(f, 0x12345678));
  EXPECT_EQ(reinterpret_cast<uint32_t*>(f.bits)[200 * 100 - 1], 0x12345678u);
  freeFrame(f);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Left out under the address and thread sanitizers, which reserve far more address space than the
// limit set here allows.
TEST(FrameAllocation, FailedAllocationIsLogged) {
  // In a child limited to a small address space the allocation fails.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The limit is applied in a child process so that the test runner itself keeps its full address
  // space.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // The child's log lines go into the pipe, the way they reach the parent for checking.
    qvlog::SetLineSink([&](const std::string& line) {
      if (write(fds[1], line.data(), line.size()) < 0) _exit(3);
    });
    rlimit limit{};
    // 1 GiB, while the frame needs 20000 * 20000 * 4 = 1600000000 bytes. That still fits an int,
    // so the size check passes and the allocation itself has to fail.
    limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
    setrlimit(RLIMIT_AS, &limit);
    tagVideoFrame f;
    const bool ok = mallocFrame(f, 20000, 20000);  // 1.6 GB
    const bool cleared = AllZero(&f, sizeof f);
    // _exit ends the child without running the exit handlers and test reporting it inherited from
    // the parent.
    _exit(!ok && cleared ? 0 : 1);
  }
  // While the parent holds the write end open, the read loop below would never see the end of the
  // data.
  close(fds[1]);
  std::string logged;
  char buf[256];
  // Reading comes before waitpid, since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) logged.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(logged.find("Failed to Malloc memory(1600000000)"), std::string::npos) << logged;
}
#endif

TEST(FramePixels, FillAndCopyRowByRow) {
  Owned a(3, 2, 0xFF102030);
  EXPECT_EQ(a.at(2, 1), 0xFF102030u);
  // A destination with wider rows: each row copies the shorter length.
  std::vector<uint32_t> wide(5 * 2, 0xEEEEEEEE);
  tagVideoFrame w{};
  // The vector owns these pixels, so this record must not be passed to freeFrame.
  w.bits = reinterpret_cast<unsigned char*>(wide.data());
  w.width = 3;
  w.height = 2;
  // 20 bytes are 5 pixels per row, of which only 3 belong to the frame.
  w.pitch = 20;
  ASSERT_TRUE(copyFrame(w, a.f));
  // Index 7 is row 1, column 2, the last copied pixel; index 3 is the first padding pixel of row 0
  // and must survive.
  EXPECT_EQ(wide[7], 0xFF102030u);
  EXPECT_EQ(wide[3], 0xEEEEEEEEu);
  // Mismatched shapes and missing buffers touch nothing.
  Owned b(3, 3, 0xFF000000);
  EXPECT_FALSE(copyFrame(b.f, a.f));
  EXPECT_EQ(b.at(0, 0), 0xFF000000u);
  tagVideoFrame empty{};
  // The four operations share one signature, destination first, so both argument orders are tried
  // with the empty frame.
  for (auto op : {copyFrame, resizeFrame, strechFrame, blendFrame}) {
    EXPECT_FALSE(op(b.f, empty));
    EXPECT_FALSE(op(empty, b.f));
  }
  EXPECT_FALSE(fillFrame(empty, 0));
  EXPECT_EQ(b.at(1, 1), 0xFF000000u);
}

TEST(FramePixels, StretchFitsCentresAndLeavesTheBars) {
  // Source size, destination size and the expected picture rectangle. For 400x300 into 1280x720
  // the smaller factor is 720 / 300 = 2.4, giving 960x720 with bars of (1280 - 960) / 2 = 160. For
  // 1920x1080 into 720x576 it is 0.375, giving 405 rows and a top bar of 85.5, cut to 85.
  struct Case {
    int sw, sh, dw, dh;
    int x, y, w, h;
  } cases[] = {
      {400, 300, 1280, 720, 160, 0, 960, 720},
      {1920, 1080, 720, 576, 0, 85, 720, 405},
      {300, 400, 640, 480, 140, 0, 360, 480},
  };
  for (const Case& c : cases) {
    Owned src(c.sw, c.sh, 0xFFFF0000), dst(c.dw, c.dh, 0xFF123456);
    ASSERT_TRUE(strechFrame(dst.f, src.f));
    // The bounds start inside out and close in on the changed pixels. If nothing was drawn they
    // stay inverted and the checks fail.
    int left = c.dw, top = c.dh, right = -1, bottom = -1;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x)
        if (dst.at(x, y) != 0xFF123456u) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_EQ(left, c.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(top, c.y) << c.sw << "x" << c.sh;
    EXPECT_EQ(right - left + 1, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(bottom - top + 1, c.h) << c.sw << "x" << c.sh;
    EXPECT_EQ(dst.at(c.x + c.w / 2, c.y + c.h / 2), 0xFFFF0000u);
  }
  // Equal sizes: a plain copy.
  Owned src(5, 4, 0x80112233), dst(5, 4, 0xFFFFFFFF);
  ASSERT_TRUE(strechFrame(dst.f, src.f));
  // The source is half transparent and the destination white, so identical bytes prove a copy and
  // not a blend.
  EXPECT_EQ(std::memcmp(dst.f.bits, src.f.bits, size_t(src.f.size)), 0);
}

TEST(FramePixels, ResizeScalesOverTheWholeFrame) {
  Owned src(4, 4, 0xFF00FF00), dst(10, 6, 0xFF000000);
  ASSERT_TRUE(resizeFrame(dst.f, src.f));
  // The whole frame is checked, edges included, because a filter that mixes in pixels from outside
  // the source would darken the border first.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(Near(dst.at(x, y), 0xFF00FF00, 1)) << x << "," << y;
}

TEST(FramePixels, BlendComposesSourceOver) {
  Owned half(4, 4, 0x80FF0000), dst(6, 6, 0xFF0000FF);
  ASSERT_TRUE(blendFrame(dst.f, half.f));
  // Alpha 0x80 is 128 of 255, so red becomes about 128 and the blue below keeps 127, which is
  // 0x7F.
  EXPECT_TRUE(Near(dst.at(1, 1), 0xFF80007F, 2));
  EXPECT_EQ(dst.at(5, 5), 0xFF0000FFu);  // beyond the source
  // The colour is white but its alpha is 0. The destination must stay unchanged, so colour has to
  // be weighted by alpha and not simply added.
  Owned clear(6, 6, 0x00FFFFFF), kept(6, 6, 0xFF336699);
  ASSERT_TRUE(blendFrame(kept.f, clear.f));
  EXPECT_EQ(kept.at(3, 3), 0xFF336699u);
  Owned big(20, 20, 0xFF00FF00), small(3, 3, 0);
  ASSERT_TRUE(blendFrame(small.f, big.f));  // clipped to the destination
  EXPECT_EQ(small.at(2, 2), 0xFF00FF00u);
}

// Gives each test its own 33x17 frame and scratch folder. Red and alpha rise by 7 per column up to
// 224, and green by 15 per row up to 240, so swapped axes, channels or rows change the pixels.
class FrameEncoding : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDir();
    ASSERT_TRUE(mallocFrame(frame, 33, 17));
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x)
        reinterpret_cast<uint32_t*>(frame.bits + y * frame.pitch)[x] =
            (uint32_t((x * 7) & 0xFF) << 24) | (uint32_t(x * 7) << 16) | (uint32_t(y * 15) << 8) | 0x40;
  }
  // Runs even when SetUp stops at a failed ASSERT; the frame starts zeroed, so the record is
  // defined in that case too.
  void TearDown() override { freeFrame(frame); }
  std::u16string Path(const char* name) const { return win32::FromUtf8((dir / name).string()); }
  std::filesystem::path dir;
  tagVideoFrame frame{};
};

TEST_F(FrameEncoding, EveryTypeWritesItsFormatAndDecodesToTheSameSize) {
  struct Case {
    EncoderType type;
    const char* name;
    // TIFF allows two byte orders and so has two valid signatures. They contain a zero byte, which
    // is why their length is given explicitly.
    std::vector<std::string> magic;
  } cases[] = {
      {EncoderJPEG, "f.jpg", {"\xFF\xD8"}},
      {EncoderBMP, "f.bmp", {"BM"}},
      {EncoderGIF, "f.gif", {"GIF8"}},
      {EncoderTIFF, "f.tif", {std::string("II*\0", 4), std::string("MM\0*", 4)}},
      {EncoderPNG, "f.png", {"\x89PNG"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(saveFrameToFile(frame, Path(c.name).c_str(), c.type, 90)) << c.name;
    const auto bytes = ReadFile(dir / c.name);
    bool matched = false;
    for (const std::string& m : c.magic)
      matched |= bytes.size() > m.size() && std::memcmp(bytes.data(), m.data(), m.size()) == 0;
    EXPECT_TRUE(matched) << c.name;
    // The temporary path string lives until the end of this statement, long enough for the
    // constructor to use it.
    Gdiplus::Bitmap back(Path(c.name).c_str());
    ASSERT_EQ(back.GetLastStatus(), Gdiplus::Ok) << c.name;
    EXPECT_EQ(back.GetWidth(), 33u);
    EXPECT_EQ(back.GetHeight(), 17u);
  }
}

TEST_F(FrameEncoding, PngRoundTripIsExactIncludingAlpha) {
  // Column 0 has alpha 0 but still carries green and blue. An encoder that multiplied colour by
  // alpha would lose those values and fail the exact comparison.
  ASSERT_TRUE(saveFrameToFile(frame, Path("exact.png").c_str(), EncoderPNG, 0));
  Gdiplus::Bitmap decoded(Path("exact.png").c_str());
  ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) {
      Gdiplus::Color c;
      ASSERT_EQ(decoded.GetPixel(x, y, &c), Gdiplus::Ok);
      ASSERT_EQ(c.GetValue(), reinterpret_cast<const uint32_t*>(frame.bits + y * frame.pitch)[x]) << x << "," << y;
    }
}

TEST_F(FrameEncoding, RefusalsWriteNothing) {
  const auto existing = dir / "keep.png";
  // Three bytes that must still be there afterwards, so a bad type has to be refused before the
  // target is opened for writing.
  std::ofstream(existing) << "old";
  EXPECT_FALSE(saveFrameToFile(frame, Path("keep.png").c_str(), EncoderType(5), 80));
  EXPECT_FALSE(saveFrameToFile(frame, Path("neg.png").c_str(), EncoderType(-1), 80));
  EXPECT_FALSE(saveFrameToFile(frame, u"", EncoderPNG, 80));
  EXPECT_FALSE(saveFrameToFile(frame, nullptr, EncoderPNG, 80));
  tagVideoFrame empty{};
  EXPECT_FALSE(saveFrameToFile(empty, Path("empty.png").c_str(), EncoderPNG, 80));
  EXPECT_EQ(ReadFile(existing).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir / "neg.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
  // A folder that does not exist: false, nothing left behind.
  EXPECT_FALSE(saveFrameToFile(frame, Path("missing/f.png").c_str(), EncoderPNG, 80));
}

TEST_F(FrameEncoding, StreamGetsTheBytesAtItsPositionOrNothing) {
  CQVMemoryStream s;
  ASSERT_TRUE(s.Write("head", 4));
  ASSERT_TRUE(saveFrameToStream(frame, &s, EncoderJPEG, 80));
  const int length = s.GetLength();
  // More than 100 bytes past the header must exist before the signature bytes are looked at.
  ASSERT_GT(length, 4 + 100);
  EXPECT_EQ(s.Tell(), length);
  const auto* bytes = static_cast<const unsigned char*>(s.GetData());
  EXPECT_EQ(std::memcmp(bytes, "head", 4), 0);
  // The JPEG starts at offset 4, right after "head", so the encoder's output follows the stream
  // position.
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[5], 0xD8);
  // Quality reaches the JPEG encoder.
  CQVMemoryStream low, high;
  ASSERT_TRUE(saveFrameToStream(frame, &low, EncoderJPEG, 5));
  ASSERT_TRUE(saveFrameToStream(frame, &high, EncoderJPEG, 100));
  EXPECT_LT(low.GetLength(), high.GetLength());

  EXPECT_FALSE(saveFrameToStream(frame, &s, EncoderType(5), 80));
  // A refused type leaves both length and position alone, so the caller can go on using the
  // stream.
  EXPECT_EQ(s.GetLength(), length);
  EXPECT_EQ(s.Tell(), length);
  EXPECT_FALSE(saveFrameToStream(frame, nullptr, EncoderPNG, 80));
}

}  // namespace

namespace {

TEST(LibraryStart, InitializeBasekitStartsTheDrawingLayer) {
  EXPECT_EQ(InitializeBasekit(), 0);
  EXPECT_EQ(InitializeBasekit(), 0);  // a second start is harmless
  EXPECT_EQ(Gdiplus::EnsureGuiApplication(), Gdiplus::Ok);
}

}  // namespace
