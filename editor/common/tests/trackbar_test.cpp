// The skinned slider: clamping, events, geometry and the mouse.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <string>
#include <vector>

#include "kit/TestSupport.h"
#include "kit/TrackBar.h"
#include "kit_fixture.h"

namespace {

// Gives each test a picture of exact size, so the margin and hit areas come from known widths and
// need no skin files.
QPixmap Solid(int w, int h, QColor c) {
  QPixmap p(w, h);
  p.fill(c);
  return p;
}

// Records every event as "track 5", "start 3", "end 9".
struct Recorder {
  std::vector<std::string> events;
  // The lambdas keep a pointer to this recorder, so it has to stay at the same address for as long
  // as the bar can fire. All three share one list, which lets a test check the order between
  // different events.
  void Attach(TOrvoTrackBar& bar) {
    bar.OnTrackChange = [this](TOrvoTrackBar*, int64_t v) { events.push_back("track " + std::to_string(v)); };
    bar.OnSetStartChange = [this](TOrvoTrackBar*, int64_t v) { events.push_back("start " + std::to_string(v)); };
    bar.OnSetEndChange = [this](TOrvoTrackBar*, int64_t v) { events.push_back("end " + std::to_string(v)); };
  }
};

// Qt tells the button that caused an event from the buttons still down. A move has no causing
// button but keeps the left one held, which makes it a drag; a release names the left button and
// leaves none held. sendEvent delivers at once, so the stack event is enough and the results can
// be checked on the next line.
void Mouse(QWidget* w, QEvent::Type type, int x, int y) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class TrackBarTest : public KitTest {
 protected:
  // The width of 200 underlies the pixel positions and values expected in the tests; another width
  // means working them out again.
  void SetUp() override {
    KitTest::SetUp();
    bar.resize(200, 20);
    rec.Attach(bar);
  }
  TOrvoTrackBar bar;
  Recorder rec;
};

}  // namespace

// The rows run in order on one bar, and each starts from the values the row before left. The first
// start of 500 is cut to the default end of 100, so the later end of 50 is cut up to that start
// and nothing changes.
TEST_F(TrackBarTest, SettersClampAndFireOnlyOnChange) {
  EXPECT_EQ(bar.Max(), 1000);
  EXPECT_EQ(bar.EndPos(), 100);
  EXPECT_EQ(bar.SpaceBG(), 10);
  EXPECT_EQ(bar.ClipHeight(), 8);
  const struct {
    const char* what;
    void (TOrvoTrackBar::*set)(int64_t);
    int64_t value;
    int64_t (TOrvoTrackBar::*get)() const;
    int64_t expected;
    // Expected as the complete list of events, so setting a marker from code must not report a
    // thumb move as well, unlike a marker drag.
    const char* event;  // nullptr: none
  } rows[] = {
      {"start above end", &TOrvoTrackBar::SetStartPos, 500, &TOrvoTrackBar::StartPos, 100, "start 100"},
      {"start again", &TOrvoTrackBar::SetStartPos, 100, &TOrvoTrackBar::StartPos, 100, nullptr},
      {"end below start", &TOrvoTrackBar::SetEndPos, 50, &TOrvoTrackBar::EndPos, 100, nullptr},
      {"end above max", &TOrvoTrackBar::SetEndPos, 5000, &TOrvoTrackBar::EndPos, 1000, "end 1000"},
      {"negative start", &TOrvoTrackBar::SetStartPos, -4, &TOrvoTrackBar::StartPos, 0, "start 0"},
      {"negative position", &TOrvoTrackBar::SetPosition, -1, &TOrvoTrackBar::Position, 0, nullptr},
      {"position above max", &TOrvoTrackBar::SetPosition, 1001, &TOrvoTrackBar::Position, 1000, "track 1000"},
      {"end from code", &TOrvoTrackBar::SetEndPos, 700, &TOrvoTrackBar::EndPos, 700, "end 700"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rec.events.clear();
    (bar.*r.set)(r.value);
    // Reads the value back through the getter paired with the setter, since a clamped call that
    // changes nothing must be silent yet still leave a valid value.
    EXPECT_EQ((bar.*r.get)(), r.expected);
    EXPECT_EQ(rec.events, r.event ? std::vector<std::string>{r.event} : std::vector<std::string>{});
  }
  // Lowering Max leaves the values where they are until they are next set.
  rec.events.clear();
  bar.SetMax(300);
  EXPECT_EQ(bar.Position(), 1000);
  EXPECT_EQ(bar.EndPos(), 700);
  EXPECT_TRUE(rec.events.empty());
  // Passing the bar its own old value still clamps: 1000 against the new maximum of 300 gives 300,
  // so equality with the current value must not end the setter before the clamp.
  bar.SetPosition(bar.Position());
  EXPECT_EQ(bar.Position(), 300);
}

// Half the picture's width is the margin, with halves rounded to the even number: 15 gives 7.5 and
// so 8, while 13 gives 6.5 and so 6. Plain rounding up would fail the second row.
TEST_F(TrackBarTest, MarginAndBounds) {
  const struct {
    int thumb;
    int margin;
  } margins[] = {{15, 8}, {13, 6}, {14, 7}, {0, 0}};
  for (const auto& m : margins) {
    // Width 0 passes a null pixmap, which covers the bar without a thumb.
    bar.SetBitmapTrack(m.thumb ? Solid(m.thumb, 15, Qt::white) : QPixmap());
    EXPECT_EQ(bar.Margin(), m.margin) << m.thumb;
  }
  bar.SetBitmapTrack(Solid(15, 15, Qt::white));
  bar.SetPosition(500);
  // With margin 8 the travel is 200 - 16 = 184. Position 500 of 1000 puts the thumb's centre at 8
  // + 92 = 100, and its left edge 8 before that.
  EXPECT_EQ(bar.BoundsOf(TOrvoTrackBar::picTrack).left(), 92);
  EXPECT_EQ(bar.BoundsOf(TOrvoTrackBar::picTrack).right(), 92 + 15 - 1);

  // A start picture sets the margin while the markers show.
  bar.SetBitmapStart(Solid(6, 12, Qt::green));
  bar.SetBitmapEnd(Solid(6, 12, Qt::red));
  // Here the margin is the marker's full width, not half of it. The travel becomes 200 - 12 = 188,
  // so the end marker at the maximum starts at 6 + 188 = 194.
  EXPECT_EQ(bar.Margin(), 6);
  bar.SetStartPos(0);
  bar.SetEndPos(1000);
  EXPECT_EQ(bar.BoundsOf(TOrvoTrackBar::picStart).left(), 0);
  EXPECT_EQ(bar.BoundsOf(TOrvoTrackBar::picEnd).left(), 194);
  // The clip fills the space between the markers, from the start marker's right edge to the end
  // marker's left edge.
  const QRect clip = bar.BoundsOf(TOrvoTrackBar::picClip);
  EXPECT_EQ(clip.left(), 6);
  EXPECT_EQ(clip.left() + clip.width(), 194);
  bar.SetCutVisible(false);
  EXPECT_EQ(bar.Margin(), 8);
  // With the markers hidden, the margin comes from the thumb again and the clip ends at the
  // thumb's centre: 8 + 92 = 100.
  EXPECT_EQ(bar.BoundsOf(TOrvoTrackBar::picClip).left() + bar.BoundsOf(TOrvoTrackBar::picClip).width(), 8 + 92);
}

// A marker drag takes the thumb along. The start marker reports before the thumb, the end marker
// after it, and the exact lists pin both orders.
TEST_F(TrackBarTest, MarkerDragsFireInTheirOrder) {
  bar.SetBitmapTrack(Solid(10, 6, Qt::white));  // a short thumb above the markers
  bar.SetBitmapStart(Solid(10, 20, Qt::green));
  bar.SetBitmapEnd(Solid(10, 20, Qt::red));
  bar.SetStartPos(0);
  bar.SetEndPos(1000);
  bar.SetPosition(500);
  rec.events.clear();
  // Start marker: left 0 .. 10; a step to x 28 is value round(1000 * 18 / 180).
  Mouse(&bar, QEvent::MouseButtonPress, 5, 15);
  // The value follows the pointer itself, not its distance from the press at x 5. The margin is
  // 10, so x 46 gives 1000 * 36 / 180 = 200.
  Mouse(&bar, QEvent::MouseMove, 28, 15);
  Mouse(&bar, QEvent::MouseMove, 46, 15);
  Mouse(&bar, QEvent::MouseButtonRelease, 46, 15);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"start 100", "track 100", "start 200", "track 200"}));

  rec.events.clear();
  Mouse(&bar, QEvent::MouseButtonPress, 195, 15);  // end marker at 190 .. 200
  // 1000 * (172 - 10) / 180 = 900, by the same scale as for the start marker.
  Mouse(&bar, QEvent::MouseMove, 172, 15);
  Mouse(&bar, QEvent::MouseButtonRelease, 172, 15);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"track 900", "end 900"}));

  // Moves after the release drag nothing.
  rec.events.clear();
  Mouse(&bar, QEvent::MouseMove, 100, 15);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(TrackBarTest, TheThumbWinsOverAMarkerAndTheBackgroundJumpsOnce) {
  bar.SetBitmapTrack(Solid(15, 20, Qt::white));
  bar.SetBitmapStart(Solid(8, 20, Qt::green));
  bar.SetStartPos(0);
  bar.SetPosition(0);  // thumb at -7 .. 8 over the start marker at 0 .. 8
  rec.events.clear();
  Mouse(&bar, QEvent::MouseButtonPress, 4, 10);
  // The start picture makes the margin 8, so x 100 gives 1000 * 92 / 184 = 500. Had the marker
  // been caught, a start event would be listed too.
  Mouse(&bar, QEvent::MouseMove, 100, 10);
  Mouse(&bar, QEvent::MouseButtonRelease, 100, 10);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"track 500"}));
  EXPECT_EQ(bar.StartPos(), 0);

  // Without a background picture a click beside the thumb does nothing.
  rec.events.clear();
  Mouse(&bar, QEvent::MouseButtonPress, 150, 10);
  Mouse(&bar, QEvent::MouseButtonRelease, 150, 10);
  EXPECT_TRUE(rec.events.empty());

  // With one the thumb jumps there, and the press does not drag it.
  bar.SetBitmapBG(Solid(200, 20, Qt::darkGray));
  // 1000 * (146 - 8) / 184 = 750. Had the press begun a drag, the move to x 180 would add a second
  // track event.
  Mouse(&bar, QEvent::MouseButtonPress, 146, 10);
  Mouse(&bar, QEvent::MouseMove, 180, 10);
  Mouse(&bar, QEvent::MouseButtonRelease, 180, 10);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"track 750"}));
}

// A bar is unusable when its maximum is not positive or when the margins leave no travel: at width
// 16, a thumb of 15 has margin 8 on both sides and 16 - 16 = 0. Both would make the scale between
// pixels and values meaningless.
TEST_F(TrackBarTest, AnUnusableBarPaintsItsBackgroundAndIgnoresTheMouse) {
  bar.SetBitmapBG(Solid(200, 20, Qt::darkGray));
  bar.SetBitmapTrack(Solid(15, 20, Qt::white));
  bar.SetColorBG(0x000000FF);  // red as 0x00BBGGRR
  const struct {
    int width;
    int64_t max;
  } cases[] = {{200, 0}, {200, -5}, {16, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    bar.resize(c.width, 20);
    bar.SetMax(c.max);
    rec.events.clear();
    Mouse(&bar, QEvent::MouseButtonPress, 5, 5);
    Mouse(&bar, QEvent::MouseMove, 10, 5);
    Mouse(&bar, QEvent::MouseButtonRelease, 10, 5);
    EXPECT_TRUE(rec.events.empty());
    const QImage img = bar.grab().toImage();
    // Red at the middle shows that the colour was painted and that neither the grey background
    // picture nor the white thumb covers it.
    EXPECT_EQ(img.pixelColor(c.width / 2, 10), QColor(255, 0, 0));
  }
}

// Renders two skinned bars for a look by eye; the one check is that the thumb picture loaded. The
// sheet owns both bars as their parent, so they go with it.
TEST_F(TrackBarTest, ContactSheet) {
  QWidget sheet;
  sheet.resize(420, 90);
  sheet.setStyleSheet("background: #e4e4e4");
  auto* clipBar = new TOrvoTrackBar(&sheet, "tbClip");
  clipBar->setGeometry(10, 10, 400, 30);
  clipBar->SetColorBG(0x00E4E4E4);
  clipBar->LoadPicture(TOrvoTrackBar::picTrack, "KitTestThumb.bmp");
  clipBar->LoadPicture(TOrvoTrackBar::picStart, "KitTestStart.bmp");
  clipBar->LoadPicture(TOrvoTrackBar::picEnd, "KitTestEnd.bmp");
  clipBar->LoadPicture(TOrvoTrackBar::picClip, "KitTestClip.bmp");
  clipBar->LoadPicture(TOrvoTrackBar::picClipBG, "KitTestGroove.bmp");
  clipBar->SetSpaceStart(4);
  clipBar->SetSpaceTrack(2);
  clipBar->SetSpaceBG(12);
  clipBar->SetClipSpace(12);
  clipBar->SetClipHeight(6);
  clipBar->SetStartPos(200);
  clipBar->SetEndPos(800);
  clipBar->SetPosition(450);
  // Stops the test here when the skin is absent, before a sheet without pictures is saved.
  ASSERT_FALSE(clipBar->PictureOf(TOrvoTrackBar::picTrack).isNull());

  auto* progress = new TOrvoTrackBar(&sheet, "tbProgress");
  progress->setGeometry(10, 55, 400, 20);
  progress->SetColorBG(0x00E4E4E4);
  // Turns the second bar into a progress display: no markers, and a clip that follows the
  // position, here 35 of 100.
  progress->SetCutVisible(false);
  progress->SetMax(100);
  progress->LoadPicture(TOrvoTrackBar::picTrack, "KitTestThumb.bmp");
  progress->LoadPicture(TOrvoTrackBar::picClip, "KitTestClip.bmp");
  progress->LoadPicture(TOrvoTrackBar::picClipBG, "KitTestGroove.bmp");
  progress->SetSpaceBG(8);
  progress->SetClipSpace(8);
  progress->SetClipHeight(6);
  progress->SetPosition(35);
  sheet.show();
  ui_.Pump();
  kit::testing::SaveGrab(&sheet, "kit-trackbar");
}
