#pragma once
// Records of the output format catalogue: the format block every project
// stores whole, and the detailed description of one format that the
// editor's detail lists read (owned by the catalogue, valid until it is
// shut down).
#include <cstddef>
#include <cstdint>

#include "win32/wintypes.h"

// Characters of the output path, its terminator included.
constexpr int kOutFilePathUnits = 260;

// The format block: 848 bytes, stored whole in every project. Only the
// fields the editor edits are named; the other bytes belong to the
// catalogue and are carried as they are.
struct tagFileFormatContext {
  WCHAR filePath[kOutFilePathUnits];  // 0: the output file, NUL-terminated
  int32_t containerType;              // 520
  WCHAR videoCodecName[64];           // 524
  int32_t videoCodecId;               // 652
  int32_t frameRate[2];               // 656: the catalogue's frame rate entry
  int32_t videoBitrate;               // 664: bits per second
  int32_t resolution[2];              // 668: the catalogue's resolution entry
  uint8_t catalogue1[12];             // 676
  WCHAR audioCodecName[64];           // 688
  int32_t audioCodecId;               // 816
  int32_t sampleRate;                 // 820
  uint8_t catalogue2[4];              // 824
  int32_t channels;                   // 828
  int32_t audioBitrate;               // 832: bits per second
  uint8_t catalogue3[12];             // 836
};
static_assert(sizeof(tagFileFormatContext) == 848);
static_assert(offsetof(tagFileFormatContext, containerType) == 520);
static_assert(offsetof(tagFileFormatContext, videoCodecName) == 524);
static_assert(offsetof(tagFileFormatContext, videoBitrate) == 664);
static_assert(offsetof(tagFileFormatContext, audioCodecName) == 688);
static_assert(offsetof(tagFileFormatContext, sampleRate) == 820);
static_assert(offsetof(tagFileFormatContext, channels) == 828);
static_assert(offsetof(tagFileFormatContext, audioBitrate) == 832);

// Sizes of the description's tables.
constexpr int kFmtcatNameUnits = 128;  // a name with its terminator
constexpr int kFmtcatListEntries = 32;
constexpr int kFmtcatCodecs = 32;

// One choice of a detail list: its display name and one or two values
// (a resolution is width then height, a frame rate numerator then
// denominator, a bitrate kbit/s, but bits per second for audio codecs 4
// and 5, a sample rate Hz, channels a count).
struct tagFmtcatEntry {
  WCHAR name[kFmtcatNameUnits];  // NUL-terminated
  int32_t first;
  int32_t second;
};
static_assert(offsetof(tagFmtcatEntry, first) == 256 && offsetof(tagFmtcatEntry, second) == 260);

// A detail list: the entries (pointer-sized in memory) and the default one.
struct tagFmtcatList {
  int32_t count;
  tagFmtcatEntry* entries[kFmtcatListEntries];
  int32_t defaultIndex;
};

// One codec of a format. Video codecs fill lists A (resolutions),
// B (frame rates) and C (bitrates); audio codecs A (sample rates),
// B (channel settings) and D (bitrates).
struct tagFmtcatCodec {
  WCHAR name[kFmtcatNameUnits];  // NUL-terminated
  int32_t id;
  tagFmtcatList listA;
  tagFmtcatList listB;
  tagFmtcatList listC;
  tagFmtcatList listD;
};

// The detailed description of one format.
struct tagFmtcatDescription {
  WCHAR name[kFmtcatNameUnits];         // the format's display name
  WCHAR description[4 * kFmtcatNameUnits];  // the longer text shown under it
  int32_t containerType;                // as in the format block
  int32_t profileXmlId;
  int32_t formatXmlId;
  int32_t videoCodecCount;
  tagFmtcatCodec* videoCodecs[kFmtcatCodecs];
  int32_t defaultVideoCodec;
  int32_t audioCodecCount;
  tagFmtcatCodec* audioCodecs[kFmtcatCodecs];
  int32_t defaultAudioCodec;
};
