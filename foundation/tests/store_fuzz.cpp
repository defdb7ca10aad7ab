// Fuzz target for the store reader: any bytes given as a store file are
// either read as records or refused, never a crash or an out-of-bounds read.
// Built with libFuzzer under clang (-DQV_LIBFUZZER=ON), otherwise as a short
// deterministic mutation run that CTest executes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ResourceLoad.h"
#include "fuzz_mutation.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace {

volatile uint8_t g_sink;

std::string ScratchFile() {
  const char* base = std::getenv("QV_TEST_TMP");
  std::string dir = base && *base ? base : "/tmp";
  mkdir(dir.c_str(), 0755);
  return dir + "/store-fuzz-" + std::to_string(getpid()) + ".dll";
}

void ReadEverything(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::u16string wpath = win32::FromUtf8(path);
  CResourceLoad store(wpath.c_str());
  for (unsigned id : {0u, 1u, 2u, 7u, 65534u}) {
    CQVMemoryStream s;
    if (store.LoadResource(id, &s) && s.GetLength() <= 0) std::abort();
    void* buffer = nullptr;
    unsigned length = 0;
    if (store.LoadResource(id, &buffer, length)) {
      // Touch every byte so that a short buffer shows under the sanitizers.
      uint8_t sum = 0;
      for (unsigned i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t*>(buffer)[i]);
      g_sink = sum;
      store.FreeResource(buffer);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEverything(data, size);
  return 0;
}

#ifndef QV_LIBFUZZER
// A seed store with three records, then random byte flips, truncations and
// extensions of it.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3000;
  const std::string seedPath = ScratchFile() + ".seed";
  const std::u16string wseed = win32::FromUtf8(seedPath);
  if (!win32::CreateResourceStore(seedPath)) return 1;
  {
    CResourceLoad store(wseed.c_str());
    store.UpdateResourceW(1, const_cast<char*>("first record"), 12);
    store.UpdateResourceW(2, const_cast<char*>("2"), 1);
    store.UpdateResourceW(65534, const_cast<char*>("catalogue bytes"), 15);
  }
  std::vector<uint8_t> seed;
  if (FILE* f = std::fopen(seedPath.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) seed.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::remove(seedPath.c_str());
  std::mt19937 rng(12345);
  for (int r = 0; r < rounds; ++r) {
    std::vector<uint8_t> input = seed;
    testsupport::Mutate(input, rng, [&] { return (rng() % 2) ? 0xFFFFFFFFu : static_cast<uint32_t>(rng() % 64); });
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::remove(ScratchFile().c_str());
  std::printf("store fuzz: %d inputs read without a fault\n", rounds);
  return 0;
}
#endif
