// A large project loads on the tracks' decode threads while the caller's
// thread goes on.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "TimeLineDoc.h"
#include "fifo_guard.h"
#include "log_capture.h"
#include "media_fixtures.h"
#include "test_paths.h"
#include "timeline_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Holds the decode thread at its first element until released, and notes
// which threads the load notices come from.
class GateObserver : public CListObserver {
 public:
  ~GateObserver() override {
    // Opening comes first: a test that ends early would otherwise leave the decode thread waiting
    // in BeginLoad for good. Detaching then stops further notices to an object that is going away.
    Open();
    DetachFromSubjects();
  }
  void Open() {
    std::lock_guard<std::mutex> lk(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void BeginLoad(const WCHAR*, CClipList*) override {
    std::unique_lock<std::mutex> lk(mutex_);
    // open_ is not reset, so once released the elements after the first pass straight through.
    changed_.wait(lk, [&] { return open_; });
  }
  void SucceedLoad(const WCHAR*, int, int, CClipList*) override {
    std::lock_guard<std::mutex> lk(mutex_);
    ++loaded_;
    if (std::this_thread::get_id() == caller_) ++onCaller_;
  }
  void FailedLoad(const WCHAR*, CClipList*) override {}
  void ListNotify(int, int, int64_t, CClipList*) override {}
  int Loaded() {
    std::lock_guard<std::mutex> lk(mutex_);
    return loaded_;
  }
  int OnCaller() {
    std::lock_guard<std::mutex> lk(mutex_);
    return onCaller_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int loaded_ = 0, onCaller_ = 0;
  // Taken on the thread that constructs the observer, which is the test's own, so onCaller_ counts
  // loads reported on it.
  const std::thread::id caller_ = std::this_thread::get_id();
};

}  // namespace

TEST(Load, ThousandPhotosFillTheTrackInTheBackground) {
  const fs::path dir = testsupport::ScratchDir();
  const int n = CTransitionClipList::kMaxCaps;
  std::vector<std::u16string> names;
  for (int i = 0; i < n; ++i) {
    const fs::path p = dir / ("photo" + std::to_string(i) + ".png");
    // The multiplication wraps at 32 bits and the shift keeps the upper 24 as the colour under
    // full alpha: photo 0 is 0xFF000000, photo 1 is 0xFF9E3779. Neighbouring photos thus differ
    // clearly.
    fixtures::WritePng(p, 8, 6, 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
    names.push_back(fixtures::U16(p));
  }
  std::vector<WCHAR*> paths;
  // A second loop, since growing names may move short strings and leave earlier pointers dangling.
  for (auto& name : names) paths.push_back(name.data());
  const std::u16string project = fixtures::U16(dir / "photos.pxs");
  {
    CTimeLineDoc made;
    made.AddMedias(paths.data(), n, true);
    ASSERT_EQ(made.GetMediaCount(), n);
    made.SetTransitionID(3, 0);
    ASSERT_TRUE(made.WriteToFile(project.c_str()));
  }

  CTimeLineDoc doc;
  // Declared after doc and so destroyed before it: the gate opens and detaches while the list
  // still exists.
  GateObserver gate;
  doc.GetMediaList()->AddObserver(&gate);
  gate.AddSubject(doc.GetMediaList());
  // Returns while the decode thread is held at the first photo: the read
  // itself never waits for decoding.
  ASSERT_TRUE(doc.ReadFromFile(project.c_str(), false));
  EXPECT_EQ(doc.GetMediaCount(), 0);
  // Must come before the wait, which would otherwise never return with the decode thread held at
  // the gate.
  gate.Open();
  doc.GetMediaList()->WaitForCompleteLoad();
  EXPECT_EQ(doc.GetMediaCount(), n);
  EXPECT_EQ(gate.Loaded(), n);
  EXPECT_EQ(gate.OnCaller(), 0);
  EXPECT_EQ(doc.GetTransitionID(0), 3u);
  EXPECT_EQ(std::u16string(doc.GetMediaFileName(n - 1)), names.back());
  tlt::ExpectConsistent(doc);
}

TEST(Load, MediaPathsThatNameFifosAreRefusedWithoutWaiting) {
  const fs::path dir = testsupport::ScratchDir();
  const fs::path photo = dir / "photo.png", video = dir / "clip.mkv", music = dir / "tune.wav";
  fixtures::WritePng(photo, 16, 12);
  fixtures::VideoSpec spec;
  spec.width = 64, spec.height = 48, spec.seconds = 1.0;
  fixtures::WriteVideo(video, spec);
  fixtures::WriteWav(music, 8000, 1, 8000, [](int i, int) { return int16_t(i * 7); });
  const std::u16string project = fixtures::U16(dir / "show.pxs");
  {
    CTimeLineDoc made;
    ASSERT_EQ(made.AddMedia(fixtures::U16(photo).c_str(), true), 0);
    ASSERT_EQ(made.AddMedia(fixtures::U16(video).c_str(), true), 1);
    ASSERT_EQ(made.AddMusic(fixtures::U16(music).c_str(), true), 0);
    ASSERT_TRUE(made.WriteToFile(project.c_str()));
  }
  // The project was written while these were real media; now each path names a FIFO, and opening
  // one for reading normally blocks until a writer appears, so a load that tried would hang.
  for (const fs::path& p : {photo, video, music}) ASSERT_TRUE(testsupport::MakeFifo(p));

  testsupport::LogCapture log;
  // Starting at -1 keeps a body that never ran from passing as a count of 0.
  int media = -1, musics = -1;
  ASSERT_TRUE(testsupport::EndsDespiteFifos({photo, video, music}, [&] {
    CTimeLineDoc doc;
    doc.ReadFromFile(project.c_str(), true);
    doc.GetMediaList()->WaitForCompleteLoad();
    doc.GetMusicList()->WaitForCompleteLoad();
    media = doc.GetMediaCount();
    musics = doc.GetMusicCount();
  }));
  EXPECT_EQ(media, 0);
  EXPECT_EQ(musics, 0);
  for (const fs::path& p : {photo, video, music})
    EXPECT_NE(log.Text().find("Not a regular file, not opened: " + p.string()), std::string::npos) << log.Text();
}
