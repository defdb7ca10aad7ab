// The notices the view turns the tracks' changes and loads into, in their
// order and with their values, with a window and without one.
#include "view_fixture.h"

#include "media_fixtures.h"
#include "test_paths.h"

namespace viewtest {
namespace {

class ViewNotices : public ViewFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool Windowed() const { return GetParam(); }
  void SetUp() override { Make(1000, 260, Windowed()); }
  // Waits for the batch to end, then for the window to lay it out.
  std::vector<Notice> AfterLoad() {
    EXPECT_TRUE(notices_.WaitFor(TimeLineBatchLoaded));
    Pump();
    return notices_.Take();
  }
};

TEST_P(ViewNotices, ChangesArriveInOrderWithTheirValues) {
  tlt::AddColorClips(Doc(), {kSecond, 2 * kSecond, 3 * kSecond});
  AddMusic(0, kSecond, "b.wav");
  AddMusic(kSecond, kSecond, "a.wav");
  Pump();
  notices_.Take();

  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<Notice> expected;
  };
  const Step steps[] = {
      {"delete",
       [&] {
         Doc().SetElementSelected(1, true, ListMedia);
         Doc().DeleteSelMedia();
       },
       {{TimeLineChanged, 0x00FFFFFF, 4 * kSecond}, {TimeLineElementDeleted, 0, 4 * kSecond}}},
      {"sort", [&] { Doc().SortElementObjects(CompareFileName, SortAscending, ListMusic); },
       {{TimeLineChanged, 0x00FFFFFF, 4 * kSecond}}},
      {"move",
       [&] {
         Doc().SetElementSelected(0, true, ListMedia);
         Doc().MoveSelectedElement(2, ListMedia);
       },
       {{TimeLineChanged, 0x00FFFFFF, 4 * kSecond}}},
      {"clear", [&] { Doc().ClearMusic(); },
       {{TimeLineTrackCleared, ListMusic, 4 * kSecond}, {TimeLineChanged, 0x00FFFFFF, 4 * kSecond}}},
  };
  for (const Step& s : steps) {
    s.act();
    Pump();
    EXPECT_EQ(notices_.Take(), s.expected) << s.name;
  }
}

TEST_P(ViewNotices, LoadsReportProgressAndFailures) {
  const auto dir = testsupport::ScratchDir();
  fixtures::WritePng(dir / "one.png", 64, 48);
  fixtures::WritePng(dir / "two.png", 64, 48);
  const std::u16string one = fixtures::U16(dir / "one.png"), two = fixtures::U16(dir / "two.png");
  const std::u16string missing = fixtures::U16(dir / "missing.png");

  Doc().AddMedia(one.c_str(), false);
  std::vector<Notice> single = AfterLoad();
  std::vector<unsigned> codes;
  for (const Notice& n : single) codes.push_back(n.code);
  // A single add is not announced; the batches' items are.
  std::vector<unsigned> expected{TimeLineElementLoaded, TimeLineBatchLoaded};
  if (Windowed()) expected.push_back(TimeLineElementAdded);  // laid out by the window
  ASSERT_EQ(codes, expected);
  EXPECT_EQ(single[0].param, 100);
  EXPECT_EQ(single[0].value, ClipListTransitionClips);
  if (Windowed()) {
    EXPECT_EQ(single.back().value, Doc().GetTimeLineLength());
  }

  std::vector<std::u16string> batch{two, missing};
  std::vector<WCHAR*> raw{batch[0].data(), batch[1].data()};
  Doc().AddMedias(raw.data(), 2, false);
  codes.clear();
  std::vector<int> percents;
  for (const Notice& n : AfterLoad()) {
    codes.push_back(n.code);
    if (n.code == TimeLineElementLoaded) percents.push_back(int(n.param));
    if (n.code == TimeLineLoadFailed) {
      EXPECT_EQ(n.value, ClipListTransitionClips);
    }
  }
  EXPECT_EQ(std::count(codes.begin(), codes.end(), TimeLineElementLoading), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), TimeLineLoadFailed), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), TimeLineElementAdded), Windowed() ? 1 : 0);
  EXPECT_EQ(percents.size(), 1u);
  EXPECT_EQ(codes.back(), Windowed() ? TimeLineElementAdded : TimeLineBatchLoaded);

  // A list that is not one of the tracks: its element loads are not the
  // view's, its other notices still reach the host.
  CClipList stranger;
  view_->SucceedLoad(u"x", 0, 50, &stranger);
  view_->FailedLoad(u"x", &stranger);
  view_->ListNotify(ListNoticeDeleted, 0, 0, &stranger);
  Pump();
  const std::vector<Notice> rest = notices_.Take();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].code, TimeLineLoadFailed);
  EXPECT_EQ(rest[0].value, ClipListBase);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindow, ViewNotices, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Window" : "Headless"; });

}  // namespace
}  // namespace viewtest
