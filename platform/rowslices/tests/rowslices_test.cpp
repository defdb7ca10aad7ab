#include "RowSlices.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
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

// Painter bands tile the rows once: the pooled ones on threads of Qt's
// global pool (where the painter does not split its fills again), the
// caller's own, when it takes part, on the caller's thread; a call from
// such a pool thread and a pass too small for two bands stay on the
// caller's thread, in its own work when it has some.
TEST(RowSlices, PainterBandsRunOnQtsPoolAndTheCallersThread) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const QThread* caller = QThread::currentThread();
  for (const bool callerWorks : {false, true})
    for (const int rows : {1, 15, 64, 720, 2161}) {
      std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
      std::atomic<int> onPool{0}, pooledCalls{0}, ownCalls{0};
      auto pooled = [&](int first, int end) {
        for (int y = first; y < end; ++y) ++seen[size_t(y)];
        ++pooledCalls;
        if (!pool->contains(QThread::currentThread())) return;
        ++onPool;
        // Nested: already on the pool, so worked whole right here.
        int inner = 0, innerOwn = 0;
        rowslices::ForEachPainterBand(
            1000, 16,
            [&](int a, int b) {
              EXPECT_EQ(b - a, 1000);
              ++inner;
            },
            callerWorks ? std::function<void(int, int)>([&](int, int) { ++innerOwn; }) : nullptr);
        EXPECT_EQ(inner + innerOwn, 1);
        EXPECT_EQ(innerOwn, callerWorks ? 1 : 0);
      };
      auto own = [&](int first, int end) {
        EXPECT_EQ(QThread::currentThread(), caller);
        for (int y = first; y < end; ++y) ++seen[size_t(y)];
        ++ownCalls;
      };
      if (callerWorks)
        rowslices::ForEachPainterBand(rows, 16, pooled, own);
      else
        rowslices::ForEachPainterBand(rows, 16, pooled);
      for (int y = 0; y < rows; ++y) ASSERT_EQ(seen[size_t(y)], 1) << rows << " rows, row " << y;
      if (rows / 16 >= 2 && pool->maxThreadCount() >= 2) {
        EXPECT_EQ(onPool, pooledCalls) << rows;
        EXPECT_GE(pooledCalls + ownCalls, 2) << rows;
      } else {
        EXPECT_EQ(onPool, 0) << rows;
        EXPECT_EQ(pooledCalls + ownCalls, 1) << rows;
        EXPECT_EQ(ownCalls, callerWorks ? 1 : 0) << rows;
      }
    }
}

TEST(RowSlices, OneDrawRunsOnQtsPoolOnceAndInlineFromIt) {
  QThreadPool* pool = QThreadPool::globalInstance();
  int outer = 0, inner = 0;
  rowslices::OnPainterPool([&] {
    ++outer;
    EXPECT_TRUE(pool->contains(QThread::currentThread()));
    const QThread* here = QThread::currentThread();
    rowslices::OnPainterPool([&] {
      ++inner;
      EXPECT_EQ(QThread::currentThread(), here);
    });
  });
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 1);
}
