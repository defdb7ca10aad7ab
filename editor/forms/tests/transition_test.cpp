// The transition popup over the real favourites, preview and timeline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "QVTransition.h"
#include "TimeLineDoc.h"
#include "TransitionSel.h"
#include "effect_fixture.h"
#include "kit/TestSupport.h"

namespace {

// Runs the transition popup against a timeline holding two clips. SetUp adds the clips before it
// builds the form, and Offer opens the popup for clip 0 with a given transition id, then waits
// until the list holds as many entries as there are favourites. The tests act through buttons,
// list notices or window events and read the result back with ClipTransition, so they see what the
// timeline stored as well as what the form shows.
class TransitionTest : public EffectFormTest {
 protected:
  void SetUp() override {
    EffectFormTest::SetUp();
    AddClips(2);
    ASSERT_GE(OrvoGetFavoriteTransitionCount(), 2);
    form = std::make_unique<TfrmTransition>(nullptr, timeline);
  }
  void TearDown() override {
    // The form was built on the timeline, so it is destroyed before the base fixture's teardown
    // runs.
    form.reset();
    EffectFormTest::TearDown();
  }
  void Offer(int id) {
    form->Offer(0, id);
    ui.Pump();
    const int n = OrvoGetFavoriteTransitionCount();
    PumpUntil([&] { return KEGetClipCount(form->Explorer()) == n; });
  }
  unsigned ClipTransition() { return KTGetTimelineDoc(timeline)->GetTransitionID(0); }
  int SelectedIndex() { return OrvoGetSelectedIndex(form->Explorer()); }
  std::unique_ptr<TfrmTransition> form;
};

TEST_F(TransitionTest, OkSetsTheSelectedFavouriteOrNoTransition) {
  const int second = OrvoGetFavoriteTransitionID(1);
  Offer(second);
  ASSERT_EQ(SelectedIndex(), 1);
  // The pixel stops being 0xFF202020 once the preview has drawn, so the saved grab shows a
  // picture.
  PumpUntil([&] { return form->pnlTransitionPreview->grab().toImage().pixel(160, 90) != 0xFF202020u; });
  kit::testing::SaveGrab(form.get(), "transition");
  form->btnOK->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ClipTransition(), unsigned(second));

  // An id that is no favourite leaves no selection, and OK then sets 0.
  Offer(999999);
  EXPECT_EQ(SelectedIndex(), -1);
  form->btnOK->click();
  EXPECT_EQ(ClipTransition(), 0u);
}

TEST_F(TransitionTest, DoubleClicksApplyOnlyOnAnItem) {
  Offer(0);
  // Index -1 is a double click beside the items: the popup stays open and the transition stays 0.
  form->ExplorerNotice(ExplorerDoubleClick, -1, 0);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ClipTransition(), 0u);
  form->ExplorerNotice(ExplorerDoubleClick, 1, 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ClipTransition(), unsigned(OrvoGetFavoriteTransitionID(1)));
}

TEST_F(TransitionTest, DeactivationAndCloseHideWithoutChange) {
  KTSetTransitionID(0, OrvoGetFavoriteTransitionID(0), timeline);
  const unsigned before = ClipTransition();
  Offer(OrvoGetFavoriteTransitionID(1));
  QEvent deactivate(QEvent::WindowDeactivate);
  // sendEvent delivers at once, so the form must already be hidden when it returns.
  QCoreApplication::sendEvent(form.get(), &deactivate);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ClipTransition(), before);
  Offer(OrvoGetFavoriteTransitionID(1));
  form->title.btnClose->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ClipTransition(), before);
}

TEST_F(TransitionTest, EveryShowReplacesThePreview) {
  Offer(0);
  // The child count after the first show is the measure: a preview left over from one of the five
  // later shows would raise it.
  const int windows = form->pnlTransitionPreview->findChildren<QWidget*>().size();
  EXPECT_GE(windows, 1);
  for (int i = 0; i < 5; ++i) {
    form->hide();
    Offer(OrvoGetFavoriteTransitionID(i % 2));
  }
  ui.Pump();
  EXPECT_EQ(form->pnlTransitionPreview->findChildren<QWidget*>().size(), windows) << "one live preview";
  EXPECT_EQ(KEGetClipCount(form->Explorer()), OrvoGetFavoriteTransitionCount()) << "the list is filled once";
}

}  // namespace
