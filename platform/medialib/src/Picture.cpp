#include "Picture.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ElementObject.h"
#include "RowSlices.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/regularfile.h"

namespace medialib {

FitRect FitPicture(int dstW, int dstH, double srcW, double srcH) {
  FitRect r;
  if (dstW <= 0 || dstH <= 0) return r;
  if (!(srcW > 0) || !(srcH > 0)) return {0, 0, dstW, dstH};
  if (dstH * srcW < dstW * srcH) {
    r.h = dstH;
    r.w = std::clamp(int(std::floor(dstH * srcW / srcH)), 1, dstW);
    r.x = (dstW - r.w) / 2;
  } else {
    r.w = dstW;
    r.h = std::clamp(int(std::floor(dstW * srcH / srcW)), 1, dstH);
    r.y = (dstH - r.h) / 2;
  }
  return r;
}

namespace {
// Rows [first, end) of dst outside r become transparent black.
void ClearOutside(const tagVideoFrame& dst, const FitRect& r, int first, int end) {
  for (int y = first; y < end; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(dst.bits + size_t(y) * dst.pitch);
    if (y < r.y || y >= r.y + r.h) {
      std::fill(row, row + dst.width, 0u);
    } else {
      std::fill(row, row + r.x, 0u);
      std::fill(row + r.x + r.w, row + dst.width, 0u);
    }
  }
}

// Rows of a picture at the rectangle's size are copied in, with the rest of
// each row cleared on the way, in bands of rows on several threads. A
// picture already at that size needs no scaler at all: it would copy the
// same bytes, but a row at a time and on one thread.
void CopyInto(const uint8_t* src, int stride, const tagVideoFrame& dst, const FitRect& r) {
  rowslices::ForEachBand(dst.height, size_t(dst.width) * 4, [&](int first, int end) {
    ClearOutside(dst, r, first, end);
    for (int y = std::max(first, r.y), last = std::min(end, r.y + r.h); y < last; ++y)
      std::memcpy(dst.bits + size_t(y) * dst.pitch + size_t(r.x) * 4, src + size_t(y - r.y) * stride,
                  size_t(r.w) * 4);
  });
}

// Pictures of at least this many pixels are scaled by the scaler's own
// slice threads, each making a band of output rows by the same arithmetic
// as one thread would; smaller ones cost less than waking them.
constexpr int64_t kSlicedPixels = 1280 * 720;
constexpr int kSliceThreads = 4;

// The scaler kept in cache when it is the one asked for, else a new one
// there, with its slice threads.
SwsContext* SlicedScaler(SwsContext** cache, int sw, int sh, int fmt, int dw, int dh, int flags, int threads) {
  const std::pair<const char*, int64_t> want[] = {{"srcw", sw},         {"srch", sh},
                                                  {"src_format", fmt},  {"dstw", dw},
                                                  {"dsth", dh},         {"dst_format", AV_PIX_FMT_BGRA},
                                                  {"sws_flags", flags}, {"threads", threads}};
  bool same = *cache != nullptr;
  for (const auto& [name, value] : want) {
    int64_t v = 0;
    same = same && av_opt_get_int(*cache, name, 0, &v) >= 0 && v == value;
  }
  if (same) return *cache;
  sws_freeContext(*cache);
  *cache = sws_alloc_context();
  bool ok = *cache != nullptr;
  for (const auto& [name, value] : want) ok = ok && av_opt_set_int(*cache, name, value, 0) >= 0;
  if (ok && sws_init_context(*cache, nullptr, nullptr) >= 0) return *cache;
  sws_freeContext(*cache);
  *cache = nullptr;
  return nullptr;
}

// Whole-frame scaling through the scaler's frame interface, the one that
// runs its slice threads. It takes counted frames only: the source frame
// views the caller's planes, freeing nothing.
bool ScaleSliced(SwsContext* c, const uint8_t* const planes[4], const int strides[4], int fmt, int sw, int sh,
                 AVFrame* to) {
  auto keep = [](void*, uint8_t*) {};
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> in(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  if (!in) return false;
  in->buf[0] = av_buffer_create(const_cast<uint8_t*>(planes[0]), 1, keep, nullptr, 0);
  if (!in->buf[0]) return false;
  for (int i = 0; i < 4; ++i) {
    in->data[i] = const_cast<uint8_t*>(planes[i]);
    in->linesize[i] = strides[i];
  }
  in->width = sw;
  in->height = sh;
  in->format = fmt;
  return sws_scale_frame(c, to, in.get()) >= 0;
}

// The scaler's output frame at w x h, allocated by FFmpeg with the padding
// and alignment its converters count on; kept while the size stays.
AVFrame* ScratchFrame(Scaler& s, int w, int h) {
  if (s.scratch && s.scratch->width == w && s.scratch->height == h) return s.scratch;
  av_frame_free(&s.scratch);
  s.scratch = av_frame_alloc();
  if (!s.scratch) return nullptr;
  s.scratch->format = AV_PIX_FMT_BGRA;
  s.scratch->width = w;
  s.scratch->height = h;
  if (av_frame_get_buffer(s.scratch, 0) < 0) av_frame_free(&s.scratch);
  return s.scratch;
}
}  // namespace

Scaler::~Scaler() { Reset(); }

void Scaler::Reset() {
  sws_freeContext(sws);
  sws = nullptr;
  av_frame_free(&scratch);
}

bool AllOpaque(const Picture& p) {
  uint32_t alpha = 0xFF000000u;
  for (uint32_t px : p.pixels) alpha &= px;
  return !p.empty() && alpha == 0xFF000000u;
}

bool DrawScaled(Scaler& cache, const uint8_t* const planes[4], const int strides[4], int fmt, int sw, int sh,
                const tagVideoFrame& dst, const FitRect& r) {
  if (!dst.bits || dst.width <= 0 || dst.height <= 0 || sw <= 0 || sh <= 0 || r.w <= 0 || r.h <= 0 ||
      r.x < 0 || r.y < 0 || r.x + r.w > dst.width || r.y + r.h > dst.height)
    return false;
  if (fmt == AV_PIX_FMT_BGRA && sw == r.w && sh == r.h && planes[0] && strides[0] >= sw * 4) {
    CopyInto(planes[0], strides[0], dst, r);
    return true;
  }
  // Area averaging when shrinking keeps thumbnails free of aliasing.
  const int flags = (r.w < sw || r.h < sh) ? SWS_AREA : SWS_BICUBIC;
  AVFrame* to = ScratchFrame(cache, r.w, r.h);
  if (!to) return false;
  if (int64_t(r.w) * r.h >= kSlicedPixels && rowslices::Splitting() && rowslices::BandThreads() > 1) {
    SwsContext* c =
        SlicedScaler(&cache.sws, sw, sh, fmt, r.w, r.h, flags, std::min(kSliceThreads, rowslices::BandThreads()));
    if (!c || !ScaleSliced(c, planes, strides, fmt, sw, sh, to)) return false;
  } else {
    cache.sws = sws_getCachedContext(cache.sws, sw, sh, AVPixelFormat(fmt), r.w, r.h, AV_PIX_FMT_BGRA, flags,
                                     nullptr, nullptr, nullptr);
    if (!cache.sws || sws_scale(cache.sws, planes, strides, 0, sh, to->data, to->linesize) <= 0) return false;
  }
  CopyInto(to->data[0], to->linesize[0], dst, r);
  return true;
}

bool DrawScaled(Scaler& cache, const Picture& src, const tagVideoFrame& dst, const FitRect& r, bool* opaque) {
  if (opaque) *opaque = false;
  if (src.empty()) return false;
  const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(src.pixels.data()), nullptr, nullptr, nullptr};
  const int strides[4] = {src.width * 4, 0, 0, 0};
  if (!DrawScaled(cache, planes, strides, AV_PIX_FMT_BGRA, src.width, src.height, dst, r)) return false;
  if (opaque) *opaque = src.opaque && src.width == r.w && src.height == r.h;
  return true;
}

bool DrawScaled(Scaler& cache, const AVFrame* src, const tagVideoFrame& dst, const FitRect& r) {
  if (!src) return false;
  return DrawScaled(cache, src->data, src->linesize, src->format, src->width, src->height, dst, r);
}

tagVideoFrame FrameView(const tagVideoFrame& f, const FitRect& r) {
  tagVideoFrame v{};
  v.bits = f.bits + size_t(r.y) * f.pitch + size_t(r.x) * 4;
  v.width = r.w;
  v.height = r.h;
  v.pitch = f.pitch;
  v.size = f.pitch * r.h;
  v.start = f.start;
  v.end = f.end;
  return v;
}

tagVideoFrame FrameView(Picture& p) {
  tagVideoFrame v{};
  v.bits = reinterpret_cast<unsigned char*>(p.pixels.data());
  v.width = p.width;
  v.height = p.height;
  v.pitch = p.width * 4;
  v.size = v.pitch * p.height;
  return v;
}

int OpenMediaFile(const std::string& path) {
  const int fd = win32::OpenRegularFile(path);
  if (fd < 0 && errno == EINVAL) OrvoPrintfTextA("Not a regular file, not opened: %s", path.c_str());
  return fd;
}

bool MediaFileOpens(const std::string& path) {
  const int fd = OpenMediaFile(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

namespace {
// A picture file whose reads fail once the calling thread's decoding is
// cancelled, so that a decode under way ends within one buffer.
class CancellableFile : public QFile {
 public:
  explicit CancellableFile(const std::string& path) : QFile(QString::fromStdString(path)) {}
  bool CutShort() const { return cutShort_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    if (!CDecodeCancelScope::Cancelled()) return QFile::readData(data, max);
    cutShort_ = true;
    return -1;
  }

 private:
  bool cutShort_ = false;
};

// What the image readers say while this thread reads a picture file. Held
// back and told once with the file's name, or not at all when the read was
// cut short on purpose: a cancelled decode ends its reads early, which the
// JPEG reader takes for a damaged file.
thread_local std::string* t_readerWarning = nullptr;
QtMessageHandler g_nextHandler = nullptr;

void HoldReaderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (t_readerWarning && context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
    if (t_readerWarning->empty()) *t_readerWarning = text.toStdString();
    return;
  }
  g_nextHandler(type, context, text);
}

class ReaderWarnings {
 public:
  explicit ReaderWarnings(const std::string& path) : path_(path), outer_(t_readerWarning) {
    static std::once_flag installed;
    std::call_once(installed, [] { g_nextHandler = qInstallMessageHandler(HoldReaderWarnings); });
    t_readerWarning = &text_;
  }
  // A picture is decoded again at every use: its fault is told the first
  // time only.
  ~ReaderWarnings() {
    t_readerWarning = outer_;
    if (text_.empty() || dropped_) return;
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard hold(lock);
    if (told.insert(path_).second) OrvoPrintfTextA("Picture %s: %s", path_.c_str(), text_.c_str());
  }
  ReaderWarnings(const ReaderWarnings&) = delete;
  ReaderWarnings& operator=(const ReaderWarnings&) = delete;
  void Drop() { dropped_ = true; }

 private:
  const std::string& path_;
  std::string* outer_;
  std::string text_;
  bool dropped_ = false;
};

bool OpenReader(const std::string& path, QFile& file, QImageReader& r, int& w, int& h) {
  const int fd = OpenMediaFile(path);
  if (fd < 0) return false;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    close(fd);
    return false;
  }
  r.setDevice(&file);
  r.setDecideFormatFromContent(true);
  r.setAutoTransform(true);
  if (!r.canRead()) return false;
  const QSize s = r.size();
  if (!s.isValid() || s.isEmpty()) return false;
  const bool swap = r.transformation() & QImageIOHandler::TransformationRotate90;
  w = swap ? s.height() : s.width();
  h = swap ? s.width() : s.height();
  return true;
}
}  // namespace

bool StillSize(const std::string& path, int& width, int& height, bool knownFormatsOnly) {
  ReaderWarnings warnings(path);
  QFile file(QString::fromStdString(path));
  QImageReader r;
  if (!OpenReader(path, file, r, width, height)) return false;
  if (!knownFormatsOnly) return true;
  static const QByteArray kSigned[] = {"jpeg", "jpg", "png", "bmp", "gif", "tiff", "tif", "webp"};
  return std::find(std::begin(kSigned), std::end(kSigned), r.format()) != std::end(kSigned);
}

namespace {
bool DecodeStillNow(const std::string& path, int fitW, int fitH, Picture& out, int* naturalW, int* naturalH) {
  ReaderWarnings warnings(path);
  CancellableFile file(path);
  QImageReader r;
  int w = 0, h = 0;
  const bool opened = OpenReader(path, file, r, w, h);
  if (file.CutShort()) warnings.Drop();
  if (!opened) return false;
  if (naturalW) *naturalW = w;
  if (naturalH) *naturalH = h;
  QSize want(w, h);
  if (fitW > 0 && fitH > 0 && (w > fitW || h > fitH)) {
    const FitRect f = FitPicture(fitW, fitH, w, h);
    want = QSize(f.w, f.h);
  }
  // The reader scales before turning the picture upright.
  const bool swap = r.transformation() & QImageIOHandler::TransformationRotate90;
  if (want != QSize(w, h)) r.setScaledSize(swap ? want.transposed() : want);
  QImage img = r.read();
  if (file.CutShort()) warnings.Drop();
  if (img.isNull() || CDecodeCancelScope::Cancelled()) return false;
  if (img.size() != want) img = img.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const bool seeThrough = img.hasAlphaChannel();
  // RGB32 (what JPEGs give) holds alpha 255 already: the same words are
  // ARGB32, without a copy.
  if (img.format() == QImage::Format_RGB32)
    img.reinterpretAsFormat(QImage::Format_ARGB32);
  else
    img = img.convertToFormat(QImage::Format_ARGB32);
  out.width = img.width();
  out.height = img.height();
  out.pixels.resize(size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + size_t(y) * out.width, img.constScanLine(y), size_t(out.width) * 4);
  // A format without alpha converts to opaque pixels: no need to look.
  out.opaque = !seeThrough || AllOpaque(out);
  return true;
}

// What identifies the file's content: a file replaced or written since a
// decode began is decoded again.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};

bool StampOf(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp = {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// Stills decoded ahead of their first use, each on a thread of its own; the
// decode that asks for the same file at the same size takes the picture.
// Few are kept: one nobody takes goes when a newer one needs its place.
class Prefetches {
 public:
  ~Prefetches() {
    for (auto& e : entries_) e->thread.join();
  }

  void Start(const std::string& path, int fitW, int fitH) {
    auto e = std::make_unique<Entry>();
    if (!StampOf(path, e->stamp)) return;
    e->path = path;
    e->fitW = fitW;
    e->fitH = fitH;
    e->ready = e->done.get_future().share();
    std::unique_ptr<Entry> evicted;
    std::lock_guard<std::mutex> g(mutex_);
    for (const auto& other : entries_)
      if (other->path == path && other->fitW == fitW && other->fitH == fitH) return;
    if (entries_.size() >= kKept) {
      // The oldest finished one makes room; none while all still decode.
      auto old = std::find_if(entries_.begin(), entries_.end(), [](const auto& x) { return Ready(*x); });
      if (old == entries_.end()) return;
      evicted = std::move(*old);
      entries_.erase(old);
    }
    Entry* raw = e.get();
    try {
      e->thread = std::thread([raw] {
        raw->ok = DecodeStillNow(raw->path, raw->fitW, raw->fitH, raw->picture, &raw->naturalW, &raw->naturalH);
        raw->done.set_value();
      });
    } catch (const std::system_error&) {
      return;
    }
    entries_.push_back(std::move(e));
    if (evicted) evicted->thread.join();  // finished already
  }

  // The prefetched decode of path at that size, waited for (false when the
  // caller's decode is given up meanwhile); nothing when there is none or
  // the file changed since it began.
  enum class Taken { None, Given, GivenUp };
  Taken Take(const std::string& path, int fitW, int fitH, Picture& out, int* naturalW, int* naturalH) {
    std::shared_future<void> ready;
    const Entry* wanted = nullptr;
    std::vector<std::unique_ptr<Entry>> missed;
    {
      std::lock_guard<std::mutex> g(mutex_);
      for (auto& e : entries_) {
        if (e->path != path) continue;
        if (e->fitW == fitW && e->fitH == fitH) {
          wanted = e.get();
          ready = e->ready;
        } else if (Ready(*e)) {
          // The file is wanted at another size than the one guessed: that
          // picture is not kept for nothing.
          missed.push_back(std::move(e));
        }
      }
      std::erase(entries_, nullptr);
    }
    for (auto& e : missed) e->thread.join();  // finished already
    if (!wanted) return Taken::None;
    // The decode under way is as far along as a new one would be; a caller
    // given up stops waiting and leaves it for another.
    while (ready.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
      if (CDecodeCancelScope::Cancelled()) return Taken::GivenUp;
    std::unique_ptr<Entry> e;
    {
      std::lock_guard<std::mutex> g(mutex_);
      auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& x) { return x.get() == wanted; });
      if (at == entries_.end()) return Taken::None;  // another caller took it
      e = std::move(*at);
      entries_.erase(at);
    }
    e->thread.join();
    FileStamp now;
    if (!e->ok || !StampOf(path, now) || !(now == e->stamp)) return Taken::None;
    out = std::move(e->picture);
    if (naturalW) *naturalW = e->naturalW;
    if (naturalH) *naturalH = e->naturalH;
    return Taken::Given;
  }

 private:
  // The pictures a player decodes ahead of its clips, and the first one.
  static constexpr size_t kKept = 4;
  struct Entry {
    std::string path;
    int fitW = 0, fitH = 0;
    FileStamp stamp;
    std::promise<void> done;
    std::shared_future<void> ready;
    std::thread thread;
    bool ok = false;
    Picture picture;
    int naturalW = 0, naturalH = 0;
  };
  static bool Ready(const Entry& e) { return e.ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

Prefetches& ThePrefetches() {
  static Prefetches prefetches;
  return prefetches;
}
}  // namespace

void PrefetchStill(const std::string& path, int fitW, int fitH) { ThePrefetches().Start(path, fitW, fitH); }

bool DecodeStill(const std::string& path, int fitW, int fitH, Picture& out, int* naturalW, int* naturalH) {
  switch (ThePrefetches().Take(path, fitW, fitH, out, naturalW, naturalH)) {
    case Prefetches::Taken::Given: return true;
    case Prefetches::Taken::GivenUp: return false;
    case Prefetches::Taken::None: break;
  }
  return DecodeStillNow(path, fitW, fitH, out, naturalW, naturalH);
}

}  // namespace medialib
