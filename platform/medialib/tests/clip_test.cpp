/*
 * Runs clips from creation to delivered pictures and sound, on media that the tests write into a
 * scratch folder. A clip is made from a path or a colour, initialized to learn its type and
 * lengths, loaded for an output format, and then asked for frames by time and for sound in
 * sequence; seeking or loading again restarts the sound. Expected pixels come from another decode,
 * from FFmpeg's scaler or from a second clip working another way. Further tests cover cancelled
 * decodes, damaged and refused files, saved records, and edits made while a player thread pulls.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClipObject.h"
#include "EditStages.h"
#include "MBImageDecorder.h"
#include "Medialib.h"
#include "QVMemoryStream.h"
#include "RowSlices.h"
#include "VideoEditContext.h"
#include "gdiplus/flat.h"
#include "log_capture.h"
#include "media_fixtures.h"
#include "run_program.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using fixtures::OwnedFrame;
using fixtures::U16;

namespace {

// Clip times count 100 ns units.
constexpr int64_t kSecond = 10000000;

struct PcmTotal {
  int64_t bytes = 0;
  int calls = 0;
  std::vector<int16_t> samples;
};

// Pulls the whole sound in requests of `ask` bytes.
PcmTotal PullAll(CClipObject& clip, int ask = 8192) {
  PcmTotal t;
  auto frame = std::make_unique<tagAudioFrame>();
  for (;;) {
    frame->valid = ask;
    if (!clip.GetNextAudioFrame(*frame)) break;
    EXPECT_GT(frame->valid, 0);
    EXPECT_LE(frame->valid, ask);
    t.bytes += frame->valid;
    ++t.calls;
    const auto* s = reinterpret_cast<const int16_t*>(frame->data);
    // The bytes are taken as 16-bit samples, so a clip pulled here must be loaded with 16 bits.
    t.samples.insert(t.samples.end(), s, s + frame->valid / 2);
    // A clip whose sound never ended would otherwise hang the test.
    if (t.calls > 100000) break;
  }
  EXPECT_EQ(frame->valid, 0);
  return t;
}

// LoadData takes pointers. It gets the addresses of these parameters, so anything it wrote there
// would not reach the caller.
bool Load(CClipObject& clip, int w, int h, int rate = 44100, int ch = 2, int bits = 16) {
  return clip.LoadData(&w, &h, &rate, &ch, &bits);
}

// Every test gets the library initialized and a scratch folder. The initialization runs once per
// test, so it must bear being repeated in one process.
class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QVInitializeMedialib();
    dir_ = testsupport::ScratchDir();
  }
  fs::path dir_;
};

// The channel number is added to the sample, so right is always left plus one and swapped channels
// show.
int16_t Tone(int i, int c) { return int16_t(10000 * std::sin(i * 0.05) + c); }

}  // namespace

TEST_F(ClipTest, ColorClipIsTheColorAtEveryTime) {
  CClipObject clip(0xFF336699u);
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetElementType(), ElementColor);
  EXPECT_TRUE(clip.VideoStreamExist());
  EXPECT_FALSE(clip.AudioStreamExist());
  EXPECT_FALSE(clip.AudioValidate());
  EXPECT_EQ(clip.GetColor(), 0xFF336699u);
  EXPECT_EQ(clip.GetVideoLength(), kDefaultStillLength);
  EXPECT_EQ(clip.GetActualLength(), kDefaultStillLength);
  EXPECT_EQ(clip.GetTrackLength(), kDefaultStillLength);
  ASSERT_TRUE(Load(clip, 480, 270));
  OwnedFrame f(480, 270);
  // A colour has no end: 100 s lies far beyond the 5 s passed as the length and still gives the
  // full picture.
  for (int64_t t : {int64_t(0), kSecond, 49 * kSecond / 10, 100 * kSecond}) {
    ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, t, 5 * kSecond));
    for (uint32_t p : f.pixels) ASSERT_EQ(p, 0xFF336699u) << t;
  }
  auto audio = std::make_unique<tagAudioFrame>();
  audio->valid = 8192;
  EXPECT_FALSE(clip.GetNextAudioFrame(*audio));
}

TEST_F(ClipTest, StillPictureKeepsItsAspect) {
  fixtures::WritePng(dir_ / "pic.png", 640, 480);
  const std::u16string path = U16(dir_ / "pic.png");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetElementType(), ElementImage);
  EXPECT_EQ(clip.GetVideoWidth(), 640);
  EXPECT_EQ(clip.GetVideoHeight(), 480);
  EXPECT_FALSE(clip.AudioStreamExist());
  EXPECT_EQ(clip.GetActualLength(), kDefaultStillLength);

  // 109 x 82: the picture fills 109 x 81 from the top; the last row is a band.
  OwnedFrame thumb(109, 82, 0x12345678);
  ASSERT_TRUE(clip.GetFirstFrame(thumb.frame));
  EXPECT_EQ(thumb.At(0, 0), 0xFF000000u);        // the dark top-left corner
  EXPECT_EQ(thumb.At(108, 80), 0xFF2080C0u);
  EXPECT_EQ(thumb.At(60, 81), 0u);

  // Loaded at 480 x 270: 360 x 270 at x = 60, bands transparent.
  ASSERT_TRUE(Load(clip, 480, 270));
  OwnedFrame f(480, 270, 0x12345678);
  ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, 3 * kSecond, 5 * kSecond));
  EXPECT_EQ(f.At(59, 135), 0u);
  EXPECT_EQ(f.At(60 + 100, 135), 0xFF2080C0u);
  EXPECT_EQ(f.At(60 + 10, 10), 0xFF000000u);
  // The picture is 270 x 640 / 480 = 360 wide and starts at 60, so column 419 is its last and 420
  // the first of the right band.
  EXPECT_EQ(f.At(420, 135), 0u);
  EXPECT_EQ(f.At(419, 269), 0xFF2080C0u);
}

// A still decoded at the size it is shown is copied into the frame: the
// same bytes the scaler gives, bands cleared, in one pass whose bands of
// rows run on several threads for a frame this large. The clip then tells
// whether what it drew is opaque, for that frame only.
TEST_F(ClipTest, AStillAtItsShownSizeIsCopiedAndItsOpacityKnown) {
  // The picture is as high as the frame, so it needs no scaling and leaves (640 - 480) / 2 = 80
  // clear columns on each side.
  constexpr int kW = 480, kH = 360, kFrameW = 640, kBand = (kFrameW - kW) / 2;
  struct Case {
    const char* name;
    bool seeThrough;
  };
  for (const Case& c : {Case{"opaque", false}, Case{"see-through", true}}) {
    QImage picture(kW, kH, QImage::Format_ARGB32);
    // A fixed seed gives the same noise in every run, and noisy pixels make a shifted row or
    // column show.
    uint32_t noise = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        noise = noise * 1664525u + 1013904223u;
        // In the see-through case every seventh column gets a random alpha. The rest stays opaque,
        // so the clip cannot judge by a few pixels.
        const uint32_t alpha = c.seeThrough && x % 7 == 3 ? (noise >> 24) : 0xFF;
        picture.setPixel(x, y, alpha << 24 | (noise >> 8 & 0xFFFFFF));
      }
    const fs::path file = dir_ / (std::string(c.name) + ".png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    const QImage decoded = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);

    // The scaler's own copy, for comparison, into a frame of FFmpeg's own
    // allocation (its converters write past the end of tight rows).
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> scaled(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    // On a little-endian machine BGRA bytes are the same layout as QImage's ARGB32, so both sides
    // compare as whole 32-bit values.
    scaled->format = AV_PIX_FMT_BGRA;
    scaled->width = kW;
    scaled->height = kH;
    ASSERT_GE(av_frame_get_buffer(scaled.get(), 0), 0);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_BGRA, kW, kH, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    ASSERT_TRUE(sws);
    const uint8_t* in[4] = {decoded.constBits(), nullptr, nullptr, nullptr};
    const int inStride[4] = {int(decoded.bytesPerLine()), 0, 0, 0};
    ASSERT_EQ(sws_scale(sws, in, inStride, 0, kH, scaled->data, scaled->linesize), kH);
    sws_freeContext(sws);
    const auto scaledAt = [&](int x, int y) {
      // FFmpeg may pad its rows, so each row is found through linesize, not through the width.
      return reinterpret_cast<const uint32_t*>(scaled->data[0] + size_t(y) * scaled->linesize[0])[x];
    };

    const std::u16string path = U16(file);
    CClipObject clip(path.c_str());
    ASSERT_TRUE(Load(clip, kFrameW, kH));
    // `other` is never drawn into. It serves to show that the answer belongs to one frame and not
    // to the clip.
    OwnedFrame f(kFrameW, kH, 0x12345678), other(kFrameW, kH);
    ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, 0, 5 * kSecond));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const bool inside = x >= kBand && x < kBand + kW;
        ASSERT_EQ(f.At(x, y), inside ? scaledAt(x - kBand, y) : 0u) << c.name << x << "," << y;
      }
    int x = -1, y = -1, w = -1, h = -1;
    // The opaque area is the picture without its bands: x = 80, y = 0, 480 x 360. One see-through
    // pixel is enough to lose it.
    EXPECT_EQ(clip.GetOpaqueRect(f.frame, x, y, w, h), !c.seeThrough) << c.name;
    if (!c.seeThrough) EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({kBand, 0, kW, kH}));
    EXPECT_FALSE(clip.GetOpaqueRect(other.frame, x, y, w, h)) << c.name;
    // After this call even the frame just drawn has no known opaque area, though its pixels are
    // unchanged.
    clip.ForgetOpaqueRect();
    EXPECT_FALSE(clip.GetOpaqueRect(f.frame, x, y, w, h)) << c.name;
  }

  // A colour covers the whole frame; a see-through one is not opaque.
  for (uint32_t argb : {0xFF336699u, 0x80336699u}) {
    CClipObject clip(argb);
    ASSERT_TRUE(Load(clip, 64, 36));
    OwnedFrame f(64, 36);
    ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, 0, 5 * kSecond));
    int x = -1, y = -1, w = -1, h = -1;
    // The top byte is the alpha: 0xFF counts as opaque, 0x80 does not.
    EXPECT_EQ(clip.GetOpaqueRect(f.frame, x, y, w, h), argb >> 24 == 0xFF);
    if (argb >> 24 == 0xFF) EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 64, 36}));
  }
}

// A photo-like JPEG: gradients and grain, so that every scaling step shows.
void WriteJpeg(const fs::path& path, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // Red is a ramp with 0 to 7 of grain, green a ramp whose bit 4 flips every 16 columns, and
      // blue is pure noise.
      img.setPixel(x, y, qRgb((x * 255 / w + int(noise >> 29)) & 255, (y * 255 / h) ^ (x & 16), int(noise >> 24)));
    }
  // ASSERT_TRUE leaves only this function, not the test that called it, and needs a void return
  // type to compile.
  ASSERT_TRUE(img.save(QString::fromStdString(path.string()), "JPG", 90));
}

// Once views name their sizes, a clip keeps its thumbnail only as drawn at
// them; every size, kept or not, draws what the whole thumbnail drew.
TEST_F(ClipTest, KeptThumbnailSizesDrawWhatTheWholeThumbnailDraws) {
  // One clip made before any size is registered gives the expected pixels; a second one, made
  // afterwards, has to match them.
  const fs::path photo = dir_ / "photo.jpg";
  WriteJpeg(photo, 900, 600);
  const std::u16string path = U16(photo);
  const struct {
    int w, h, rowPixels;  // rowPixels > w: the frame's rows are padded
  } sizes[] = {{109, 82, 109}, {116, 87, 128}, {64, 64, 64}, {300, 300, 300}, {400, 300, 400}};
  auto draw = [&](CClipObject& clip, size_t i, std::vector<uint32_t>& out) {
    // The frame is allocated at the padded width and then narrowed, so rows lie further apart than
    // they are wide. For 116 in 128 that leaves 12 spare pixels, which are not compared.
    OwnedFrame f(sizes[i].rowPixels, sizes[i].h, 0x12345678);
    f.frame.width = sizes[i].w;
    if (!clip.GetThumbnail(f.frame, true, false)) return false;
    out.clear();
    for (int y = 0; y < sizes[i].h; ++y)
      for (int x = 0; x < sizes[i].w; ++x) out.push_back(f.At(x, y));
    return true;
  };
  CClipObject whole(path.c_str());  // made before any size is kept
  ASSERT_TRUE(whole.Initialize());
  std::vector<std::vector<uint32_t>> expected(std::size(sizes));
  for (size_t i = 0; i < std::size(sizes); ++i) ASSERT_TRUE(draw(whole, i, expected[i]));

  // The sizes are set on the class, not on a clip, and take effect for clips initialized
  // afterwards.
  CClipObject::KeepThumbnailSize(109, 82);
  CClipObject::KeepThumbnailSize(116, 87);
  CClipObject::KeepThumbnailSize(401, 300);  // beyond the thumbnail: ignored
  CClipObject kept(path.c_str());
  // The drawings are made here, so this has to come before the file is moved away.
  ASSERT_TRUE(kept.Initialize());
  // The kept drawings need no file; other sizes decode it again.
  fs::rename(photo, dir_ / "away.jpg");
  std::vector<uint32_t> got;
  // Only the first two sizes were registered, and only they can be drawn while the file is gone.
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(draw(kept, i, got));
    EXPECT_EQ(got, expected[i]) << sizes[i].w << " x " << sizes[i].h;
  }
  fs::rename(dir_ / "away.jpg", photo);
  // The second round shows that drawing the other sizes has not disturbed what the clip keeps.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(sizes); ++i) {
      ASSERT_TRUE(draw(kept, i, got));
      EXPECT_EQ(got, expected[i]) << sizes[i].w << " x " << sizes[i].h << ", round " << round;
    }
}

// A picture decoded ahead for a frame size is the one loading for that size
// would decode; one whose file was replaced meanwhile is decoded again from
// the new file, and another size decodes on its own.
TEST_F(ClipTest, APrefetchedPictureIsWhatLoadingDecodes) {
  const fs::path photo = dir_ / "photo.jpg";
  WriteJpeg(photo, 900, 600);
  const std::u16string path = U16(photo);
  constexpr int kW = 480, kH = 270;
  // Loads the clip at a size and copies out the whole frame, bands included, so two clips can be
  // compared pixel by pixel.
  auto loaded = [&](CClipObject& clip, int w, int h, std::vector<uint32_t>& out) {
    OwnedFrame f(w, h, 0x12345678);
    if (!Load(clip, w, h) || !clip.GetNextVideoFrame(f.frame, 0, 5 * kSecond)) return false;
    out = f.pixels;
    return true;
  };
  CClipObject plain(path.c_str()), ahead(path.c_str()), other(path.c_str());
  for (CClipObject* c : {&plain, &ahead, &other}) ASSERT_TRUE(c->Initialize());
  std::vector<uint32_t> expected, got;
  ASSERT_TRUE(loaded(plain, kW, kH, expected));
  // The prefetch names the same size as the load after it; `plain` takes the ordinary way and
  // gives the expected pixels.
  ahead.PrefetchPicture(kW, kH);
  ASSERT_TRUE(loaded(ahead, kW, kH, got));
  EXPECT_EQ(got, expected);
  // Asked at another size, the prefetched picture is not the one drawn.
  ahead.PrefetchPicture(kW, kH);
  std::vector<uint32_t> small, smallExpected;
  ASSERT_TRUE(loaded(other, 320, 180, small));
  ASSERT_TRUE(loaded(plain, 320, 180, smallExpected));
  EXPECT_EQ(small, smallExpected);
  ASSERT_TRUE(loaded(other, kW, kH, got));
  EXPECT_EQ(got, expected);
  const std::vector<uint32_t> before = expected;

  // Both clips learn the picture's size from the old file. Only one of them starts decoding ahead
  // before the file changes.
  CClipObject replaced(path.c_str()), fresh(path.c_str());
  for (CClipObject* c : {&replaced, &fresh}) ASSERT_TRUE(c->Initialize());
  replaced.PrefetchPicture(kW, kH);
  // Replaced whole (a new file in its place), whether or not the decode
  // ahead has read the old one yet.
  QImage flat(900, 600, QImage::Format_RGB32);
  flat.fill(0xFF2080C0u);
  ASSERT_TRUE(flat.save(QString::fromStdString((dir_ / "new.jpg").string()), "JPG", 90));
  // The rename swaps the file in one step. A decode that already has the old file open goes on
  // reading the old contents, so the clip has to notice the change itself.
  fs::rename(dir_ / "new.jpg", photo);
  ASSERT_TRUE(loaded(fresh, kW, kH, expected));
  ASSERT_TRUE(loaded(replaced, kW, kH, got));
  EXPECT_EQ(got, expected);
  // Without this, two clips that both still showed the old picture would pass.
  EXPECT_NE(got, before);
}

TEST_F(ClipTest, ADecodeGivesUpWhileItsScopeIsCancelled) {
  const fs::path photo = dir_ / "photo.jpg";
  WriteJpeg(photo, 640, 480);
  const std::u16string path = U16(photo);
  std::atomic<bool> cancel{true};
  // A scope takes a plain function and a pointer for it, so the lambda captures nothing and
  // reaches the flag through its argument.
  auto cancelled = [](const void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
  auto never = [](const void*) { return false; };
  CClipObject clip(path.c_str());
  {
    CDecodeCancelScope scope(cancelled, &cancel);
    EXPECT_FALSE(clip.Initialize());
    {
      // The innermost scope alone decides: this one never cancels, although the outer flag is set.
      // When it ends, the outer one is in force again.
      CDecodeCancelScope inner(never, nullptr);
      EXPECT_FALSE(CDecodeCancelScope::Cancelled());
    }
    EXPECT_TRUE(CDecodeCancelScope::Cancelled());
    cancel = false;
    // A cancelled attempt leaves no lasting failure; the same clip initializes once the flag is
    // cleared.
    EXPECT_TRUE(clip.Initialize());
  }
  cancel = true;
  // The flag is set, but no scope is alive to ask it.
  EXPECT_FALSE(CDecodeCancelScope::Cancelled());
  EXPECT_TRUE(clip.Initialize());
}

// What reaches stderr (where the image readers' warnings go) while it
// lives; stderr is restored at its end.
class StderrCapture {
 public:
  explicit StderrCapture(const fs::path& file) : file_(file) {
    // Text still buffered belongs to the old target, so it is flushed before the descriptor
    // changes.
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Descriptor 2 itself is redirected, which catches C libraries as well as C++ streams. It
    // keeps the file open after `fd` is closed.
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() { Restore(); }
  // Ends the capture before reading, because restoring flushes the last text into the file.
  // Nothing written to stderr later is included.
  std::string Take() {
    Restore();
    std::ifstream in(file_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  void Restore() {
    // Take and the destructor both come here; -1 marks that stderr is already back, so the second
    // call does nothing.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  fs::path file_;
  int saved_ = -1;
};

// Valid JPEGs of several sizes, baseline and progressive, from FFmpeg and
// Qt, read whole by every reader: the clip (size and decode), the memory
// decoder and the drawing layer; a decode cancelled half-way says nothing;
// a file really cut short is told once, with its name.
TEST_F(ClipTest, JpegsReadWholeByEveryReaderWithoutWarnings) {
  std::vector<fs::path> photos;
  // Each of the three sizes gives one file from FFmpeg and two from Qt, nine in all.
  for (const auto& [w, h] : {std::pair{97, 61}, {640, 480}, {2000, 1500}}) {
    const fs::path made = dir_ / ("ffmpeg" + std::to_string(w) + ".jpg");
    ASSERT_EQ(fixtures::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "testsrc2=size=" + std::to_string(w) + "x" + std::to_string(h), "-frames:v", "1",
                                    "-y", made.string()}),
              0);
    photos.push_back(made);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 255));
    for (const bool progressive : {false, true}) {
      photos.push_back(dir_ / ((progressive ? "progressive" : "baseline") + std::to_string(w) + ".jpg"));
      QImageWriter writer(QString::fromStdString(photos.back().string()), "jpeg");
      writer.setProgressiveScanWrite(progressive);
      ASSERT_TRUE(writer.write(img));
    }
  }
  const fs::path shortFile = dir_ / "cut.jpg";
  {
    std::ifstream in(dir_ / "baseline2000.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of the bytes keep the header, so the size can still be read while the picture data
    // breaks off. The temporary stream closes at the end of the statement, so the file is complete
    // before it is used.
    std::ofstream(shortFile, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }

  // The capture starts after all files are made, so it holds only what the readers print.
  StderrCapture output(dir_ / "stderr.txt");
  testsupport::LogCapture log;
  for (const fs::path& photo : photos) {
    SCOPED_TRACE(photo.string());
    const std::u16string path = U16(photo);
    CClipObject clip(path.c_str());
    ASSERT_TRUE(clip.Initialize());
    ASSERT_TRUE(Load(clip, 480, 270));
    CQVMemoryStream bytes(path.c_str());
    EXPECT_EQ(CMBImageDecorder(&bytes).GetPictureCount(), 1);
    Gdiplus::GpBitmap* bitmap = nullptr;
    ASSERT_EQ(Gdiplus::GdipCreateBitmapFromFile(path.c_str(), &bitmap), Gdiplus::Ok);
    Gdiplus::GdipDisposeImage(bitmap);
  }
  // Cancelled after a few reads: well inside the big picture's data.
  int reads = 0;
  // The first three questions are answered with no and the fourth with yes. The count travels
  // through a const pointer, hence the cast.
  auto later = [](const void* count) { return ++*static_cast<int*>(const_cast<void*>(count)) > 3; };
  {
    CDecodeCancelScope scope(later, &reads);
    CClipObject clip(U16(dir_ / "progressive2000.jpg").c_str());
    // Starting far below zero lets Initialize ask many times without being cancelled. Setting it
    // back to 0 afterwards aims the cancellation at the decode in Load.
    reads = -1000;
    ASSERT_TRUE(clip.Initialize());
    reads = 0;
    EXPECT_FALSE(Load(clip, 1920, 1080));
  }
  // Two clips open the cut file, yet the log may name it only once. Whether Load succeeds on it is
  // left open.
  for (int i = 0; i < 2; ++i) {
    CClipObject clip(U16(shortFile).c_str());
    ASSERT_TRUE(clip.Initialize());
    Load(clip, 480, 270);
  }
  const std::string err = output.Take();
  EXPECT_EQ(err.find("JPEG"), std::string::npos) << err;
  std::string told;
  std::istringstream lines(log.Text());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Picture ", 0) == 0) told += line + "\n";
  EXPECT_EQ(told.find("Picture " + shortFile.string() + ": "), 0u) << told;
  // The first line break is the last character, so there is exactly one line. With no line at all
  // both sides would be npos, which is why the check above has to come first.
  EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

TEST_F(ClipTest, WavDeliversEveryByteOnceAndSeeks) {
  fixtures::WriteWav(dir_ / "tone.wav", 44100, 2, 44100, Tone);
  const std::u16string path = U16(dir_ / "tone.wav");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetElementType(), ElementAudio);
  EXPECT_FALSE(clip.VideoStreamExist());
  EXPECT_TRUE(clip.AudioStreamExist());
  EXPECT_EQ(clip.GetAudioLength(), kSecond);
  EXPECT_EQ(clip.GetActualLength(), kSecond);
  EXPECT_EQ(clip.GetSampleRate(), 44100);
  ASSERT_TRUE(Load(clip, 480, 270));
  // 44100 frames x 2 channels x 2 bytes = 176400 bytes a second, the figure the byte counts in
  // these tests build on.
  EXPECT_EQ(clip.GetBytesPerSecond(), 176400);

  const PcmTotal all = PullAll(clip);
  EXPECT_EQ(all.bytes, 176400);
  ASSERT_EQ(all.samples.size(), 88200u);
  for (int i : {0, 1, 1000, 44099})
    for (int c : {0, 1}) EXPECT_EQ(all.samples[size_t(i) * 2 + c], Tone(i, c)) << i;

  ASSERT_TRUE(clip.Seek(5000000, 0));
  // From 0.5 s on, 22050 frames of 4 bytes remain, 88200 bytes, and the first is source frame
  // 22050.
  const PcmTotal rest = PullAll(clip);
  EXPECT_EQ(rest.bytes, 88200);
  EXPECT_EQ(rest.samples[0], Tone(22050, 0));

  // Requests of odd sizes get whole samples, never more than asked.
  ASSERT_TRUE(clip.Seek(0, 0));
  // 1001 is no multiple of the 4-byte frame; the total shows that rounding a request down loses
  // nothing.
  EXPECT_EQ(PullAll(clip, 1001).bytes, 176400);

  // A second load after unloading starts again from the beginning.
  clip.UnloadData();
  auto frame = std::make_unique<tagAudioFrame>();
  frame->valid = 8192;
  // An unloaded clip delivers no sound until it is loaded again.
  EXPECT_FALSE(clip.GetNextAudioFrame(*frame));
  // A clip with sound alone loads with a picture size of 0 x 0.
  ASSERT_TRUE(Load(clip, 0, 0));
  EXPECT_EQ(PullAll(clip).bytes, 176400);
}

TEST_F(ClipTest, SoundIsResampledToTheLoadedFormat) {
  fixtures::WriteWav(dir_ / "mono.wav", 22050, 1, 22050, [](int i, int) { return int16_t(i % 2000); });
  const std::u16string path = U16(dir_ / "mono.wav");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetSampleRate(), 22050);
  EXPECT_EQ(clip.GetChannels(), 1);
  ASSERT_TRUE(Load(clip, 0, 0, 44100, 2, 16));
  // One second of mono at 22050 Hz becomes 44100 frames of 4 bytes. The exact total means that the
  // resampler's held-back tail is delivered too.
  EXPECT_EQ(PullAll(clip).bytes, 176400);
}

TEST_F(ClipTest, VideoLengthsPicturesTrimVolumeAndFades) {
  fixtures::WriteVideo(dir_ / "clip.mkv", {});
  const std::u16string path = U16(dir_ / "clip.mkv");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetElementType(), ElementVideo);
  EXPECT_TRUE(clip.VideoStreamExist());
  EXPECT_TRUE(clip.AudioStreamExist());
  // Stream lengths follow whole pictures and sound packets, so a twentieth of a second is allowed
  // either way.
  EXPECT_NEAR(double(clip.GetVideoLength()), 3.0 * kSecond, 0.05 * kSecond);
  EXPECT_NEAR(double(clip.GetAudioLength()), 3.0 * kSecond, 0.05 * kSecond);
  EXPECT_EQ(clip.GetVideoWidth(), 320);
  EXPECT_EQ(clip.GetVideoHeight(), 240);

  ASSERT_TRUE(Load(clip, 320, 240));
  OwnedFrame at0(320, 240), at15(320, 240), again0(320, 240);
  ASSERT_TRUE(clip.GetNextVideoFrame(at0.frame, 0, 3 * kSecond));
  ASSERT_TRUE(clip.GetNextVideoFrame(at15.frame, 15 * kSecond / 10, 3 * kSecond));
  ASSERT_TRUE(clip.GetNextVideoFrame(again0.frame, 0, 3 * kSecond));  // backwards
  EXPECT_NE(at0.pixels, at15.pixels);
  // Going back in time must give the same bytes as the first visit, whatever was decoded in
  // between.
  EXPECT_EQ(at0.pixels, again0.pixels);
  for (uint32_t p : at0.pixels) ASSERT_EQ(p >> 24, 0xFFu);

  const PcmTotal full = PullAll(clip);
  // The tolerance of 4 bytes is one stereo frame.
  EXPECT_NEAR(double(full.bytes), 3 * 176400.0, 4.0);

  // Trim to 1..2 s: one second of sound.
  clip.SetCropValidate(1);
  clip.SetCropTime(kSecond, 2 * kSecond);
  EXPECT_EQ(clip.GetActualLength(), kSecond);
  EXPECT_EQ(clip.GetTrackLength(), kSecond);
  // The pull before ran to the end of the sound; loading again starts it at the beginning of the
  // trimmed part.
  ASSERT_TRUE(Load(clip, 320, 240));
  const PcmTotal trimmed = PullAll(clip);
  EXPECT_EQ(trimmed.bytes, 176400);
  // The trimmed sound is the source from 1 s on.
  for (size_t i = 0; i < 200; ++i) EXPECT_EQ(trimmed.samples[i], full.samples[88200 + i]) << i;

  // Volume 50 halves every sample.
  clip.SetVolume(50);
  // Positions count from the start of the trimmed part, so 0 here is 1 s in the source.
  ASSERT_TRUE(clip.Seek(0, 0));
  const PcmTotal half = PullAll(clip);
  ASSERT_EQ(half.samples.size(), trimmed.samples.size());
  // Halving an odd sample has to round, hence the tolerance of 1.
  for (size_t i = 0; i < half.samples.size(); ++i) ASSERT_NEAR(half.samples[i], trimmed.samples[i] / 2.0, 1.0) << i;

  // Fade-in over 0.5 s starts from silence and rises.
  clip.SetVolume(100);
  clip.SetAudioFadeInDuration(kSecond / 2);
  clip.SetAudioFadeOutDuration(kSecond / 4);
  ASSERT_TRUE(clip.Seek(0, 0));
  const PcmTotal faded = PullAll(clip);
  // Samples 0 and 1 are left and right of the first frame.
  EXPECT_EQ(faded.samples[0], 0);
  EXPECT_EQ(faded.samples[1], 0);
  const auto peak = [&](const PcmTotal& p, size_t from, size_t n) {
    int m = 0;
    for (size_t i = from; i < from + n; ++i) m = std::max(m, std::abs(int(p.samples[i])));
    return m;
  };
  // The fade-in lasts 0.5 s, or 44100 samples. Sample 20000 lies at about 0.23 s, inside it;
  // sample 60000 at about 0.68 s, after it and before the fade-out starts at 0.75 s.
  EXPECT_LT(peak(faded, 0, 400), peak(faded, 20000, 400));
  EXPECT_LT(peak(faded, 20000, 400), peak(faded, 60000, 400) + 1);
  // The last 40 samples are 20 stereo frames, less than half a millisecond before the end.
  EXPECT_LE(peak(faded, faded.samples.size() - 40, 40), 40);  // fades out to silence

  // Mute: silence, and the sound no longer counts.
  clip.SetMuteAudio(true);
  EXPECT_FALSE(clip.AudioValidate());
  ASSERT_TRUE(clip.Seek(0, 0));
  const PcmTotal muted = PullAll(clip);
  // Muting keeps the sound running but writes zeros.
  for (int16_t s : muted.samples) ASSERT_EQ(s, 0);
}

// Large video pictures are scaled on the scaler's slice threads: the bytes
// are those one thread makes, shrinking, enlarging and letterboxed.
TEST_F(ClipTest, LargePicturesScaledOnSeveralThreadsAreTheBytesOfOne) {
  struct Row {
    int srcW, srcH, outW, outH;
  };
  // The rows double the size, shrink it to two thirds, and fit a 4:3 picture into 16:9 with bands
  // of 240 columns.
  const Row rows[] = {{640, 360, 1280, 720}, {1920, 1080, 1280, 720}, {1440, 1080, 1920, 1080}};
  for (const Row& r : rows) {
    const fs::path file = dir_ / ("clip" + std::to_string(r.srcW) + ".mkv");
    fixtures::WriteVideo(file, {.width = r.srcW, .height = r.srcH, .seconds = 0.2, .audio = false, .texture = true});
    auto pull = [&](bool sliced) {
      // The switch is global, so it is set for this one clip and turned on again before the check,
      // even when a step failed.
      rowslices::SetSplitting(sliced);
      CClipObject clip(U16(file).c_str());
      OwnedFrame f(r.outW, r.outH);
      const bool ok = clip.Initialize() && Load(clip, r.outW, r.outH) && clip.GetNextVideoFrame(f.frame, 0, kSecond);
      rowslices::SetSplitting(true);
      EXPECT_TRUE(ok) << r.srcW << " to " << r.outW;
      return f.pixels;
    };
    const std::vector<uint32_t> sliced = pull(true), whole = pull(false);
    EXPECT_EQ(sliced, whole) << r.srcW << " x " << r.srcH << " to " << r.outW << " x " << r.outH;
  }
}

// FFmpeg's converters write whole vector blocks past the last pixel of a
// row: for many widths a picture converted straight into a frame of exactly
// its size would spill past the frame's end. Frames here are followed by a
// guard area that must come back untouched, from the edited video reader
// (cropped and whole pictures at their own size) and from a clip drawing the
// source scaled into a frame of the crop's width.
TEST_F(ClipTest, ConvertedPicturesStayInsideTheirFrames) {
  // Members of a local struct cannot use the function's automatic variables, so these are static.
  static constexpr size_t kGuard = 256;
  static constexpr uint8_t kMark = 0xA5;
  struct GuardedFrame {
    std::vector<uint8_t> bytes;
    tagVideoFrame frame{};
    // The mark fills the whole buffer first, then the picture area is zeroed, so a pixel nobody
    // drew has alpha 0. `frame.bits` points into this object's own buffer, so a copy would still
    // draw into the original.
    GuardedFrame(int w, int h) : bytes(size_t(w) * h * 4 + kGuard, kMark) {
      std::fill_n(bytes.begin(), size_t(w) * h * 4, uint8_t(0));
      frame.bits = bytes.data();
      frame.width = w;
      frame.height = h;
      frame.pitch = w * 4;
      frame.size = w * h * 4;
    }
    bool GuardIntact() const {
      return std::all_of(bytes.end() - kGuard, bytes.end(), [](uint8_t b) { return b == kMark; });
    }
    // Every pixel of the last row drawn (opaque).
    bool LastRowDrawn() const {
      // A write past the end of the last row is the one that reaches the guard.
      const uint8_t* row = bytes.data() + size_t(frame.height - 1) * frame.pitch;
      for (int x = 0; x < frame.width; ++x)
        if (row[4 * x + 3] != 0xFF) return false;
      return true;
    }
  };
  struct Row {
    int srcW, srcH, cropW;  // cropW: the left cropW pixels of each row; srcW for no crop
  };
  // A row of 426 or 633 pixels is 1704 or 2532 bytes, no multiple of 16, while 640 pixels fill
  // 2560. Both kinds of row end are covered.
  const Row rows[] = {{426, 240, 426}, {640, 360, 40},  {640, 360, 300},
                      {640, 360, 633}, {640, 360, 640}, {1920, 1080, 1920}};
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.srcW) + " cropped to " + std::to_string(r.cropW);
    const fs::path file = dir_ / ("guard" + std::to_string(r.srcW) + ".mkv");
    // Four rows share the 640-wide source, so it is written only once.
    if (!fs::exists(file))
      fixtures::WriteVideo(file, {.width = r.srcW, .height = r.srcH, .seconds = 0.2, .audio = false});
    const std::u16string path = U16(file);

    CEditedVideoReader reader;
    ASSERT_TRUE(reader.Open(path.c_str())) << name;
    tagSourceEdit edit;
    edit.cropValid = r.cropW != r.srcW;
    // The crop is in fractions of the source: 40 of 640 columns is 0.0625.
    edit.crop = {0, 0, double(r.cropW) / r.srcW, 1};
    GuardedFrame source(r.cropW, r.srcH);
    EXPECT_TRUE(reader.ReadSource(0, edit, source.frame)) << name;
    // The reader has to fill the caller's buffer. If it put in a pointer of its own, the guard
    // check would look at memory it never wrote.
    EXPECT_EQ(source.frame.bits, source.bytes.data()) << name;
    EXPECT_TRUE(source.LastRowDrawn()) << name;
    EXPECT_TRUE(source.GuardIntact()) << name;

    // The height follows the source's shape: 360 x 40 / 640 = 22.5 is cut to 22.
    const int shownH = std::max(2, r.srcH * r.cropW / r.srcW);
    CClipObject clip(path.c_str());
    ASSERT_TRUE(clip.Initialize() && Load(clip, r.cropW, shownH)) << name;
    GuardedFrame shown(r.cropW, shownH);
    EXPECT_TRUE(clip.GetNextVideoFrame(shown.frame, 0, kSecond)) << name;
    // The rounded height can leave clear bands around the picture, so only the guard is checked
    // here.
    EXPECT_TRUE(shown.GuardIntact()) << name;
  }
}

TEST_F(ClipTest, SoundOnlyUseDecodesNoPictures) {
  fixtures::WriteVideo(dir_ / "clip.mkv", {.seconds = 1.0});
  const std::u16string path = U16(dir_ / "clip.mkv");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  // Set before loading: the clip then refuses pictures although its file has them, and the sound
  // is unaffected.
  clip.SetNeedVideo(false);
  EXPECT_FALSE(clip.VideoValidate());
  ASSERT_TRUE(Load(clip, 320, 240));
  OwnedFrame f(320, 240);
  EXPECT_FALSE(clip.GetNextVideoFrame(f.frame, 0, kSecond));
  EXPECT_GT(PullAll(clip).bytes, 170000);
}

TEST_F(ClipTest, FilesThatAreNotMediaAreRefused) {
  std::ofstream(dir_ / "notes.txt") << "This is a text file, not a picture or a sound.\n";
  // A valid header with no samples behind it is refused like a file that is no sound at all.
  fixtures::WriteWav(dir_ / "empty.wav", 44100, 2, 0, Tone);
  std::ofstream(dir_ / "noise.bin", std::ios::binary) << std::string(5000, '\x5A');
  for (const char* name : {"notes.txt", "empty.wav", "noise.bin", "missing.mp4"}) {
    const std::u16string path = U16(dir_ / name);
    CClipObject clip(path.c_str());
    EXPECT_FALSE(clip.Initialize()) << name;
    EXPECT_FALSE(clip.InitializeOK()) << name;
    // After a failed Initialize every later call returns false, so a caller that ignored the first
    // result still gets a plain refusal.
    EXPECT_FALSE(Load(clip, 320, 240)) << name;
    OwnedFrame f(32, 24);
    EXPECT_FALSE(clip.GetNextVideoFrame(f.frame, 0, kSecond)) << name;
    EXPECT_FALSE(clip.GetFirstFrame(f.frame)) << name;
  }
  // A clip made without a path or a colour has nothing to open.
  CClipObject none;
  EXPECT_FALSE(none.Initialize());
}

TEST_F(ClipTest, DamagedVideoGivesPicturesAndSoundWithoutCrashing) {
  fixtures::WriteVideo(dir_ / "clip.mkv", {.seconds = 2.0});
  // Overwrite a stretch in the middle of the file with noise.
  {
    // Opening for both reading and writing keeps the contents, so only the stretch in the middle
    // changes.
    std::fstream f(dir_ / "clip.mkv", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(fs::file_size(dir_ / "clip.mkv") / 2));
    for (int i = 0; i < 20000; ++i) f.put(char(i * 7919));
  }
  const std::u16string path = U16(dir_ / "clip.mkv");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  ASSERT_TRUE(Load(clip, 160, 120));
  OwnedFrame f(160, 120);
  // The steps are 40 ms and include the end itself, 51 requests. Each must give a picture, even
  // where the data is damaged.
  for (int64_t t = 0; t <= 2 * kSecond; t += kSecond / 25) ASSERT_TRUE(clip.GetNextVideoFrame(f.frame, t, 2 * kSecond));
  // The sound keeps its full length despite the damage, so what follows stays in time with the
  // pictures.
  EXPECT_NEAR(double(PullAll(clip).bytes), 2 * 176400.0, 4.0);
}

TEST_F(ClipTest, RecordKeepsSettingsAndEditContext) {
  // The file does not exist: saving and reading settings never opens the media.
  const std::u16string path = U16(dir_ / "whatever.mkv");
  CClipObject a(path.c_str());
  a.SetTrackStart(3 * kSecond);
  a.SetCropValidate(1);
  a.SetCropTime(kSecond, 4 * kSecond);
  a.SetVolume(80);
  a.SetMuteAudio(true);
  a.SetAudioFadeInDuration(2 * kSecond);
  a.SetAudioFadeOutDuration(kSecond);
  void* ctx = MBMallocVideoEditContext();
  MBSetCropValidate(TRUE, ctx);
  MBSetCropRect(-1, 0.1, 0.2, 0.5, 0.5, ctx);
  MBAddVideoEffect(2, 60, 0, 0, ctx);
  tagWatermarkInfo wm{};
  wm.kind = WatermarkText;
  wm.transparency = 200;
  std::memcpy(wm.text, u"Hello", 12);
  MBSetWatermark(&wm, ctx);
  MBSetWatermarkValidate(TRUE, ctx);
  a.SetEditData(ctx);
  // The context is freed before the clip is written, so the clip must hold its own copy.
  MBFreeVideoEditContext(ctx);

  CQVMemoryStream s;
  ASSERT_TRUE(a.WriteToStream(&s));
  // Reading starts at the stream's current position, which writing has left at the end.
  s.Seek(0, QVSeekBegin);
  CClipObject b;
  ASSERT_TRUE(b.ReadFromStream(&s));
  // The reader takes exactly what the writer put down, so other data can follow a record in the
  // same stream.
  EXPECT_EQ(s.Tell(), s.GetLength());
  EXPECT_EQ(std::u16string(b.GetFilePath()), path);
  EXPECT_EQ(b.GetTrackStart(), 3 * kSecond);
  EXPECT_EQ(b.GetCropValidate(), 1);
  EXPECT_EQ(b.GetCropStart(), kSecond);
  EXPECT_EQ(b.GetCropEnd(), 4 * kSecond);
  EXPECT_EQ(b.GetVolume(), 80);
  EXPECT_EQ(b.GetAudioFadeInDuration(), 2 * kSecond);
  EXPECT_EQ(b.GetAudioFadeOutDuration(), kSecond);
  void* got = b.GetEditData();
  ASSERT_NE(got, nullptr);
  OrvoClipRect r{};
  MBGetCropRect(&r, got);
  EXPECT_DOUBLE_EQ(r.x, 0.1);
  EXPECT_DOUBLE_EQ(r.height, 0.5);
  EXPECT_EQ(MBGetVideoEffectCount(got), 1);
  EXPECT_TRUE(MBGetWatermarkValidate(got));
  EXPECT_EQ(std::u16string(MBGetWatermark(got)->text), u"Hello");
  EXPECT_EQ(MBGetWatermark(got)->transparency, 200);
  // GetEditData hands out a context that the caller owns and has to free.
  MBFreeVideoEditContext(got);

  CClipObject color(0xFF00FF00u);
  CQVMemoryStream s2;
  ASSERT_TRUE(color.WriteToStream(&s2));
  s2.Seek(0, QVSeekBegin);
  CClipObject c;
  ASSERT_TRUE(c.ReadFromStream(&s2));
  ASSERT_TRUE(c.Initialize());
  EXPECT_EQ(c.GetElementType(), ElementColor);
  EXPECT_EQ(c.GetColor(), 0xFF00FF00u);

  // Every truncation of the record is refused and changes nothing.
  const auto* bytes = static_cast<const unsigned char*>(s.GetData());
  // The cuts go up in steps of 7 bytes, starting with an empty stream.
  for (int cut = 0; cut < s.GetLength(); cut += 7) {
    CQVMemoryStream t(bytes, cut);
    // The target starts with a colour and a volume of its own, so a half-applied record would
    // show.
    CClipObject d(0xFF112233u);
    d.SetVolume(7);
    EXPECT_FALSE(d.ReadFromStream(&t)) << cut;
    EXPECT_EQ(d.GetVolume(), 7);
    EXPECT_EQ(d.GetFilePath(), nullptr);
    // A refused read puts the stream back where it started.
    EXPECT_EQ(t.Tell(), 0);
  }
}

TEST_F(ClipTest, ClipWrittenToFileReadsBackEqual) {
  // Again the media need not exist; the file name is simply the part after the last slash.
  CClipObject a(u"/music/song.mp3");
  a.SetTrackStart(12);
  // A volume above 100 is kept as it is, not cut down.
  a.SetVolume(150);
  const std::u16string file = U16(dir_ / "clip.bin");
  ASSERT_TRUE(a.WriteToFile(file.c_str()));
  CClipObject b;
  ASSERT_TRUE(b.ReadFromFile(file.c_str()));
  EXPECT_EQ(b.GetTrackStart(), 12);
  EXPECT_EQ(b.GetVolume(), 150);
  EXPECT_EQ(std::u16string(b.GetFileName()), u"song.mp3");
}

TEST_F(ClipTest, PlayerThreadPullsWhileTheUserEdits) {
  fixtures::WriteVideo(dir_ / "clip.mkv", {.width = 160, .height = 120, .seconds = 1.0});
  const std::u16string path = U16(dir_ / "clip.mkv");
  CClipObject clip(path.c_str());
  ASSERT_TRUE(clip.Initialize());
  ASSERT_TRUE(Load(clip, 160, 120));
  // Set by the main thread and read by the player, so it has to be atomic.
  std::atomic<bool> stop{false};
  std::thread player([&] {
    OwnedFrame f(160, 120);
    auto audio = std::make_unique<tagAudioFrame>();
    while (!stop) {
      for (int64_t t = 0; t < kSecond && !stop; t += kSecond / 10) {
        EXPECT_TRUE(clip.GetNextVideoFrame(f.frame, t, kSecond));
        audio->valid = 8192;
        // The result is ignored because the sound may run out during a pass; a picture, by
        // contrast, is expected every time.
        clip.GetNextAudioFrame(*audio);
      }
      // Goes back to the start so that the sound does not stay at its end in later passes.
      clip.Seek(0, 0);
    }
  });
  void* ctx = MBMallocVideoEditContext();
  for (int i = 0; i < 20; ++i) {
    clip.SetVolume(50 + i);
    clip.SetAudioFadeInDuration(i * 1000);
    // Cropping is switched on and off in turn, so the player meets both states.
    MBSetCropValidate(i % 2, ctx);
    MBSetCropRect(-1, 0.1, 0.1, 0.5, 0.5, ctx);
    clip.SetEditData(ctx);
    clip.SetCropStart(i * 10000);
    OwnedFrame thumb(109, 82);
    // Thumbnails are drawn here while the player draws from the same clip, each thread into its
    // own frame.
    EXPECT_TRUE(clip.GetFirstFrame(thumb.frame));
    EXPECT_TRUE(clip.GetThumbnail(thumb.frame, true, false));
    void* copy = clip.GetEditData();
    // Each round gets a new copy of the settings, freed at once while the clip goes on using its
    // own.
    MBFreeVideoEditContext(copy);
  }
  stop = true;
  // The thread uses the clip and `stop` by reference, so it has to end before they go out of
  // scope.
  player.join();
  MBFreeVideoEditContext(ctx);
}
