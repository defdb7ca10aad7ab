// Editing with injected mouse and keys: clicks against drags, the timeline
// drags by zone, storyboard reordering, selection gestures, click notices
// and their packed values, the delete icon and keys, and the duration
// editor.
#include "view_fixture.h"

namespace viewtest {
namespace {

// Mouse and key tests that compare document state and host notices after each gesture. In the
// storyboard cells lie 203 pixels apart; in the timeline at scale 50 time 0 is at x 37 and a
// second takes 50 pixels.
class ViewInput : public ViewFixture {
 protected:
  // Notices with one of the codes, in order.
  std::vector<Notice> Only(std::initializer_list<unsigned> codes) {
    std::vector<Notice> out;
    // Take empties the recorder, so notices with other codes are lost too; codes that matter
    // together must be asked for in one call.
    for (const Notice& n : notices_.Take())
      for (unsigned c : codes)
        if (n.code == c) out.push_back(n);
    return out;
  }
  // Packs the track into the top byte and the index into the low 24 bits: track 1, index 0 gives
  // 0x01000000. Going through uint32_t keeps a high track byte from being sign-extended.
  intptr_t Ref(int track, int index) { return intptr_t((uint32_t(track) << 24) | (uint32_t(index) & 0xFFFFFF)); }
  int64_t Length() { return Doc().GetTimeLineLength(); }
};

// The distance is the sum of both offsets: 5 + 3 = 8 is still a click, 6 + 3 = 9 is a drag.
TEST_F(ViewInput, EightPixelsAreAClickNineADrag) {
  Make();
  AddClips({10 * kSecond});
  view_->SetViewMode(TimeLineViewTimeline);
  // Drops what the setup itself reported, so that later checks see only the gesture's notices.
  notices_.Take();
  Press(200, 60);
  MoveTo(205, 63);  // 8 pixels apart: still a click
  Release(205, 63);
  Pump();
  auto clicks = Only({TimeLineElementClicked});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].param, Ref(ListMedia, 0));
  // The upper half of the value holds a point, x in bits 48 to 63 and y in bits 32 to 47; the
  // lower half is 0 here.
  EXPECT_EQ(uint64_t(clicks[0].value), uint64_t(37) << 48 | uint64_t(19) << 32);  // the box's corner

  Drag(200, 60, 206, 63);  // 9 pixels: a drag, which does nothing to a media body
  EXPECT_TRUE(Only({TimeLineElementClicked, TimeLineChanged}).empty());
  EXPECT_EQ(Length(), 10 * kSecond);
}

TEST_F(ViewInput, TimelineDragsTrimMoveAndStopAtTheirLimits) {
  Make();
  AddClips({4 * kSecond, 4 * kSecond});
  Doc().SetMediaTransitionOut(2 * kSecond, 0);
  view_->SetViewMode(TimeLineViewTimeline);
  notices_.Take();

  // The right edge of element 1 (6 s, x 337) 50 px right: 1 s longer.
  Drag(337, 60, 387, 60);
  EXPECT_EQ(Doc().GetElementTrackLength(1, ListMedia), 5 * kSecond);
  EXPECT_EQ(Only({TimeLineChanged}), (std::vector<Notice>{{TimeLineChanged, Ref(ListMedia, 1), 7 * kSecond}}));

  // The transition handle (4 s - 2 s: x 137) 10 px right shortens the
  // transition by 2,000,000; no notice.
  Drag(137, 60, 147, 60);
  EXPECT_EQ(Doc().GetMediaTransitionOutTime(0), 2 * kSecond - 2000000);
  EXPECT_TRUE(Only({TimeLineChanged, TimeLineElementMoved}).empty());

  // An edge dragged far past its own start keeps one pixel of time.
  int x, y;
  view_->GetMediaPosition(1, &x, &y);
  // The box is drawn from the end of element 0, so the transition's share of the length is left
  // out. Here x is 237 and 5 s - 1.8 s makes 160 pixels, which puts the edge at 397.
  const int end = x + int(view_->GetScale() * (Doc().GetElementTrackLength(1, ListMedia) -
                                                 Doc().GetMediaTransitionInTime(1)) / kSecond);
  Drag(end, 60, 0, 60);
  EXPECT_GE(Doc().GetElementTrackLength(1, ListMedia), 200000);
  tlt::ExpectConsistent(Doc());
}

// The left edge is pulled 67 pixels, or 1.34 s, but only 0.5 s of trim can be given back, so the
// start stops at 0.5 s. The body drag then asks for 1.56 s and stops after 0.5 s.
TEST_F(ViewInput, MusicDragsStopWhereStartOrTrimReachesZero) {
  Make();
  AddClips({10 * kSecond});
  AddMusic(kSecond, 2 * kSecond);
  Doc().SetElementCropStart(0, kSecond / 2, ListMusic);
  view_->SetViewMode(TimeLineViewTimeline);
  notices_.Take();
  // The left edge (1 s, x 87) dragged far left: the trim runs out first.
  Drag(87, 120, 20, 120);
  EXPECT_EQ(Doc().GetStartTime(0, ListMusic), kSecond / 2);
  EXPECT_EQ(Doc().GetElementCropStart(0, ListMusic), 0);
  EXPECT_EQ(Only({TimeLineElementMoved}).back().param, Ref(ListMusic, 0));
  // The body dragged far left stops at 0.
  Drag(80, 120, 2, 120);
  EXPECT_EQ(Doc().GetStartTime(0, ListMusic), 0);
}

TEST_F(ViewInput, StoryboardReordersCellsWithTheInsertionCaret) {
  Make();
  AddClips({kSecond, kSecond, kSecond});
  // Indexes change with the move, so the clips are told apart by colour.
  const unsigned c0 = Doc().GetMediaColor(0), c1 = Doc().GetMediaColor(1), c2 = Doc().GetMediaColor(2);
  // Press, move and release are sent one by one because Drag would leave no moment at which the
  // insertion caret can be checked.
  Press(50, 50);
  MoveTo(2 * 203 + 50, 50);
  EXPECT_TRUE(win32::IsCaretShown());
  Release(2 * 203 + 50, 50);
  Pump();
  EXPECT_FALSE(win32::IsCaretShown());
  EXPECT_EQ(Doc().GetMediaColor(0), c1);  // MovedSelected(2): before the third cell
  EXPECT_EQ(Doc().GetMediaColor(1), c0);
  EXPECT_EQ(Doc().GetMediaColor(2), c2);
}

TEST_F(ViewInput, PressOnASelectedElementCollapsesUnlessDragged) {
  Make();
  AddClips({4 * kSecond, 4 * kSecond, 4 * kSecond});
  AddMusic(0, kSecond);
  view_->SetViewMode(TimeLineViewTimeline);
  // Selects two clips and also a music item, to show that a plain click clears the selection on
  // other tracks as well.
  auto selectTwo = [&] {
    Doc().SetElementSelected(0, true, ListMedia);
    Doc().SetElementSelected(1, true, ListMedia);
    Doc().SetElementSelected(0, true, ListMusic);
  };
  selectTwo();
  Drag(100, 60, 130, 60);
  EXPECT_TRUE(Doc().GetElementSelected(1, ListMedia));
  EXPECT_TRUE(Doc().GetElementSelected(0, ListMusic));
  // The drag left the whole selection in place, so this click starts from it; the collapse to the
  // pressed element comes only when no drag took place.
  Press(100, 60);
  Release(100, 60);
  Pump();
  EXPECT_TRUE(Doc().GetElementSelected(0, ListMedia));
  EXPECT_FALSE(Doc().GetElementSelected(1, ListMedia));
  EXPECT_FALSE(Doc().GetElementSelected(0, ListMusic));
}

TEST_F(ViewInput, ShiftAndCtrlExtendTheSelection) {
  Make(1200, 260);
  AddClips({kSecond, kSecond, kSecond, kSecond, kSecond});
  Doc().SetElementSelected(3, true, ListMedia);
  notices_.Take();
  ui_.Click(Window(), 203 + 50, 50, MK_SHIFT);  // before the first selected: 1 up to 2
  Pump();
  auto selected = Only({TimeLineElementSelected});
  // Elements 1 and 2 both become selected, yet each of the two notices names the clicked index 1.
  EXPECT_EQ(selected, (std::vector<Notice>{{TimeLineElementSelected, Ref(ListMedia, 1), 0},
                                            {TimeLineElementSelected, Ref(ListMedia, 1), 0}}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Doc().GetElementSelected(i, ListMedia), i >= 1 && i <= 3) << i;
  ui_.Click(Window(), 203 + 50, 50, MK_SHIFT);  // on the first selected: nothing
  ui_.Click(Window(), 2 * 203 + 50, 50, MK_SHIFT);  // inside: elements after it are dropped
  Pump();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Doc().GetElementSelected(i, ListMedia), i >= 1 && i <= 2) << i;
  // Ctrl adds cell 4 without filling the gap at 3.
  ui_.Click(Window(), 4 * 203 + 50, 50, MK_CONTROL);
  ui_.Click(Window(), 203 + 50, 50, MK_CONTROL);  // Ctrl does not deselect
  Pump();
  EXPECT_TRUE(Doc().GetElementSelected(4, ListMedia));
  EXPECT_TRUE(Doc().GetElementSelected(1, ListMedia));
}

TEST_F(ViewInput, RightClicksOnCellIconsAndFramesSelectNothing) {
  Make();
  AddClips({kSecond, kSecond});
  struct {
    int dx, dy;
  } const points[] = {{86, 99}, {104, 99}, {6, 8}, {128, 27}};  // zones 7, 8, 9, 10
  for (const auto& p : points) {
    // Cell 0 is selected anew in each round, so that the -1 below proves the right click cleared
    // the selection.
    Doc().SetElementSelected(0, true, ListMedia);
    notices_.Take();
    ui_.Mouse(Window(), WM_RBUTTONDOWN, 203 + p.dx, p.dy);
    Pump();
    const auto right = Only({TimeLineRightButton});
    ASSERT_EQ(right.size(), 1u);
    // The top byte is 0xFF instead of the media track, while the index still names cell 1. On the
    // cell's body, tested after the loop, the media track is given and the cell gets selected.
    EXPECT_EQ(right[0].param, intptr_t(0xFF000001));
    // Here the point is the mouse position, not the box's corner: the first round gives x 289 and
    // y 99.
    EXPECT_EQ(uint64_t(right[0].value) >> 32, (uint64_t(203 + p.dx) << 16) | uint64_t(p.dy));
    EXPECT_EQ(Doc().GetSelectedIndex(ListMedia), -1);
  }
  ui_.Mouse(Window(), WM_RBUTTONDOWN, 203 + 50, 50);
  Pump();
  EXPECT_EQ(Only({TimeLineRightButton})[0].param, Ref(ListMedia, 1));
  EXPECT_TRUE(Doc().GetElementSelected(1, ListMedia));
}

TEST_F(ViewInput, DoubleClicksOnEmptyRowsNameTheirTrack) {
  Make();
  AddClips({kSecond});
  ui_.DoubleClick(Window(), 1, 1);  // a storyboard cell point outside every part
  Pump();
  EXPECT_EQ(Only({TimeLineElementDblClicked}),
            (std::vector<Notice>{{TimeLineElementDblClicked, intptr_t(uint32_t(0xFFFFFFFF)), 0}}));
  view_->SetViewMode(TimeLineViewTimeline);
  // At x 800 the time is about 15 s, far past the 1 s clip. The four heights hit the media, music,
  // text and decoration rows in turn.
  for (int y : {60, 120, 150, 180}) ui_.DoubleClick(Window(), 800, y);
  Pump();
  // Asking for click notices as well shows that these double clicks send none.
  EXPECT_EQ(Only({TimeLineElementDblClicked, TimeLineElementClicked}),
            (std::vector<Notice>{{TimeLineElementDblClicked, intptr_t(0x00FFFFFF), 0},
                                 {TimeLineElementDblClicked, intptr_t(0x01FFFFFF), 0},
                                 {TimeLineElementDblClicked, intptr_t(0x02FFFFFF), 0},
                                 {TimeLineElementDblClicked, intptr_t(0x03FFFFFF), 0}}));
}

TEST_F(ViewInput, PointsKeepXWhenTheCellIsScrolledAbove) {
  Make(1000, 150);
  AddClips({kSecond, kSecond});
  // Four music rows make the content 124 + 20 + 4 * 20 = 224 pixels high, enough to scroll a
  // 150-pixel panel by ten.
  for (int i = 0; i < 4; ++i) AddMusic(0, kSecond);
  for (int i = 0; i < 10; ++i) SendMessageW(Window(), WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_EQ(view_->GetVScroll(), 10);
  notices_.Take();
  ui_.Click(Window(), 203 + 50, 50);
  Pump();
  const auto clicks = Only({TimeLineElementClicked});
  ASSERT_EQ(clicks.size(), 1u);
  const uint32_t point = uint32_t(uint64_t(clicks[0].value) >> 32);
  // A y of -10 is stored as 0xFFF6 in its 16 bits; if its sign spread into the upper half, x would
  // no longer read 203.
  EXPECT_EQ(point >> 16, 203u);
  EXPECT_EQ(int16_t(point & 0xFFFF), -10);
}

TEST_F(ViewInput, DeleteIconKeysAndSortHeader) {
  Make();
  AddClips({kSecond, kSecond, kSecond});
  // Added in reverse name order, so the first ascending sort has something to change.
  AddMusic(0, kSecond, "b.wav");
  AddMusic(kSecond, kSecond, "a.wav");
  ui_.Click(Window(), 203 + 104, 99);  // the delete icon of cell 1
  Pump();
  EXPECT_EQ(Doc().GetMediaCount(), 2);

  ui_.Click(Window(), 50, 130);  // the file name column: ascending first
  // Only the last five characters are compared, so a folder in front of the name does not matter.
  Pump();
  EXPECT_EQ(std::u16string(Doc().GetMusicFileName(0)).substr(std::u16string(Doc().GetMusicFileName(0)).size() - 5),
            u"a.wav");
  ui_.Click(Window(), 50, 130);
  Pump();
  EXPECT_EQ(std::u16string(Doc().GetMusicFileName(0)).substr(std::u16string(Doc().GetMusicFileName(0)).size() - 5),
            u"b.wav");

  notices_.Take();
  ui_.Key(Window(), 'A', MK_CONTROL);
  Pump();
  EXPECT_TRUE(notices_.Take().empty()) << "Ctrl+A tells nobody";
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Doc().GetElementSelected(i, ListMedia));
  EXPECT_TRUE(Doc().GetElementSelected(1, ListMusic));
  ui_.Key(Window(), VK_DELETE);
  Pump();
  // Delete acts on both tracks at once; the sum is 0 only if neither has anything left.
  EXPECT_EQ(Doc().GetMediaCount() + Doc().GetMusicCount(), 0);
}

TEST_F(ViewInput, DurationEditorAppliesEachDigit) {
  Make();
  AddClips({3 * kSecond, 3 * kSecond});
  ui_.DoubleClick(Window(), 203 + 30, 104);  // the stay time of cell 1
  Pump();
  ASSERT_TRUE(view_->IsDurationEditorActive());
  // Position 7 in "00:00:03.000" is the last digit of the seconds.
  EXPECT_EQ(view_->GetDurationEditorCaret(), 7);
  EXPECT_TRUE(win32::IsCaretShown());
  notices_.Take();
  ui_.Key(Window(), '1');  // "00:00:03.000" becomes "00:00:01.000"
  Pump();
  EXPECT_EQ(Doc().GetMediaStayTime(1), kSecond);
  // The notice comes before Return is pressed, with the new total of 3 s + 1 s.
  EXPECT_EQ(Only({TimeLineChanged}), (std::vector<Notice>{{TimeLineChanged, Ref(ListMedia, 1), 4 * kSecond}}));
  EXPECT_EQ(view_->GetDurationEditorCaret(), 9);  // over the separator
  ui_.Key(Window(), VK_RIGHT);
  ui_.Key(Window(), VK_RIGHT);
  ui_.Key(Window(), VK_NUMPAD0 + 5);
  Pump();
  EXPECT_EQ(view_->GetDurationEditorCaret(), 11);  // the last digit keeps the caret
  // The 5 lands in the last place, 5 ms, which is 50,000 at 10,000,000 to the second.
  EXPECT_EQ(Doc().GetMediaStayTime(1), kSecond + 50000);
  // Separators are stepped over, so the caret goes 11, 10, 9, 7, 6, 4, 3; the next step passes the
  // one at 2 and ends at 1.
  for (int i = 0; i < 6; ++i) ui_.Key(Window(), VK_LEFT);
  Pump();
  EXPECT_EQ(view_->GetDurationEditorCaret(), 3);
  ui_.Key(Window(), VK_LEFT);
  Pump();
  EXPECT_EQ(view_->GetDurationEditorCaret(), 1);
  ui_.Key(Window(), VK_DELETE);  // edits, not deletes, while open
  ui_.Key(Window(), VK_RETURN);
  Pump();
  EXPECT_FALSE(view_->IsDurationEditorActive());
  EXPECT_EQ(Doc().GetMediaCount(), 2);
}

}  // namespace
}  // namespace viewtest
