// Fuzz target for the project reader: any bytes given as a "Timeline
// Document" record are either read whole or refused with the document
// unchanged, never a crash, an out-of-bounds read or a huge allocation; a
// record that reads then plays (seeks, video and sound pulls to the end)
// without a fault.
// Built with libFuzzer under clang (-DQV_LIBFUZZER=ON), otherwise as a short
// deterministic mutation run that CTest executes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Basekit.h"
#include "DecorateObject.h"
#include "Medialib.h"
#include "QVMemoryStream.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#ifdef QV_LIBFUZZER
#include <QImageReader>
#else
#include "fuzz_mutation.h"
#include "media_fixtures.h"
#endif

namespace {

const tagFileFormatContext kBlankFormat{};

std::vector<uint8_t> RecordOf(CTimeLineDoc& doc) {
  CQVMemoryStream s;
  doc.WriteToStream(&s);
  const auto* data = static_cast<const uint8_t*>(s.GetData());
  return std::vector<uint8_t>(data, data + s.GetLength());
}

int g_read = 0;

// Plays what was read: a stretch from the start, then the last frames of
// the timeline, on both the picture and the sound side.
void Play(CTimeLineDoc& doc) {
  for (CClipList* track : {doc.GetMediaList(), doc.GetMusicList(), doc.GetTextList(), doc.GetDecorateList()})
    track->WaitForCompleteLoad();
  constexpr int kWidth = 32, kHeight = 18, kPulls = 6;
  std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
  tagVideoFrame video{};
  video.bits = pixels.data();
  video.width = kWidth;
  video.height = kHeight;
  video.pitch = kWidth * 4;
  video.size = static_cast<int32_t>(pixels.size());
  auto audio = std::make_unique<tagAudioFrame>();
  const int64_t length = doc.GetTimeLineLength();
  for (int64_t from : {int64_t(0), length - 2 * doc.GetFrameDuration()}) {
    int64_t p = from;
    doc.Seek(p);
    for (int i = 0; i < kPulls && doc.GetNextVideoFrame(video); ++i) {
    }
    for (int i = 0; i < kPulls && doc.GetNextAudioFrame(*audio); ++i) {
    }
  }
  doc.freeAudioStream();
  doc.freeVideoStream();
}

// One document for the whole run (its tracks' threads are started once),
// emptied after every read that succeeds.
CTimeLineDoc* g_doc = nullptr;

// Stops the tracks' threads: one may still be loading the last input's
// elements, and must not do so while the process tears down the libraries
// it decodes with.
void CloseDocument() {
  delete g_doc;
  g_doc = nullptr;
}

void ReadOne(const uint8_t* data, size_t size) {
  if (!g_doc) g_doc = new CTimeLineDoc;
  CTimeLineDoc* const doc = g_doc;
  static const std::vector<uint8_t> before = RecordOf(*doc);
  CQVMemoryStream s(data, static_cast<int>(size));
  if (doc->ReadFromStream(&s)) {
    ++g_read;
    Play(*doc);
    doc->ClearAll();
    doc->SetParameter(CTimeLineDoc::kDefaultFrameWidth, CTimeLineDoc::kDefaultFrameHeight, 44100, 2, 16);
    doc->SetFrameDuration(CTimeLineDoc::kDefaultFrameDuration);
    doc->SetOutFileFormat(&kBlankFormat, CTimeLineDoc::kNoXmlID, CTimeLineDoc::kNoXmlID, 0);
    doc->SetOutType(0);
    doc->SetExternData(nullptr, 0);
  }
  if (RecordOf(*doc) != before) std::abort();  // a refusal changed the document
}

}  // namespace

#ifdef QV_LIBFUZZER
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitializeBasekit();
  QVInitializeMedialib();
  // The fuzzer ends with exit(): the document closes before the image
  // plugins' loader (made here first) is torn down.
  QImageReader::supportedImageFormats();
  std::atexit(CloseDocument);
  return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  ReadOne(data, size);
  return 0;
}

#ifndef QV_LIBFUZZER
// A seed project (colour clips, one with a transition, a music item whose
// file is then removed, a caption and a filter), then random byte flips,
// truncations, extensions and dwords set to edge values.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  InitializeBasekit();
  QVInitializeMedialib();
  std::vector<uint8_t> seed;
  {
    const char* base = std::getenv("QV_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("project-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    fixtures::WriteWav(dir / "song.wav", 8000, 1, 4000, [](int i, int) { return int16_t(i * 37); });
    CTimeLineDoc doc;
    doc.AddColor(0xFF204060, true);
    doc.AddColor(0xFF604020, true);
    doc.SetTransitionID(4, 0);
    doc.AddMusic(fixtures::U16(dir / "song.wav").c_str(), true);
    const char data[] = "editor";
    doc.SetExternData(const_cast<char*>(data), 6);
    CTextEffectContext text;
    doc.AddTextEffect(&text);
    doc.AddDecorate(new CFilterDecorate(2, 9));
    while (doc.GetTextCount() < 1 || doc.GetDecorateCount() < 1) std::this_thread::yield();
    seed = RecordOf(doc);
    // The inputs name a file that is gone: loading them never decodes it.
    std::filesystem::remove_all(dir);
  }
  const uint32_t edges[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1024, 1025, 257};
  testsupport::RunMutations(seed, rounds, 20240611, edges);
  CloseDocument();
  std::printf("project fuzz: %d records read and %d refused without a fault\n", g_read, rounds - g_read);
  return 0;
}
#endif
