// Time per 720 x 576 frame of each 3D transition, beside a plain per-pixel
// crossfade of the same frames in the same run (the yardstick a frame of
// the simplest 2D transition costs).
#include <benchmark/benchmark.h>

#include "render/d3dtransitions.h"
#include "test_support.h"

namespace {

constexpr int kWidth = 720, kHeight = 576;
constexpr int64_t kDuration = 10'000'000;

void Crossfade(benchmark::State& state) {
  TestFrame a = PictureA(kWidth, kHeight), b = PictureB(kWidth, kHeight), out(kWidth, kHeight);
  const int weight = 128;  // halfway, out of 256
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      const auto* pa = reinterpret_cast<const uint8_t*>(&a.at(0, y));
      const auto* pb = reinterpret_cast<const uint8_t*>(&b.at(0, y));
      auto* po = reinterpret_cast<uint8_t*>(&out.at(0, y));
      for (int i = 0; i < kWidth * 4; ++i) po[i] = static_cast<uint8_t>((pa[i] * (256 - weight) + pb[i] * weight) >> 8);
    }
    benchmark::DoNotOptimize(out.get()->bits);
  }
}
BENCHMARK(Crossfade)->Name("crossfade (per pixel)")->Unit(benchmark::kMillisecond)->UseRealTime();

void Transition3D(benchmark::State& state, D3DTransitionRow row) {
  TestFrame a = PictureA(kWidth, kHeight), b = PictureB(kWidth, kHeight), out(kWidth, kHeight);
  const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
  int64_t position = 0;
  for (auto _ : state) {
    if (!row.render(&frames, kDuration, position)) {
      state.SkipWithError("no 3D device");
      break;
    }
    position = (position + kDuration / 25) % kDuration;
  }
}

const bool registered = [] {
  for (const D3DTransitionRow& row : kD3DTransitionRows)
    benchmark::RegisterBenchmark(("3D transition " + std::to_string(row.id)).c_str(), Transition3D, row)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();  // the drawing runs on the renderer's own threads
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
