#pragma once
// Numbers and records the timeline shares with its hosts: the track
// numbers, the packed reference to one element, and the output format block
// the editor fills and the project stores whole (a catalogue record).
#include <cstddef>
#include <cstdint>

#include "FmtcatTypes.h"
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
