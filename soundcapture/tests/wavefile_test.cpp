// The WAV writer's chunks, its replace-only-when-complete writing, a full
// disk, and the reader over files and memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "WaveFile.h"
#include "test_paths.h"
#include "wave_parse.h"
#include "win32/wstring.h"

namespace {

using wavetest::Word;

// Derives the two dependent fields from the other three, so 44100 Hz, 16 bits and 2 channels give
// a block of 2 * 16 / 8 = 4 bytes and 176400 bytes a second. The zeroed struct leaves cbSize at 0.
WAVEFORMATEX Pcm(DWORD rate, WORD bits, WORD channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  return f;
}

// WaveFile takes UTF-16 paths. Callers pass c_str() of the returned temporary, which lives only
// until the end of that full expression.
std::u16string U16(const std::filesystem::path& p) { return win32::FromUtf8(p.string()); }

// Neighbouring bytes differ by 7 modulo 256, so a shifted, dropped or repeated stretch shows up in
// a comparison. The pattern starts over after 256 bytes.
std::vector<uint8_t> Ramp(size_t n, int seed = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + seed);
  return v;
}

// The unnamed stream closes at the end of the statement, so the content is in the file before the
// caller goes on. An existing file is truncated first.
void WriteFile(const std::filesystem::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

// One complete file holding sound in format.
bool WriteWave(const std::filesystem::path& path, const WAVEFORMATEX& format, const std::vector<uint8_t>& sound) {
  WaveFile wave;
  // The calls short-circuit: Close is reached only when Open succeeded and Write took every byte,
  // and its own result counts too.
  return wave.Open(U16(path).c_str(), &format, WAVEFILE_WRITE) &&
         wave.Write(DWORD(sound.size()), sound.data()) == sound.size() && wave.Close();
}

std::string Content(const std::filesystem::path& p) {
  const auto b = wavetest::ReadAll(p);
  return std::string(b.begin(), b.end());
}

TEST(WaveFileWriting, PcmFileHoldsFormatFactAndDataChunksInOrder) {
  const auto dir = testsupport::ScratchDir();
  const auto path = dir / "take.wav";
  const WAVEFORMATEX format = Pcm(44100, 16, 2);
  const auto sound = Ramp(3000);
  {
    WaveFile wave;
    ASSERT_TRUE(wave.Open(U16(path).c_str(), &format, WAVEFILE_WRITE));
    EXPECT_EQ(wave.Write(1000, sound.data()), 1000u);
    // The second write must continue where the first ended; the comparison with the whole ramp
    // below would show a gap or an overlap.
    EXPECT_EQ(wave.Write(2000, sound.data() + 1000), 2000u);
    EXPECT_EQ(wave.GetSize(), 3000u);
    EXPECT_TRUE(wave.Close());
  }
  const wavetest::Parsed w = wavetest::Parse(path);
  wavetest::ExpectPcmLayout(w, 2, 44100, 16);
  // A failed ASSERT inside ExpectPcmLayout returns only from that helper, so the count is checked
  // again here before chunks[2] is indexed.
  ASSERT_EQ(w.chunks.size(), 3u);
  EXPECT_EQ(w.chunks[2].bytes, sound);
}

TEST(WaveFileWriting, OtherFormatsKeepTheWholeRecordAndOddDataIsPadded) {
  const auto dir = testsupport::ScratchDir();
  const auto path = dir / "coded.wav";
  // The extra bytes must lie directly behind the format record, because the writer is given only a
  // pointer to f and finds them through cbSize.
  struct {
    WAVEFORMATEX f;
    uint8_t extra[4];
  } coded{};
  coded.f = Pcm(22050, 8, 1);
  coded.f.wFormatTag = 2;
  coded.f.cbSize = 4;
  const uint8_t extra[4] = {9, 8, 7, 6};
  std::memcpy(coded.extra, extra, 4);
  const auto sound = Ramp(5);
  ASSERT_TRUE(WriteWave(path, coded.f, sound));

  const wavetest::Parsed w = wavetest::Parse(path);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.riffSize, w.fileSize - 8);
  // Five data bytes need one pad byte to keep the file even. The chunk's size still says 5, which
  // is why the bytes compared below exclude the pad.
  EXPECT_EQ(w.fileSize % 2, 0u);
  ASSERT_EQ(w.chunks.size(), 3u);
  // 18 bytes of WAVEFORMATEX, cbSize included, plus the 4 extra bytes; cbSize itself sits at
  // offset 16 and the extra bytes start at 18.
  ASSERT_EQ(w.chunks[0].size, 22u);
  EXPECT_EQ(Word(w.chunks[0].bytes.data()), 2);
  EXPECT_EQ(Word(w.chunks[0].bytes.data() + 16), 4);
  EXPECT_EQ(std::vector<uint8_t>(w.chunks[0].bytes.begin() + 18, w.chunks[0].bytes.end()),
            std::vector<uint8_t>(extra, extra + 4));
  EXPECT_EQ(w.chunks[2].bytes, sound);

  // Our reader sees the same record and sound.
  WaveFile reader;
  ASSERT_TRUE(reader.Open(U16(path).c_str(), nullptr, WAVEFILE_READ));
  ASSERT_NE(reader.GetFormat(), nullptr);
  EXPECT_EQ(reader.GetFormat()->wFormatTag, 2);
  EXPECT_EQ(reader.GetFormat()->cbSize, 4);
  std::vector<uint8_t> back(16);
  // Asks for more than there is: the count must be 5, not 6, since the pad byte is not sound.
  EXPECT_EQ(reader.Read(back.data(), 16), 5u);
  back.resize(5);
  EXPECT_EQ(back, sound);
}

TEST(WaveFileWriting, TargetIsReplacedOnlyByACompleteFile) {
  const auto dir = testsupport::ScratchDir();
  const auto path = dir / "narration.wav";
  WriteFile(path, "the take that was here");
  const WAVEFORMATEX format = Pcm(8000, 8, 1);
  const auto sound = Ramp(100);

  {  // abandoned: nothing changes, nothing is left behind
    WaveFile wave;
    ASSERT_TRUE(wave.Open(U16(path).c_str(), &format, WAVEFILE_WRITE));
    EXPECT_EQ(wave.Write(100, sound.data()), 100u);
    // The old content must still be readable after a successful Write, so new sound may not reach
    // the target's name before the file is completed.
    EXPECT_EQ(Content(path), "the take that was here");
    wave.Abandon();
  }
  EXPECT_EQ(Content(path), "the take that was here");
  EXPECT_TRUE(wavetest::OtherEntries(dir, {"narration.wav"}).empty());

  {  // destroyed while open: completed, as a recording that ends is
    WaveFile wave;
    ASSERT_TRUE(wave.Open(U16(path).c_str(), &format, WAVEFILE_WRITE));
    EXPECT_EQ(wave.Write(100, sound.data()), 100u);
  }
  const wavetest::Parsed w = wavetest::Parse(path);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.chunks.back().bytes, sound);
  EXPECT_TRUE(wavetest::OtherEntries(dir, {"narration.wav"}).empty());
}

// One WaveFile goes through all the refused opens, so each failure must leave it closed; the final
// Write returning 0 confirms that. The folder check also catches temporary files.
TEST(WaveFileWriting, BadPathsAndModesFailWithoutAFile) {
  const auto dir = testsupport::ScratchDir();
  const WAVEFORMATEX format = Pcm(8000, 8, 1);
  WaveFile wave;
  EXPECT_FALSE(wave.Open(U16(dir / "missing" / "x.wav").c_str(), &format, WAVEFILE_WRITE));
  EXPECT_FALSE(wave.Open(U16(dir / "x.wav").c_str(), nullptr, WAVEFILE_WRITE));
  EXPECT_FALSE(wave.Open(nullptr, &format, WAVEFILE_WRITE));
  EXPECT_FALSE(wave.Open(u"", &format, WAVEFILE_WRITE));
  EXPECT_FALSE(wave.Open(U16(dir / "x.wav").c_str(), &format, 3));
  const uint8_t byte = 1;
  EXPECT_EQ(wave.Write(1, &byte), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A write the disk refuses ends the file's growth; what was written before
// it becomes a complete, shorter file.
TEST(WaveFileWriting, FullDiskKeepsWhatWasWrittenBefore) {
  const auto dir = testsupport::ScratchDir();
  const auto path = dir / "long.wav";
  const WAVEFORMATEX format = Pcm(8000, 16, 1);
  const auto sound = Ramp(4000);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding the file size limit raises SIGXFSZ, whose default action ends the process. Ignored,
  // it lets the write fail with an error, as on a full disk.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  {
    WaveFile wave;
    ASSERT_TRUE(wave.Open(U16(path).c_str(), &format, WAVEFILE_WRITE));
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again. The headers take 56 bytes: the
    // first write ends at 4056, under 6000, while the second would need 8056.
    small.rlim_cur = 6000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EQ(wave.Write(4000, sound.data()), 4000u);
    EXPECT_EQ(wave.Write(4000, sound.data()), 0u);
    // Ten bytes would fit under the limit after the accepted 4000, so this 0 shows that a failure
    // is remembered.
    EXPECT_EQ(wave.Write(10, sound.data()), 0u);  // nothing after the gap
    EXPECT_TRUE(wave.WriteFailed());
    EXPECT_EQ(wave.GetSize(), 4000u);
    // Close runs with the limit still in force, so completing the file must not need more room
    // than is left.
    EXPECT_TRUE(wave.Close());
    setrlimit(RLIMIT_FSIZE, &old);
  }
  signal(SIGXFSZ, previous);
  const wavetest::Parsed w = wavetest::Parse(path);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.riffSize, w.fileSize - 8);
  EXPECT_EQ(w.chunks.back().bytes, sound);
}

TEST(WaveFileReading, DamagedFilesAreRefusedOrReadOnlyAsFarAsTheyGo) {
  const auto dir = testsupport::ScratchDir();
  const auto good = dir / "good.wav";
  const WAVEFORMATEX format = Pcm(8000, 8, 1);
  const auto sound = Ramp(64);
  ASSERT_TRUE(WriteWave(good, format, sound));
  const std::string whole = Content(good);
  struct Case {
    const char* what;
    // The good file has 12 bytes of RIFF header, 24 of "fmt ", 12 of "fact" and 8 of data header,
    // then 64 of sound: 120 in all. Keeping 48 stops just before the data header; dropping the
    // last 14 leaves 50 sound bytes.
    size_t keep;        // bytes of the good file kept
    bool opens;
    DWORD dataSize;
  } cases[] = {
      {"empty", 0, false, 0},
      {"RIFF header only", 12, false, 0},
      {"cut inside fmt", 30, false, 0},
      {"no data chunk", 48, false, 0},
      {"data cut short", whole.size() - 14, true, 50},
      {"whole", whole.size(), true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "cut.wav";
    WriteFile(path, whole.substr(0, c.keep));
    WaveFile wave;
    ASSERT_EQ(wave.Open(U16(path).c_str(), nullptr, WAVEFILE_READ), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(wave.GetSize(), c.dataSize);
    std::vector<uint8_t> back(100);
    // The request exceeds every case's sound, so the count shows where the reader stops, even when
    // the chunk header promises more than the file holds.
    EXPECT_EQ(wave.Read(back.data(), 100), c.dataSize);
    back.resize(c.dataSize);
    EXPECT_EQ(back, std::vector<uint8_t>(sound.begin(), sound.begin() + c.dataSize));
  }
  // Formats that hold no playable sound.
  const struct {
    // Offsets count from the start of the file. The format record begins at 20, which puts the
    // channel count at 22, the sample rate at 24 and the bits per sample at 34.
    size_t at, width;
    uint32_t value;
  } formats[] = {{22, 2, 0}, {22, 2, 65535}, {24, 4, 0}, {34, 2, 0}};
  ASSERT_EQ(whole.substr(12, 4), "fmt ");
  for (const auto& f : formats) {
    SCOPED_TRACE(testing::Message() << "fmt byte " << f.at << " = " << f.value);
    std::string patched = whole;
    // Stores the value low byte first, as RIFF does. Each round starts from the intact file, so
    // just one field is wrong at a time.
    for (size_t i = 0; i < f.width; ++i) patched[f.at + i] = char(f.value >> (8 * i));
    WriteFile(dir / "format.wav", patched);
    WaveFile wave;
    EXPECT_FALSE(wave.Open(U16(dir / "format.wav").c_str(), nullptr, WAVEFILE_READ));
  }
  WriteFile(dir / "text.wav", "RIFF....AVI LIST");
  WaveFile wave;
  EXPECT_FALSE(wave.Open(U16(dir / "text.wav").c_str(), nullptr, WAVEFILE_READ));
  EXPECT_FALSE(wave.Open(U16(dir / "none.wav").c_str(), nullptr, WAVEFILE_READ));
}

// Reads of 6 from a block of 10 give 6, then the remaining 4, then 0 at the end. A source opened
// from memory refuses Write.
TEST(WaveFileReading, MemoryBlockIsServedAndNeverWritten) {
  const WAVEFORMATEX format = Pcm(8000, 8, 1);
  const auto sound = Ramp(10);
  WaveFile wave;
  ASSERT_TRUE(wave.OpenFromMemory(sound.data(), 10, &format));
  EXPECT_EQ(wave.GetFormat()->nSamplesPerSec, 8000u);
  uint8_t part[6];
  EXPECT_EQ(wave.Read(part, 6), 6u);
  EXPECT_EQ(std::vector<uint8_t>(part, part + 6), std::vector<uint8_t>(sound.begin(), sound.begin() + 6));
  EXPECT_EQ(wave.Read(part, 6), 4u);
  EXPECT_EQ(wave.Read(part, 6), 0u);
  EXPECT_EQ(wave.Write(1, part), 0u);
}

}  // namespace
