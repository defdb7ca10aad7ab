// A slideshow of generated 12-megapixel photos, 5 s each with 1 s
// transitions, rendered at 30 frames per second by a timeline document and
// by the ffmpeg command-line tool (an xfade chain of wipeleft and slideleft
// into the null muxer), at 1280 x 720, 1920 x 1080 and 3840 x 2160. Each
// render runs in a process of its own, so that its peak memory is its own,
// a few times in turn with the others, keeping the fastest. The document
// is pulled as the output engine pulls it, into a ring of frames it only
// reads.
//
// The fair ratio sets whole process against whole process: the document's
// (start, loading the photos, their probes and thumbnails, rendering)
// against ffmpeg's, ffmpeg decoding each JPEG at the same reduced size the
// document's reader does (-lowres: the largest power-of-two reduction that
// still covers the size the show needs). Targets: at least 3x, 2.5x and 2x
// ffmpeg's frames per second at the three sizes. Printed beside it, the
// earlier ratio: the document's production alone, from the first seek to the
// last frame (the project open already, as when the output engine pulls
// from it), against ffmpeg's whole run decoding every photo at full size.
// Then the peak memory of shows of 5, 40 and 160 photos (hard links to the
// generated ones): at most 0.15 MiB more per photo.
//
// Then the document alone at 3840 x 2160 held to 1, 4 and every core (the
// render time should fall at least 2x from 1 to 4), and a pan/zoom show:
// each photo slowly zooming in, without transitions, beside ffmpeg's
// zoompan on the same photos at 1280 x 720, on the same fair terms (target:
// at least 1.5x its frames per second). Last, a checksum of every pixel of a
// short show of each kind, to compare builds by.
//
// QV_BENCH_QUICK=1: 2 photos, one round of the 720p show and of the pan/zoom
// show against ffmpeg, nothing else.
//
//   slideshow_bench [photos]            (default 10; at least 2)
//   slideshow_bench --render DIR COUNT WIDTH HEIGHT KIND CPUS
//       (one render, used by the above; KIND show, zoom, show-sum or
//       zoom-sum; CPUS 0 for every core)
//   slideshow_bench --photos DIR COUNT   (only writes the photos, to
//       profile single renders with)
#include <fcntl.h>
#include <sched.h>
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
#include <functional>
#include <string>
#include <vector>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "MultiTransitionObject.h"
#include "TimeLineDoc.h"
#include "bench_quick.h"
#include "win32/wstring.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
struct Size {
  int width, height;
  double target;  // the least speed against ffmpeg
};
constexpr Size kSizes[] = {{1280, 720, 3}, {1920, 1080, 2.5}, {3840, 2160, 2}};
constexpr Size k720 = kSizes[0], k2160 = kSizes[2];
constexpr double kZoomTo = 1.2;  // the pan/zoom show's slow zoom
constexpr double kZoomTarget = 1.5;  // the least speed against zoompan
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

// Keeps this process on its first cpus cores (0: all of them).
void HoldToCores(int cpus) {
  cpu_set_t mask;
  if (cpus <= 0 || sched_getaffinity(0, sizeof mask, &mask) != 0) return;
  cpu_set_t held;
  CPU_ZERO(&held);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < cpus; ++c)
    if (CPU_ISSET(c, &mask)) {
      CPU_SET(c, &held);
      ++n;
    }
  sched_setaffinity(0, sizeof held, &held);
}

// FNV-1a over the frame's pixels, row by row.
uint64_t Hash(uint64_t h, const tagVideoFrame& f) {
  for (int y = 0; y < f.height; ++y) {
    const unsigned char* row = f.bits + static_cast<ptrdiff_t>(y) * f.pitch;
    for (int x = 0; x < f.width * 4; ++x) h = (h ^ row[x]) * 0x100000001B3ull;
  }
  return h;
}

int Render(const fs::path& dir, int count, int width, int height, const std::string& kind, int cpus) {
  HoldToCores(cpus);
  if (InitializeBasekit() != 0 || QVInitializeMedialib() != 1 || OrvoInitializeMultiStyles() != 1) return 1;
  const bool zoom = kind.starts_with("zoom"), sum = kind.ends_with("-sum");
  const auto begin = std::chrono::steady_clock::now();
  double renderSeconds = 0;
  int frames = 0;
  uint64_t checksum = 0xCBF29CE484222325ull;
  {
    CTimeLineDoc doc;
    doc.SetParameter(width, height, 44100, 2, 16);
    doc.SetFrameDuration(kSecond / kFps);
    std::vector<std::u16string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(win32::FromUtf8(PhotoPath(dir, i).string()));
    std::vector<WCHAR*> list;
    for (auto& p : paths) list.push_back(p.data());
    doc.AddMedias(list.data(), count, true);
    if (doc.GetMediaCount() != count) return 1;
    for (int i = 0; i < count; ++i) {
      doc.SetElementTrackLength(i, kPhotoSeconds * kSecond, ListMedia);
      if (zoom) {
        ObjectMotion motion;
        motion.states[1].zoom = kZoomTo;
        CMultiTransitionObject* element = doc.GetMediaObject(i);
        if (!element || !element->SetObjectMotion(0, motion)) return 1;
      } else if (i + 1 < count) {
        doc.SetTransitionID(kTransitions[i % std::size(kTransitions)], i);
        doc.SetTransitionLength(kTransitionSeconds * kSecond, i);
      }
    }
    // Pulled as the output engine pulls: into a ring of four frames, each
    // still holding what it was given when its turn comes again.
    tagVideoFrame ring[4] = {};
    for (tagVideoFrame& frame : ring)
      if (!mallocFrame(frame, width, height)) return 1;
    const auto start = std::chrono::steady_clock::now();
    int64_t p = 0;
    doc.Seek(p);
    for (;;) {
      tagVideoFrame& frame = ring[frames % std::size(ring)];
      if (!(frames < int(std::size(ring)) ? doc.GetNextVideoFrame(frame) : doc.GetNextVideoFrameInPlace(frame))) break;
      ++frames;
      if (sum) checksum = Hash(checksum, frame);
    }
    renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (tagVideoFrame& frame : ring) freeFrame(frame);
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("frames=%d render=%.3f total=%.3f checksum=%016llx\n", frames, renderSeconds, total,
              static_cast<unsigned long long>(checksum));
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

// The fastest of a few runs (others share the machine), with the largest
// peak memory seen.
template <typename Render>
Measured Best(int runs, Render render) {
  Measured best;
  for (int i = 0; i < runs; ++i) {
    const Measured m = render();
    if (!m.ok) return m;
    const long peak = std::max(best.peakKb, m.peakKb);
    if (!best.ok || m.renderSeconds < best.renderSeconds) best = m;
    best.peakKb = peak;
  }
  return best;
}

struct Show {
  int count;
  Size size;
  std::string kind = "show";
  int cpus = 0;
};

Measured RenderDocument(const fs::path& self, const fs::path& dir, const Show& show, int runs,
                        std::string* checksum = nullptr) {
  return Best(runs, [&] {
    std::string output;
    Measured m = Run({self.string(), "--render", dir.string(), std::to_string(show.count),
                      std::to_string(show.size.width), std::to_string(show.size.height), show.kind,
                      std::to_string(show.cpus)},
                     dir / "document.log", output);
    m.frames = long(LastValue(output, "frames"));
    m.renderSeconds = LastValue(output, "render");
    m.ok = m.ok && m.frames > 0 && m.renderSeconds > 0;
    const size_t at = output.rfind("checksum=");
    if (checksum && at != std::string::npos) *checksum = output.substr(at + 9, 16);
    return m;
  });
}

// The JPEG decoder's reduction (ffmpeg's -lowres: 1/2, 1/4, 1/8) matching
// the document's reader, which decodes a photo at the largest power-of-two
// reduction no smaller than the picture the show needs.
int LowresFor(const Show& show) {
  const double zoom = show.kind.starts_with("zoom") ? kZoomTo : 1;
  const double needW = show.size.width * zoom, needH = show.size.height * zoom;
  // The photo fitted into that size, aspect kept.
  const double fit = std::min(needW / kPhotoWidth, needH / kPhotoHeight);
  const long fitW = std::max(1L, std::lround(kPhotoWidth * fit)), fitH = std::max(1L, std::lround(kPhotoHeight * fit));
  const long reduction = std::min(kPhotoWidth / fitW, kPhotoHeight / fitH);
  int level = 0;
  while (level < 3 && reduction >= 2 << level) ++level;
  return level;
}

// lowres: ffmpeg's JPEG decoder reduction, 0 for full size.
Measured RenderFfmpeg(const fs::path& dir, const Show& show, int runs, int lowres = 0) {
  std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-nostats",
                                   "-progress", "pipe:1"};
  std::string graph;
  const std::string fps = std::to_string(kFps);
  const std::string w = std::to_string(show.size.width), h = std::to_string(show.size.height);
  const bool zoom = show.kind == "zoom";
  for (int i = 0; i < show.count; ++i) {
    if (lowres > 0) argv.insert(argv.end(), {"-lowres", std::to_string(lowres)});
    argv.insert(argv.end(), {"-i", PhotoPath(dir, i).string()});
    const std::string in = "[" + std::to_string(i) + ":v]", out = "[v" + std::to_string(i) + "];";
    if (zoom) {
      // Fitted at the largest zoom's size, then zoomed slowly into its
      // centre for the photo's 5 s.
      const std::string zw = std::to_string(int(show.size.width * kZoomTo));
      const std::string zh = std::to_string(int(show.size.height * kZoomTo));
      const int frames = kPhotoSeconds * kFps;
      graph += in + "scale=" + zw + ":" + zh + ":force_original_aspect_ratio=decrease,pad=" + zw + ":" + zh +
               ":(ow-iw)/2:(oh-ih)/2,setsar=1,zoompan=z='1+" + std::to_string(kZoomTo - 1) + "*on/" +
               std::to_string(frames - 1) + "':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=" +
               std::to_string(frames) + ":s=" + w + "x" + h + ":fps=" + fps + out;
      continue;
    }
    // Each photo decoded once, fitted, then held for its 5 s.
    graph += in + "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease," + "pad=" + w + ":" + h +
             ":(ow-iw)/2:(oh-ih)/2,setsar=1,loop=loop=" + std::to_string(kPhotoSeconds * kFps - 1) +
             ":size=1:start=0,setpts=N/" + fps + "/TB,fps=" + fps + out;
  }
  if (zoom) {
    for (int i = 0; i < show.count; ++i) graph += "[v" + std::to_string(i) + "]";
    graph += "concat=n=" + std::to_string(show.count) + ":v=1:a=0[out]";
  } else {
    std::string last = "v0";
    for (int i = 1; i < show.count; ++i) {
      const int offset = i * (kPhotoSeconds - kTransitionSeconds);
      const std::string next = i + 1 < show.count ? "x" + std::to_string(i) : "out";
      graph += "[" + last + "][v" + std::to_string(i) + "]xfade=transition=" + (i % 2 ? "wipeleft" : "slideleft") +
               ":duration=" + std::to_string(kTransitionSeconds) + ":offset=" + std::to_string(offset) + "[" + next +
               "];";
      last = next;
    }
    graph.pop_back();
  }
  argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[out]", "-f", "null", "-"});
  return Best(runs, [&] {
    std::string output;
    Measured m = Run(argv, dir / "ffmpeg.log", output);
    m.frames = long(LastValue(output, "frame"));
    m.renderSeconds = m.seconds;
    m.ok = m.ok && m.frames > 0;
    return m;
  });
}

double Fps(const Measured& m) { return m.frames / m.renderSeconds; }
double WholeFps(const Measured& m) { return m.frames / m.seconds; }

// Keeps the faster of two measures (the larger peak memory), a failure
// winning so that it is seen.
void KeepBest(Measured& best, const Measured& m) {
  if (!m.ok) {
    best = m;
    return;
  }
  if (best.ok && m.renderSeconds >= best.renderSeconds) {
    best.peakKb = std::max(best.peakKb, m.peakKb);
    return;
  }
  const long peak = std::max(best.peakKb, m.peakKb);
  best = m;
  best.peakKb = peak;
}

// Renders taken in turn, one of each per round, so that the machine's other
// work weighs on all of them alike; the fastest of each.
std::vector<Measured> InTurn(int rounds, const std::vector<std::function<Measured()>>& renders) {
  std::vector<Measured> best(renders.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < renders.size(); ++i) {
      const Measured m = renders[i]();
      if (r == 0)
        best[i] = m;
      else
        KeepBest(best[i], m);
    }
  return best;
}

void Print(const char* what, const Show& show, const Measured& m) {
  std::printf("%-8s %2d photos %4d x %4d%s: %5ld frames in %6.2f s = %6.1f fps (whole process %6.1f fps), "
              "peak %6.1f MB\n",
              what, show.count, show.size.width, show.size.height, show.cpus ? " (cores held)" : "", m.frames,
              m.renderSeconds, Fps(m), m.frames / m.seconds, m.peakKb / 1024.0);
  std::fflush(stdout);
}

bool Failed(const char* what, const Measured& m) {
  if (!m.ok) std::fprintf(stderr, "a render failed: %s\n", what);
  return !m.ok;
}

// The document beside ffmpeg decoding at the document's reduced size and
// at full size, in turn for rounds rounds. Prints the fair ratio (whole
// processes, the same decode size) against the target, and the earlier one
// beside it (the document's production alone against ffmpeg decoding at
// full size). False when a render failed.
template <typename Verdict>
bool AgainstFfmpeg(const fs::path& self, const fs::path& dir, const Show& show, int rounds, const char* what,
                   Verdict verdict) {
  const int lowres = LowresFor(show);
  std::vector<std::function<Measured()>> renders = {[&] { return RenderDocument(self, dir, show, 1); },
                                                    [&] { return RenderFfmpeg(dir, show, 1, lowres); }};
  if (lowres > 0) renders.push_back([&] { return RenderFfmpeg(dir, show, 1); });
  const std::vector<Measured> m = InTurn(rounds, renders);
  const Measured &document = m[0], &reduced = m[1], &full = m.back();
  if (Failed("document", document) || Failed("ffmpeg", reduced) || Failed("ffmpeg at full size", full)) return false;
  const bool zoom = show.kind.starts_with("zoom");
  Print("document", show, document);
  Print(zoom ? "zoompan" : "ffmpeg", show, reduced);
  if (lowres > 0) Print(zoom ? "zoompan, full-size decode" : "ffmpeg, full-size decode", show, full);
  const double target = zoom ? kZoomTarget : show.size.target;
  const double fair = WholeFps(document) / WholeFps(reduced);
  const std::string decode = lowres > 0 ? "1/" + std::to_string(1 << lowres) : "full";
  std::printf("  %s at %d x %d, whole processes, ffmpeg's JPEG decode at %s size: %.2fx (target %.1fx) %s; "
              "the document's production alone against ffmpeg at full size: %.2fx\n",
              what, show.size.width, show.size.height, decode.c_str(), fair, target,
              verdict(fair >= target, "TOO SLOW"), Fps(document) / WholeFps(full));
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--render")
    return Render(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6], std::atoi(argv[7]));
  if (argc == 4 && std::string(argv[1]) == "--photos") {
    for (int i = 0; i < std::atoi(argv[3]); ++i) WritePhoto(PhotoPath(argv[2], i), i);
    return 0;
  }
  const bool quick = qvbench::Quick();
  const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : quick ? 2 : 10;

  const fs::path dir = fs::temp_directory_path() / ("slideshow-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("generating %d photos of %d x %d...\n", photos, kPhotoWidth, kPhotoHeight);
  std::fflush(stdout);
  for (int i = 0; i < photos; ++i) WritePhoto(PhotoPath(dir, i), i);
  const fs::path self = fs::read_symlink("/proc/self/exe");
  bool ok = true, met = true;
  auto verdict = [&](bool good, const char* bad) {
    met = met && good;
    return good ? "OK" : bad;
  };

  std::printf("slideshow, %d fps, %d s per photo, %d s transitions\n", kFps, kPhotoSeconds, kTransitionSeconds);
  for (const Size& size : kSizes) {
    if (quick && size.width != k720.width) continue;
    const int runs = quick ? 1 : size.width > 2000 ? 2 : 3;
    ok = AgainstFfmpeg(self, dir, {photos, size}, runs, "frames per second against ffmpeg", verdict);
    if (!ok) break;
  }

  // Memory: shows of 5, 40 and 160 photos at 720p, the photos beyond those
  // generated hard links to them.
  if (ok && !quick) {
    constexpr int kCounts[] = {5, 40, 160};
    std::error_code linked;
    for (int i = photos; i < kCounts[2] && !linked; ++i)
      fs::create_hard_link(PhotoPath(dir, i % photos), PhotoPath(dir, i), linked);
    double peak[std::size(kCounts)] = {};
    for (size_t i = 0; i < std::size(kCounts) && ok && !linked; ++i) {
      const Show show{kCounts[i], k720};
      const Measured m = RenderDocument(self, dir, show, 1);
      ok = !Failed("memory show", m);
      if (ok) Print("document", show, m);
      peak[i] = m.peakKb / 1024.0;
    }
    ok = ok && !linked;
    if (ok) {
      const double slope = (peak[2] - peak[0]) / (kCounts[2] - kCounts[0]);
      std::printf("  peak memory for %d, %d and %d photos: %.1f, %.1f and %.1f MiB, %.3f MiB per photo (target at "
                  "most 0.15) %s\n",
                  kCounts[0], kCounts[1], kCounts[2], peak[0], peak[1], peak[2], slope,
                  verdict(slope <= 0.15, "GROWS"));
    }
  }

  // Cores at the largest size, on the same show.
  const Show held[] = {{photos, k2160, "show", 1}, {photos, k2160, "show", 4}, {photos, k2160, "show", 0}};
  std::vector<Measured> cores;
  if (!quick)
    cores = InTurn(2, {[&] { return RenderDocument(self, dir, held[0], 1); },
                       [&] { return RenderDocument(self, dir, held[1], 1); },
                       [&] { return RenderDocument(self, dir, held[2], 1); }});
  for (size_t i = 0; i < cores.size(); ++i) {
    ok = ok && !Failed("held to cores", cores[i]);
    if (ok) Print("document", held[i], cores[i]);
  }
  if (ok && !quick) {
    const double one = cores[0].renderSeconds;
    const double four = one / cores[1].renderSeconds, all = one / cores[2].renderSeconds;
    std::printf("  render time at %d x %d, 1 core against 4: %.2fx (target 2x) %s; against every core: %.2fx\n",
                k2160.width, k2160.height, four, verdict(four >= 2, "DOES NOT SCALE"), all);
  }

  // Pan/zoom beside zoompan.
  if (ok) {
    ok = AgainstFfmpeg(self, dir, {photos, k720, "zoom"}, quick ? 1 : 3,
                       "pan/zoom frames per second against zoompan", verdict);
  }

  // What the frames hold, to compare builds by, on a short show.
  if (ok && !quick) {
    const int few = std::min(photos, 3);
    std::string show, zoom;
    ok = !Failed("checksum", RenderDocument(self, dir, {few, k720, "show-sum"}, 1, &show)) &&
         !Failed("checksum", RenderDocument(self, dir, {few, k720, "zoom-sum"}, 1, &zoom));
    if (ok) std::printf("checksum of every pixel, %d photos at 1280 x 720: show %s, pan/zoom %s\n", few,
                        show.c_str(), zoom.c_str());
  }
  fs::remove_all(dir);
  if (!ok) return 1;
  return qvbench::Verdict(met);
}
