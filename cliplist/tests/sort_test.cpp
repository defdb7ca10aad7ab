/*
 * Sorts lists with SortBy and checks the resulting order, first with in-memory items ordered by
 * their number, then with files on disk. The small case also checks what an observer hears, and
 * the large one that long sorted and equal runs come out in order. A list is sorted several times
 * in turn, so a later sort starts from the order the earlier one left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "Basekit.h"
#include "fake_items.h"
#include "test_paths.h"

namespace {

// The cast is unchecked, so the list may hold only FakeItem elements.
std::string Values(CClipList& list) {
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i) out += std::to_string(static_cast<FakeItem*>(list.GetObjectW(i))->Value()) + " ";
  return out;
}

// An element standing for a file, compared by the element's own rules.
class FileItem : public CElementObject {
 public:
  explicit FileItem(const std::string& path) {
    SetFilePath(win32::FromUtf8(path).c_str());
    SetInitialized(true);
  }
};

}  // namespace

TEST(Sort, ByValueBothWays) {
  FakeList list;
  for (int v : {5, 3, 9, 1}) list.AddObject(new FakeItem("v", v), true);
  RecordingObserver obs;
  list.AddObserver(&obs);
  obs.AddSubject(&list);
  list.SortBy(CompareFileName, SortAscending);
  EXPECT_EQ(Values(list), "1 3 5 9 ");
  list.SortBy(CompareFileName, SortDescending);
  EXPECT_EQ(Values(list), "9 5 3 1 ");
  // One notice per sort and none for the four additions, as the observer was attached after them.
  EXPECT_EQ(obs.Take(), (std::vector<std::string>{"notice 102 0 0", "notice 102 0 0"}));

  FakeList one;
  one.AddObject(new FakeItem("v", 1), true);
  one.SortBy(CompareFileName, SortAscending);
  EXPECT_EQ(Values(one), "1 ");
}

TEST(Sort, LargeSortedAndEqualListsStayShallowAndCorrect) {
  FakeList list;
  constexpr int kCount = 200000;
  auto** array = static_cast<CElementObject**>(GetLocalMemory(kCount * static_cast<int>(sizeof(void*))));
  // The first half counts 0 to 99999 and the second repeats 100000, inputs on which a naive
  // quicksort recurses about once per element and can exhaust the stack.
  for (int i = 0; i < kCount; ++i) array[i] = new FakeItem("", i < kCount / 2 ? i : kCount / 2);
  list.AddObjects(array, kCount, true);
  ASSERT_EQ(list.GetCount(), kCount);
  // The first pass meets sorted input, the later two reversed input.
  for (auto dir : {SortAscending, SortDescending, SortAscending}) {
    list.SortBy(CompareFileName, dir);
    for (int i = 1; i < kCount; ++i) {
      const int a = static_cast<FakeItem*>(list.GetObjectW(i - 1))->Value();
      const int b = static_cast<FakeItem*>(list.GetObjectW(i))->Value();
      ASSERT_TRUE(dir == SortAscending ? a <= b : a >= b) << i;
    }
  }
}

TEST(Sort, RealFilesByNameSizeAndDates) {
  const auto dir = testsupport::ScratchDir();
  struct F {
    const char* name;
    int size;
    time_t mtime;
  } files[] = {{"img10.jpg", 300, 1000}, {"img2.jpg", 100, 3000}, {"img1.jpg", 200, 2000}};
  FakeList list;
  for (const F& f : files) {
    const auto path = dir / f.name;
    // The temporary stream closes at the end of this statement; a later flush would overwrite the
    // date that utime sets.
    std::ofstream(path) << std::string(f.size, 'x');
    utimbuf t{f.mtime, f.mtime};
    utime(path.c_str(), &t);
    list.AddObject(new FileItem(path.string()), true);
  }
  auto names = [&] {
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) out += win32::ToUtf8(list.GetObjectW(i)->GetFileName()) + " ";
    return out;
  };
  list.SortBy(CompareFileName, SortAscending);
  // Digits compare as numbers: as plain text, img10 would come before img2.
  EXPECT_EQ(names(), "img1.jpg img2.jpg img10.jpg ");
  list.SortBy(CompareFileSize, SortDescending);
  EXPECT_EQ(names(), "img10.jpg img1.jpg img2.jpg ");
  list.SortBy(CompareModifyDate, SortAscending);
  EXPECT_EQ(names(), "img10.jpg img1.jpg img2.jpg ");
  // Without EXIF data the date taken falls back to the modification date.
  list.SortBy(CompareTakeDate, SortDescending);
  EXPECT_EQ(names(), "img2.jpg img1.jpg img10.jpg ");
}
