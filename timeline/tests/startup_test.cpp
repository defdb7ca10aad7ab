// The library's start and stop: the four libraries once and in order, a
// failed start begun again from the first, a stop that allows a new start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVTimeLine.h"
#include "TimeLineStartup.h"
#include "timeline_fixtures.h"

namespace {

// The calls replaced in SetUp append their names here, a stop with a leading dash. Tests clear it
// midway so that the next comparison covers only the calls made since.
std::vector<std::string> g_calls;
bool g_transitionFails = false;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TimeLineLibraries();
    // The lambdas capture nothing, so what they record and read has to live at namespace scope.
    // The comma operator logs the name first and then yields the result, so a start that fails
    // still leaves its entry.
    TimeLineLibraries() = TimeLineLibraryCalls{
        [] { return g_calls.push_back("styles"), 1; },
        [] { return g_calls.push_back("text"), 1; },
        [] { return g_calls.push_back("transition"), !g_transitionFails; },
        [] { return g_calls.push_back("decorate"), 1; },
        [] { g_calls.push_back("-decorate"); },
        [] { g_calls.push_back("-transition"); },
        [] { g_calls.push_back("-text"); },
        [] { g_calls.push_back("-styles"); },
    };
    g_calls.clear();
    g_transitionFails = false;
  }
  void TearDown() override {
    // The stop has to come before the saved calls return; in the other order it would reach
    // libraries that this test never started through them.
    OrvoDeinitializeTimeLine();
    TimeLineLibraries() = saved_;
  }
  TimeLineLibraryCalls saved_{};
};

using Calls = std::vector<std::string>;

TEST_F(StartupTest, StartsEachLibraryOnceAndStopsInReverse) {
  tlt::LogLines log;
  EXPECT_EQ(OrvoInitializeTimeLine(), 1);
  // A start while running still returns 1 but calls no library, so the list below holds four names
  // and not eight.
  EXPECT_EQ(OrvoInitializeTimeLine(), 1);
  EXPECT_EQ(g_calls, (Calls{"styles", "text", "transition", "decorate"}));
  EXPECT_TRUE(log.Contains("Time Line: Already to Initialize."));
  for (const char* line : {"Succeed to Initialize Multistyles.", "Succeed to Initialize Text Effect.",
                           "Succeed to Initialize Transition.", "Succeed to Initialize Decorate.",
                           "Time Line: Succeed to Initialize."})
    EXPECT_TRUE(log.Contains(line)) << line;

  g_calls.clear();
  OrvoDeinitializeTimeLine();
  EXPECT_EQ(g_calls, (Calls{"-decorate", "-transition", "-text", "-styles"}));
  EXPECT_TRUE(log.Contains("Time Line: Succeed to Deinitialize."));
  // Stopped libraries are started again, not reported as running.
  g_calls.clear();
  EXPECT_EQ(OrvoInitializeTimeLine(), 1);
  EXPECT_EQ(g_calls, (Calls{"styles", "text", "transition", "decorate"}));
}

TEST_F(StartupTest, AFailedStartBeginsAgainFromTheStyles) {
  tlt::LogLines log;
  g_transitionFails = true;
  EXPECT_EQ(OrvoInitializeTimeLine(), 0);
  EXPECT_TRUE(log.Contains("Time Line: Failed to Initialize Transition."));
  g_transitionFails = false;
  EXPECT_EQ(OrvoInitializeTimeLine(), 1);
  // The first attempt ends at the failing third library, so decorate is not reached, and no dashed
  // name shows that the failure stopped nothing. The second attempt runs the full four: 3 + 4 = 7
  // entries.
  EXPECT_EQ(g_calls, (Calls{"styles", "text", "transition", "styles", "text", "transition", "decorate"}));
}

}  // namespace
