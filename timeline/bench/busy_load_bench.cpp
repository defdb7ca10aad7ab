// A waiting add of 40 photos to the media track, on an idle machine and
// beside busy loops on every core. The track's decode thread runs at the
// lowest priority: it must still get a fair share of the machine, not only
// what busy work leaves over. Prints both times and their ratio (target:
// at most 5).
//
//   busy_load_bench [photos]   (default 40, 4 with QV_BENCH_QUICK=1)
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "TimeLineDoc.h"
#include "bench_busy.h"
#include "bench_quick.h"
#include "win32/wstring.h"

namespace fs = std::filesystem;

namespace {

// A 2-megapixel photo-like picture, different for each index.
void WritePhoto(const fs::path& path, int index) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 1920, 1080);
  sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((index * 37 + 150) % 360, 200, 90));
  p.fillRect(image.rect(), sky);
  for (int i = 0; i < 30; ++i) {
    p.setBrush(QColor::fromHsv((index * 13 + i * 29) % 360, 180, 200, 160));
    p.drawEllipse((i * 311 + index * 97) % 1800, (i * 173 + index * 41) % 1000, 60 + i * 7, 40 + i * 5);
  }
  p.end();
  image.save(QString::fromStdString(path.string()), "JPG", 90);
}

// Seconds for one waiting add of every photo to a fresh document, negative
// when a photo was not added.
double TimedAdd(std::vector<std::u16string>& paths) {
  std::vector<WCHAR*> list;
  for (auto& p : paths) list.push_back(p.data());
  CTimeLineDoc doc;
  const auto start = std::chrono::steady_clock::now();
  doc.AddMedias(list.data(), int(list.size()), true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (doc.GetMediaCount() == int(list.size())) return seconds;
  std::fprintf(stderr, "only %d photos added\n", doc.GetMediaCount());
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : qvbench::Quick() ? 4 : 40;
  if (InitializeBasekit() != 0 || QVInitializeMedialib() != 1 || OrvoInitializeMultiStyles() != 1) return 1;
  const fs::path dir = fs::temp_directory_path() / ("busy-load-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::u16string> paths;
  for (int i = 0; i < count; ++i) {
    const fs::path photo = dir / ("photo" + std::to_string(i) + ".jpg");
    WritePhoto(photo, i);
    paths.push_back(win32::FromUtf8(photo.string()));
  }
  TimedAdd(paths);  // files in the page cache, libraries warm
  const double idle = TimedAdd(paths);

  double loaded = 0;
  {
    const qvbench::BusyCores busy;
    loaded = TimedAdd(paths);
  }
  fs::remove_all(dir);
  if (idle < 0 || loaded < 0) return 1;
  std::printf("%d photos: idle %.2f s, beside %u busy loops %.2f s, ratio %.2f (target <= 5)\n", count, idle,
              qvbench::BusyCores::Cores(), loaded, loaded / idle);
  return 0;
}
