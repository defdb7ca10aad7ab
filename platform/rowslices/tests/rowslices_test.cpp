#include "RowSlices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every row is worked exactly once, in bands that tile the rows in order,
// whatever the size of the pass.
TEST(RowSlices, EveryRowIsWorkedOnceInContiguousBands) {
  struct Case {
    int rows;
    size_t bytesPerRow;
  };
  const Case cases[] = {{1, 4}, {7, 4}, {720, 1280 * 4}, {2160, 3840 * 4}, {3, 1 << 24}, {1000, 1 << 20}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> seen(size_t(c.rows));
    std::mutex lock;
    std::set<std::pair<int, int>> bands;
    rowslices::ForEachBand(c.rows, c.bytesPerRow, [&](int first, int end) {
      for (int y = first; y < end; ++y) ++seen[size_t(y)];
      std::lock_guard<std::mutex> g(lock);
      bands.insert({first, end});
    });
    for (int y = 0; y < c.rows; ++y) EXPECT_EQ(seen[size_t(y)], 1) << c.rows << " rows, row " << y;
    int next = 0;
    for (const auto& [first, end] : bands) {
      EXPECT_EQ(first, next) << c.rows << " rows";
      EXPECT_LT(first, end);
      next = end;
    }
    EXPECT_EQ(next, c.rows);
  }
}

TEST(RowSlices, SmallPassesStayOnTheCallersThread) {
  const auto caller = std::this_thread::get_id();
  int calls = 0;
  rowslices::ForEachBand(100, 64, [&](int first, int end) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 100);
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  rowslices::ForEachBand(0, 1 << 20, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 1);
}

// A band that splits again, and callers on several threads at once, all
// finish with every row done once.
TEST(RowSlices, NestedAndConcurrentPassesFinish) {
  constexpr int kRows = 512, kCallers = 4;
  constexpr size_t kRowBytes = 1 << 16;
  std::vector<std::atomic<int>> seen(size_t(kRows) * kRows);
  std::vector<std::thread> callers;
  std::vector<std::atomic<int>> counts(kCallers * size_t(kRows));
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round)
        rowslices::ForEachBand(kRows, kRowBytes, [&](int first, int end) {
          for (int y = first; y < end; ++y) ++counts[size_t(c) * kRows + size_t(y)];
        });
    });
  rowslices::ForEachBand(kRows, kRowBytes, [&](int first, int end) {
    for (int y = first; y < end; ++y)
      rowslices::ForEachBand(kRows, kRowBytes, [&](int a, int b) {
        for (int x = a; x < b; ++x) ++seen[size_t(y) * kRows + size_t(x)];
      });
  });
  for (std::thread& t : callers) t.join();
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << i;
  for (size_t i = 0; i < counts.size(); ++i) ASSERT_EQ(counts[i], 20) << i;
}


}  // namespace
