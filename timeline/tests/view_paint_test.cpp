// What the view draws: backgrounds, the ruler, media boxes with their
// thumbnails, labels, the overlays, the disabled veil, and screenshots of a
// whole project for a look.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MultiClipObject.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

using win32::testing::Capture;

constexpr uint32_t kSelection = 0xFF0066FF;
constexpr uint32_t kCursor = 0xFFFFFF00;
constexpr uint32_t kBoxFill = 0xFFEDEDED;
constexpr uint32_t kRulerInk = 0xFF525252;

class ViewPaint : public ViewFixture {};

TEST_F(ViewPaint, EmptyViewsShowTheirBackgrounds) {
  Make(1000, 260);
  Capture storyboard = Grab();
  Save(storyboard, "timeline_empty_storyboard");
  for (int x : {5, 500, 990}) EXPECT_EQ(storyboard.At(x, 200), 0xFFD5D4D4u) << x;
  view_->SetViewMode(TimeLineViewTimeline);
  Capture timeline = Grab();
  Save(timeline, "timeline_empty_timeline");
  for (int x : {40, 500, 990}) EXPECT_EQ(timeline.At(x, 230), 0xFFB6B6B6u) << x;
}

TEST_F(ViewPaint, RulerTicksAndLabelsAtScaleFifty) {
  Make(1000, 260);
  AddClips({20 * kSecond});
  view_->SetViewMode(TimeLineViewTimeline);
  // A second (50 pixels) is narrower than a label: labels every two
  // seconds (a full-height line at x 37, 137 ...), a middle tick every half
  // second from y 9, small ticks from y 12.
  for (int x : {37, 137, 237}) {
    EXPECT_EQ(Buffer(x, 0), kRulerInk) << x;
    EXPECT_EQ(Buffer(x, 16), kRulerInk) << x;
  }
  for (int x : {62, 87}) {
    for (int y = 9; y <= 17; ++y) EXPECT_EQ(Buffer(x, y), kRulerInk) << x << "," << y;
    EXPECT_NE(Buffer(x, 8), kRulerInk) << x;
  }
  EXPECT_EQ(Buffer(42, 12), kRulerInk);
  EXPECT_NE(Buffer(42, 11), kRulerInk);
  int ink = 0;  // the label "00:00:02.0" right of its line
  for (int x = 139; x < 230; ++x)
    for (int y = 1; y < 10; ++y) ink += Buffer(x, y) != Buffer(138, 18) && Buffer(x, y) != Buffer(230, y);
  EXPECT_GT(ink, 20);
}

// What is wrong with the ruler's labels as drawn: two that touch, or one cut
// by the next one's line. Labels lie between full-height lines, in rows the
// ticks do not reach.
std::string RulerLabelFaults(const std::function<uint32_t(int, int)>& at, int from, int to) {
  constexpr int kTop = 1, kBottom = 8;
  uint32_t ground[kBottom + 1] = {};  // each row's most common colour
  for (int y = kTop; y <= kBottom; ++y) {
    std::map<uint32_t, int> counts;
    for (int x = from; x < to; ++x) ++counts[at(x, y)];
    const auto byCount = [](const auto& a, const auto& b) { return a.second < b.second; };
    ground[y] = std::max_element(counts.begin(), counts.end(), byCount)->first;
  }
  std::vector<int> lines;
  for (int x = from; x < to; ++x)
    if (at(x, 0) == kRulerInk && at(x, 16) == kRulerInk) lines.push_back(x);
  std::string faults;
  if (lines.size() < 3) return "fewer than three labels";
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    int last = -1;
    for (int x = lines[i] + 1; x < lines[i + 1]; ++x)
      for (int y = kTop; y <= kBottom; ++y)
        if (at(x, y) != ground[y]) last = x;
    if (last < 0) faults += "no label at " + std::to_string(lines[i]) + "; ";
    else if (lines[i + 1] - last < 4)
      faults += "label at " + std::to_string(lines[i]) + " runs into " + std::to_string(lines[i + 1]) + "; ";
  }
  return faults;
}

TEST_F(ViewPaint, RulerLabelsStandApartAtEveryZoomAndTheCursorBoxShowsWhole) {
  Make(1000, 260);
  AddClips({60 * kSecond});
  view_->SetViewMode(TimeLineViewTimeline);
  ASSERT_EQ(view_->GetScale(), 50);
  Capture shot = Grab();
  Save(shot, "timeline_ruler_default_zoom");
  // The cursor at 0 s: its box starts beside the header, not under it.
  for (int y = 2; y < 17; ++y) {
    EXPECT_EQ(shot.At(37, y), kCursor) << y;
    EXPECT_EQ(shot.At(37 + 70, y), kCursor) << y;
  }
  TimeLineHitZone zone{};
  view_->HitTest(37 + 60, 10, &zone);
  EXPECT_EQ(zone, HitCursorBox);
  // The labels right of the box, as drawn, then the whole ruler at each zoom.
  EXPECT_EQ(RulerLabelFaults([&](int x, int y) { return shot.At(x, y); }, 37 + 71, 1000), "");
  for (double step : {0.0, -0.3, 0.3, 0.5, 1.0}) {
    view_->ScaleView(step);
    SCOPED_TRACE(view_->GetScale());
    EXPECT_EQ(RulerLabelFaults([&](int x, int y) { return Buffer(x, y); }, 37, 1000), "");
  }
  EXPECT_EQ(view_->GetScale(), 200);
  // The view follows the cursor to 30 s, which then lies at its left edge:
  // the box stays whole there too.
  instance_->Seek(30 * kSecond, true);
  WaitForPosition(30 * kSecond);
  Pump();
  ASSERT_EQ(view_->GetHScroll(), 30 * 200);
  Capture followed = Grab();
  Save(followed, "timeline_ruler_followed");
  for (int y = 2; y < 17; ++y) EXPECT_EQ(followed.At(37 + 70, y), kCursor) << y;
}

TEST_F(ViewPaint, MediaBoxesTileThumbnailsWithoutSeparatorsWhenNoTransition) {
  Make(1000, 260);
  AddClips({10 * kSecond, 3 * kSecond});  // 500 and 150 pixels at scale 50
  view_->SetViewMode(TimeLineViewTimeline);
  const uint32_t first = Buffer(40, 60), second = Buffer(37 + 500 + 40, 60);
  EXPECT_NE(first, kBoxFill);
  EXPECT_NE(second, kBoxFill);
  // 500 px: a thumbnail at its start and one right-aligned at its end.
  EXPECT_EQ(Buffer(37 + 250, 60), kBoxFill);
  EXPECT_EQ(Buffer(37 + 495, 60), first);
  // 150 px: only the first.
  EXPECT_EQ(Buffer(37 + 500 + 130, 60), kBoxFill);
  for (int x = 37; x < 37 + 650; ++x) ASSERT_NE(Buffer(x, 60), 0xFF868C93u) << "separator at " << x;
}

TEST_F(ViewPaint, OverlaysFrameTheSelectionAndDrawTheCursorAboveTheVeil) {
  Make(1000, 260);
  AddClips({4 * kSecond, 4 * kSecond});
  view_->SetViewMode(TimeLineViewTimeline);
  Doc().SetElementSelected(1, true, ListMedia);
  instance_->Seek(2 * kSecond, true);
  WaitForPosition(2 * kSecond);
  Capture shown = Grab();
  int x, y;
  view_->GetMediaPosition(1, &x, &y);
  EXPECT_EQ(shown.At(x + 1, y + 1), kSelection);
  EXPECT_EQ(shown.At(x + 1, y + 40), kSelection);
  EXPECT_EQ(shown.At(37 + 100, 60), kCursor);
  EXPECT_EQ(shown.At(37 + 100, 200), kCursor);

  // Disabled while playing or recording: the veil darkens the tracks, the
  // cursor and the capture box stay bright.
  view_->SetCaptureState(true);
  view_->EnableView(false);
  Capture disabled = Grab();
  Save(disabled, "timeline_disabled");
  EXPECT_EQ(disabled.At(37 + 100, 60), kCursor);
  EXPECT_EQ(disabled.At(45, 113), kBoxFill) << "capture box from 0 to the cursor";
  EXPECT_LT(disabled.At(500, 230) & 0xFF, shown.At(500, 230) & 0xFF);
  EXPECT_EQ(disabled.At(500, 230) >> 24, 0xFFu);
  view_->SetCaptureState(false);  // shown from the next paint on
  InvalidateRect(Window(), nullptr, FALSE);
  EXPECT_NE(Grab().At(45, 113), kBoxFill);
}

TEST_F(ViewPaint, StoryboardHoverIconsGoWhileDisabled) {
  Make(1000, 260);
  AddClips({2 * kSecond, 2 * kSecond});
  ui_.Mouse(Window(), WM_MOUSEMOVE, 50, 50);
  Pump();
  EXPECT_EQ(view_->GetHoveredCell(), 0);
  Capture hovered = Grab();
  ui_.Mouse(Window(), WM_MOUSEMOVE, 203 + 50, 50);
  Pump();
  Capture other = Grab();
  bool differs = false;  // the darker icons of cell 0 went back to the lighter ones
  for (int x = 85; x < 118; ++x) differs |= hovered.At(x, 104) != other.At(x, 104);
  EXPECT_TRUE(differs);
  view_->EnableView(false);
  Grab();
  EXPECT_EQ(view_->GetHoveredCell(), -1);
}

TEST_F(ViewPaint, DecorationItemsAreNumberedFromOne) {
  Make(1000, 260);
  AddClips({10 * kSecond});
  for (int i = 0; i < 3; ++i) AddDecoration(i * 3 * kSecond, 3 * kSecond);
  view_->SetViewMode(TimeLineViewTimeline);
  int x, y;
  view_->GetDecoratePosition(2, &x, &y);
  const int w = 150, h = 28;
  // The item's box against the same box drawn with each candidate label.
  auto matches = [&](const char16_t* label) {
    Gdiplus::Bitmap reference(w + 1, h + 1, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&reference);
    Gdiplus::SolidBrush fill(kBoxFill), ink(0xFF292929);
    g.FillRectangle(&fill, 0, 0, w, h);
    Gdiplus::Font font(u"Arial", 11.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    g.DrawString(label, -1, &font, Gdiplus::RectF(0, 0, w, h), &format, &ink);
    int wrong = 0;
    for (int dy = 2; dy < h - 1; ++dy)
      for (int dx = 2; dx < w - 1; ++dx) {
        Gdiplus::Color c;
        reference.GetPixel(dx, dy, &c);
        wrong += c.GetValue() != Buffer(x + dx, y + dy);
      }
    return wrong;
  };
  EXPECT_EQ(matches(u"Decoration 3"), 0);
  EXPECT_GT(matches(u"Decoration 2"), 0);
}

TEST_F(ViewPaint, ScreenshotsOfAProject) {
  Make(1000, 260);
  AddClips({3 * kSecond, 4 * kSecond, 2 * kSecond, 5 * kSecond});
  Doc().SetTransitionID(236, 0);
  Doc().SetMediaTransitionOut(kSecond, 0);
  Doc().SetTransitionID(246, 2);
  AddMusic(0, 6 * kSecond, "a.wav");
  AddMusic(6 * kSecond, 5 * kSecond, "b.wav");
  AddMusic(11 * kSecond, 9 * kSecond, "a long sound file name for the timeline row.wav");
  AddText(u"Summer by the sea", kSecond, 4 * kSecond);
  AddText(u"The end", 10 * kSecond, 3 * kSecond);
  AddDecoration(2 * kSecond, 5 * kSecond);
  AddDecoration(8 * kSecond, 2 * kSecond);
  // Markers: a style on clip 1, a zoom on clip 3.
  ASSERT_GT(QVGetStyleTemplateCount(), 0);
  ASSERT_TRUE(Doc().GetMediaObject(1)->ApplyTemplate(QVGetStyleTemplateID(0)));
  ObjectMotion zoom;
  zoom.states[1].zoom = 1.5;
  ASSERT_TRUE(Doc().GetMediaObject(3)->SetObjectMotion(0, zoom));
  Doc().SetElementSelected(1, true, ListMedia);
  Doc().SetElementSelected(1, true, ListMusic);
  Doc().SetElementSelected(0, true, ListText);
  view_->RefreshTrack(-1, ListType(-1));
  Capture storyboard = Grab();
  Save(storyboard, "timeline_project_storyboard");
  auto markerInk = [&](int cell) {  // marker pixels over the clip's flat colour
    const uint32_t flat = storyboard.At(203 * cell + 60, 60);
    int ink = 0;
    for (int y = 16; y < 31; ++y)
      for (int x = 12; x < 48; ++x) ink += storyboard.At(203 * cell + x, y) != flat;
    return ink;
  };
  EXPECT_GT(markerInk(1), 20) << "style";
  EXPECT_EQ(markerInk(2), 0);
  EXPECT_GT(markerInk(3), 20) << "motion";

  view_->SetViewMode(TimeLineViewTimeline);
  instance_->Seek(7 * kSecond, true);
  WaitForPosition(7 * kSecond);
  view_->SetCaptureState(true);
  Capture timeline = Grab();
  Save(timeline, "timeline_project_timeline");
  EXPECT_EQ(timeline.At(37 + 350 - view_->GetHScroll(), 200), kCursor);
  view_->EnableView(false);
  Save(Grab(), "timeline_project_disabled");
}

}  // namespace
}  // namespace viewtest
