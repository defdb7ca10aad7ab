#pragma once
// The catalogue in memory: what Fmtcat.xml holds, checked and resolved
// against this FFmpeg build, with each format's detailed description built
// once at load.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FmtcatTypes.h"

namespace fmtcat {

struct CodecInfo {
  std::u16string name;
  std::string encoder;
};

struct QualityLevel {
  int videoKbps;
  int audioKbps;
};

struct Format {
  int xmlId = 0;
  int property = 0;
  std::u16string name;
  std::u16string description;
  std::vector<uint8_t> icon;
  QualityLevel levels[5]{};  // levels 2 .. -2
  // The description and everything its pointers reach.
  tagFmtcatDescription details{};
  std::deque<tagFmtcatEntry> entries;
  std::deque<tagFmtcatCodec> codecs;
};

struct Profile {
  int xmlId = 0;
  uint32_t subId = 0;
  int property = 0;
  std::u16string name;
  std::vector<uint8_t> icon;
  std::vector<std::unique_ptr<Format>> formats;
};

struct Catalogue {
  std::map<int, std::string> muxers;  // container type -> FFmpeg muxer
  std::map<int, CodecInfo> videoCodecs;
  std::map<int, CodecInfo> audioCodecs;
  std::vector<std::unique_ptr<Profile>> profiles;
};

// Reads and checks a catalogue; null (with a log line) when the file is
// missing or damaged. Icons are read from the "FmtcatIcons" folder beside
// the file.
std::unique_ptr<Catalogue> LoadCatalogue(const std::string& xmlPath);

// The default block of a format (all other bytes zero).
void FillDefaultBlock(const Format& format, tagFileFormatContext& block);

}  // namespace fmtcat
