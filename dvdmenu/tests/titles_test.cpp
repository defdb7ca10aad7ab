// Titles: loading videos and projects, thumbnails, the title record, the
// cap of 64 and reloading a title.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "TimeLineDoc.h"
#include "TitleList.h"
#include "fifo_guard.h"
#include "log_capture.h"
#include "media_fixtures.h"
#include "qvlog.h"
#include "test_paths.h"
#include "win32/wstring.h"

namespace {

// A copy of a title or a list stops the build here, before any test runs.
static_assert(!std::is_copy_constructible_v<CTitleItem> && !std::is_copy_assignable_v<CTitleItem>);
static_assert(!std::is_copy_constructible_v<CTitleList> && !std::is_copy_assignable_v<CTitleList>);

// Counts what the title list, list type 4, reports, and lets a test sleep until a load has ended.
// Loads started by the record reader can finish after the call returns, so the counters are atomic
// and ends_ is touched only under mutex_.
class LoadWatcher : public CListObserver {
 public:
  ~LoadWatcher() override { DetachFromSubjects(); }
  void ListNotify(int code, int, int64_t, CClipList*) override {
    if (code == ListNoticeCleared) ++cleared;
  }
  // The titles' own tracks report to the list's observers too: only the
  // list's notices count here.
  void SucceedLoad(const WCHAR*, int, int, CClipList* list) override { loaded += list->GetListType() == 4; }
  void FailedLoad(const WCHAR*, CClipList* list) override { failed += list->GetListType() == 4; }
  void BeginLoad(const WCHAR*, CClipList*) override {}
  void EndLoadAll(CClipList* list) override {
    if (list->GetListType() != 4) return;
    std::lock_guard<std::mutex> hold(mutex_);
    ++ends_;
    ended_.notify_all();
  }
  // n is a total since the watcher was made, not a number of further ends. An end that came before
  // the call already satisfies the condition, so no notice can be missed.
  void WaitForEnds(int n) {
    std::unique_lock<std::mutex> hold(mutex_);
    ended_.wait(hold, [&] { return ends_ >= n; });
  }
  std::atomic<int> loaded{0}, failed{0}, cleared{0};

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int ends_ = 0;
};

class Titles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    // One second is the shortest clip a title accepts, so a shorter one here would leave the tests
    // without a title.
    fixtures::VideoSpec spec;
    spec.width = 64, spec.height = 48, spec.seconds = 1.0;
    fixtures::WriteVideo(dir_ / "clip.mkv", spec);
    list_.AddObserver(&watcher_);
  }
  std::u16string Path(const char* name) const { return fixtures::U16(dir_ / name); }
  std::vector<uint8_t> Record() {
    CQVMemoryStream s;
    list_.WriteToStream(&s);
    // GetData points into the stream's own memory, so the bytes are copied out before the stream
    // goes.
    const auto* p = static_cast<const uint8_t*>(s.GetData());
    return std::vector<uint8_t>(p, p + s.GetLength());
  }
  std::filesystem::path dir_;
  LoadWatcher watcher_;
  // Declared after watcher_ and so destroyed before it: the observer is still alive while the list
  // goes.
  CTitleList list_{nullptr};
};

// Only the extension at the very end of the path decides, in either letter case; .pxs in a folder
// name or before another extension does not count.
TEST(TitleItem, ProjectFlagByExtension) {
  const struct {
    const char16_t* path;
    int project;
  } cases[] = {{u"/a/b.PXS", 1}, {u"b.pxs", 1}, {u"a.pxs.avi", 0}, {u"/x.pxs/video", 0}, {u"plain", 0}, {u"", 0}};
  for (const auto& c : cases) EXPECT_EQ(CTitleItem(c.path, nullptr).IsPxsFile(), c.project);
  EXPECT_EQ(CTitleItem(nullptr).IsPxsFile(), 0);
}

TEST_F(Titles, VideosLoadAndOtherFilesAreDropped) {
  fixtures::WritePng(dir_ / "still.png", 40, 30);
  fixtures::WriteWav(dir_ / "song.wav", 8000, 1, 8000, [](int i, int) { return int16_t(i * 13); });
  {
    // A project holding only music has no video to show, so it must be refused although the file
    // itself is valid.
    CTimeLineDoc music;
    music.AddMusic(Path("song.wav").c_str(), true);
    ASSERT_TRUE(music.WriteToFile(Path("music.pxs").c_str()));
  }
  // The result is the index of the new title. The checks below follow without a wait, so with true
  // as the last argument the load must be over when AddFile returns.
  EXPECT_EQ(list_.AddFile(Path("clip.mkv").c_str(), nullptr, true), 0);
  list_.AddFile(Path("still.png").c_str(), nullptr, true);
  list_.AddFile(Path("music.pxs").c_str(), nullptr, true);
  list_.AddFile(Path("missing.mkv").c_str(), nullptr, true);
  ASSERT_EQ(list_.GetCount(), 1);
  EXPECT_EQ(watcher_.failed, 3);
  CTitleItem* title = list_.GetTitle(0);
  EXPECT_TRUE(title->GetThumbnailOK());
  EXPECT_EQ(win32::ToUtf8(title->GetCaption()), "clip.mkv");
  EXPECT_EQ(list_.GetTimelineDoc(0)->GetMediaCount(), 1);
  EXPECT_GT(title->GetOriginalLength(), 0);
  EXPECT_EQ(title->GetAudioVolume(), 100);
  EXPECT_EQ(list_.GetTimelineDoc(1), nullptr);
}

TEST_F(Titles, TitlePathsThatNameFifosAreRefusedWithoutWaiting) {
  // Opening a FIFO to read normally blocks until something opens it for writing, so the file type
  // has to be checked first. Videos and projects are tried separately, one extension each.
  const std::filesystem::path video = dir_ / "fifo.mkv", project = dir_ / "fifo.pxs";
  ASSERT_TRUE(testsupport::MakeFifo(video));
  ASSERT_TRUE(testsupport::MakeFifo(project));
  testsupport::LogCapture log;
  ASSERT_TRUE(testsupport::EndsDespiteFifos({video, project}, [&] {
    list_.AddFile(fixtures::U16(video).c_str(), nullptr, true);
    list_.AddFile(fixtures::U16(project).c_str(), nullptr, true);
  }));
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_EQ(watcher_.failed, 2);
  for (const auto& p : {video, project})
    EXPECT_NE(log.Text().find("Not a regular file, not opened: " + p.string()), std::string::npos) << log.Text();
}

TEST_F(Titles, AVideoTitleIsAMediaClipSoItNeedsASecond) {
  // A title's video is media element 0 of its timeline, whose media track
  // takes clips of one second or more: a tiny picture is fine, half a
  // second is not.
  const struct {
    const char* name;
    int width, height;
    double seconds;
    bool loads;
  } cases[] = {{"tiny.mkv", 48, 32, 1.0, true}, {"short.mkv", 48, 32, 0.5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::VideoSpec spec;
    spec.width = c.width, spec.height = c.height, spec.seconds = c.seconds;
    fixtures::WriteVideo(dir_ / c.name, spec);
    // The list and the watcher carry over from case to case, so each is judged by its change from
    // here.
    const int failed = watcher_.failed;
    const int before = list_.GetCount();
    list_.AddFile(Path(c.name).c_str(), nullptr, true);
    EXPECT_EQ(list_.GetCount(), before + (c.loads ? 1 : 0));
    EXPECT_EQ(watcher_.failed, failed + (c.loads ? 0 : 1));
  }
}

TEST_F(Titles, ThumbnailIsCentredOrFitted) {
  ASSERT_EQ(list_.AddFile(Path("clip.mkv").c_str(), nullptr, true), 0);
  CTitleItem* title = list_.GetTitle(0);
  const uint32_t mark = 0x12345678;
  // The thumbnail is 400x300. A larger frame gets it centred at that size: in 800x600 it starts at
  // (800-400)/2 = 200 and (600-300)/2 = 150. A smaller frame gets it shrunk in proportion,
  // rounding down: 300x300 gives 300x225 at y = 75/2 = 37, and 400x200 gives 266x200 at x = 134/2
  // = 67.
  const struct {
    int fw, fh;
    int x, y, w, h;
  } cases[] = {{200, 200, 0, 25, 200, 150}, {800, 600, 200, 150, 400, 300}, {300, 300, 0, 37, 300, 225},
               {400, 200, 67, 0, 266, 200}};
  for (const auto& c : cases) {
    fixtures::OwnedFrame frame(c.fw, c.fh, mark);
    ASSERT_TRUE(title->GetThumbnail(frame.frame, true, false));
    for (int y = 0; y < c.fh; ++y)
      for (int x = 0; x < c.fw; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        // A painted pixel is known by no longer holding the mark, so the borders around the
        // picture must be left untouched.
        ASSERT_EQ(frame.At(x, y) != mark, inside) << c.fw << "x" << c.fh << " at " << x << "," << y;
      }
  }
  CTitleItem unloaded(Path("clip.mkv").c_str(), nullptr);
  fixtures::OwnedFrame frame(10, 10, mark);
  EXPECT_FALSE(unloaded.GetThumbnail(frame.frame, true, false));
}

TEST_F(Titles, AtMostSixtyFour) {
  // The same path 65 times: duplicates are accepted, so only the cap can turn one away.
  std::vector<std::u16string> paths(65, Path("clip.mkv"));
  std::vector<WCHAR*> array;
  for (auto& p : paths) array.push_back(p.data());
  std::mutex mutex;
  int capped = 0;
  qvlog::SetLineSink([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex);
    if (line.find("Out of List(4) Max Caps(64).") != std::string::npos) ++capped;
  });
  list_.AddFiles(array.data(), 65, true);
  qvlog::SetLineSink({});
  EXPECT_EQ(list_.GetCount(), 64);
  EXPECT_EQ(capped, 1);
  // The file over the cap is reported to observers as a failed load, too.
  EXPECT_EQ(watcher_.failed, 1);
}

TEST_F(Titles, RecordRoundTripAndRefusals) {
  list_.AddFile(Path("clip.mkv").c_str(), nullptr, true);
  list_.AddFile(Path("clip.mkv").c_str(), nullptr, true);
  list_.SetOutFile(1, u"title2.vob");
  const std::vector<uint8_t> record = Record();
  // The head is 26 bytes, a 22-byte tag and a 4-byte count. Each title takes 1061, whether or not
  // its output name is set, so two titles make 2148.
  ASSERT_EQ(record.size(), 26u + 2 * 1061);

  CTitleList copy(nullptr);
  LoadWatcher copyWatcher;
  copy.AddObserver(&copyWatcher);
  CQVMemoryStream s(record.data(), int(record.size()));
  ASSERT_TRUE(copy.ReadFromStream(&s));
  // The reader returns before the titles have finished loading, so nothing can be checked until
  // the end notice arrives.
  copyWatcher.WaitForEnds(1);
  EXPECT_TRUE(copy.MenuUpdates());
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(win32::ToUtf8(copy.GetOutFile(1)), "title2.vob");
  CQVMemoryStream again;
  copy.WriteToStream(&again);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(again.GetData()),
                                 static_cast<const uint8_t*>(again.GetData()) + again.GetLength()),
            record);

  // Refused whole: a cut record, more than 64 titles, another tag.
  std::vector<std::vector<uint8_t>> bad = {std::vector<uint8_t>(record.begin(), record.end() - 1), record, record};
  const int32_t tooMany = 65;
  // The count follows the 22-byte tag.
  std::memcpy(&bad[1][22], &tooMany, 4);
  bad[2][0] = 'X';
  for (const auto& b : bad) {
    CQVMemoryStream in(b.data(), int(b.size()));
    // list_ still holds its own two titles, so a refusal has to come before the old content is
    // cleared.
    EXPECT_FALSE(list_.ReadFromStream(&in));
    EXPECT_EQ(list_.GetCount(), 2);
  }
  // Tags in another letter case are the same tag.
  std::vector<uint8_t> lower = record;
  lower[0] = 't';
  // Byte 26 opens the first title's own tag. The second title's tag, at 26 + 1061 = 1087, keeps
  // its case.
  lower[26] = 'd';
  CTitleList other(nullptr);
  CQVMemoryStream in(lower.data(), int(lower.size()));
  EXPECT_TRUE(other.ReadFromStream(&in));
  other.WaitForCompleteLoad();
  EXPECT_EQ(other.GetCount(), 2);
}

TEST_F(Titles, EmptyRecordClearsTheList) {
  list_.AddFile(Path("clip.mkv").c_str(), nullptr, true);
  const uint8_t empty[26] = {'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0, ' ', 0, 'L', 0, 'i', 0, 's', 0, 't', 0};
  CQVMemoryStream in(empty, 26);
  // Reset before the read, so that the wait below answers for this read and not for the load
  // above.
  list_.ResetCompleteLoad();
  ASSERT_TRUE(list_.ReadFromStream(&in));
  list_.WaitForCompleteLoad();  // signalled by the reader itself
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_EQ(watcher_.cleared, 1);
  EXPECT_TRUE(list_.MenuUpdates());
}

TEST_F(Titles, UpdateTitle) {
  std::filesystem::copy_file(dir_ / "clip.mkv", dir_ / "second.mkv");
  list_.AddFile(Path("clip.mkv").c_str(), nullptr, true);
  list_.AddFile(Path("second.mkv").c_str(), nullptr, true);
  list_.SetSelected(1, true);
  // Used only as an address after the update, as the title it points to has been replaced by then.
  CTitleItem* before = list_.GetTitle(1);
  EXPECT_EQ(list_.UpdateTitle(Path("unknown.mkv").c_str()), 0);
  EXPECT_EQ(list_.UpdateTitle(nullptr), 0);
  // The same path in other letter case names the title.
  std::u16string upper = Path("second.mkv");
  upper.replace(upper.size() - 10, 10, u"SECOND.MKV");
  EXPECT_EQ(list_.UpdateTitle(upper.c_str()), 1);
  ASSERT_EQ(list_.GetCount(), 2);
  EXPECT_NE(list_.GetTitle(1), before);
  // The reload uses the path the title already had, not the spelling passed in, which would find
  // no file on a case-sensitive file system.
  EXPECT_EQ(list_.GetTitle(1)->GetPathFile(), Path("second.mkv"));
  EXPECT_TRUE(list_.GetSelected(1));
  EXPECT_TRUE(list_.GetTitle(1)->GetThumbnailOK());
  // A file that no longer loads leaves the list as it was.
  std::filesystem::remove(dir_ / "second.mkv");
  // The same pointer afterwards shows that the old title is given up only once its replacement has
  // loaded.
  CTitleItem* kept = list_.GetTitle(1);
  EXPECT_EQ(list_.UpdateTitle(Path("second.mkv").c_str()), 0);
  EXPECT_EQ(list_.GetTitle(1), kept);
}

TEST_F(Titles, AnObserverMayGoBeforeTheTitles) {
  // The observer is there before the titles are made, so it hears their
  // tracks; when it goes first, deleting the titles must not reach it.
  const std::vector<uint8_t> none = Record();
  auto early = std::make_unique<LoadWatcher>();
  // Enters the list among the observer's subjects, which is why it is counted below; the next call
  // sets up the other direction.
  early->AddSubject(&list_);
  list_.AddObserver(early.get());
  ASSERT_EQ(list_.AddFile(Path("clip.mkv").c_str(), nullptr, true), 0);
  const std::vector<uint8_t> one = Record();
  // A title made by the record reader as well.
  CQVMemoryStream record(one.data(), int(one.size()));
  list_.ResetCompleteLoad();
  ASSERT_TRUE(list_.ReadFromStream(&record));
  list_.WaitForCompleteLoad();
  list_.AddFile(Path("clip.mkv").c_str(), nullptr, true);
  ASSERT_EQ(list_.GetCount(), 2);
  // The read replaced the first title, whose two tracks must have left the count again; had they
  // stayed, it would be 7.
  EXPECT_EQ(early->GetSubjectCount(), 5);  // the list and two tracks per title
  // The list and four tracks are still alive here. Each must drop its pointer to the observer, or
  // deleting the titles below would call into freed memory.
  early.reset();
  CQVMemoryStream empty(none.data(), int(none.size()));
  ASSERT_TRUE(list_.ReadFromStream(&empty));
  EXPECT_EQ(list_.GetCount(), 0);
}

TEST_F(Titles, NamesAndProjectSaving) {
  ASSERT_EQ(list_.AddFile(Path("clip.mkv").c_str(), nullptr, true), 0);
  CTitleItem* title = list_.GetTitle(0);
  // With its terminator this name needs 261 characters, one more than MAX_PATH. It is refused
  // whole, not shortened, so the earlier name stays.
  const std::u16string longName(260, u'n');
  title->SetOutFileName(u"out.vob");
  title->SetOutFileName(longName.c_str());
  EXPECT_EQ(win32::ToUtf8(title->GetOutFileName()), "out.vob");
  EXPECT_EQ(title->SaveAsPXSFile((u"/" + longName + u".pxs").c_str()), 0);
  EXPECT_EQ(title->SaveAsPXSFile(Path("no/such/folder/a.pxs").c_str()), 0);
  // Neither failed save may have changed the title; only a successful one turns it into a project
  // under the new path.
  EXPECT_EQ(title->IsPxsFile(), 0);
  EXPECT_EQ(title->GetPathFile(), Path("clip.mkv"));
  EXPECT_EQ(title->SaveAsPXSFile(Path("saved.pxs").c_str()), 1);
  EXPECT_EQ(title->IsPxsFile(), 1);
  EXPECT_EQ(title->GetPathFile(), Path("saved.pxs"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "saved.pxs"));
  // The saved project loads as a title of its own.
  EXPECT_EQ(list_.AddFile(Path("saved.pxs").c_str(), nullptr, true), 1);
  EXPECT_EQ(list_.GetCount(), 2);
}

}  // namespace
