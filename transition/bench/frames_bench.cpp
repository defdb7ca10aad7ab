// Time per frame of the 2D transition families at 720 x 576, 1920 x 1080 and
// 3840 x 2160, each beside the time of copying three frames of that size (the bytes a
// transition must at least read and write). The "x_copies" counter is the
// family's time in those copies; a pixel transition should stay within 4.
// "worst_row" names the family's slowest row, "worst_x_copies" its time.
// With --each-row every row is also timed alone ("row N/size"); with
// --row-hashes[=FIRST-LAST] the program prints a digest of every 2D row's pictures over
// many positions and sizes instead, so a change meant to keep the pictures
// can be checked against the build before it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TransitionCatalogue.h"
#include "bench_main.h"
#include "test_support.h"

namespace {

constexpr int64_t kDuration = 10'000'000;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{720, 576}, {1920, 1080}, {3840, 2160}};

struct IdRange {
  int32_t first, last;  // catalogue ids
};
struct Family {
  const char* name;
  std::vector<IdRange> ids;
};
const Family kFamilies[] = {
    {"fades, gradient wipes and interlace", {{1, 2}, {85, 96}}},
    {"band wipes", {{3, 26}}},
    {"rectangle, diamond and cross wipes", {{27, 32}, {57, 62}, {72, 77}}},
    {"diagonal wipes", {{33, 56}}},
    {"circle and rotate wipes", {{63, 71}, {78, 80}}},
    {"random patterns", {{81, 84}, {97, 99}}},
    {"slides, pushes and crushes", {{200, 227}, {232, 235}}},
    {"zooms and rotations", {{228, 231}, {250, 253}, {260, 261}}},
    {"interlaces and stripes", {{236, 243}}},
    {"doors and page turns", {{246, 249}, {262, 267}}},
    {"bars, fly-ins and split slides", {{270, 283}}},
    {"clock wipes and fans", {{284, 297}, {308, 315}}},
    {"shape wipes", {{254, 259}, {298, 307}}},
};

// Copies three whole frames into three others.
class ThreeCopies {
 public:
  explicit ThreeCopies(Size s) : bytes_(static_cast<size_t>(s.w) * 4 * s.h) {
    for (auto& f : from_) f.assign(bytes_, 0x5A);
    for (auto& f : to_) f.assign(bytes_, 0);
  }
  void Run() {
    for (int i = 0; i < 3; ++i) std::memcpy(to_[i].data(), from_[i].data(), bytes_);
    benchmark::DoNotOptimize(to_[2].data());
  }

 private:
  size_t bytes_;
  std::vector<unsigned char> from_[3], to_[3];
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void CopyThreeFrames(benchmark::State& state, Size size) {
  ThreeCopies copies(size);
  for (auto _ : state) copies.Run();
}

// Every row of the family in turn, at positions spread over the transition,
// with three frames copied between the rows' frames: the yardstick measured
// in the same stretch of time as the rows, so a busy machine slows both
// alike. Medians, so a frame the scheduler interrupts does not count.
// Counters: "x_copies", the family's rows' median times on average over the
// copies' median; "worst_row" and "worst_x_copies", the slowest row;
// "rows_timed", how many of its rows the run reached.
void FamilyFrame(benchmark::State& state, Size size, Family family) {
  struct Row {
    int32_t id;
    TransitionProc render;
    std::vector<double> seconds;
  };
  std::vector<Row> rows;
  for (const TransitionEntry& row : TransitionTable())
    for (const IdRange& range : family.ids)
      if (row.render && row.id >= range.first && row.id <= range.last) rows.push_back({row.id, row.render, {}});
  if (rows.empty()) {
    qvbench::Fail(state, "the family has no rows");
    return;
  }
  TestFrame a = PictureA(size.w, size.h), b = PictureB(size.w, size.h), out(size.w, size.h);
  const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
  ThreeCopies copies(size);
  std::vector<double> copySeconds;
  size_t n = 0;
  for (auto _ : state) {
    Row& row = rows[n % rows.size()];
    const int64_t position = static_cast<int64_t>(n * 7919 % 100) * kDuration / 100;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = row.render(&frames, kDuration, position);
    benchmark::DoNotOptimize(out.get()->bits);
    const double took = Seconds(start);
    state.SetIterationTime(took);
    if (!ok) {
      qvbench::Fail(state, "a transition failed");
      return;
    }
    row.seconds.push_back(took);
    if (n % rows.size() == 0) {
      copies.Run();  // in the cache, as the rows' frames are
      const auto copyStart = std::chrono::steady_clock::now();
      copies.Run();
      copySeconds.push_back(Seconds(copyStart));
    }
    ++n;
  }
  const double copy = Median(copySeconds);
  if (copy <= 0) return;
  // Rows a short run did not reach count for nothing, not as free.
  double sum = 0, worst = 0;
  int32_t worstId = 0;
  int timed = 0;
  for (const Row& row : rows) {
    if (row.seconds.empty()) continue;
    ++timed;
    const double median = Median(row.seconds);
    sum += median;
    if (median > worst) {
      worst = median;
      worstId = row.id;
    }
  }
  state.counters["x_copies"] = sum / timed / copy;
  state.counters["rows_timed"] = timed;
  state.counters["worst_row"] = worstId;
  state.counters["worst_x_copies"] = worst / copy;
}

// FNV-1a over 64-bit words (the tail byte by byte).
uint64_t Digest(uint64_t h, const unsigned char* p, size_t n) {
  size_t i = 0;
  for (uint64_t word; i + 8 <= n; i += 8) {
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x100000001B3ull;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// Every 2D row over 41 positions and two jumps back, at frame sizes odd
// and even, padded rows among them, and over pictures with semi-transparent
// pixels; each row on a fresh thread, so the per-thread patterns of the
// dissolves start alike, a few rows at once. One line a row, in table order.
int PrintRowHashes(int32_t firstId, int32_t lastId) {
  struct Case {
    int w, h, padding;
    bool translucent;
  };
  constexpr Case kCases[] = {{720, 576, 0, false}, {1920, 1080, 0, false}, {333, 187, 12, false}, {720, 576, 0, true}};
  std::vector<std::pair<TestFrame, TestFrame>> inputs;
  for (const Case& c : kCases) {
    if (!c.translucent) {
      inputs.emplace_back(PictureA(c.w, c.h), PictureB(c.w, c.h));
      continue;
    }
    TestFrame a = CoordinateFrame(c.w, c.h, c.padding), b = CoordinateFrame(c.w, c.h, c.padding);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        a.at(x, y) = (a.at(x, y) & 0x00FFFFFFu) | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 24;
        b.at(x, y) = (~b.at(x, y) & 0x00FFFFFFu) | static_cast<uint32_t>((x + y * 5) & 0xFF) << 24;
      }
    inputs.emplace_back(std::move(a), std::move(b));
  }
  std::vector<int64_t> positions;
  for (int i = 0; i <= 40; ++i) positions.push_back(i * kDuration / 40);
  positions.push_back(kDuration / 3);
  positions.push_back(kDuration * 7 / 9);
  std::vector<const TransitionEntry*> rows;
  for (const TransitionEntry& row : TransitionTable())
    if (row.render && row.id < 400 && row.id >= firstId && row.id <= lastId)
      rows.push_back(&row);  // the 3D rows have their own checks
  std::vector<uint64_t> hashes(rows.size(), 0xCBF29CE484222325ull);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < rows.size();)
      std::thread([&, i] {
        uint64_t& h = hashes[i];
        for (size_t k = 0; k < inputs.size(); ++k) {
          const Case& c = kCases[k];
          TestFrame a = inputs[k].first, b = inputs[k].second, out(c.w, c.h, c.padding);
          const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
          for (const int64_t position : positions) {
            const bool ok = rows[i]->render(&frames, kDuration, position);
            h = Digest(h, reinterpret_cast<const unsigned char*>(&ok), 1);
            const tagVideoFrame& f = out.frame();
            for (int y = 0; y < f.height; ++y)
              h = Digest(h, f.bits + static_cast<ptrdiff_t>(y) * f.pitch, static_cast<size_t>(f.width) * 4);
          }
        }
      }).join();
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
  for (size_t i = 0; i < rows.size(); ++i)
    std::printf("row %d %016llx\n", rows[i]->id, static_cast<unsigned long long>(hashes[i]));
  return 0;
}

void Register(bool eachRow) {
  for (const Size& size : kSizes) {
    const std::string tag = std::to_string(size.w) + "x" + std::to_string(size.h);
    benchmark::RegisterBenchmark(("copy 3 frames/" + tag).c_str(), CopyThreeFrames, size)
        ->Unit(benchmark::kMillisecond);
    for (const Family& family : kFamilies)
      benchmark::RegisterBenchmark((std::string(family.name) + "/" + tag).c_str(), FamilyFrame, size, family)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    if (!eachRow) continue;
    for (const TransitionEntry& row : TransitionTable()) {
      if (!row.render || row.id >= 400) continue;
      benchmark::RegisterBenchmark(("row " + std::to_string(row.id) + "/" + tag).c_str(), FamilyFrame, size,
                                   Family{"", {{row.id, row.id}}})
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool eachRow = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // --row-hashes or --row-hashes=FIRST-LAST (catalogue ids)
    if (arg.rfind("--row-hashes", 0) == 0) {
      int first = 0, last = 399;
      if (arg.size() > 13) std::sscanf(arg.c_str() + 13, "%d-%d", &first, &last);
      return PrintRowHashes(first, last);
    }
    if (arg == "--each-row")
      eachRow = true;
    else
      args.push_back(argv[i]);
  }
  Register(eachRow);
  return qvbench::RunBenchmarks(static_cast<int>(args.size()), args.data());
}
