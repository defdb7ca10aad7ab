#pragma once
// Reads a RIFF WAVE file byte by byte for the tests, independently of the
// library's own reader: the form type and every chunk in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavetest {

struct Chunk {
  std::string id;
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
};

struct Parsed {
  bool ok = false;
  uint64_t fileSize = 0;
  uint32_t riffSize = 0;
  std::string form;
  std::vector<Chunk> chunks;
};

inline uint32_t Dword(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Parsed Parse(const std::filesystem::path& path) {
  Parsed out;
  const std::vector<uint8_t> b = ReadAll(path);
  out.fileSize = b.size();
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
  out.riffSize = Dword(&b[4]);
  out.form.assign(reinterpret_cast<const char*>(&b[8]), 4);
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    Chunk c;
    c.id.assign(reinterpret_cast<const char*>(&b[pos]), 4);
    c.size = Dword(&b[pos + 4]);
    if (pos + 8 + c.size > b.size()) return out;
    c.bytes.assign(b.begin() + long(pos + 8), b.begin() + long(pos + 8 + c.size));
    pos += 8 + c.size + (c.size & 1);
    out.chunks.push_back(std::move(c));
  }
  out.ok = pos == b.size();
  return out;
}

// The layout every written PCM file has: "RIFF" of form "WAVE" sized to the
// file, a 16-byte "fmt " chunk with this format, a "fact" chunk holding 0,
// then the "data" chunk.
inline void ExpectPcmLayout(const Parsed& w, uint16_t channels, uint32_t rate, uint16_t bits) {
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.form, "WAVE");
  EXPECT_EQ(w.riffSize, w.fileSize - 8);
  ASSERT_EQ(w.chunks.size(), 3u);
  ASSERT_EQ(w.chunks[0].id, "fmt ");
  ASSERT_EQ(w.chunks[0].size, 16u);
  const uint8_t* f = w.chunks[0].bytes.data();
  const uint16_t align = uint16_t(channels * bits / 8);
  EXPECT_EQ(Word(f), 1);
  EXPECT_EQ(Word(f + 2), channels);
  EXPECT_EQ(Dword(f + 4), rate);
  EXPECT_EQ(Dword(f + 8), rate * align);
  EXPECT_EQ(Word(f + 12), align);
  EXPECT_EQ(Word(f + 14), bits);
  ASSERT_EQ(w.chunks[1].id, "fact");
  ASSERT_EQ(w.chunks[1].size, 4u);
  EXPECT_EQ(Dword(w.chunks[1].bytes.data()), 0u);
  EXPECT_EQ(w.chunks[2].id, "data");
}

// The folder's entries other than the given names: temporary files left
// behind show up here.
inline std::vector<std::string> OtherEntries(const std::filesystem::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    bool listed = false;
    for (const std::string& k : known) listed = listed || k == name;
    if (!listed) out.push_back(name);
  }
  return out;
}

}  // namespace wavetest
