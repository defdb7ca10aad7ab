// The output engine against the ffmpeg tool on one slideshow: generated
// 12-megapixel photos, 5 s each, joined by 1 s band wipes and slides,
// exported by `outputjob` to H.264 1280 x 720 at 30 fps and to a PAL DVD
// (MPEG-2 720 x 576 at 25 fps), beside ffmpeg making the same show (an
// xfade chain and a silent stereo track, the same encoders, preset,
// bitrates and threads). Every run is a process of its own, three times,
// keeping the fastest.
//
// Printed ratios (targets): our frames per second over ffmpeg's (1.2x; for
// the DVD both count the title's frames, though ours also makes the menu
// and authors the disc);
// our whole time over the time of encoding the same frames already
// rendered, taken as ffmpeg re-encoding our own output (1.1x at most); our
// peak memory with all the photos over half of them (no growth).
//
//   output_bench [photos] [outputjob]   (default 10 photos; the outputjob
//                                        beside this program)
// QV_BENCH_QUICK=1: 2 photos, each of our runs once, without ffmpeg.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Basekit.h"
#include "Fmtcat.h"
#include "TimeLineDoc.h"
#include "bench_quick.h"
#include "libraries.h"
#include "win32/wstring.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoSeconds = 5, kTransitionSeconds = 1;
constexpr int64_t kSecond = 10000000;
// Band wipes and slides in turn (left, slide left to right, down, slide
// right to left, right, slide top to bottom, up, slide bottom to top).
constexpr unsigned kTransitions[] = {9, 200, 3, 201, 12, 202, 6, 203};

struct Timed {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;
};

// One process (no shell), its output thrown away, timed.
Timed RunOnce(const std::vector<std::string>& argv, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Timed t;
  const auto begin = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return t;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  t.peakKb = usage.ru_maxrss;
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

// The fastest of three (one in a quick run), with the largest peak memory
// seen.
Timed Best(const std::vector<std::string>& argv, const fs::path& log) {
  Timed best;
  for (int i = 0, runs = qvbench::Quick() ? 1 : 3; i < runs; ++i) {
    const Timed t = RunOnce(argv, log);
    if (!t.ok) {
      std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
      if (FILE* f = std::fopen(log.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) std::fputs(line, stderr);
        std::fclose(f);
      }
      return t;
    }
    const long peak = std::max(best.peakKb, t.peakKb);
    if (!best.ok || t.seconds < best.seconds) best = t;
    best.peakKb = peak;
  }
  return best;
}

fs::path Photo(const fs::path& dir, int i) { return dir / ("photo" + std::to_string(i) + ".jpg"); }

// A photo-like picture for each index: moving test pattern, a turned hue.
bool MakePhoto(const fs::path& dir, int i) {
  const std::string source = "testsrc2=size=4000x3000:rate=1:duration=1,hue=h=" + std::to_string(i * 37) +
                             ",noise=alls=12:allf=t";
  return RunOnce({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-frames:v", "1",
                  "-q:v", "3", Photo(dir, i).string()},
                 dir / "photo.log")
      .ok;
}

// The show as a project whose stored output is H.264 1280 x 720 at 30 fps.
bool MakeProject(const fs::path& dir, int photos, const fs::path& project) {
  CTimeLineDoc doc;
  std::vector<std::u16string> paths;
  for (int i = 0; i < photos; ++i) paths.push_back(win32::FromUtf8(Photo(dir, i).string()));
  std::vector<WCHAR*> list;
  for (auto& p : paths) list.push_back(p.data());
  doc.AddMedias(list.data(), photos, true);
  if (doc.GetMediaCount() != photos) return false;
  for (int i = 0; i < photos; ++i) {
    doc.SetElementTrackLength(i, kPhotoSeconds * kSecond, ListMedia);
    if (i + 1 < photos) {
      doc.SetTransitionID(kTransitions[i % std::size(kTransitions)], i);
      doc.SetTransitionLength(kTransitionSeconds * kSecond, i);
    }
  }
  tagFileFormatContext& block = *doc.GetOutFileFormat();
  if (!OrvoGetFileFormatDefaultByXmlID(1, 1, &block)) return false;
  block.resolution[0] = 1280;
  block.resolution[1] = 720;
  block.frameRate[0] = 30;
  block.frameRate[1] = 1;
  doc.SetOutXmlID(1, 1);
  return doc.WriteToFile(win32::FromUtf8(project.string()).c_str());
}

// ffmpeg's arguments for the same show: each photo fitted and held, an
// xfade chain of wipes and slides, a silent stereo track.
std::vector<std::string> FfmpegShow(const fs::path& dir, int photos, int width, int height, int fps,
                                    const std::string& finish = "") {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  std::string graph;
  const std::string size = std::to_string(width) + ":" + std::to_string(height);
  for (int i = 0; i < photos; ++i) {
    argv.insert(argv.end(), {"-i", Photo(dir, i).string()});
    graph += "[" + std::to_string(i) + ":v]scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size +
             ":(ow-iw)/2:(oh-ih)/2,setsar=1,loop=loop=" + std::to_string(kPhotoSeconds * fps - 1) +
             ":size=1:start=0,setpts=N/" + std::to_string(fps) + "/TB,fps=" + std::to_string(fps) + "[v" +
             std::to_string(i) + "];";
  }
  std::string last = "v0";
  for (int i = 1; i < photos; ++i) {
    const std::string next = i + 1 < photos || !finish.empty() ? "x" + std::to_string(i) : "out";
    graph += "[" + last + "][v" + std::to_string(i) + "]xfade=transition=" + (i % 2 ? "wipeleft" : "slideleft") +
             ":duration=" + std::to_string(kTransitionSeconds) +
             ":offset=" + std::to_string(i * (kPhotoSeconds - kTransitionSeconds)) + "[" + next + "];";
    last = next;
  }
  graph.pop_back();
  if (!finish.empty()) graph += ";[" + last + "]" + finish + "[out]";
  const int seconds = photos * kPhotoSeconds - (photos - 1) * kTransitionSeconds;
  argv.insert(argv.end(), {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000", "-filter_complex",
                           graph, "-map", "[out]", "-map", std::to_string(photos) + ":a", "-t",
                           std::to_string(seconds)});
  return argv;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = qvbench::Quick();
  const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : quick ? 2 : 10;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string outputjob = argc > 2 ? argv[2] : (self.parent_path() / "outputjob").string();
  if (!outputjob::StartLibraries()) return 1;
  const fs::path dir = fs::temp_directory_path() / ("output-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("generating %d photos of 4000 x 3000...\n", photos);
  std::fflush(stdout);
  bool ok = true;
  for (int i = 0; i < photos && ok; ++i) ok = MakePhoto(dir, i);
  const int half = std::max(2, photos / 2);
  ok = ok && MakeProject(dir, photos, dir / "show.pxs") && MakeProject(dir, half, dir / "half.pxs");
  outputjob::StopLibraries();
  if (!ok) {
    std::fprintf(stderr, "cannot make the show\n");
    return 1;
  }
  const int seconds = photos * kPhotoSeconds - (photos - 1) * kTransitionSeconds;
  const long hdFrames = seconds * 30L, dvdFrames = seconds * 25L;
  const fs::path log = dir / "run.log";

  const Timed ours = Best({outputjob, "video", (dir / "show.pxs").string(), (dir / "ours.mp4").string()}, log);
  // The DVD: our run also makes its 10 s menu page and authors the disc.
  const Timed oursDvd =
      Best({outputjob, "dvd", (dir / "dvd").string(), "--pal", "--16:9", "--ac3", (dir / "show.pxs").string()}, log);
  auto row = [](const char* what, long frames, const Timed& t) {
    std::printf("%-28s %5ld frames in %6.2f s = %6.1f fps, peak %6.1f MB\n", what, frames, t.seconds,
                frames / t.seconds, t.peakKb / 1024.0);
  };
  const long menuFrames = 10 * 25 + 1;
  if (quick) {
    fs::remove_all(dir);
    if (!ours.ok || !oursDvd.ok) return 1;
    std::printf("slideshow of %d photos, %d s (quick: ffmpeg not run)\n", photos, seconds);
    row("outputjob H.264 720p30", hdFrames, ours);
    row("outputjob DVD (with menu)", dvdFrames + menuFrames, oursDvd);
    return 0;
  }
  const Timed oursHalf = Best({outputjob, "video", (dir / "half.pxs").string(), (dir / "half.mp4").string()}, log);
  std::vector<std::string> ffHd = FfmpegShow(dir, photos, 1280, 720, 30);
  Append(ffHd, {"-c:v", "libx264", "-preset", "fast", "-b:v", "8000k", "-c:a", "aac", "-b:a", "160k", "-ar", "48000",
                (dir / "ffmpeg.mp4").string()});
  const Timed ffmpeg = Best(ffHd, log);
  const Timed preRendered = Best({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", (dir / "ours.mp4").string(),
                                  "-c:v", "libx264", "-preset", "fast", "-b:v", "8000k", "-c:a", "aac", "-b:a", "160k",
                                  (dir / "again.mp4").string()},
                                 log);
  std::vector<std::string> ffDvd = FfmpegShow(dir, photos, 1024, 576, 25, "scale=720:576,setsar=64/45");
  Append(ffDvd, {"-c:v", "mpeg2video", "-b:v", "6000k", "-maxrate", "9000k",
                 "-bufsize", "1835008", "-g", "15", "-bf", "2", "-c:a", "ac3", "-b:a", "192k", "-ar", "48000", "-f",
                 "dvd", "-muxrate", "10080000", "-packetsize", "2048", (dir / "ffmpeg.vob").string()});
  const Timed ffmpegDvd = Best(ffDvd, log);
  fs::remove_all(dir);
  if (!ours.ok || !oursHalf.ok || !ffmpeg.ok || !preRendered.ok || !oursDvd.ok || !ffmpegDvd.ok) return 1;

  std::printf("slideshow of %d photos, %d s\n", photos, seconds);
  row("outputjob H.264 720p30", hdFrames, ours);
  row("ffmpeg H.264 720p30", hdFrames, ffmpeg);
  row("ffmpeg re-encoding ours", hdFrames, preRendered);
  row("outputjob DVD (with menu)", dvdFrames + menuFrames, oursDvd);
  row("ffmpeg DVD title", dvdFrames, ffmpegDvd);
  const double speed = ffmpeg.seconds / ours.seconds;
  // The title's frames on both sides: the menu's are ours alone.
  const double dvdSpeed = ffmpegDvd.seconds / oursDvd.seconds;
  const double overhead = ours.seconds / preRendered.seconds;
  const double growth = double(ours.peakKb) / double(oursHalf.peakKb);
  std::printf("H.264 frames per second over ffmpeg's: %.2fx (target 1.2x)\n", speed);
  std::printf("DVD title frames per second over ffmpeg's: %.2fx (target 1.2x; counting our menu's frames too, as "
              "before: %.2fx)\n",
              dvdSpeed, dvdSpeed * double(dvdFrames + menuFrames) / dvdFrames);
  std::printf("whole time over encoding the rendered frames: %.2fx (target at most 1.10x)\n", overhead);
  std::printf("peak memory, %d over %d photos: %.2fx (target: no growth)\n", photos, half, growth);
  return speed >= 1.2 && dvdSpeed >= 1.2 && overhead <= 1.1 && growth <= 1.1 ? 0 : 2;
}
