#pragma once
// The mutation step of the fuzz programs' own runs (without libFuzzer): a
// seed record changed a little at a time, the way damaged files look.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace testsupport {

// Applies 1 to 4 edits: a byte set at random, a cut at a random length, a
// random byte appended, or four bytes set to a dword from pickDword(). The
// input never ends up empty.
template <typename PickDword>
void Mutate(std::vector<uint8_t>& input, std::mt19937& rng, PickDword pickDword) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 4) {
      case 0: input[rng() % input.size()] = static_cast<uint8_t>(rng()); break;
      case 1: input.resize(rng() % (input.size() + 1)); break;
      case 2: input.push_back(static_cast<uint8_t>(rng())); break;
      default:
        if (input.size() >= 4) {
          const size_t at = rng() % (input.size() - 3);
          const uint32_t v = pickDword();
          std::memcpy(&input[at], &v, 4);
        }
    }
    if (input.empty()) input.push_back(0);
  }
}

}  // namespace testsupport

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace testsupport {

// The run itself: rounds mutations of seed, each handed to the fuzz
// target, with the dwords set taken from edges.
template <size_t N>
void RunMutations(const std::vector<uint8_t>& seed, int rounds, uint32_t rngSeed, const uint32_t (&edges)[N]) {
  std::mt19937 rng(rngSeed);
  for (int r = 0; r < rounds; ++r) {
    std::vector<uint8_t> input = seed;
    Mutate(input, rng, [&] { return edges[rng() % N]; });
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
}

}  // namespace testsupport
