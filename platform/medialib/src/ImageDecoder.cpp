/*
 * Decodes a picture or a whole animation from a memory stream up front and then serves frames of
 * it at any size. The constructor reads every picture into memory together with its end time,
 * within fixed limits. SeekTime picks the picture for a time, ResizeVideo sets the output size,
 * and GetNextVideoFrame scales the picked picture into the caller's frame. Fetching a frame does
 * not move on to the next picture, so an animation advances only through SeekTime.
 */
#include "MBImageDecorder.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>

#include "Picture.h"
#include "QVMemoryStream.h"
#include "VideoFrame.h"

namespace medialib {

struct ImageDecoderState {
  std::vector<Picture> pictures;
  // Delays of 0.1 s and 0.2 s are kept as 1000000 and 3000000; the last entry is the length of the
  // loop.
  std::vector<int64_t> ends;  // end time of each picture within one loop
  size_t current = 0;
  int outW = 0, outH = 0;
  Scaler sws;
};

}  // namespace medialib

using namespace medialib;

namespace {
constexpr int kMaxSide = 8192;
constexpr int kMaxPictures = 1000;
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;  // over all pictures of an animation
constexpr int64_t kDefaultDelay = 1000000;          // 0.1 s when a picture gives none
}  // namespace

// Reports no failure: after a null, empty or unreadable stream the picture list is empty, and
// SeekTime and GetNextVideoFrame return false.
CMBImageDecorder::CMBImageDecorder(CQVMemoryStream* stream) : state_(std::make_unique<ImageDecoderState>()) {
  if (!stream || stream->GetLength() <= 0) return;
  QByteArray bytes(static_cast<const char*>(stream->GetData()), stream->GetLength());
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  int64_t pixels = 0, time = 0;
  while (int(state_->pictures.size()) < kMaxPictures) {
    QImage img = reader.read();
    // Also the normal end of an animation: a null image means there is nothing more to read. The
    // pictures read so far are kept.
    if (img.isNull() || img.width() > kMaxSide || img.height() > kMaxSide) break;
    pixels += int64_t(img.width()) * img.height();
    // A single picture of 8192 x 8192 is exactly the limit, so this stops only later pictures of
    // an animation.
    if (pixels > kMaxPixels && !state_->pictures.empty()) break;
    img = img.convertToFormat(QImage::Format_ARGB32);
    Picture p;
    p.width = img.width();
    p.height = img.height();
    p.pixels.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
      std::memcpy(p.pixels.data() + size_t(y) * p.width, img.constScanLine(y), size_t(p.width) * 4);
    state_->pictures.push_back(std::move(p));
    const int delay = reader.nextImageDelay();
    // Qt gives the delay in milliseconds: 40 ms becomes 400000 ticks. A delay of zero gets the
    // default, so the loop length that SeekTime divides by is never zero.
    time += delay > 0 ? int64_t(delay) * 10000 : kDefaultDelay;
    state_->ends.push_back(time);
    if (!reader.supportsAnimation() || reader.imageCount() == 1) break;
  }
  if (!state_->pictures.empty()) {
    state_->outW = state_->pictures[0].width;
    state_->outH = state_->pictures[0].height;
  }
}

CMBImageDecorder::~CMBImageDecorder() = default;

bool CMBImageDecorder::SeekTime(int64_t t) {
  ImageDecoderState& s = *state_;
  if (s.pictures.empty()) return false;
  const int64_t loop = s.ends.back();
  // Time wraps around: with a loop of 3000000, a time of 7000000 lands at 1000000.
  const int64_t at = std::max<int64_t>(t, 0) % loop;
  // Finds the first picture that ends after this time. With ends at 1000000 and 3000000, a time of
  // 1000000 already belongs to the second picture.
  s.current = size_t(std::upper_bound(s.ends.begin(), s.ends.end(), at) - s.ends.begin());
  s.current = std::min(s.current, s.pictures.size() - 1);
  return true;
}

// The clamped size is written back to the caller's variables, so they show what the frames will
// really measure.
bool CMBImageDecorder::ResizeVideo(int& width, int& height) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  state_->outW = width;
  state_->outH = height;
  return true;
}

bool CMBImageDecorder::GetNextVideoFrame(tagVideoFrame& frame, int) {
  ImageDecoderState& s = *state_;
  if (s.pictures.empty()) return false;
  if ((frame.width != s.outW || frame.height != s.outH || !frame.bits) && !reallocFrame(frame, s.outW, s.outH))
    return false;
  return DrawScaled(s.sws, s.pictures[s.current], frame, FitRect{0, 0, frame.width, frame.height});
}

int CMBImageDecorder::GetPictureCount() const { return int(state_->pictures.size()); }
// The size of the first picture as decoded, whatever ResizeVideo has set.
int CMBImageDecorder::GetWidth() const { return state_->pictures.empty() ? 0 : state_->pictures[0].width; }
int CMBImageDecorder::GetHeight() const { return state_->pictures.empty() ? 0 : state_->pictures[0].height; }
