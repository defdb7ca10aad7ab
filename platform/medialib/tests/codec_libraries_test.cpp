// A program that links the clips but not FFmpeg: photos never load FFmpeg's
// demuxers, decoders and resampler; the first sound read loads them, and it
// plays as it would with them linked.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ClipObject.h"
#include "Medialib.h"
#include "media_fixtures.h"
#include "test_paths.h"

namespace {

// Whether a library whose file name begins with name is mapped into this
// process.
bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}

const char* const kLoadedLater[] = {"libavformat.so", "libavcodec.so", "libswresample.so"};

TEST(CodecLibrariesTest, LoadedOnlyOnceSoundOrVideoIsRead) {
  QVInitializeMedialib();
  const std::filesystem::path dir = testsupport::ScratchDir();
  for (const char* name : kLoadedLater) ASSERT_FALSE(Mapped(name)) << name << " linked into the test";

  // A photo: probed, thumbnailed, loaded, drawn and let go.
  fixtures::WritePng(dir / "photo.png", 64, 48);
  const std::u16string photo = fixtures::U16(dir / "photo.png");
  {
    CClipObject clip(photo.c_str());
    ASSERT_TRUE(clip.Initialize());
    int w = 32, h = 24;
    ASSERT_TRUE(clip.LoadData(&w, &h, nullptr, nullptr, nullptr));
    fixtures::OwnedFrame frame(32, 24);
    EXPECT_TRUE(clip.GetNextVideoFrame(frame.frame, 0, 0));
    EXPECT_EQ(frame.At(0, 0), 0xFF000000u);
    clip.UnloadData();
  }
  for (const char* name : kLoadedLater) EXPECT_FALSE(Mapped(name)) << name;

  // Half a second of mono sound at 22050 Hz, read at 44100 Hz stereo.
  fixtures::WriteWav(dir / "tone.wav", 22050, 1, 11025, [](int i, int) { return int16_t(i % 1000); });
  const std::u16string tone = fixtures::U16(dir / "tone.wav");
  CClipObject clip(tone.c_str());
  ASSERT_TRUE(clip.Initialize());
  EXPECT_EQ(clip.GetElementType(), ElementAudio);
  int rate = 44100, channels = 2, bits = 16;
  ASSERT_TRUE(clip.LoadData(nullptr, nullptr, &rate, &channels, &bits));
  int64_t bytes = 0;
  auto frame = std::make_unique<tagAudioFrame>();
  for (int calls = 0; calls < 1000; ++calls) {
    frame->valid = 8192;
    if (!clip.GetNextAudioFrame(*frame)) break;
    bytes += frame->valid;
  }
  EXPECT_EQ(bytes, 44100 * 2 * 2 / 2);
  for (const char* name : kLoadedLater) EXPECT_TRUE(Mapped(name)) << name;
}

}  // namespace
