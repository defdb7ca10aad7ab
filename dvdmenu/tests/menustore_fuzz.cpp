// Fuzz target for the menu store index: any bytes are either read or
// refused without a crash, an out-of-bounds read or a huge allocation.
// Built with libFuzzer under clang (-DQV_LIBFUZZER=ON), otherwise as a short
// deterministic mutation run that CTest executes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "MenuResMgr.h"
#include "QVMemoryStream.h"
#ifndef QV_LIBFUZZER
#include "fuzz_mutation.h"
#include "menu_test_support.h"
#endif

namespace {
int g_read = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CMenuResMgr mgr("");
  CQVMemoryStream s(data, int(size));
  if (mgr.ReadIndexStream(&s)) {
    ++g_read;
    // What was read writes back without fault.
    CQVMemoryStream out;
    mgr.WriteIndexStream(&out);
  }
  return 0;
}

#ifndef QV_LIBFUZZER
// A seed index (templates with texts, layouts, a frame area), then random
// byte flips, cuts, extensions and dwords set to edge values.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  CMenuResMgr seedLib("");
  seedLib.AppendTemplate(1, menutest::Template(900001, 2, 2), false);
  seedLib.AppendTemplate(2, menutest::Template(3000001, 1, 1), false);
  seedLib.AppendLayout(1, menutest::Layout(100001, 3), false);
  seedLib.AppendLayout(2, menutest::Layout(800001, 1), false);
  const std::vector<uint8_t> seed = menutest::IndexOf(seedLib);
  const uint32_t edges[] = {0, 1, 16, 17, 64, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1024, 0x10000000u};
  testsupport::RunMutations(seed, rounds, 20241217, edges);
  std::printf("menu store fuzz: %d indexes read and %d refused without a fault\n", g_read, rounds - g_read);
  return 0;
}
#endif
