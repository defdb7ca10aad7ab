// Fuzz target for the template list record: any bytes are either read or
// refused without a crash, an out-of-bounds read or a huge allocation, and
// what was read writes back. Built with libFuzzer under clang
// (-DQV_LIBFUZZER=ON), otherwise as a short deterministic mutation run that
// CTest executes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "QVMemoryStream.h"
#include "TextEffectMgr.h"
#ifndef QV_LIBFUZZER
#include "fuzz_mutation.h"
#endif

namespace {
int g_read = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CQVMemoryStream record(const_cast<uint8_t*>(data), int(size));
  tagTemplateList list;
  int stated = 0;
  if (ReadTemplateList(record, list, stated)) ++g_read;
  CQVMemoryStream out;
  WriteTemplateList(out, list);
  FreeTemplateList(list);
  return 0;
}

#ifndef QV_LIBFUZZER
// A seed record of three templates (different captions and effects), then
// random byte flips, cuts, extensions and dwords set to edge values.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  tagTemplateList seedList;
  seedList.entries = new tagTextEffectTemplate[3]();
  seedList.capacity = seedList.count = 3;
  const char16_t* names[] = {u"Rise", u"Fade", u"Spin"};
  for (int i = 0; i < 3; ++i) {
    tagTextEffectTemplate& t = seedList.entries[i];
    std::memcpy(t.name, names[i], std::char_traits<char16_t>::length(names[i]) * 2);
    t.id = uint32_t(i + 1);
    t.iconId = i == 1 ? 2 : -1;
    t.context = new CTextEffectContext();
    t.context->SetEffectCaption(names[i]);
    t.context->SetRemainIndex(i);
  }
  CQVMemoryStream seedRecord;
  WriteTemplateList(seedRecord, seedList);
  const auto* bytes = static_cast<const uint8_t*>(seedRecord.GetData());
  const std::vector<uint8_t> seed(bytes, bytes + seedRecord.GetLength());
  for (int i = 0; i < 3; ++i) delete seedList.entries[i].context;
  delete[] seedList.entries;

  const uint32_t edges[] = {0, 1, 3, 16, 17, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000000u, 0x00650054u};
  testsupport::RunMutations(seed, rounds, 20261218, edges);
  std::printf("template store fuzz: %d lists read and %d refused without a fault\n", g_read, rounds - g_read);
  return 0;
}
#endif
