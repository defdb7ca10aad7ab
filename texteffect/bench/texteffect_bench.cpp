// Time per 1280 x 720 frame of DoTextEffect for a 20-character caption, per
// effect, beside one plain copy of such a frame in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "TextEffect.h"
#include "gdiplus/gdiplus.h"
#include "text_canvas.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int64_t kSecond = 10000000;

void FrameCopy(benchmark::State& state) {
  texttest::TestFrame src(kW, kH), dst(kW, kH, 0);
  for (auto _ : state) {
    std::memcpy(dst.frame().bits, src.frame().bits, static_cast<size_t>(src.frame().pitch) * kH);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FrameCopy);

// state.range(0): the entrance position; the time lands mid-entrance.
void DoTextEffect(benchmark::State& state) {
  CTextEffectContext context;
  context.SetEffectCaption(u"Twenty characters ok");
  context.SetEntranceIndex(static_cast<int>(state.range(0)));
  context.SetEntranceDirection(TextDirection::Left);
  context.SetEntranceHPosition(TextPosition::Center);
  context.SetEntranceVPosition(TextPosition::Far);
  texttest::TestFrame frame(kW, kH);
  int drawn = 0;
  for (auto _ : state) drawn += context.DoTextEffect(frame.frame(), kSecond / 2, 0);
  if (drawn != static_cast<int>(state.iterations())) state.SkipWithError("a frame was not drawn");
}
// None, In, Fade In, Literally In, Push in, Zoom In, Bounce.
BENCHMARK(DoTextEffect)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(7)->Arg(17)->Arg(18);

}  // namespace

int main(int argc, char** argv) {
  if (Gdiplus::EnsureGuiApplication() != Gdiplus::Ok) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
