#pragma once
// Numbers and records the timeline shares with its hosts: the track
// numbers, the packed reference to one element, and the output format block
// the editor fills and the project stores whole.
#include <cstddef>
#include <cstdint>

#include "win32/wintypes.h"

// Track numbers at every interface of the document and its export layer
// (not the kinds CClipList::GetListType reports).
enum ListType : int32_t {
  ListMedia = 0,
  ListMusic = 1,
  ListText = 2,
  ListDecorate = 3,
};

// One element packed into an int32 for host notices: the index in bits 0 to
// 23 (kNoElementIndex for none) and the ListType in bits 24 to 31.
using TimeLineElementRef = uint32_t;
constexpr uint32_t kNoElementIndex = 0xFFFFFF;

constexpr TimeLineElementRef MakeTimeLineElementRef(int index, ListType type) {
  const uint32_t i = index < 0 || static_cast<uint32_t>(index) > kNoElementIndex ? kNoElementIndex
                                                                                 : static_cast<uint32_t>(index);
  return (static_cast<uint32_t>(type) << 24) | i;
}
constexpr int ElementRefIndex(TimeLineElementRef ref) {
  const uint32_t i = ref & kNoElementIndex;
  return i == kNoElementIndex ? -1 : static_cast<int>(i);
}
constexpr ListType ElementRefList(TimeLineElementRef ref) { return static_cast<ListType>(ref >> 24); }

// Characters of the output path, its terminator included.
constexpr int kOutFilePathUnits = 260;

// The output format block of the format catalogue: 848 bytes, stored whole
// in every project. Only the fields the editor edits are named; the other
// bytes belong to the catalogue and are carried as they are.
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
