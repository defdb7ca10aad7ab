// Time per 1280 x 720 frame of every row of the three catalogues drawing a
// 20-character caption at 48 points at five points of its phase (its start,
// a quarter, halfway, three quarters and its end), beside one plain copy of
// such a frame measured in the same run. Each row's counters are those of
// its slowest phase point: "ms" its wall time per frame (a row should stay
// under 1 ms at every point), "at" that point as a fraction of the phase,
// "x_copy" the time in frame copies, "cpu_ms" the processor time of all the
// process's threads per frame over the five points. Wall time: the painter
// may hand large fills to Qt's pool and wait for them, which the caller pays
// for. After the rows, one line a row names its worst point, and the last
// line the slowest row of all.
//
// texteffect_bench --checksum prints one checksum of every pixel of every
// row drawn at several points of its phase, two sizes and two places (one
// over a half-transparent frame) instead: a change to how captions are
// drawn must leave it as it was. Each caption is drawn on a thread of its
// own: the font engine keeps state per thread that shifts later outlined
// glyphs by a fraction of a pixel after some earlier draws, so a thread's
// history would count too.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "TextEffect.h"
#include "bench_main.h"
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

constexpr int kPoints = 5;  // 0, 1/4, 1/2, 3/4 and 1 of the phase

struct Worst {
  std::string row;
  double ms = 0;
  int point = 0;  // in quarters of the phase
};

// Each row's slowest phase point, in registration order; the library runs a
// row a few times to settle its iterations, and the last run is the one kept.
std::vector<Worst>& Worsts() {
  static std::vector<Worst> worsts;
  return worsts;
}

std::string Ascii(const WCHAR* text) {
  std::string s;
  for (; text && *text; ++text) s += *text < 128 ? char(*text) : '?';
  return s;
}

void Row(benchmark::State& state, TextEffectPhase phase, int position, size_t slot) {
  const CTextElementMgr& catalogue = TextEffectCatalogue(phase);
  CTextEffectBase base;
  base.SetTextEffectID(catalogue.GetID(position));
  base.SetTextDirection(TextDirection::Left);
  base.SetAlignment(TextPosition::Center);
  base.SetLineAlignment(TextPosition::Far);
  tagOrvoFont font = texttest::MakeFont(u"Arial", 48, 0xFF202020);
  const std::u16string caption = u"Twenty characters ok";
  texttest::TestFrame frame(kW, kH);
  // One round untimed: a row's first draws fill the font engine's caches,
  // which later frames find filled.
  for (int point = 0; point < kPoints; ++point)
    DispatchTextEffect(catalogue, &base, frame.frame(), caption.c_str(), &font, kSecond * point / (kPoints - 1),
                       kSecond);
  double seconds[kPoints] = {};
  int64_t rounds = 0;
  const double cpuStart = ProcessSeconds();
  for (auto _ : state) {
    for (int point = 0; point < kPoints; ++point) {
      const auto start = std::chrono::steady_clock::now();
      const int drawn = DispatchTextEffect(catalogue, &base, frame.frame(), caption.c_str(), &font,
                                           kSecond * point / (kPoints - 1), kSecond);
      seconds[point] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!drawn) {
        qvbench::Fail(state, "a frame was not drawn");
        return;
      }
    }
    ++rounds;
  }
  if (rounds == 0) return;
  const int worst = int(std::max_element(seconds, seconds + kPoints) - seconds);
  const double perFrame = seconds[worst] / rounds;
  state.counters["ms"] = perFrame * 1e3;
  state.counters["at"] = worst / double(kPoints - 1);
  state.counters["cpu_ms"] = (ProcessSeconds() - cpuStart) / (rounds * kPoints) * 1e3;
  state.counters["x_copy"] = perFrame / FrameCopySeconds();
  Worsts()[slot].ms = perFrame * 1e3;
  Worsts()[slot].point = worst;
}

// One line a timed row, then the slowest of all.
void PrintWorsts() {
  static const char* const kPointNames[kPoints] = {"0", "1/4", "1/2", "3/4", "1"};
  const Worst* slowest = nullptr;
  for (const Worst& w : Worsts()) {
    if (w.ms <= 0) continue;
    std::printf("%-40s worst %.3f ms at %s of its phase\n", w.row.c_str(), w.ms, kPointNames[w.point]);
    if (!slowest || w.ms > slowest->ms) slowest = &w;
  }
  if (slowest)
    std::printf("slowest row: %s, %.3f ms at %s of its phase (target at most 1 ms)\n", slowest->row.c_str(),
                slowest->ms, kPointNames[slowest->point]);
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

// The catalogues' renderers link themselves in while the library loads, so
// the rows are registered from main, once they all exist.
void RegisterRows() {
  const std::pair<TextEffectPhase, const char*> phases[] = {
      {TextEffectPhase::Entrance, "entrance"}, {TextEffectPhase::Remain, "remain"}, {TextEffectPhase::Exit, "exit"}};
  for (const auto& [phase, name] : phases) {
    const CTextElementMgr& catalogue = TextEffectCatalogue(phase);
    for (int i = 0; i < catalogue.GetCount(); ++i) {
      if (!catalogue.GetRenderer(i)) continue;
      const std::string row = std::string(name) + "/" + std::to_string(i);
      Worsts().push_back({row + " (" + Ascii(catalogue.GetName(i)) + ")"});
      benchmark::RegisterBenchmark(row.c_str(), Row, phase, i, Worsts().size() - 1)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (Gdiplus::EnsureGuiApplication() != Gdiplus::Ok) return 1;
  if (argc > 1 && std::strcmp(argv[1], "--checksum") == 0) {
    std::printf("checksum of every row's pixels: %016llx\n", static_cast<unsigned long long>(EveryRowChecksum()));
    return 0;
  }
  RegisterRows();
  if (Worsts().empty()) {
    std::fprintf(stderr, "no caption rows to time\n");
    return 1;
  }
  const int status = qvbench::RunBenchmarks(argc, argv);
  PrintWorsts();
  return status;
}
