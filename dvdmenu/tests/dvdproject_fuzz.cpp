// Fuzz target for the DVD project reader: any bytes given as a "DVD
// Document" record are either read whole or refused with the document
// unchanged, never a crash, an out-of-bounds read or a huge allocation.
// Built with libFuzzer under clang (-DQV_LIBFUZZER=ON), otherwise as a short
// deterministic mutation run that CTest executes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Basekit.h"
#include "DVDDocument.h"
#include "MenuDocument.h"
#include "MenuResMgr.h"
#include "Medialib.h"
#include "QVMemoryStream.h"
#include "menu_test_support.h"
#ifndef QV_LIBFUZZER
#include "fuzz_mutation.h"
#endif

using menutest::RecordOf;

namespace {

int g_read = 0;
std::unique_ptr<CDVDDocument> g_doc;

void Setup() {
  InitializeBasekit();
  QVInitializeMedialib();
  SetMenuStorePath("");  // beside the program: the built-in pictures suffice
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  if (!g_doc) g_doc = std::make_unique<CDVDDocument>(nullptr, nullptr);
  static const std::vector<uint8_t> empty = RecordOf(*g_doc);
  CQVMemoryStream s(data, int(size));
  if (g_doc->ReadFromStream(&s)) {
    ++g_read;
    g_doc = std::make_unique<CDVDDocument>(nullptr, nullptr);  // a fresh one for the next input
  } else if (RecordOf(*g_doc) != empty) {
    std::abort();  // a refusal changed the document
  }
  g_DvdDocumentVersion = kMBCurrentDocumentVersion;
  return 0;
}

#ifdef QV_LIBFUZZER
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  std::atexit([] { g_doc.reset(); });
  return 0;
}
#else
// A seed project: two pages (one with texts and a second frame) and two
// titles whose files do not exist, then random byte flips, cuts,
// extensions and dwords set to edge values.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  Setup();
  std::vector<uint8_t> seed;
  {
    CDVDDocument doc(nullptr, nullptr);
    seed = RecordOf(doc);
    seed.resize(seed.size() - 26);  // the empty title list goes to the end again
    const int32_t pages = 2;
    std::memcpy(&seed[1618], &pages, 4);
    CMenuDocument first(1, CMenuDocument::kBuiltInTemplate, nullptr), second(1, CMenuDocument::kBuiltInTemplate, nullptr);
    MenuText text{};
    std::memcpy(text.caption, u"Menu", 10);
    first.AddMenuText(&text);
    second.AddFrame(unsigned(kMenuTitleFrameId));
    for (CMenuDocument* page : {&first, &second}) {
      const std::vector<uint8_t> bytes = RecordOf(*page);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    CTitleList titles(nullptr);
    CQVMemoryStream list;
    titles.WriteToStream(&list);
    const int32_t count = 2;
    list.Seek(22, QVSeekBegin);
    list.WriteDword(count);
    list.Seek(0, QVSeekEnd);
    CTitleItem a(u"/no/such/title.mkv", nullptr), b(u"/no/such/show.pxs", nullptr);
    a.WriteToStream(&list);
    b.WriteToStream(&list);
    const auto* d = static_cast<const uint8_t*>(list.GetData());
    seed.insert(seed.end(), d, d + list.GetLength());
  }
  const uint32_t edges[] = {0, 1, 16, 17, 64, 65, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1024};
  testsupport::RunMutations(seed, rounds, 20241217, edges);
  g_doc.reset();
  DeleteMenuResMgr();
  std::printf("DVD project fuzz: %d records read and %d refused without a fault\n", g_read, rounds - g_read);
  return 0;
}
#endif
