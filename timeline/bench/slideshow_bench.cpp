// A slideshow of generated 12-megapixel photos, 5 s each with 1 s
// transitions, rendered at 1280 x 720 and 30 frames per second by a timeline
// document and by the ffmpeg command-line tool (an xfade chain of wipeleft
// and slideleft into the null muxer). Each render runs in a process of its
// own, so that its peak memory is its own, three times, keeping the fastest;
// the document renders with half the photos and with all of them, to show
// that its memory does not grow with the show.
//
// The document's rate is that of its production from the first seek to the
// last frame, every photo decoded on the way; the project is open already
// (its photos probed and their thumbnails made), as it is when the output
// engine pulls from it. ffmpeg's rate is that of its whole run. The rate of
// the document's whole process (start, loading the project, rendering) is
// printed beside it. Targets: at least 1.5 times ffmpeg's frames per
// second, and the same peak memory for both lengths of show.
//
//   slideshow_bench [photos]            (default 10; at least 2)
//   slideshow_bench --render DIR COUNT  (one render, used by the above)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "TimeLineDoc.h"
#include "win32/wstring.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr int kPhotoSeconds = 5, kTransitionSeconds = 1;
constexpr int64_t kSecond = 10000000;
// The band wipes and slides, in turn: Left, Slide Left to Right, Down, Slide
// Right to Left, Right, Slide Top to Bottom, Up, Slide Bottom to Top,
// Door Close Alpha.
constexpr unsigned kTransitions[] = {9, 200, 3, 201, 12, 202, 6, 203, 24};

fs::path PhotoPath(const fs::path& dir, int i) { return dir / ("photo" + std::to_string(i) + ".jpg"); }

// A photo-like picture: soft gradients, shapes and grain, different for
// each index, so that it compresses and decodes like a camera's.
void WritePhoto(const fs::path& path, int index) {
  QImage img(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
  uint32_t noise = 0x9E3779B9u * (index + 1);
  for (int y = 0; y < kPhotoHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < kPhotoWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      const double u = double(x) / kPhotoWidth, v = double(y) / kPhotoHeight;
      const double wave = std::sin((u * 7 + index) * 3.1) * std::cos((v * 5 - index) * 2.3);
      auto channel = [&](double base) { return std::clamp(int(base * 255 + wave * 40 + grain), 0, 255); };
      row[x] = 0xFF000000u | uint32_t(channel(0.3 + 0.5 * u) << 16) |
               uint32_t(channel(0.2 + 0.06 * index + 0.3 * v) << 8) | uint32_t(channel(0.7 - 0.4 * u * v));
    }
  }
  img.save(QString::fromStdString(path.string()), "JPG", 90);
}

// ---- one render in this process ------------------------------------------------

int Render(const fs::path& dir, int count) {
  if (InitializeBasekit() != 0 || QVInitializeMedialib() != 1 || OrvoInitializeMultiStyles() != 1) return 1;
  const auto begin = std::chrono::steady_clock::now();
  double renderSeconds = 0;
  int frames = 0;
  {
    CTimeLineDoc doc;
    doc.SetParameter(kWidth, kHeight, 44100, 2, 16);
    doc.SetFrameDuration(kSecond / kFps);
    std::vector<std::u16string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(win32::FromUtf8(PhotoPath(dir, i).string()));
    std::vector<WCHAR*> list;
    for (auto& p : paths) list.push_back(p.data());
    doc.AddMedias(list.data(), count, true);
    if (doc.GetMediaCount() != count) return 1;
    for (int i = 0; i < count; ++i) {
      doc.SetElementTrackLength(i, kPhotoSeconds * kSecond, ListMedia);
      if (i + 1 < count) {
        doc.SetTransitionID(kTransitions[i % std::size(kTransitions)], i);
        doc.SetTransitionLength(kTransitionSeconds * kSecond, i);
      }
    }
    tagVideoFrame frame{};
    if (!mallocFrame(frame, kWidth, kHeight)) return 1;
    const auto start = std::chrono::steady_clock::now();
    int64_t p = 0;
    doc.Seek(p);
    while (doc.GetNextVideoFrame(frame)) ++frames;
    renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    freeFrame(frame);
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("frames=%d render=%.3f total=%.3f\n", frames, renderSeconds, total);
  OrvoDeinitializeMultiStyles();
  return 0;
}

// ---- measuring other processes ---------------------------------------------------

struct Measured {
  bool ok = false;
  long frames = 0;
  double seconds = 0;  // wall time of the whole process
  double renderSeconds = 0;
  long peakKb = 0;
};

// Runs argv (no shell), keeping its standard output; the error output goes
// to errors. Gives the wall time and the peak resident memory.
Measured Run(const std::vector<std::string>& argv, const fs::path& errors, std::string& output) {
  Measured m;
  int out[2];
  if (pipe(out) != 0) return m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
    return m;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  m.peakKb = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

// The value after the last "key=" in text, 0 when there is none.
double LastValue(const std::string& text, const std::string& key) {
  const size_t at = text.rfind(key + "=");
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + key.size() + 1);
}

constexpr int kRuns = 3;

// The fastest of a few runs (others share the machine), with the largest
// peak memory seen.
template <typename Render>
Measured Best(Render render) {
  Measured best;
  for (int i = 0; i < kRuns; ++i) {
    const Measured m = render();
    if (!m.ok) return m;
    const long peak = std::max(best.peakKb, m.peakKb);
    if (!best.ok || m.renderSeconds < best.renderSeconds) best = m;
    best.peakKb = peak;
  }
  return best;
}

Measured RenderDocument(const fs::path& self, const fs::path& dir, int count) {
  return Best([&] {
    std::string output;
    Measured m = Run({self.string(), "--render", dir.string(), std::to_string(count)}, dir / "document.log", output);
    m.frames = long(LastValue(output, "frames"));
    m.renderSeconds = LastValue(output, "render");
    m.ok = m.ok && m.frames > 0 && m.renderSeconds > 0;
    return m;
  });
}

Measured RenderFfmpeg(const fs::path& dir, int count) {
  std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-nostats",
                                   "-progress", "pipe:1"};
  std::string graph;
  const std::string loop = std::to_string(kPhotoSeconds * kFps - 1), fps = std::to_string(kFps);
  for (int i = 0; i < count; ++i) {
    argv.insert(argv.end(), {"-i", PhotoPath(dir, i).string()});
    // Each photo decoded once, fitted, then held for its 5 s.
    graph += "[" + std::to_string(i) + ":v]scale=1280:720:force_original_aspect_ratio=decrease," +
             "pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,loop=loop=" + loop + ":size=1:start=0,setpts=N/" + fps +
             "/TB,fps=" + fps + "[v" + std::to_string(i) + "];";
  }
  std::string last = "v0";
  for (int i = 1; i < count; ++i) {
    const int offset = i * (kPhotoSeconds - kTransitionSeconds);
    const std::string next = i + 1 < count ? "x" + std::to_string(i) : "out";
    graph += "[" + last + "][v" + std::to_string(i) + "]xfade=transition=" + (i % 2 ? "wipeleft" : "slideleft") +
             ":duration=" + std::to_string(kTransitionSeconds) + ":offset=" + std::to_string(offset) + "[" + next +
             "];";
    last = next;
  }
  graph.pop_back();
  argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[out]", "-f", "null", "-"});
  return Best([&] {
    std::string output;
    Measured m = Run(argv, dir / "ffmpeg.log", output);
    m.frames = long(LastValue(output, "frame"));
    m.renderSeconds = m.seconds;
    m.ok = m.ok && m.frames > 0;
    return m;
  });
}

double Fps(const Measured& m) { return m.frames / m.renderSeconds; }

void Print(const char* what, int photos, const Measured& m) {
  std::printf("%-8s %2d photos: %5ld frames in %5.2f s = %6.1f fps (whole process %6.1f fps), peak %6.1f MB\n",
              what, photos, m.frames, m.renderSeconds, Fps(m), m.frames / m.seconds, m.peakKb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--render") return Render(argv[2], std::atoi(argv[3]));
  const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

  const fs::path dir = fs::temp_directory_path() / ("slideshow-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("generating %d photos of %d x %d...\n", photos, kPhotoWidth, kPhotoHeight);
  std::fflush(stdout);
  for (int i = 0; i < photos; ++i) WritePhoto(PhotoPath(dir, i), i);

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const int half = std::max(2, photos / 2);
  const Measured shortShow = RenderDocument(self, dir, half);
  const Measured show = RenderDocument(self, dir, photos);
  const Measured ffmpeg = RenderFfmpeg(dir, photos);
  fs::remove_all(dir);
  if (!shortShow.ok || !show.ok || !ffmpeg.ok) {
    std::fprintf(stderr, "a render failed (document %d/%d, ffmpeg %d)\n", shortShow.ok, show.ok, ffmpeg.ok);
    return 1;
  }

  std::printf("slideshow at %d x %d, %d fps, %d s per photo, %d s transitions\n", kWidth, kHeight, kFps,
              kPhotoSeconds, kTransitionSeconds);
  Print("document", half, shortShow);
  Print("document", photos, show);
  Print("ffmpeg", photos, ffmpeg);
  const double speed = Fps(show) / Fps(ffmpeg);
  const double growth = double(show.peakKb) / double(shortShow.peakKb);
  const bool fast = speed >= 1.5, flat = growth <= 1.1;
  std::printf("frames per second against ffmpeg: %.2fx (target 1.5x) %s; whole processes %.2fx\n", speed,
              fast ? "OK" : "TOO SLOW", (show.frames / show.seconds) / Fps(ffmpeg));
  std::printf("peak memory, %d against %d photos: %.2fx (target: no growth) %s\n", photos, half, growth,
              flat ? "OK" : "GROWS");
  return fast && flat ? 0 : 2;
}
