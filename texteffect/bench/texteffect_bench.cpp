// Time per 1280 x 720 frame of every row of the three catalogues drawing a
// 20-character caption at 48 points halfway through its phase, beside one
// plain copy of such a frame measured in the same run. The "x_copy" counter
// is the row's time in frame copies; "ms" its wall time per frame (a row
// should stay under 1 ms), "cpu_ms" the processor time of all its threads
// per frame. Wall time: the painter may hand large fills to
// Qt's pool and wait for them, which the caller pays for.
//
// texteffect_bench --checksum prints one checksum of every pixel of every
// row drawn at several points of its phase, two sizes and two places (one
// over a half-transparent frame) instead: a change to how captions are
// drawn must leave it as it was. Each caption is drawn on a thread of its
// own: the font engine keeps state per thread that shifts later outlined
// glyphs by a fraction of a pixel after some earlier draws, so a thread's
// history would count too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "TextEffect.h"
#include "catalogue.h"
#include "gdiplus/gdiplus.h"
#include "text_canvas.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int64_t kSecond = 10000000;

// Seconds of one frame copy, the best of several.
double FrameCopySeconds() {
  texttest::TestFrame src(kW, kH), dst(kW, kH, 0);
  const size_t bytes = static_cast<size_t>(src.frame().pitch) * kH;
  double best = 1e9;
  for (int i = 0; i < 50; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(dst.frame().bits, src.frame().bits, bytes);
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Processor time of every thread of the process.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void FrameCopy(benchmark::State& state) {
  texttest::TestFrame src(kW, kH), dst(kW, kH, 0);
  for (auto _ : state) {
    std::memcpy(dst.frame().bits, src.frame().bits, static_cast<size_t>(src.frame().pitch) * kH);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FrameCopy)->UseRealTime();

void Row(benchmark::State& state, TextEffectPhase phase, int position) {
  const CTextElementMgr& catalogue = TextEffectCatalogue(phase);
  CTextEffectBase base;
  base.SetTextEffectID(catalogue.GetID(position));
  base.SetTextDirection(TextDirection::Left);
  base.SetAlignment(TextPosition::Center);
  base.SetLineAlignment(TextPosition::Far);
  tagOrvoFont font = texttest::MakeFont(u"Arial", 48, 0xFF202020);
  const std::u16string caption = u"Twenty characters ok";
  texttest::TestFrame frame(kW, kH);
  int drawn = 0;
  int64_t frames = 0;
  const double cpuStart = ProcessSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    drawn += DispatchTextEffect(catalogue, &base, frame.frame(), caption.c_str(), &font, kSecond / 2, kSecond);
    ++frames;
  }
  if (drawn != frames) state.SkipWithError("a frame was not drawn");
  if (frames == 0) return;
  const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  state.counters["ms"] = perFrame * 1e3;
  state.counters["cpu_ms"] = (ProcessSeconds() - cpuStart) / frames * 1e3;
  state.counters["x_copy"] = perFrame / FrameCopySeconds();
}

// FNV-1a over every row's pixels.
uint64_t EveryRowChecksum() {
  struct Place {
    TextDirection direction;
    TextPosition h, v;
    uint32_t fill;
  };
  const Place places[] = {{TextDirection::Left, TextPosition::Center, TextPosition::Far, texttest::kGrey},
                          {TextDirection::Top, TextPosition::Near, TextPosition::Center, 0x80402010u}};
  const std::u16string caption = u"Twenty characters ok";
  uint64_t hash = 1469598103934665603ull;
  for (TextEffectPhase phase : {TextEffectPhase::Entrance, TextEffectPhase::Remain, TextEffectPhase::Exit}) {
    const CTextElementMgr& catalogue = TextEffectCatalogue(phase);
    for (int i = 0; i < catalogue.GetCount(); ++i) {
      if (!catalogue.GetRenderer(i)) continue;
      for (int points : {48, 80})
        for (const Place& place : places)
          for (int64_t t : {kSecond / 20, kSecond * 3 / 10, kSecond / 2, kSecond * 4 / 5, kSecond}) {
            CTextEffectBase base;
            base.SetTextEffectID(catalogue.GetID(i));
            base.SetTextDirection(place.direction);
            base.SetAlignment(place.h);
            base.SetLineAlignment(place.v);
            tagOrvoFont font = texttest::MakeFont(u"Arial", points, 0xE0F0C020);
            texttest::TestFrame frame(kW, kH, place.fill);
            std::thread([&] { DispatchTextEffect(catalogue, &base, frame.frame(), caption.c_str(), &font, t, kSecond); }).join();
            for (int y = 0; y < kH; ++y)
              for (int x = 0; x < kW; ++x) hash = (hash ^ frame.at(x, y)) * 1099511628211ull;
          }
    }
  }
  return hash;
}

const bool registered = [] {
  const std::pair<TextEffectPhase, const char*> phases[] = {
      {TextEffectPhase::Entrance, "entrance"}, {TextEffectPhase::Remain, "remain"}, {TextEffectPhase::Exit, "exit"}};
  for (const auto& [phase, name] : phases) {
    const CTextElementMgr& catalogue = TextEffectCatalogue(phase);
    for (int i = 0; i < catalogue.GetCount(); ++i) {
      if (!catalogue.GetRenderer(i)) continue;
      benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(i)).c_str(), Row, phase, i)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  if (Gdiplus::EnsureGuiApplication() != Gdiplus::Ok) return 1;
  if (argc > 1 && std::strcmp(argv[1], "--checksum") == 0) {
    std::printf("checksum of every row's pixels: %016llx\n", static_cast<unsigned long long>(EveryRowChecksum()));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
