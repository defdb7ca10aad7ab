// Frames per second of a menu page with 64 texts drawn into 720 x 480,
// once with the static layer kept between frames and once rebuilt for
// every frame, measured in one run; the kept layer should be at least 3x
// faster.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Basekit.h"
#include "bench_quick.h"
#include "MenuDocument.h"
#include "MenuResMgr.h"

namespace {

// 0 when a frame was not drawn.
double FramesPerSecond(CMenuDocument& page, bool rebuild, int frames) {
  std::vector<uint32_t> pixels(720 * 480);
  tagVideoFrame frame{};
  frame.bits = reinterpret_cast<unsigned char*>(pixels.data());
  frame.width = 720, frame.height = 480, frame.pitch = 720 * 4, frame.size = 720 * 480 * 4;
  page.Seek(0);
  if (!page.GetNextVideoFrame(frame)) return 0;  // warm up: the layer, the fonts
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    if (rebuild) page.DropStaticLayer();
    page.Seek(0);
    if (!page.GetNextVideoFrame(frame)) return 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return frames / seconds;
}

}  // namespace

int main() {
  InitializeBasekit();
  SetMenuStorePath((std::filesystem::temp_directory_path() / "page-bench-store.dll").string());
  CMenuDocument page(1, CMenuDocument::kBuiltInTemplate, nullptr);
  for (int i = 0; i < 64; ++i) {
    MenuText t{};
    const char16_t caption[] = u"Chapter title on the menu";
    std::memcpy(t.caption, caption, sizeof caption);
    std::memcpy(t.font.face, u"DejaVu Sans", 24);
    t.font.size = 14 + i % 10;
    t.font.color = 0xFFFFFFFF - uint32_t(i) * 0x030201;
    t.pos = {20.0 + (i % 4) * 250, 10.0 + (i / 4) * 34};
    page.AddMenuText(&t);
  }
  const bool quick = qvbench::Quick();
  const double kept = FramesPerSecond(page, false, quick ? 3 : 60);
  const double rebuilt = FramesPerSecond(page, true, quick ? 2 : 20);
  if (kept <= 0 || rebuilt <= 0) {
    std::fprintf(stderr, "the menu page did not draw\n");
    return 1;
  }
  std::printf("menu page, 64 texts, 720 x 480: %.1f frames/s with the static layer kept, %.1f rebuilt each frame: "
              "%.1fx (target at least 3x)\n",
              kept, rebuilt, kept / rebuilt);
  DeleteMenuResMgr();
  return 0;
}
