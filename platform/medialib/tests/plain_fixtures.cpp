// The fixtures that need no FFmpeg: WAV and PNG files, frames over memory
// of their own, paths for the clips. Kept apart so that a test program can
// have them without linking FFmpeg.
#include <QImage>
#include <fstream>
#include <stdexcept>

#include "media_fixtures.h"
#include "win32/wstring.h"

namespace fixtures {

std::u16string U16(const std::filesystem::path& p) { return win32::FromUtf8(p.string()); }

OwnedFrame::OwnedFrame(int w, int h, uint32_t fill) : pixels(size_t(w) * h, fill) {
  frame.bits = reinterpret_cast<unsigned char*>(pixels.data());
  frame.width = w;
  frame.height = h;
  frame.pitch = w * 4;
  frame.size = w * h * 4;
}

namespace {
void Put(std::ofstream& f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(char((v >> (8 * i)) & 0xFF));
}
}  // namespace

void WriteWav(const std::filesystem::path& path, int rate, int channels, int frames,
              const std::function<int16_t(int, int)>& sample) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t data = uint32_t(frames) * channels * 2;
  f.write("RIFF", 4);
  Put(f, 36 + data, 4);
  f.write("WAVEfmt ", 8);
  Put(f, 16, 4);
  Put(f, 1, 2);
  Put(f, channels, 2);
  Put(f, rate, 4);
  Put(f, rate * channels * 2, 4);
  Put(f, channels * 2, 2);
  Put(f, 16, 2);
  f.write("data", 4);
  Put(f, data, 4);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) Put(f, uint16_t(sample(i, c)), 2);
}

void WritePng(const std::filesystem::path& path, int width, int height, uint32_t argb) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(argb);
  // A dark corner marks the top left, so orientation can be checked.
  for (int y = 0; y < height / 4; ++y)
    for (int x = 0; x < width / 4; ++x) img.setPixel(x, y, 0xFF000000);
  if (!img.save(QString::fromStdString(path.string()), "PNG")) throw std::runtime_error("png");
}

}  // namespace fixtures
