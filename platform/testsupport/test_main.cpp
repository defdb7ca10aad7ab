// The main of every test program: sets the environment the tests expect
// (offscreen Qt, a private runtime folder, a scratch folder in the build
// tree) unless the caller set it, so a test runs the same from ctest, from
// the sanitizer job or by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

// Entries NAME=value given with ENV to qv_add_tests; absent otherwise.
extern const char* const qv_test_env[] __attribute__((weak));

// The program kit calls this for a prompt asked while no test script
// answers it: offscreen no one would ever click it.
extern "C" void qv_test_unscripted_prompt(const char* what) {
  ADD_FAILURE() << "A prompt no script answers: " << what;
}

namespace {
void Default(const char* name, const std::string& value) { setenv(name, value.c_str(), 0); }
}  // namespace

int main(int argc, char** argv) {
  const std::string build = QV_TEST_BUILD_DIR;
  Default("QT_QPA_PLATFORM", "offscreen");
  Default("QV_TEST_TMP", build + "/test-tmp");
  Default("XDG_RUNTIME_DIR", build + "/xdg-runtime");
  // Shutdown requests are only recorded, so no test can power a machine off.
  Default("QV_AUTOHALT_LOG", build + "/test-tmp/autohalt.log");
  if (qv_test_env)
    for (const char* const* e = qv_test_env; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  mkdir(std::getenv("QV_TEST_TMP"), 0755);
  mkdir(std::getenv("XDG_RUNTIME_DIR"), 0700);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
