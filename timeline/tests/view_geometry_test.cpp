// Where the view puts things: the hit test in both modes, the zoom steps,
// the scroll ranges, the scroll after a mode switch, and host input the
// view refuses.
#include <cmath>
#include <limits>

#include "view_fixture.h"

namespace viewtest {
namespace {

class ViewGeometry : public ViewFixture {};

struct HitCase {
  int x, y;
  int index;
  TimeLineHitZone zone;
};

void ExpectHits(CWin32TimeLineView* view, std::initializer_list<HitCase> cases) {
  for (const HitCase& c : cases) {
    TimeLineHitZone zone = HitNothing;
    EXPECT_EQ(view->HitTest(c.x, c.y, &zone), c.index) << c.x << "," << c.y;
    EXPECT_EQ(zone, c.zone) << c.x << "," << c.y;
  }
}

TEST_F(ViewGeometry, StoryboardHitsCellPartsHeaderColumnsAndRows) {
  Make(1000, 260);
  AddClips({2 * kSecond, 2 * kSecond, 2 * kSecond});
  AddMusic(0, 2 * kSecond);
  ExpectHits(view_, {
                        {8, 12, 0, HitMediaBody},
                        {116, 93, 0, HitMediaBody},
                        {117, 12, 0, HitClipFrame},  // the thumbnail's right edge lies outside it
                        {203 + 85, 98, 1, HitEditIcon},  // the icon wins over the clip frame
                        {203 + 103, 98, 1, HitDeleteIcon},
                        {203 + 8, 99, 1, HitStayTime},
                        {131, 87, 0, HitTransitionTime},
                        {130, 31, 0, HitTransitionBox},
                        {127, 26, 0, HitTransitionFrame},
                        {1, 1, 0, HitNothing},
                        {3 * 203 + 8, 12, -1, HitMediaBody},  // past the last element
                        {100, 130, -1, HitHeaderName},
                        {650, 130, -1, HitHeaderStart},
                        {800, 130, -1, HitHeaderStart},  // 800 is not beyond 1000 - 200
                        {801, 130, -1, HitHeaderLength},
                        {300, 150, 0, HitMusicBody},
                        {300, 170, -1, HitMusicBody},
                    });
}

TEST_F(ViewGeometry, TimelineHitsEdgesHandlesRulerAndRows) {
  Make(1000, 260);
  AddClips({2 * kSecond, 2 * kSecond});
  Doc().SetMediaTransitionOut(kSecond, 0);
  AddMusic(kSecond, 2 * kSecond);
  AddText(u"Title", 0, kSecond);
  AddDecoration(0, kSecond);
  view_->SetViewMode(TimeLineViewTimeline);
  ASSERT_EQ(view_->GetScale(), 50);  // one pixel is 200,000
  // Element 0 ends at 2 s (x 137); its transition starts at 1 s (x 87).
  ExpectHits(view_, {
                        {137, 50, 0, HitMediaRightEdge},
                        {136, 50, 0, HitMediaBody},  // 200,000 from the end is no longer the edge
                        {87, 50, 0, HitTransitionHandle},
                        {88, 50, 0, HitTransitionHandle},  // 200,000 .. 399,999 from end minus out
                        {86, 50, 0, HitTransitionHandle},
                        {89, 50, 0, HitMediaBody},
                        {10, 50, 0, HitMediaBody},  // the header column maps before 0: element 0
                        {60, 19, -1, HitRuler},     // y 19 is still the ruler
                        {50, 10, -1, HitCursorBox},
                        {87, 120, 0, HitMusicLeftEdge},  // exactly at its start
                        {137, 120, 0, HitMusicBody},
                        {187, 120, 0, HitMusicRightEdge},
                        {500, 120, -1, HitMusicBody},
                        {60, 150, 0, HitTextBody},
                        {87, 150, 0, HitTextRightEdge},
                        {500, 150, -1, HitTextBody},
                        {60, 180, 0, HitDecorateBody},
                        {87, 180, 0, HitDecorateRightEdge},
                        {60, 230, -1, HitDecorateBody},  // below the decoration row
                    });
  int x, y;
  view_->GetMediaPosition(1, &x, &y);
  EXPECT_EQ(x, 137);  // boxes abut: element 1 is drawn from element 0's end
  EXPECT_EQ(y, 19);
  view_->GetMusicPosition(0, &x, &y);
  EXPECT_EQ(x, 87);
  EXPECT_EQ(y, 111);
}

TEST_F(ViewGeometry, ZoomStepsClampAndKeepTicksOnWholePixels) {
  Make();
  AddClips({5 * kSecond});
  view_->ScaleView(0.1);
  EXPECT_EQ(view_->GetScale(), 50) << "the storyboard does not zoom";
  view_->SetViewMode(TimeLineViewTimeline);
  std::vector<int> in, out;
  for (int i = 0; i < 16; ++i) {
    view_->ScaleView(0.1);
    in.push_back(view_->GetScale());
  }
  EXPECT_EQ(in, (std::vector<int>{60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 200}));
  view_->ScaleView(-1.5);
  EXPECT_EQ(view_->GetScale(), 50);
  for (int i = 0; i < 4; ++i) {
    view_->ScaleView(-0.1);
    out.push_back(view_->GetScale());
  }
  EXPECT_EQ(out, (std::vector<int>{40, 30, 20, 20}));
  EXPECT_EQ(view_->GetTickStep(), 4000000);

  view_->ScaleView(0.13);  // 33 drops to 32, the next scale at which a 0.4-s tick spans whole pixels
  EXPECT_EQ(view_->GetScale(), 32);
  view_->ScaleView(std::numeric_limits<double>::quiet_NaN());
  view_->ScaleView(std::numeric_limits<double>::infinity());
  EXPECT_EQ(view_->GetScale(), 32);
  view_->ScaleView(1e300);
  EXPECT_EQ(view_->GetScale(), 200);
  view_->ScaleView(-1e300);
  EXPECT_EQ(view_->GetScale(), 20);
}

TEST_F(ViewGeometry, ScrollRangesFollowTheContent) {
  Make(1000, 260);
  AddClips({kSecond / 2});
  view_->SetViewMode(TimeLineViewTimeline);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(Window(), SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(view_->GetHScroll(), 0);
  view_->ResizeView(150, 260);  // under a second: 0 whole seconds, so 200 pixels
  EXPECT_EQ(view_->GetContentWidth(), 200);
  ASSERT_TRUE(GetScrollInfo(Window(), SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 200);

  // A page to the right and back; the position never passes content - client + 1.
  SendMessageW(Window(), WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(view_->GetHScroll(), 51);
  SendMessageW(Window(), WM_HSCROLL, SB_LINELEFT, 0);
  EXPECT_EQ(view_->GetHScroll(), 50);
  SendMessageW(Window(), WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(view_->GetHScroll(), 0);

  // The storyboard's height: cells, the music header and its rows.
  view_->SetViewMode(TimeLineViewStoryboard);
  view_->ResizeView(1000, 100);
  EXPECT_EQ(view_->GetContentHeight(), 124 + 20);
  AddMusic(0, kSecond);
  AddMusic(kSecond, kSecond);
  EXPECT_EQ(view_->GetContentHeight(), 124 + 20 + 2 * 20);
}

TEST_F(ViewGeometry, ModeSwitchScrollsTheSelectedMediaToTheTrackArea) {
  Make(1000, 260);
  AddClips({4 * kSecond, 4 * kSecond, 4 * kSecond, 4 * kSecond, 4 * kSecond, 4 * kSecond, 4 * kSecond,
            4 * kSecond});
  Doc().SetMediaTransitionOut(kSecond, 2);
  Doc().SetElementSelected(3, true, ListMedia);
  view_->SetViewMode(TimeLineViewTimeline);
  // Element 3 starts where element 2's transition begins: 12 s - 1 s.
  EXPECT_EQ(view_->GetHScroll(), 11 * 50);

  view_->SetViewMode(TimeLineViewStoryboard);
  view_->ResizeView(500, 260);
  view_->SetViewMode(TimeLineViewTimeline);
  view_->SetViewMode(TimeLineViewStoryboard);
  EXPECT_EQ(view_->GetHScroll(), 3 * 203);

  // Only the two modes; sizes below 0 count as 0.
  view_->SetViewMode(5);
  EXPECT_EQ(view_->GetViewMode(), TimeLineViewStoryboard);
  view_->ResizeView(-5, -7);
  EXPECT_EQ(view_->GetClientWidth(), 0);
  EXPECT_EQ(view_->GetClientHeight(), 0);
  EXPECT_EQ(view_->GetBackBuffer(), nullptr);
  Grab();
  view_->ResizeView(400, 200);
  EXPECT_NE(view_->GetBackBuffer(), nullptr);
}

}  // namespace
}  // namespace viewtest
