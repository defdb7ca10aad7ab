/*
 * Checks the log from outside, through the lines its sink receives and the file it writes. One
 * test logs from several threads and compares both counts; the other compares formatted lines with
 * the exact text expected.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "qvlog.h"
#include "win32/wstring.h"

TEST(QvLog, LinesFromManyThreadsLandWholeInTheLogFolder) {
  const auto dir = testsupport::ScratchDir() / "Log";
  ASSERT_EQ(InitializeOrvoLog(win32::FromUtf8(dir.string()).c_str()), 1);
  std::vector<std::string> seen;
  // The vector needs no lock of its own, because the log calls the sink under its mutex.
  qvlog::SetLineSink([&](const std::string& l) { seen.push_back(l); });
  OrvoPrintfTextA("Time Line: Succeed to Initialize.");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) OrvoPrintfTextA("worker %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  OrvoLogTextW(u"Info: caf\u00e9");
  // Read before closing, which clears the path.
  const std::string file = qvlog::CurrentLogFile();
  DeInitializeOrvoLog();
  qvlog::SetLineSink(nullptr);
  // One opening line, 4 * 50 from the threads and one wide line make 202.
  EXPECT_EQ(seen.size(), 202u);
  EXPECT_EQ(seen.front(), "Time Line: Succeed to Initialize.");
  std::ifstream in(file);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_NE(line.find("] "), std::string::npos);
  }
  EXPECT_EQ(lines, 202);
  // Searching backwards from 0 tests whether the path starts with the folder.
  EXPECT_EQ(file.rfind(dir.string(), 0), 0u);
}

TEST(QvLog, FormatsWideStringsAnd64BitIntegersTheSystemsWay) {
  std::vector<std::string> seen;
  qvlog::SetLineSink([&](const std::string& l) { seen.push_back(l); });
  // -5000000000 doesn't fit in 32 bits, so a shortened argument would show.
  OrvoPrintfTextA("File(%ls) is too short(%I64d)", u"caf\u00e9.jpg", static_cast<int64_t>(-5000000000LL));
  OrvoPrintfTextA("%5d|%-4s|%.2f|%x|%lld|%c|%%|%ls", 42, "ab", 3.14159, 255u, 1LL << 40, 'z',
                  static_cast<const char16_t*>(nullptr));
  OrvoPrintfTextA("Out of List(%d) Max Caps(%d).", 3, 1024);
  int ignored = 7;
  // %n must leave the variable at 7, and the lone percent sign at the end is printed as it stands.
  OrvoPrintfTextA("n%n|cut %", &ignored);
  qvlog::SetLineSink(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"File(caf\xc3\xa9.jpg) is too short(-5000000000)",
                                            "   42|ab  |3.14|ff|1099511627776|z|%|(null)",
                                            "Out of List(3) Max Caps(1024).", "n|cut %"}));
  EXPECT_EQ(ignored, 7);
}
