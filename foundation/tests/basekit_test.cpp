/*
 * Compares string ordering, random numbers, local memory and DPI scaling with fixed expected
 * values, so a changed rule in the library shows up here as a changed number.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Basekit.h"

// Digit runs compare by value, and 99999999999 must equal 2147483647, so a run too large for int
// has to saturate rather than wrap.
TEST(Basekit, NaturalStringOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  } cases[] = {
      {u"img2.jpg", u"img10.jpg", -1}, {u"file007", u"file7", 0}, {nullptr, u"", -1},   {u"", nullptr, 1},
      {nullptr, nullptr, 0},           {u"", u"", 0},             {u"x10y", u"x9z", 1}, {u"x5a", u"x05b", -1},
      {u"abc", u"abd", -1},            {u"Abc", u"abc", -1},      {u"a1", u"ab", -1},   {u"abc", u"abcd", -1},
      {u"B", u"a", -1},                {u"n99999999999", u"n2147483647", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BKCompareString(c.a, c.b), c.expected);
}

TEST(Basekit, RandomNumbersFollowTheRuntimeGeneratorPerThread) {
  SetRandomSeed(1);
  EXPECT_EQ(GetRandomNumber(), 41);
  EXPECT_EQ(GetRandomNumber(), 18467);
  SetRandomSeed(12345);
  int fromOtherThread = -1;
  // Joining before the read makes the other thread's write visible here.
  std::thread([&] { fromOtherThread = GetRandomNumber(); }).join();
  EXPECT_EQ(fromOtherThread, 41);  // a fresh thread starts from seed 1
}

TEST(Basekit, SharedHeapAndDpi) {
  void* p = GetLocalMemory(16);
  ASSERT_NE(p, nullptr);
  p = ReallocLocalMemory(p, 4096);
  ASSERT_NE(p, nullptr);
  FreeLocalMemory(p);
  FreeLocalMemory(nullptr);
  void* q = ReallocLocalMemory(nullptr, 8);
  FreeLocalMemory(q);
  // 10 * 120 / 96 = 12.5.
  EXPECT_DOUBLE_EQ(ConvertPosByDpi(10.0, 96, 120), 12.5);
  EXPECT_DOUBLE_EQ(ConvertPosByDpi(10.0, 96, 96), 10.0);
}
