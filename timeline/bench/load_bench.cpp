// Loading photos onto the media track: how the time and the memory a photo
// costs grow with the number of photos, against decoding the same photos
// at full size, and how long a caller waits when it seeks or closes the
// project while the track is still filling. After each seek the frame is
// pulled as the preview pulls it: a photo still decoding shows a
// placeholder at once, and its picture follows once decoded (timed from the
// seek to the frame that shows it).
//
// A few generated 12-megapixel photos (4000 x 3000, camera-like grain) are
// hard-linked under as many names as the largest load needs. Each load is
// one waiting add to a fresh document; its memory is the resident growth it
// leaves once the document is filled (freed scratch returned first). The
// slope is the memory of the largest load less that of the middle one, per
// photo added between them. Targets: loading at most a third of the time
// full-size decoding takes (ratio <= 0.33), a slope of at most 0.15 MiB per
// photo, and no wait of a seeking or closing caller over 100 ms (a full
// run that misses that one ends with status 2).
//
//   load_bench [photos] [--busy]
//     photos: default 160; loads of 5, photos / 4 and photos; 8 photos of
//       1000 x 750 with QV_BENCH_QUICK=1
//     --busy: the whole run beside a busy loop per core at the lowest
//       priority, other work that a loading thread at low priority must
//       never make a seeking or closing caller wait for
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "TimeLineDoc.h"
#include "VideoFrame.h"
#include "bench_busy.h"
#include "bench_quick.h"
#include "win32/wstring.h"

namespace fs = std::filesystem;

namespace {

const int kPhotoWidth = qvbench::Quick() ? 1000 : 4000, kPhotoHeight = kPhotoWidth * 3 / 4;
constexpr int kDistinctPhotos = 4;
constexpr int kWidth = 1280, kHeight = 720;
constexpr int64_t kSecond = 10000000;
constexpr double kMiB = 1024.0 * 1024.0;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A photo-like picture: soft gradients and grain, so that it compresses and
// decodes like a camera's.
void WritePhoto(const fs::path& path, int index) {
  QImage img(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
  uint32_t noise = 0x9E3779B9u * (index + 1);
  for (int y = 0; y < kPhotoHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    const double v = double(y) / kPhotoHeight;
    for (int x = 0; x < kPhotoWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      const double u = double(x) / kPhotoWidth;
      const double wave = std::sin((u * 7 + index) * 3.1) * std::cos((v * 5 - index) * 2.3);
      auto channel = [&](double base) { return std::clamp(int(base * 255 + wave * 40 + grain), 0, 255); };
      row[x] = 0xFF000000u | uint32_t(channel(0.3 + 0.5 * u) << 16) |
               uint32_t(channel(0.2 + 0.1 * index + 0.3 * v) << 8) | uint32_t(channel(0.7 - 0.4 * u * v));
    }
  }
  img.save(QString::fromStdString(path.string()), "JPG", 90);
}

// Resident memory now, in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double SettledResident() {
  malloc_trim(0);
  return ResidentBytes();
}

std::unique_ptr<CTimeLineDoc> NewDocument() {
  auto doc = std::make_unique<CTimeLineDoc>();
  doc->SetParameter(kWidth, kHeight, 44100, 2, 16);
  return doc;
}

struct Load {
  int photos = 0;
  double seconds = 0;
  double bytes = 0;  // resident growth with the filled document alive
};

Load TimedLoad(std::vector<WCHAR*>& paths, int count) {
  Load l;
  l.photos = count;
  const double before = SettledResident();
  auto doc = NewDocument();
  const auto start = Clock::now();
  doc->AddMedias(paths.data(), count, true);
  l.seconds = Since(start);
  l.bytes = SettledResident() - before;
  if (doc->GetMediaCount() == count) return l;
  std::fprintf(stderr, "only %d of %d photos added\n", doc->GetMediaCount(), count);
  l.seconds = -1;
  return l;
}

// Seconds a full-size decode of each photo takes, the fastest of two rounds.
double FullDecodeSeconds(const std::vector<fs::path>& photos) {
  double best = 1e9;
  for (int round = 0; round < 2; ++round) {
    const auto start = Clock::now();
    for (const fs::path& p : photos) {
      QImageReader reader(QString::fromStdString(p.string()));
      if (reader.read().isNull()) std::fprintf(stderr, "cannot decode %s\n", p.c_str());
    }
    best = std::min(best, Since(start) / double(photos.size()));
  }
  return best;
}

// The longest waits of a series of seeks.
struct SeekWaits {
  double seek = 0;     // in Seek
  double frame = 0;    // for the first frame after it
  double picture = 0;  // from the seek to the frame with the photo's picture
};

struct Waits {
  bool ok = false;
  SeekWaits filling;  // while the track filled
  int seeks = 0;
  SeekWaits filled;  // as many seeks once it is full
  double clear = 0;  // clearing every track during the fill
  double close = 0;  // deleting the document during the fill
};

// Seeks onto the photos already in while the rest come in, each followed
// by the first frame there, then clears the project during a second fill,
// and deletes a third document mid-fill.
Waits MeasureWaits(std::vector<WCHAR*>& paths, int count) {
  Waits w;
  auto doc = NewDocument();
  tagVideoFrame frame{};
  if (!reallocFrame(frame, kWidth, kHeight)) return w;
  // A placeholder's picture follows when the document says it is ready,
  // with a seek to the same place, as the paused preview does.
  std::mutex m;
  std::condition_variable ready;
  int follows = 0;
  doc->SetPictureFollows([&] {
    std::lock_guard<std::mutex> g(m);
    ++follows;
    ready.notify_all();
  });
  auto seekAndPull = [&](int64_t position, SeekWaits& waits) {
    int seen = 0;
    {
      std::lock_guard<std::mutex> g(m);
      seen = follows;
    }
    const auto start = Clock::now();
    int64_t p = position;
    doc->Seek(p);
    waits.seek = std::max(waits.seek, Since(start));
    const auto pulled = Clock::now();
    bool placeholder = false;
    doc->GetNextPreviewFrame(frame, &placeholder);
    waits.frame = std::max(waits.frame, Since(pulled));
    while (placeholder) {
      {
        std::unique_lock<std::mutex> g(m);
        ready.wait(g, [&] { return follows != seen; });
        seen = follows;
      }
      p = position;
      doc->Seek(p);
      doc->GetNextPreviewFrame(frame, &placeholder);
    }
    waits.picture = std::max(waits.picture, Since(start));
  };
  doc->AddMedias(paths.data(), count, false);
  unsigned step = 0;
  for (int loaded; (loaded = doc->GetMediaCount()) < count;) {
    if (loaded == 0) {
      std::this_thread::yield();
      continue;
    }
    step = step * 1103515245u + 12345u;
    seekAndPull(int64_t(step % unsigned(loaded)) * 5 * kSecond + kSecond, w.filling);
    ++w.seeks;
  }
  doc->GetMediaList()->WaitForCompleteLoad();
  for (int i = 0; i < std::max(w.seeks, 4); ++i) {
    step = step * 1103515245u + 12345u;
    seekAndPull(int64_t(step % unsigned(count)) * 5 * kSecond + kSecond, w.filled);
  }
  doc->SetPictureFollows(nullptr);
  freeFrame(frame);
  doc->ClearAll();

  // Both closes start once a tenth of the photos are in, the decode thread
  // busy with the next.
  auto filling = [&](CTimeLineDoc& d) {
    d.AddMedias(paths.data(), count, false);
    while (d.GetMediaCount() < std::max(1, count / 10)) std::this_thread::yield();
  };
  filling(*doc);
  auto start = Clock::now();
  doc->ClearAll();
  w.clear = Since(start);
  filling(*doc);
  start = Clock::now();
  doc.reset();
  w.close = Since(start);
  w.ok = true;
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  int largest = qvbench::Quick() ? 8 : 160;
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busy") == 0)
      busy = true;
    else
      largest = std::max(8, std::atoi(argv[i]));
  }
  if (InitializeBasekit() != 0 || QVInitializeMedialib() != 1 || OrvoInitializeMultiStyles() != 1) return 1;
  const fs::path dir = fs::temp_directory_path() / ("load-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("generating %d photos of %d x %d, linked under %d names...\n", kDistinctPhotos, kPhotoWidth,
              kPhotoHeight, largest);
  std::vector<fs::path> distinct;
  for (int i = 0; i < kDistinctPhotos; ++i) {
    distinct.push_back(dir / ("source" + std::to_string(i) + ".jpg"));
    WritePhoto(distinct.back(), i);
  }
  std::vector<std::u16string> names;
  for (int i = 0; i < largest; ++i) {
    const fs::path link = dir / ("photo" + std::to_string(i) + ".jpg");
    fs::create_hard_link(distinct[size_t(i) % distinct.size()], link);
    names.push_back(win32::FromUtf8(link.string()));
  }
  std::vector<WCHAR*> paths;
  for (auto& n : names) paths.push_back(n.data());
  std::optional<qvbench::BusyCores> others;
  if (busy) {
    others.emplace(19);
    std::printf("beside %u busy loops at niceness 19\n", qvbench::BusyCores::Cores());
  }

  TimedLoad(paths, kDistinctPhotos);  // files in the page cache, libraries warm
  const double fullDecode = FullDecodeSeconds(distinct);
  std::vector<Load> loads;
  for (int count : {5, largest / 4, largest}) {
    loads.push_back(TimedLoad(paths, count));
    if (loads.back().seconds < 0) return 1;
  }
  for (const Load& l : loads)
    std::printf("%4d photos: loaded in %6.2f s = %5.1f ms a photo, %7.1f MiB = %.3f MiB a photo\n", l.photos,
                l.seconds, l.seconds * 1000 / l.photos, l.bytes / kMiB, l.bytes / kMiB / l.photos);
  const Load& mid = loads[1];
  const Load& big = loads[2];
  const double slope = (big.bytes - mid.bytes) / kMiB / double(big.photos - mid.photos);
  const double timeSlope = (big.seconds - mid.seconds) / double(big.photos - mid.photos);
  std::printf("memory slope %d -> %d photos: %.3f MiB a photo (target <= 0.15)\n", mid.photos, big.photos, slope);
  std::printf("time per photo %d against %d photos: %.2fx (1.00 is linear)\n", big.photos, mid.photos,
              (big.seconds / big.photos) / (mid.seconds / mid.photos));
  std::printf("loading %d photos %.2f s, decoding them at full size %.2f s: ratio %.2f (target <= 0.33)\n",
              big.photos, big.seconds, fullDecode * big.photos, big.seconds / (fullDecode * big.photos));
  std::printf("marginal load %.1f ms a photo, full-size decode %.1f ms a photo\n", timeSlope * 1000,
              fullDecode * 1000);

  const Waits w = MeasureWaits(paths, largest);
  if (!w.ok) {
    std::fprintf(stderr, "no frame to pull into\n");
    return 1;
  }
  std::printf("during the fill: longest of %d seeks %.1f ms (%.1f ms once filled), clearing %.1f ms, closing %.1f ms "
              "(target < 100 ms)\n",
              w.seeks, w.filling.seek * 1000, w.filled.seek * 1000, w.clear * 1000, w.close * 1000);
  std::printf("first frame after a seek: longest %.1f ms during the fill, %.1f ms once filled (target < 100 ms)\n",
              w.filling.frame * 1000, w.filled.frame * 1000);
  std::printf("the photo's picture after a seek: longest %.1f ms during the fill, %.1f ms once filled\n",
              w.filling.picture * 1000, w.filled.picture * 1000);
  fs::remove_all(dir);
  OrvoDeinitializeMultiStyles();
  constexpr double kTarget = 0.1;
  const double longest = std::max({w.filling.seek, w.filled.seek, w.filling.frame, w.filled.frame, w.clear, w.close});
  return qvbench::Verdict(longest < kTarget);
}
