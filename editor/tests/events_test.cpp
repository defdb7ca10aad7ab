// The main window's handling of timeline notices over a real instance:
// changes, selection, the context menu, random transitions, the loading
// window driven from a loading thread, playback positions and narration.
#include <QRegularExpression>
#include <thread>

#include "MultiTransitionObject.h"
#include "QVTransition.h"
#include "TimeLineDoc.h"
#include "kit/PXConst.h"
#include "media_fixtures.h"
#include "pavonex_fixture.h"

namespace {

// Calls HandleTimeLineEvent directly with notice numbers and packed arguments, then checks what
// the window shows. Lengths and play times are in units of 100 nanoseconds, so kSecond is one
// second, while the progress bar counts milliseconds. Notices sent from other threads take effect
// through the event loop, so those tests pump it or run a modal show before looking. Context menus
// are collected in the fixture's popups list instead of being opened.
constexpr int64_t kSecond = 10000000;

// An index of -1 names the track without any element on it.
intptr_t Ref(int index, ListType type) { return static_cast<intptr_t>(MakeTimeLineElementRef(index, type)); }
// x goes into bits 48 to 63 and y into bits 32 to 47, leaving the low half zero. y must stay
// within 0 to 65535 or it would disturb x.
int64_t At(int x, int y) { return (int64_t(x) << 48) | (int64_t(y) << 32); }

TEST_F(PavonexTest, ChangesShowTheLengthAndAnAlmostEmptyTimelineCountsAsEmpty) {
  auto* w = Show();
  // 360000 seconds are 100 hours, which checks that the hours may take three digits. The bar's
  // maximum becomes 360000000 milliseconds.
  w->HandleTimeLineEvent(2005, Ref(-1, ListMedia), 360000 * kSecond);
  EXPECT_TRUE(w->lblStatus->text().endsWith("Length of Output Video: 100:00:00"));
  EXPECT_FALSE(w->Saved());
  EXPECT_EQ(w->tbProgress->Max(), 360000 * 1000);
  EXPECT_TRUE(w->btnPlay->isEnabled());

  // The cases sit on both sides of the limit: 20000 units are 2 milliseconds and count as content,
  // while 19999 still count as empty.
  const struct {
    int64_t length;
    bool empty;
  } cases[] = {{0, true}, {19999, true}, {20000, false}, {kSecond, false}};
  for (const auto& c : cases) {
    w->HandleTimeLineEvent(2001, 0, c.length);
    EXPECT_EQ(w->btnQuickAddMedia->isVisible(), c.empty) << c.length;
    EXPECT_EQ(w->btnPlay->isEnabled(), !c.empty) << c.length;
  }
}

TEST_F(PavonexTest, TheContextMenuFollowsTheTrackAndNeedsASelection) {
  auto* w = Show();
  fixtures::WriteWav(dir / "tone.wav", 8000, 1, 8000, [](int i, int) { return short((i % 40) * 400); });
  AddPictures({Picture("pics/a.png")});
  CTimeLineInstance* tl = w->GetTimeLineInstance();
  ASSERT_GE(KTAddMusic(fixtures::U16(dir / "tone.wav").c_str(), tl), 0);
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMusic, tl) == 1; }, kWait));
  // Clears whatever the adding left selected, so that the next notice finds no selection.
  KTGetTimelineDoc(tl)->SelectedAll(false);

  // Nothing selected on the track: no menu.
  w->HandleTimeLineEvent(2013, Ref(-1, ListMusic), At(10, 10));
  EXPECT_TRUE(popups.empty());

  KTGetTimelineDoc(tl)->SetElementSelected(0, true, ListMusic);
  w->HandleTimeLineEvent(2013, Ref(0, ListMusic), At(40, 30));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popupAt, w->pnlTimeline->mapToGlobal(QPoint(40, 30)));
  EXPECT_EQ(w->miDeleteAll->text(), "&Delete All Music");
  EXPECT_TRUE(w->miInsert->isEnabled());
  // The two effect commands are off for a music clip, while insert and delete stay available.
  EXPECT_FALSE(w->miApplyEffectToAll->isEnabled());
  EXPECT_FALSE(w->miRandomEffect->isEnabled());
  EXPECT_TRUE(w->miDelete->isEnabled());

  KTGetTimelineDoc(tl)->SetElementSelected(0, true, ListMedia);
  w->HandleTimeLineEvent(2013, Ref(0, ListMedia), At(40, 30));
  EXPECT_EQ(w->miDeleteAll->text(), "&Delete All Media");
  EXPECT_TRUE(w->miApplySettingsToAll->isEnabled());
  EXPECT_TRUE(w->btnStyles->isEnabled());
  popups.back()->resize(popups.back()->sizeHint());
  kit::testing::SaveGrab(popups.back(), "pavonex-timeline-menu");

  // Delete All on the media track empties it and marks the project.
  w->HandleTimeLineEvent(2013, Ref(0, ListMedia), At(40, 30));
  // The command acts on the track named by the latest notice, so the music clip must survive.
  w->miDeleteAll->trigger();
  EXPECT_EQ(KTGetElementCount(ListMedia, tl), 0);
  EXPECT_EQ(KTGetElementCount(ListMusic, tl), 1);
}

TEST_F(PavonexTest, RandomEffectWithoutFavouritesChangesNothing) {
  auto* w = Show();
  AddPictures({Picture("pics/a.png"), Picture("pics/b.png")});
  CTimeLineInstance* tl = w->GetTimeLineInstance();
  std::vector<int> kept;
  // Always takes entry 0, because each removal shortens the list. The IDs are kept so that the
  // favourites can be put back below.
  while (OrvoGetFavoriteTransitionCount() > 0) {
    kept.push_back(OrvoGetFavoriteTransitionID(0));
    OrvoRemoveTransitionFromFavorite(kept.back());
  }
  KTGetTimelineDoc(tl)->SetElementSelected(0, true, ListMedia);
  w->HandleTimeLineEvent(2013, Ref(0, ListMedia), At(5, 5));
  // A known ID is set first, so that any change made by the command would show.
  KTSetTransitionID(0, 7, tl);
  kit::PromptScript none;
  {
    kit::PromptScript script;
    script.AnswerFile(Path("p.pxs"));
    // Saving after the ID is set makes the project count as saved. If Saved still holds after the
    // command, nothing was marked as changed.
    ASSERT_TRUE(w->SaveProjectAs());
  }
  w->miRandomEffect->trigger();
  EXPECT_EQ(KTGetMediaObject(0, tl)->GetTransitionID(), 7u);
  EXPECT_TRUE(w->Saved());

  // With favourites a clip gets one of them.
  for (int id : kept) OrvoAddTransitionToFavorite(id);
  if (!kept.empty()) {
    w->miRandomEffect->trigger();
    const unsigned id = KTGetMediaObject(0, tl)->GetTransitionID();
    // An ID of 1 read from the clip is looked up as 0 among the favourites. Other IDs are compared
    // as they are.
    EXPECT_NE(std::find(kept.begin(), kept.end(), static_cast<int>(id == 1 ? 0 : id)), kept.end());
    EXPECT_FALSE(w->Saved());
  }
}

TEST_F(PavonexTest, TheChooserStaysOnTheScreen) {
  const QSize chooser(300, 200), screen(1280, 1024);
  const struct {
    QPoint anchor, placed;
  } cases[] = {
      {{640, 600}, {490, 400}},   // centred above the point
      {{1250, 600}, {980, 400}},  // flush with the right edge
      {{100, 120}, {0, 0}},       // left and top edges
      {{640, 50}, {490, 0}},
  };
  // With a 300 by 200 chooser, the anchor (640, 600) gives x = 640 - 150 = 490 and y = 600 - 200 =
  // 400. For x = 1250 the result 1100 would overrun the screen, so it is held at 1280 - 300 = 980.
  // Negative results become 0.
  for (const auto& c : cases) EXPECT_EQ(TfrmPavonex::PlaceChooser(c.anchor, chooser, screen), c.placed);
}

TEST_F(PavonexTest, LoadNoticesFromAnotherThreadDriveTheLoadingWindowEvenWhenTheyComeFirst) {
  auto* w = Show();
  TfrmFileLoading* loading = w->LoadingWindow();
  ASSERT_NE(loading, nullptr);
  // Static storage keeps the text valid however late the window reads it through the pointer.
  static const char16_t kCaption[] = u"clip-07.png";

  // A whole load reported before the window shows still ends its show.
  loading->Arm();
  std::thread early([&] {
    w->HandleTimeLineEvent(2017, reinterpret_cast<intptr_t>(kCaption), 3);
    w->HandleTimeLineEvent(2015, 40, 3);
    w->HandleTimeLineEvent(2016, 0, 3);
  });
  // After the join all three notices have been sent. No modal hook is set here, so the show has to
  // end by itself.
  early.join();
  EXPECT_EQ(loading->ShowLoading("Please Wait..."), mrOk);

  // During the show: text and percent arrive, then the close.
  loading->Arm();
  int shown = -1;
  QString text;
  // The show blocks this thread, so the notices for a visible window have to be sent from inside
  // the hook.
  kit::testing::OnNextModal([&](TSkinForm* f) {
    std::thread t([&] {
      w->HandleTimeLineEvent(2017, reinterpret_cast<intptr_t>(kCaption), 3);
      w->HandleTimeLineEvent(2015, 55, 3);
      w->HandleTimeLineEvent(2015, 57, 1);  // another track: ignored
    });
    t.join();
    // The other thread has finished, but its notices reach the widgets only as this thread's event
    // loop runs.
    ui.PumpUntil([&] { return loading->pbFileLoad->value() == 55; }, kWait);
    shown = loading->pbFileLoad->value();
    text = loading->lblProgress->text();
    kit::testing::SaveGrab(f, "pavonex-loading");
    // The close goes out last, after the values are noted, and is what lets the show return mrOk.
    std::thread([&] { w->HandleTimeLineEvent(2016, 0, 3); }).join();
  });
  EXPECT_EQ(loading->ShowLoading("Please Wait..."), mrOk);
  EXPECT_EQ(shown, 55);
  EXPECT_EQ(text, "clip-07.png");

  // A close nobody waits for does not cut the next wait short.
  std::thread([&] { w->HandleTimeLineEvent(2016, 0, 3); }).join();
  // Lets the stray close be handled before the next wait is armed.
  ui.Pump();
  loading->Arm();
  bool ranModal = false;
  kit::testing::OnNextModal([&](TSkinForm*) {
    ranModal = true;
    // Without this the second show would have nothing to end it.
    loading->Close();
  });
  loading->ShowLoading("Please Wait...");
  EXPECT_TRUE(ranModal);
}

TEST_F(PavonexTest, AFailedLoadIsToldThroughTheQueueAndPlayPositionsMoveTheBar) {
  auto* w = Show();
  kit::PromptScript script;
  static const char16_t kCaption[] = u"/x/broken.png";
  std::thread([&] { w->HandleTimeLineEvent(2000, reinterpret_cast<intptr_t>(kCaption), 3); }).join();
  ASSERT_TRUE(script.WaitForNotices(1, kWait));
  EXPECT_EQ(script.Calls()[0].text, "Failed to load file /x/broken.png");
  // An output made now goes without it.
  EXPECT_EQ(w->UnloadedFiles(), QStringList{"/x/broken.png"});

  // A length of ten seconds gives the bar a range that holds the position tested next.
  w->HandleTimeLineEvent(2001, 0, 10 * kSecond);
  const int64_t before = KTGetCurPlayTime(w->GetTimeLineInstance());
  // 3 * kSecond + 5000 is 3000.5 milliseconds, and the bar is expected at 3000 with the fraction
  // dropped.
  std::thread([&] { w->HandleTimeLineEvent(2009, 0, 3 * kSecond + 5000); }).join();
  ASSERT_TRUE(ui.PumpUntil([&] { return w->tbProgress->Position() == 3000; }, kWait));
  EXPECT_EQ(w->tbProgress->EndPos(), 3000);
  // Moving the bar from a play notice must not be taken for the user dragging it, which would seek
  // the timeline.
  EXPECT_EQ(KTGetCurPlayTime(w->GetTimeLineInstance()), before);  // no seek back

  // A new project starts afresh.
  w->NewProject();
  EXPECT_TRUE(w->UnloadedFiles().isEmpty());
}

TEST_F(PavonexTest, ANarrationThatCannotStartIsToldAtOnceAndNamedByAGuid) {
  // The device is listed but its configuration text is cut short, so it cannot be opened. It is
  // set up before the window is made.
  UseCaptureDevices(1, false);
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  kit::PromptScript script;
  w->btnRecord->click();
  // The name is a GUID in braces with upper-case hex digits in groups of 8, 4, 4, 4 and 12,
  // followed by .wav.
  EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}\\.wav$")
                  .match(QFileInfo(w->LastRecordPath()).fileName())
                  .hasMatch())
      << w->LastRecordPath().toStdString();
  EXPECT_TRUE(w->LastRecordPath().startsWith(editor::DefaultRecordFolder()));
  EXPECT_EQ(w->btnViewMode->Tag, 1);
  // Checked without pumping, so the failure has to be reported before the click returns.
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "Sorry. Failed to record.");
  EXPECT_TRUE(w->btnPlay->isEnabled());
  EXPECT_EQ(w->btnRecord->Tag, 0);
}

TEST_F(PavonexTest, WithoutACaptureDeviceTheRecordButtonStaysOffAndSaysWhy) {
  UseCaptureDevices(0);
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  EXPECT_FALSE(w->btnRecord->isEnabled());
  EXPECT_EQ(w->btnRecord->toolTip(), editor::kNoCaptureDevice);
  // Leaving the playing state turns buttons back on. The record button must stay off through it,
  // while the music button is enabled again.
  w->SetPlayingState(true);
  w->SetPlayingState(false);
  EXPECT_FALSE(w->btnRecord->isEnabled());
  EXPECT_TRUE(w->btnAddMusic->isEnabled());
}

}  // namespace

namespace {

// Sends the double-click notice with index -1, meaning no clip was hit, for each track. The filter
// of the file dialog that opens shows which add command ran.
TEST_F(PavonexTest, ADoubleClickOnAnEmptyTrackAddsToIt) {
  auto* w = Show();
  const struct {
    ListType track;
    const char* filterStart;
    bool music;
  } cases[] = {
      {ListMedia, "All File(*.*)|*.*|JPEG File(*.jpe, *.jpeg, *.jpg)|*.jpe; *.jpg; *.jpeg|", false},
      {ListMusic, "All File(*.*)|*.*|MPEG Layer 3 File(*.mp3)|*.mp3|", true},
  };
  for (const auto& c : cases) {
    kit::PromptScript script;
    // Cancelling ends the add at the dialog, so no file is needed and the tracks stay empty for
    // the next case.
    script.AnswerCancel();
    w->HandleTimeLineEvent(2012, Ref(-1, c.track), 0);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].kind, kit::PromptCall::OpenFile);
    EXPECT_TRUE(script.Calls()[0].caption.startsWith(c.filterStart)) << script.Calls()[0].caption.toStdString();
    // The fixture points HOME at the scratch folder and clears the documents variable, so the
    // dialog starts in the Documents folder there.
    EXPECT_EQ(script.Calls()[0].folder, Path("home/Documents"));
    EXPECT_FALSE(w->AddingMusic());  // a cancelled add leaves nothing waiting
  }
}

}  // namespace
