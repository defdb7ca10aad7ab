#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "autohalt.h"
#include "qvlog.h"
#include "test_paths.h"

namespace {
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Restores an environment variable when the test ends.
struct EnvGuard {
  std::string name, old;
  bool had;
  explicit EnvGuard(const char* n) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (v) old = v;
  }
  ~EnvGuard() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};
}  // namespace

TEST(Autohalt, TestRunsOnlyRecordTheCall) {
  // The shared test main must set the record file, or a test could power
  // the machine off.
  ASSERT_NE(std::getenv("QV_AUTOHALT_LOG"), nullptr);
  EnvGuard guard("QV_AUTOHALT_LOG");
  const std::string record = (testsupport::ScratchDir() / "halt.log").string();
  setenv("QV_AUTOHALT_LOG", record.c_str(), 1);
  EXPECT_TRUE(OrvoShutDown(0));
  EXPECT_TRUE(OrvoShutDown(0));
  EXPECT_EQ(Lines(record), (std::vector<std::string>{"OrvoShutDown 0", "OrvoShutDown 0"}));

  // A record that cannot be written is not reported as done.
  const std::string blocked = (testsupport::ScratchDir() / "no-such-dir" / "halt.log").string();
  setenv("QV_AUTOHALT_LOG", blocked.c_str(), 1);
  EXPECT_FALSE(OrvoShutDown(0));
}

TEST(Autohalt, NoLoginManagerIsARefusalAndLogged) {
  EnvGuard rec("QV_AUTOHALT_LOG");
  EnvGuard bus("DBUS_SYSTEM_BUS_ADDRESS");
  const auto dir = testsupport::ScratchDir();
  // A bus address where nothing listens: the real request path runs, and
  // can only fail.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
  unsetenv("QV_AUTOHALT_LOG");
  std::vector<std::string> seen;
  qvlog::SetLineSink([&](const std::string& l) { seen.push_back(l); });
  EXPECT_FALSE(OrvoShutDown(0));
  qvlog::SetLineSink(nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().find("Autohalt:"), std::string::npos) << seen.back();
}
