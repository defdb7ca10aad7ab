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
  qvlog::SetLineSink([&](const std::string& l) { seen.push_back(l); });
  OrvoPrintfTextA("Time Line: Succeed to Initialize.");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) OrvoPrintfTextA("worker %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  OrvoLogTextW(u"Info: caf\u00e9");
  const std::string file = qvlog::CurrentLogFile();
  DeInitializeOrvoLog();
  qvlog::SetLineSink(nullptr);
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
  EXPECT_EQ(file.rfind(dir.string(), 0), 0u);
}
