#pragma once
// Shared ground of the timeline tests: documents with colour clips of given
// lengths, the transition consistency check every edit test runs, records
// as bytes, and log lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "TimeLineDoc.h"

namespace tlt {

constexpr int64_t kSecond = 10000000;

// Appends one colour clip per length (waiting for each) and gives each its
// length.
void AddColorClips(CTimeLineDoc& doc, std::initializer_list<int64_t> lengths);

// Every out time is at least 0, and the two transitions touching an element
// never take more than its length, so no clip shows again after the next one
// has taken over.
void ExpectConsistent(CTimeLineDoc& doc);

// Text effects and decorations are added without waiting: this waits
// until the track holds n elements.
void WaitForCount(CClipList* track, int n);

std::vector<uint8_t> RecordOf(CMBPersistence& object);
bool ReadRecord(CMBPersistence& object, const std::vector<uint8_t>& bytes);

// The tracks' starts and lengths in whole tenths of a second, e.g.
// "0+100 100+50" for two music items.
std::string Placement(CClipList* track);

// Collects log lines while alive.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  bool Contains(const std::string& text);
  std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace tlt
