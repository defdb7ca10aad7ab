// The flat exports: creation without a record, null handles, loading with
// its notices, in-memory items and their reserved data, the caller's list,
// and destroying an explorer while its list loads.
#include <thread>

#include "explorer_fixture.h"
#include "test_paths.h"

using namespace explorer_test;

namespace {

// An explorer without a window that reports to log.
ExplorerInstance* Headless(NoticeLog& log, CClipList* list = nullptr) {
  // Zeroing the record first leaves every field not set below null or zero, so no window is named.
  // A null list makes the explorer create a picture list of its own.
  tagExplorerInstanceInfo info{};
  info.callback = &NoticeLog::Record;
  info.user = &log;
  info.list = list;
  return OrvoCreateExplorer(&info);
}

// Writes n pictures of one size, pic0.png upwards, and returns their paths in the order of their
// numbers, so an index into the result is also the number in the file name.
std::vector<std::u16string> Pictures(const std::filesystem::path& dir, int n, int w = 64, int h = 48) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < n; ++i) paths.push_back(WritePicture(dir / ("pic" + std::to_string(i) + ".png"), w, h));
  return paths;
}

}  // namespace

// A null record is accepted. The explorer has no window and no callback, yet each call below has a
// defined answer on its empty list.
TEST(ExplorerExportsTest, NullRecordGivesAWorkingExplorerWithItsOwnPictureList) {
  ExplorerInstance* h = OrvoCreateExplorer(nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KEGetClipCount(h), 0);
  // With a live handle -1 means refused: a picture list takes no colours, and null data or a null
  // path is turned down the same way. Zero would mean success here, because it is the count before
  // the first add.
  EXPECT_EQ(OrvoAddColor(0xFF00FF00, h), -1);
  EXPECT_EQ(OrvoInsertColor(0, 0xFF00FF00, h), -1);
  EXPECT_EQ(OrvoInsertData(0, nullptr, h), -1);
  EXPECT_EQ(OrvoAddData(nullptr, h), -1);
  EXPECT_EQ(OrvoAddFile(nullptr, h), -1);
  EXPECT_EQ(OrvoGetSelectedIndex(h), -1);
  // The outputs start with other values on purpose. A failed lookup on a live explorer overwrites
  // them, id with 0xFFFFFFFF and the pointer with null, so a caller can't mistake old contents for
  // a result.
  unsigned id = 5;
  void* ptr = &id;
  EXPECT_FALSE(OrvoGetReservedData(3, &id, &ptr, h));
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_EQ(ptr, nullptr);
  id = 5;
  // Either output may be null. The id is still reset although no pointer is asked for.
  EXPECT_FALSE(OrvoGetSelectedReservedData(&id, nullptr, h));
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_EQ(KEGetClipFileName(0, h), nullptr);
  char buffer[4];
  EXPECT_EQ(KEGetExternData(0, buffer, 4, h), 0);
  EXPECT_FALSE(KESetExternData(0, buffer, 4, h));
  // The view's operations work without a window.
  OrvoResizeExplorer(300, 200, h);
  OrvoEnableExplorer(FALSE, h);
  OrvoSetViewMode(1, h);
  OrvoSetThumbnailSize(80, 60, h);
  OrvoSortExplorer(CompareFileName, SortAscending, h);
  KESelectedAll(TRUE, h);
  KESetSelectedIndex(0, h);
  OrvoDeleteClip(0, h);
  OrvoDeleteSelClip(h);
  KEClearClip(h);
  // The four clip calls answer 0 whatever numbers they get, unlike the -1 of the refused adds
  // above.
  EXPECT_EQ(OrvoAddClip(1, 2, h), 0);
  EXPECT_EQ(OrvoAddClips(1, 2, h), 0);
  EXPECT_EQ(OrvoInsertClip(1, 2, 3, h), 0);
  EXPECT_EQ(OrvoInsertClips(1, 2, 3, h), 0);
  OrvoDestroyExplorer(h);
}

TEST(ExplorerExportsTest, NullHandleDoesNothing) {
  std::u16string path = u"/nowhere/a.png";
  WCHAR* paths[] = {path.data()};
  ExplorerItemData data{nullptr, nullptr, nullptr, 1, nullptr};
  unsigned id = 7;
  void* ptr = &id;
  char buffer[4] = {};
  // Gathering the results in an array lets one loop check them. With a null handle the answer is 0
  // even where a live explorer would say -1, as for null data or a colour.
  const int results[] = {
      OrvoAddFile(path.c_str(), nullptr),
      OrvoAddFileEx(path.c_str(), 0, nullptr),
      OrvoAddFiles(paths, 1, nullptr),
      OrvoInsertFile(0, path.data(), nullptr),
      OrvoInsertFiles(0, paths, 1, nullptr),
      OrvoUpdateFile(0, path.data(), nullptr, nullptr),
      OrvoAddData(&data, nullptr),
      OrvoInsertData(0, &data, nullptr),
      OrvoInsertData(0, nullptr, nullptr),
      OrvoAddColor(0xFF000000, nullptr),
      OrvoInsertColor(0, 0xFF000000, nullptr),
      OrvoGetReservedData(0, &id, &ptr, nullptr),
      OrvoGetSelectedReservedData(&id, &ptr, nullptr),
      KEGetExternData(0, buffer, 4, nullptr),
      KESetExternData(0, buffer, 4, nullptr),
      KEGetClipCount(nullptr),
      OrvoAddClip(0, 0, nullptr),
      OrvoInsertClips(0, 0, 0, nullptr),
  };
  for (int r : results) EXPECT_EQ(r, 0);
  // The selected index is the exception: it answers -1 for a null handle too, since 0 would name
  // the first item.
  EXPECT_EQ(OrvoGetSelectedIndex(nullptr), -1);
  EXPECT_EQ(KEGetClipFileName(0, nullptr), nullptr);
  EXPECT_EQ(id, 7u);  // untouched
  EXPECT_EQ(ptr, &id);
  OrvoDestroyExplorer(nullptr);
  OrvoResizeExplorer(1, 1, nullptr);
  OrvoEnableExplorer(TRUE, nullptr);
  OrvoSetViewMode(1, nullptr);
  OrvoSetThumbnailSize(1, 1, nullptr);
  OrvoSortExplorer(CompareFileSize, SortAscending, nullptr);
  OrvoUpdateCaption(0, path.data(), nullptr);
  OrvoDeleteClip(0, nullptr);
  OrvoDeleteSelClip(nullptr);
  KEClearClip(nullptr);
  OrvoSetReservedData(0, 1, nullptr, nullptr);
  KESetSelectedIndex(0, nullptr);
  KESelectedAll(TRUE, nullptr);
}

TEST(ExplorerExportsTest, AddingFilesReportsEachItemThenTheEnd) {
  const auto dir = testsupport::ScratchDir();
  auto paths = Pictures(dir, 3);
  // The missing file goes in second, so the batch is pic0, missing, pic1, pic2 and the failure
  // falls between two successes.
  paths.insert(paths.begin() + 1, win32::FromUtf8((dir / "missing.png").string()));
  auto raw = Raw(paths);
  NoticeLog log;
  ExplorerInstance* h = Headless(log);
  // The return value is the item count before the add, 0 here. It comes back before the files are
  // loaded, hence the wait that follows.
  ASSERT_EQ(OrvoAddFiles(raw.data(), 4, h), 0);
  ASSERT_TRUE(log.WaitFor(ExplorerLoadEnded));
  const auto notices = log.Take();
  std::vector<UINT> codes;
  std::vector<std::string> captions;
  std::vector<INT_PTR> percents;
  for (const auto& n : notices) {
    codes.push_back(n.code);
    EXPECT_EQ(n.value, 1);  // the picture list's kind
    if (n.code == ExplorerLoadBegins || n.code == ExplorerLoadFailed) captions.push_back(n.caption);
    if (n.code == ExplorerItemLoaded) percents.push_back(n.param);
  }
  // 10007 opens an item, 10006 or 10005 closes it as loaded or failed, and a single 10008 ends the
  // batch. The missing file therefore shows up as 10007, 10005.
  EXPECT_EQ(codes, (std::vector<UINT>{10007, 10006, 10007, 10005, 10007, 10006, 10007, 10006, 10008}));
  EXPECT_EQ(captions, (std::vector<std::string>{"pic0.png", "missing.png", "missing.png", "pic1.png", "pic2.png"}));
  // The percentage follows the position in the batch, not the number of successes: 1 of 4 is 25,
  // the failed second file would have been 50 and is left out, then come 75 and 100.
  EXPECT_EQ(percents, (std::vector<INT_PTR>{25, 75, 100}));
  EXPECT_EQ(KEGetClipCount(h), 3);
  // A failed file takes no place in the list, so index 1 holds pic1, which is paths[2].
  EXPECT_EQ(std::u16string(KEGetClipFileName(1, h)), paths[2]);

  // One more file: the count before the add comes back.
  EXPECT_EQ(OrvoAddFile(paths[0].c_str(), h), 3);
  // Take emptied the log above, so this waits for a new end. The next wait asks for 2 because
  // nothing is taken in between.
  ASSERT_TRUE(log.WaitFor(ExplorerLoadEnded));
  EXPECT_EQ(KEGetClipCount(h), 4);
  EXPECT_EQ(OrvoInsertFiles(0, raw.data(), 1, h), 0);
  ASSERT_TRUE(log.WaitFor(ExplorerLoadEnded, 2));
  EXPECT_EQ(KEGetClipCount(h), 5);
  OrvoDestroyExplorer(h);
}

TEST(ExplorerExportsTest, InMemoryItemsKeepTheirReservedData) {
  NoticeLog log;
  ExplorerInstance* h = Headless(log);
  int first = 0, second = 0;
  // Adds one item and waits until it is loaded. The stream and the caption belong to this lambda
  // and are freed when it returns.
  auto add = [&](bool insert, unsigned id, void* ptr) {
    std::unique_ptr<CQVMemoryStream> stream(PictureStream(32, 24));
    std::u16string caption = u"Layout " + win32::FromUtf8(std::to_string(id));
    ExplorerItemData data{stream.get(), caption.c_str(), u"a layout", id, ptr};
    // Counted before the add is posted. Counting afterwards could include the new end already, and
    // the wait would then hold out for one that doesn't come.
    const size_t before = log.Count(ExplorerLoadEnded);
    const int r = insert ? OrvoInsertData(0, &data, h) : OrvoAddData(&data, h);
    EXPECT_TRUE(log.WaitFor(ExplorerLoadEnded, before + 1));
    return r;
  };
  EXPECT_EQ(add(false, 101, &first), 0);
  EXPECT_EQ(add(true, 202, &second), 0);  // inserted before the first
  ASSERT_EQ(KEGetClipCount(h), 2);
  unsigned id = 0;
  void* ptr = nullptr;
  // The insert at 0 moved the first item to index 1, and its id and pointer moved with it.
  ASSERT_TRUE(OrvoGetReservedData(1, &id, &ptr, h));
  EXPECT_EQ(id, 101u);
  EXPECT_EQ(ptr, &first);
  ASSERT_TRUE(OrvoGetReservedData(0, &id, nullptr, h));
  EXPECT_EQ(id, 202u);

  // Replaces both values of the item. Reading them back through the selection shows that the two
  // lookups reach the same data.
  OrvoSetReservedData(1, 303, &second, h);
  KESetSelectedIndex(1, h);
  EXPECT_EQ(OrvoGetSelectedIndex(h), 1);
  ASSERT_TRUE(OrvoGetSelectedReservedData(&id, &ptr, h));
  EXPECT_EQ(id, 303u);
  EXPECT_EQ(ptr, &second);

  const char blob[] = "host data";
  EXPECT_TRUE(KESetExternData(0, const_cast<char*>(blob), sizeof(blob), h));
  char back[16] = {};
  // The answer is the number of bytes stored, not the size of the buffer: 10 for nine characters
  // and the terminator. Storing the terminator is what lets the string comparison below work.
  EXPECT_EQ(KEGetExternData(0, back, sizeof(back), h), static_cast<int>(sizeof(blob)));
  EXPECT_STREQ(back, blob);

  OrvoDeleteSelClip(h);
  EXPECT_EQ(KEGetClipCount(h), 1);
  KEClearClip(h);
  EXPECT_EQ(KEGetClipCount(h), 0);
  OrvoDestroyExplorer(h);
}

TEST(ExplorerExportsTest, CallersListOutlivesTheExplorer) {
  const auto dir = testsupport::ScratchDir();
  auto paths = Pictures(dir, 4);
  auto raw = Raw(paths);
  CImageItemList list;
  list.AddFiles(raw.data(), 2, true);
  NoticeLog log;
  ExplorerInstance* h = Headless(log, &list);
  // The explorer registers itself with the caller's list, and destroying it must take that
  // registration back, as the count of 0 below checks.
  EXPECT_EQ(list.GetObserverCount(), 1);
  EXPECT_EQ(KEGetClipCount(h), 2);
  // Destroyed while the list is loading more.
  list.AddFiles(raw.data(), 4, false);
  OrvoDestroyExplorer(h);
  // Empties the log of what was reported before the explorer went, so that the check at the end
  // sees later notices alone.
  log.Take();
  EXPECT_EQ(list.GetObserverCount(), 0);
  // The list still works without the explorer: 2 items from the start, 4 from the interrupted
  // batch and this one make 7.
  list.AddFile(paths[0].c_str(), nullptr, true);
  while (list.GetCount() < 7) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the load's end
  EXPECT_EQ(list.GetCount(), 7);
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_TRUE(list.GetObjectW(i)->GetThumbnailOK());
  EXPECT_TRUE(log.Take().empty());  // nothing after the explorer went
}

TEST(ExplorerExportsTest, DestroyingWhileTwoHundredFilesLoadIsClean) {
  const auto dir = testsupport::ScratchDir();
  std::vector<std::u16string> distinct;
  // Four large pictures stand in for 200, so the test writes few files but still gives the loader
  // much to decode. The largest colour offset is 0xC06030, which leaves the alpha byte at FF.
  for (int i = 0; i < 4; ++i)
    distinct.push_back(WritePicture(dir / ("big" + std::to_string(i) + ".jpg"), 1200, 900, 0xFF000000u | (i * 0x402010)));
  std::vector<std::u16string> paths;
  for (int i = 0; i < 200; ++i) paths.push_back(distinct[i % 4]);
  auto raw = Raw(paths);
  // Without a delay the explorer goes right after the adds are queued; 30 ms gives the loader time
  // to get into the batch.
  for (int delayMs : {0, 30}) {
    NoticeLog log;
    ExplorerInstance* h = Headless(log);
    ASSERT_EQ(OrvoAddFiles(raw.data(), 200, h), 0);
    ASSERT_EQ(OrvoAddFiles(raw.data(), 3, h), 0);  // a second batch queued behind
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    OrvoDestroyExplorer(h);
    // Draining the log after the destroy has returned, then listening for another 50 ms, catches a
    // notice sent late. The count serves the failure message.
    const size_t heard = log.Take().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(log.Take().empty()) << "after " << heard << " notices";
  }
}

TEST_F(ExplorerWindowTest, DestroyingAWindowedExplorerWhileItLoads) {
  const auto dir = testsupport::ScratchDir();
  auto paths = Pictures(dir, 4, 800, 600);
  std::vector<WCHAR*> raw;
  // These pointers lead into the strings of paths, which must stay alive and unchanged while the
  // files are being added.
  for (int i = 0; i < 60; ++i) raw.push_back(paths[i % 4].data());
  ExplorerInstance* h = MakeExplorer();
  ASSERT_NE(h, nullptr);
  OrvoAddFiles(raw.data(), 60, h);
  // Three loaded items prove that the load is under way, with most of the 60 still to come, when
  // the window is destroyed.
  ASSERT_TRUE(log.WaitFor(ExplorerItemLoaded, 3));
  ui.Pump();
  OrvoDestroyExplorer(h);
  ui.Pump();  // posted notices for the gone window are dropped
  auto shot = ui.Grab(host);
  EXPECT_NE(shot.At(8, 8), 0xFFA6A19Du);  // the explorer's window went with it
}
