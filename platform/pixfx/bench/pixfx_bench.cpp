// Time per 1280 x 720 frame of every effect at its defaults, sliced and
// single-threaded, beside the time of one frame copy measured in the same
// run ("copies" = effect time / copy time).
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "VideoFrame.h"
#include "bench_main.h"
#include "pixfx.h"
#include "slices.h"

namespace {

constexpr int kW = 1280, kH = 720;

// Owns the two frames that all benchmarks here share; both are freed when the program ends.
struct Frames {
  tagVideoFrame src{}, dst{};
  Frames() {
    mallocFrame(src, kW, kH);
    mallocFrame(dst, kW, kH);
    auto* p = reinterpret_cast<uint32_t*>(src.bits);
    // Opaque gradient, with rows addressed as packed runs of kW pixels. At x = 300, y = 5 red is
    // 44, green 5 and blue 41, giving 0xFF2C0529.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p[y * kW + x] = 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x ^ y) & 0xFF);
    copyFrame(dst, src);
  }
  ~Frames() {
    freeFrame(src);
    freeFrame(dst);
  }
};

Frames& Shared() {
  static Frames f;
  return f;
}

// Median nanoseconds of one copyFrame, taken once.
double CopyNanoseconds() {
  // The static initialiser measures once, so every effect is divided by the same copy time.
  // nth_element places only the middle of the 60 runs, index 30, which is all a median needs and
  // which a few slow runs hardly move.
  static const double ns = [] {
    Frames& f = Shared();
    std::vector<double> runs;
    for (int i = 0; i < 60; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      copyFrame(f.dst, f.src);
      // Makes the compiler treat the copied pixels as used, so the copy is not optimised away.
      benchmark::ClobberMemory();
      runs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
  }();
  return ns;
}

void BM_FrameCopy(benchmark::State& state) {
  Frames& f = Shared();
  for (auto _ : state) {
    copyFrame(f.dst, f.src);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

struct Defaults {
  std::vector<tagEffectValues> effects;
  std::vector<std::string> names;
};

int QV_STDCALL TakeDefault(const tagEffectParam* p, void* user) {
  auto* v = static_cast<tagEffectValues*>(user);
  v->values[p->index] = p->defaultValue;
  return 1;
}

int QV_STDCALL TakeEffect(const tagEffectDesc* d, void* user) {
  auto* all = static_cast<Defaults*>(user);
  // The values start at zero and stay so for an effect without parameters, whose enumParams is
  // null.
  tagEffectValues v{d->id, {}};
  if (d->enumParams) d->enumParams(d->id, TakeDefault, &v);
  all->effects.push_back(v);
  std::string name;
  // Narrows each UTF-16 unit to one char, which keeps ASCII names intact.
  for (const WCHAR* c = d->name; *c; ++c) name += char(*c);
  all->names.push_back(name);
  return 1;
}

void BM_Effect(benchmark::State& state, tagEffectValues values, int threads) {
  Frames& f = Shared();
  // Taken before t0, because the first call runs the 60 copies and would otherwise count towards
  // the effect's time.
  const double copyNs = CopyNanoseconds();
  pixfx::SetSliceThreads(threads);
  const auto t0 = std::chrono::steady_clock::now();
  // The effect works in place and dst is not restored, so each pass takes the previous pass's
  // result as input.
  for (auto _ : state) {
    if (!OrvoDoEffect(&f.dst, &values, 0)) {
      pixfx::SetSliceThreads(0);
      qvbench::Fail(state, "the effect did not run");
      return;
    }
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  // The thread setting outlasts this call, so both exits put it back to 0, the value the sliced
  // runs use.
  pixfx::SetSliceThreads(0);
  // Mean time per pass over copy time: 100 passes in 200 ms are 2 ms each, so a 0.5 ms copy gives
  // 4.
  state.counters["copies"] = ns / double(state.iterations()) / copyNs;
}

void RegisterEffects() {
  static Defaults all;
  OrvoEnumEffect(TakeEffect, &all);
  for (size_t i = 0; i < all.effects.size(); ++i) {
    benchmark::RegisterBenchmark(("BM_Effect/" + all.names[i]).c_str(), BM_Effect, all.effects[i], 0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Effect/" + all.names[i] + "/single").c_str(), BM_Effect, all.effects[i], 1)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterEffects();
  return qvbench::RunBenchmarks(argc, argv);
}
