#pragma once
// Test media made on the spot: WAV files, PNG pictures and short videos
// with a moving test pattern and a tone, encoded with FFmpeg's libraries.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VideoFrame.h"

namespace fixtures {

// 16-bit PCM; sample(i, channel) gives each value.
void WriteWav(const std::filesystem::path& path, int rate, int channels, int frames,
              const std::function<int16_t(int, int)>& sample);
void WritePng(const std::filesystem::path& path, int width, int height, uint32_t argb = 0xFF2080C0);

struct VideoSpec {
  int width = 320, height = 240, fps = 25;
  double seconds = 3.0;
  bool audio = true;       // a 440 Hz tone at 44100 Hz stereo, amplitude 8000
  bool h264 = false;       // libx264 in MP4 instead of MPEG-4 part 2 in Matroska
  bool texture = false;    // moving fine detail, as costly to decode as camera footage
};
// The picture of frame n: its grey level rises with n, so any two frames far
// enough apart differ.
void WriteVideo(const std::filesystem::path& path, const VideoSpec& spec);

// An animated GIF of solid pictures (RGB 3:3:2 colours), each shown for
// delayMs.
void WriteAnimatedGif(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb332,
                      int delayMs);

// A frame over memory of its own, for tests.
struct OwnedFrame {
  std::vector<uint32_t> pixels;
  tagVideoFrame frame{};
  OwnedFrame(int w, int h, uint32_t fill = 0);
  uint32_t At(int x, int y) const { return pixels[size_t(y) * frame.width + x]; }
};

std::u16string U16(const std::filesystem::path& p);

// The picture at a time of a video file as the ffmpeg tool decodes it, in
// RGB (3 bytes a pixel); empty when the tool fails.
struct PulledFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool empty() const { return rgb.empty(); }
};
PulledFrame PullFrame(const std::filesystem::path& video, double seconds);
// Pixels of two frames of one size where a channel differs by more than
// tolerance (coding noise stays below it).
int DifferingPixels(const PulledFrame& a, const PulledFrame& b, int tolerance = 48);

}  // namespace fixtures
