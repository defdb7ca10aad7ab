// How fast a 720p clip loads and decodes on one core: pictures at the
// output size and its sound, against the clip's own running time. The
// target is at least 3 times real time. A quick run (QV_BENCH_QUICK=1)
// decodes a 1 s clip.
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Medialib.h"
#include "bench_quick.h"
#include "media_fixtures.h"

namespace fs = std::filesystem;

// Pins itself to one core, writes a test clip, then times loading it and pulling all its pictures
// and sound through one clip object. The pin comes before the library starts, because on Linux new
// threads inherit the affinity of their creator. Writing the clip is not timed. Its folder is
// removed before the decoded counts are checked, and the verdict on the speed becomes the exit
// code.
int main() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
  sched_setaffinity(0, sizeof one, &one);

  QVInitializeMedialib();
  const fs::path dir = fs::temp_directory_path() / ("medialib-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "clip720.mp4";
  fixtures::VideoSpec spec;
  spec.width = 1280;
  spec.height = 720;
  spec.fps = 25;
  spec.seconds = qvbench::Quick() ? 1 : 10;
  spec.h264 = true;
  spec.texture = true;
  fixtures::WriteVideo(file, spec);

  const auto begin = std::chrono::steady_clock::now();
  const std::u16string path = fixtures::U16(file);
  CClipObject clip(path.c_str());
  int w = 1280, h = 720, rate = 44100, channels = 2, bits = 16;
  if (!clip.Initialize() || !clip.LoadData(&w, &h, &rate, &channels, &bits)) {
    std::fprintf(stderr, "the clip did not load\n");
    return 1;
  }
  fixtures::OwnedFrame frame(w, h);
  const int64_t length = clip.GetActualLength();
  int frames = 0;
  // At 25 frames per second the step is 400000 units of 100 ns, or 40 ms.
  for (int64_t t = 0; t < length; t += 10000000 / spec.fps)
    if (clip.GetNextVideoFrame(frame.frame, t, length)) ++frames;
  auto audio = std::make_unique<tagAudioFrame>();
  int64_t bytes = 0;
  // Each pull overwrites valid with the bytes delivered, so the request of 8192 is set again
  // before the next one.
  for (audio->valid = 8192; clip.GetNextAudioFrame(*audio); audio->valid = 8192) bytes += audio->valid;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  fs::remove_all(dir);
  if (frames == 0 || bytes == 0) {
    std::fprintf(stderr, "no pictures or no sound were decoded\n");
    return 1;
  }

  // Length is in 100-ns units: 10 s of media decoded in 2 s gives 5.0.
  const double ratio = (length / 1e7) / seconds;
  std::printf("720p clip: %.1f s of media (%d frames, %lld PCM bytes) in %.2f s on one core: %.1fx real time "
              "(target 3x) %s\n",
              length / 1e7, frames, static_cast<long long>(bytes), seconds, ratio, ratio >= 3.0 ? "OK" : "TOO SLOW");
  return qvbench::Verdict(ratio >= 3.0);
}
