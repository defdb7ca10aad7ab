/*
 * Prepares what the timeline tests need and turns results into forms that are easy to compare. A
 * global environment starts the libraries before the first test and stops two of them after the
 * last. The document helpers build colour clips, check the timing of the media track and wait for
 * elements added by another thread. Records travel through a memory stream as byte vectors, and
 * LogLines gathers log output behind a mutex for as long as it lives.
 */
#include "timeline_fixtures.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Basekit.h"
#include "Medialib.h"
#include "MultiClipObject.h"
#include "QVDecorate.h"
#include "QVMemoryStream.h"
#include "qvlog.h"

namespace tlt {

namespace {
// The libraries the document draws on, started once for the test program.
class TimeLineEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // Stops in the reverse of the start order.
    QVDeinitializeDecorate();
    OrvoDeinitializeMultiStyles();
  }
  void SetUp() override {
    // Success is 0 here but 1 for the three calls after it. An ASSERT leaves SetUp at once, so no
    // later library starts after a failure.
    ASSERT_EQ(InitializeBasekit(), 0);
    ASSERT_EQ(QVInitializeMedialib(), 1);
    ASSERT_EQ(OrvoInitializeMultiStyles(), 1);
    ASSERT_EQ(QVInitializeDecorate(), 1);
  }
};
// Runs during static initialization, before the tests start. Googletest owns the environment and
// deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TimeLineEnvironment);
}  // namespace

void AddColorClips(CTimeLineDoc& doc, std::initializer_list<int64_t> lengths) {
  for (int64_t length : lengths) {
    const int index = doc.GetMediaCount();
    // Each index gets its own opaque colour: 1 gives 0xFF203040, 2 gives 0xFF406080. From index 8
    // the product carries into the alpha byte, which the OR keeps at 0xFF.
    doc.AddColor(0xFF000000u | static_cast<unsigned>(index * 0x203040), true);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(doc.GetMediaCount(), index + 1);
    doc.SetElementTrackLength(index, length, ListMedia);
  }
}

void ExpectConsistent(CTimeLineDoc& doc) {
  const int n = doc.GetMediaCount();
  for (int i = 0; i < n; ++i) {
    const int64_t length = doc.GetElementTrackLength(i, ListMedia);
    const int64_t in = doc.GetMediaTransitionInTime(i), out = doc.GetMediaTransitionOutTime(i);
    EXPECT_GE(out, 0) << "element " << i;
    EXPECT_LE(in + out, length) << "element " << i;
    EXPECT_EQ(doc.GetEndTime(i, ListMedia) - doc.GetStartTime(i, ListMedia), length) << "element " << i;
    if (i > 0) {
      // Ends may be equal but may not go backwards, so the last element's end is also the end of
      // the track, as compared below.
      EXPECT_LE(doc.GetEndTime(i - 1, ListMedia), doc.GetEndTime(i, ListMedia)) << "element " << i;
    }
  }
  EXPECT_EQ(doc.GetMediaTrackLength(-1), n ? doc.GetEndTime(n - 1, ListMedia) : 0);
}

void WaitForCount(CClipList* track, int n) {
  // However long the decode thread takes on a busy machine: the test's own
  // timeout stops a wait that never ends.
  while (track->GetCount() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(track->GetCount(), n);
}

std::vector<uint8_t> RecordOf(CMBPersistence& object) {
  CQVMemoryStream s;
  EXPECT_TRUE(object.WriteToStream(&s));
  const auto* data = static_cast<const uint8_t*>(s.GetData());
  // Copies the bytes while the stream that holds them still exists.
  return std::vector<uint8_t>(data, data + s.GetLength());
}

bool ReadRecord(CMBPersistence& object, const std::vector<uint8_t>& bytes) {
  CQVMemoryStream s(bytes.data(), static_cast<int>(bytes.size()));
  return object.ReadFromStream(&s);
}

std::string Placement(CClipList* track) {
  std::string text;
  for (int i = 0, n = track->GetCount(); i < n; ++i) {
    CElementObject* e = track->GetObjectW(i);
    if (!text.empty()) text += ' ';
    // Integer division drops what is below a tenth, so 0.25 s prints as 2.
    text += std::to_string(e->GetTrackStart() / (kSecond / 10)) + "+" +
            std::to_string(e->GetTrackLength() / (kSecond / 10));
  }
  return text;
}

LogLines::LogLines() {
  // The sink holds a pointer to this object, so the destructor must take it away before the
  // members go. The lock is there because lines may come from other threads.
  qvlog::SetLineSink([this](const std::string& line) {
    std::lock_guard<std::mutex> lk(mutex_);
    lines_.push_back(line);
  });
}

LogLines::~LogLines() { qvlog::SetLineSink({}); }

bool LogLines::Contains(const std::string& text) {
  std::lock_guard<std::mutex> lk(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> LogLines::Take() {
  std::lock_guard<std::mutex> lk(mutex_);
  // Hands over the lines and empties the list under one lock, so a line is returned by one call
  // only.
  return std::exchange(lines_, {});
}

}  // namespace tlt
