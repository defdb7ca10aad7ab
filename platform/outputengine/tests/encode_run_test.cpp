// The pictures an encode run writes against swscale's conversion of each
// frame on one thread: conversion on swscale's threads, frames that repeat
// the one before (their picture copied), slots reused in place, a picture
// with black below. Written uncompressed and read back with ffmpeg.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "EncodeRun.h"
#include "engine_fixtures.h"
#include "test_paths.h"

namespace {

using namespace enginetest;
using outputengine::EncodeRun;
using outputengine::MediaWriter;
using outputengine::WriterSettings;

constexpr int kRate = 25;

// Noise of its own for each content number, so that any mix-up shows.
void Paint(tagVideoFrame& f, int content) {
  std::mt19937 random(static_cast<unsigned>(content) + 1);
  for (int y = 0; y < f.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch);
    for (int x = 0; x < f.width; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
}

// Frames by content number; a pull in place repaints only a frame whose
// content changes, as the timeline leaves a held picture alone.
class PatternSource : public outputengine::FrameSource {
 public:
  explicit PatternSource(std::vector<int> contents) : contents_(std::move(contents)) {}
  int64_t Length() override { return static_cast<int64_t>(contents_.size()) * kSecond / kRate; }
  void Begin(int, int, int64_t, int, int) override { next_ = 0; }
  bool NextVideo(tagVideoFrame& frame) override {
    Paint(frame, contents_[next_]);
    shown_[frame.bits] = contents_[next_++];
    return true;
  }
  bool NextVideoInPlace(tagVideoFrame& frame) override {
    if (shown_[frame.bits] != contents_[next_]) Paint(frame, contents_[next_]);
    shown_[frame.bits] = contents_[next_++];
    return true;
  }
  bool NextAudio(tagAudioFrame&) override { return false; }
  void End() override {}

 private:
  std::vector<int> contents_;
  size_t next_ = 0;
  std::map<const unsigned char*, int> shown_;
};

// content's frame as swscale makes it on one thread (4:2:0), black below
// the filled lines.
std::vector<uint8_t> Expected(const WriterSettings& s, int content) {
  tagVideoFrame frame{};
  EXPECT_TRUE(mallocFrame(frame, s.sourceWidth, s.sourceHeight));
  Paint(frame, content);
  const int filled = s.pictureHeight > 0 ? s.pictureHeight : s.height;
  std::vector<uint8_t> y(size_t(s.width) * s.height, 16), u(size_t(s.width / 2) * (s.height / 2), 128), v = u;
  SwsContext* c = sws_getContext(s.sourceWidth, s.sourceHeight, AV_PIX_FMT_BGRA, s.width, filled, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
  const uint8_t* src[] = {frame.bits};
  const int srcPitch[] = {frame.pitch};
  uint8_t* dst[] = {y.data(), u.data(), v.data()};
  const int dstPitch[] = {s.width, s.width / 2, s.width / 2};
  sws_scale(c, src, srcPitch, 0, s.sourceHeight, dst, dstPitch);
  sws_freeContext(c);
  freeFrame(frame);
  y.insert(y.end(), u.begin(), u.end());
  y.insert(y.end(), v.begin(), v.end());
  return y;
}

TEST(EncodeRun, EveryPictureIsTheOneThreadConversionOfItsFrame) {
  // Repeats across the ring's turn, single frames between repeats, a
  // content coming back after others.
  const std::vector<int> contents = {0, 0, 0, 1, 1, 2, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 5, 5, 0, 6, 6, 7};
  struct Case {
    const char* what;
    int sourceWidth, sourceHeight, width, height, pictureHeight;
  } cases[] = {
      {"same size", 96, 64, 96, 64, 0},
      {"scaled", 130, 72, 96, 64, 0},
      {"black below", 96, 64, 96, 64, 48},
  };
  const auto dir = testsupport::ScratchDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriterSettings s;
    s.muxer = "matroska";
    s.videoEncoder = "rawvideo";
    s.audioEncoder = "pcm_s16le";
    s.width = c.width;
    s.height = c.height;
    s.sourceWidth = c.sourceWidth;
    s.sourceHeight = c.sourceHeight;
    s.pictureHeight = c.pictureHeight;
    s.rateNum = kRate;
    s.videoBitrate = 1000000;
    s.sampleRate = 48000;
    s.channels = 2;
    s.audioBitrate = 1536000;
    const auto file = dir / "run.mkv", raw = dir / "run.yuv";
    std::string error;
    MediaWriter writer;
    ASSERT_TRUE(writer.Open(file.string(), s, error)) << error;
    PatternSource source(contents);
    const std::atomic<bool> stop{false};
    EncodeRun run(source, writer, s, stop);
    ASSERT_EQ(run.Frames(), static_cast<int64_t>(contents.size()));
    ASSERT_EQ(run.Run({}, error), outputengine::Outcome::Done) << error;
    ASSERT_TRUE(writer.Finish(error)) << error;
    writer.Close();
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", file.string(), "-f", "rawvideo",
                          "-pix_fmt", "yuv420p", raw.string()}),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> decoded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t size = size_t(c.width) * c.height * 3 / 2;
    ASSERT_EQ(decoded.size(), size * contents.size());
    for (size_t k = 0; k < contents.size(); ++k)
      EXPECT_TRUE(std::memcmp(decoded.data() + k * size, Expected(s, contents[k]).data(), size) == 0)
          << "frame " << k << " (content " << contents[k] << ")";
  }
}

}  // namespace
