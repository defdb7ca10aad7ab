#pragma once
// Fitting pictures into frames: the aspect-kept rectangle, scaling any
// decoded picture into it, and still pictures decoded from files.
#include <cstdint>
#include <string>
#include <vector>

struct SwsContext;
struct AVFrame;
struct tagVideoFrame;

namespace medialib {

struct FitRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the source's aspect inside dstW x dstH, centred
// (halvings round down); at least 1 x 1.
FitRect FitPicture(int dstW, int dstH, double srcW, double srcH);

// A picture of our own: 32-bit ARGB words, rows top down, no padding.
struct Picture {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // Every pixel's alpha is 255, learnt once when the picture was made
  // (false when not known), so that drawing it need not look again.
  bool opaque = false;
  bool empty() const { return pixels.empty(); }
};

// Whether every pixel of p has alpha 255.
bool AllOpaque(const Picture& p);

// The scaler kept between draws and the frame it converts into. FFmpeg's
// converters write whole vector blocks, past the last pixel of a row and of
// the picture, so they write only into a frame FFmpeg allocated with its
// padding; the pixels are copied from there into the caller's frame.
class Scaler {
 public:
  Scaler() = default;
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  // Lets go of the scaler's tables and the converted frame.
  void Reset();

  SwsContext* sws = nullptr;
  AVFrame* scratch = nullptr;
};

// Scales src (planes in FFmpeg pixel format fmt) into rect r of dst; every
// pixel of dst outside r becomes transparent black. cache keeps the scaler
// between calls. Nothing outside dst's pixels is written. opaque, when given, is set when every pixel drawn into r
// is known to be opaque: a Picture flagged opaque, copied at its size.
bool DrawScaled(Scaler& cache, const uint8_t* const planes[4], const int strides[4], int fmt, int sw, int sh,
                const tagVideoFrame& dst, const FitRect& r);
bool DrawScaled(Scaler& cache, const Picture& src, const tagVideoFrame& dst, const FitRect& r,
                bool* opaque = nullptr);
bool DrawScaled(Scaler& cache, const AVFrame* src, const tagVideoFrame& dst, const FitRect& r);
// A frame record viewing a rectangle of another frame's pixels (no copy).
tagVideoFrame FrameView(const tagVideoFrame& f, const FitRect& r);
tagVideoFrame FrameView(Picture& p);

// A read-only descriptor of a file a project or the user names (media,
// projects), only when it is a regular file: a FIFO or device never blocks
// the loader. -1 otherwise, with a log line for a path that is there but
// not a regular file.
int OpenMediaFile(const std::string& path);
// Whether OpenMediaFile would open path (checked before FFmpeg opens it).
bool MediaFileOpens(const std::string& path);

// Decodes a picture file, turned upright as its EXIF orientation says, at
// most fitW x fitH (aspect kept; 0 for the natural size). naturalW/H get
// the upright natural size. False for a file no image reader takes.
bool DecodeStill(const std::string& path, int fitW, int fitH, Picture& out, int* naturalW, int* naturalH);
// Starts DecodeStill(path, fitW, fitH) on a thread of its own, for a
// picture about to be asked for: that call then takes this decode's result
// (waiting for it while it runs) instead of decoding the file again.
void PrefetchStill(const std::string& path, int fitW, int fitH);
// Only the upright natural size. With knownFormatsOnly, only formats that
// begin with a signature count (JPEG, PNG, BMP, GIF, TIFF, WebP), so sound
// or video files are never taken for pictures.
bool StillSize(const std::string& path, int& width, int& height, bool knownFormatsOnly = false);

}  // namespace medialib
