// The motion dialog and the path editor over a real timeline clip and the
// motion edit instance, with the test's own template store.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <thread>

#include "Motion1.h"
#include "MotionEdit.h"
#include "MotionTemplates.h"
#include "MultiClipObject.h"
#include "PathEdit.h"
#include "TemplateInfo.h"
#include "edit_dialog_fixture.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"

namespace {

// Drives the motion dialog over a timeline clip and checks the outcome in up to three places: the
// controls, the motion edit instance behind Edit(), and the clip itself, read back through
// Motion(). Edits reach the clip while the dialog is still open, so a cancel has to put the old
// motion back rather than just drop a pending change. Open() has to run before RunModal(), which
// shows the form that Open() prepared. The last test puts the path editor on the same edit
// instance, so both windows work on one motion.
class MotionTest : public EditDialogTest<TfrmMotion1> {
 protected:
  TfrmMotion1& Open() { return OpenWith(&TfrmMotion1::SetMotionObject, QVGetMotionTemplateCount()); }
  ObjectMotion Motion() {
    ObjectMotion m;
    element->GetObjectMotion(0, m);
    return m;
  }
  // Runs one modal run of the dialog with fn inside it; the result.
  int RunModal(const std::function<void(TfrmMotion1&)>& fn) {
    // The hook has to be set before ShowModal(), which does not return until the dialog ends.
    // Capturing fn by reference holds because the modal run finishes inside this call.
    kit::testing::OnNextModal([&](TSkinForm*) {
      fn(*form);
      // If fn leaves the dialog open, this ends the run with mrAbort. That matches neither mrOk
      // nor mrCancel, so the caller's expectation fails instead of the test hanging.
      if (form->ModalResult() == mrNone && form->isVisible()) form->SetModalResult(mrAbort);
    });
    return form->ShowModal();
  }
};

TEST_F(MotionTest, ValuesAreCorrectedAndResetSendsTheFittedPicture) {
  auto& f = Open();
  struct Case {
    TSpinEdit* edit;
    QString typed, shown;
  } cases[] = {
      {f.sePositionX, "5000", "1000"}, {f.sePositionY, "-999999", "-999999"},
      {f.sePositionX, "-", "-1"},      {f.seZoom, "-", "1"},
      {f.seZoom, "2500", "2500"},      {f.seRotate, "400000", "360000"},
  };
  // The cases run in order and a later one overwrites an earlier one on the same control. Position
  // X goes from 1000 to -1, zoom from 1 to 2500. A lone minus sign becomes -1 where negative
  // values are allowed and 1 for the zoom.
  for (const Case& c : cases) {
    c.edit->SetText(c.typed);
    EXPECT_EQ(c.edit->Text(), c.shown) << c.edit->objectName().toStdString();
  }
  // The controls count in thousandths of the instance's units: the last X of -1 arrives as -0.001,
  // and the capped rotation of 360000 as 360.0.
  EXPECT_DOUBLE_EQ(OrvoGetMotionPositionX(f.Edit()), -0.001);
  EXPECT_DOUBLE_EQ(OrvoGetMotionPositionY(f.Edit()), -999.999);
  EXPECT_DOUBLE_EQ(OrvoGetMotionZoom(f.Edit()), 2.5);
  EXPECT_DOUBLE_EQ(OrvoGetMotionRotate(f.Edit()), 360.0);
  EXPECT_TRUE(f.Modified());
  f.btnReset->click();
  EXPECT_DOUBLE_EQ(OrvoGetMotionPositionX(f.Edit()), 0.0);
  EXPECT_DOUBLE_EQ(OrvoGetMotionPositionY(f.Edit()), 0.0);
  EXPECT_DOUBLE_EQ(OrvoGetMotionRotate(f.Edit()), 0.0);
  EXPECT_DOUBLE_EQ(OrvoGetMotionZoom(f.Edit()), 1.0);
  // Read from the clip, not from the edit instance, so this shows that the reset was also sent on.
  // The expected value is a default MotionState.
  EXPECT_EQ(Motion().states[0], MotionState{});
}

TEST_F(MotionTest, ATemplateClickWhilePlayingStopsAppliesAndPlaysAgain) {
  auto& f = Open();
  // The click below uses template index 1, which needs at least two templates in the store.
  ASSERT_GE(QVGetMotionTemplateCount(), 2);
  f.btnPlay->click();
  ASSERT_TRUE(Session()->Playing());
  // Calls the explorer's handler directly with the template's index, so no mouse input is needed.
  f.ExplorerNotice(ExplorerSelectionChanged, 1, 1);
  const motiondef::MotionTemplate* t = motiondef::MotionTemplates().At(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Motion().states, t->body[0].states);
  EXPECT_TRUE(Session()->Playing());
  EXPECT_FALSE(f.btnPlay->isEnabled());
  EXPECT_TRUE(f.btnStop->isEnabled());
  EXPECT_FALSE(f.btnDelete->isEnabled()) << "a delivered template";
  EXPECT_TRUE(f.Modified());
  // The end of the preview comes on the player's thread and is handled on
  // the GUI thread.
  std::thread player([&] { Session()->PlayEnded(); });
  // Joining first means PlayEnded() has returned before the wait starts. The buttons change later,
  // when this thread pumps its events.
  player.join();
  PumpUntil([&] { return f.btnPlay->isEnabled(); });
  EXPECT_FALSE(f.btnStop->isEnabled());
  EXPECT_TRUE(f.seZoom->isEnabled());
}

TEST_F(MotionTest, SavedTemplatesCanBeDeletedDeliveredOnesNot) {
  auto& f = Open();
  // The count before saving is also the index of the new template, because it is added at the end.
  // The later steps use it that way.
  const int delivered = QVGetMotionTemplateCount();
  kit::PromptScript script;
  script.Answer(IDYES);  // no icon file: the drawn icon
  // Has to be set before the click on Save As, which opens the information dialog and blocks until
  // it closes.
  kit::testing::OnNextModal([](TSkinForm* info) {
    static_cast<TfrmTemplateInfo*>(info)->edtTemplateName->setText("Slow drift");
    static_cast<TfrmTemplateInfo*>(info)->btnOK->click();
  });
  f.btnSaveAs->click();
  ASSERT_EQ(QVGetMotionTemplateCount(), delivered + 1);
  // The explorer's list catches up through pumped events, while the store has already grown when
  // the click returns.
  PumpUntil([&] { return KEGetClipCount(f.Explorer()) == delivered + 1; });
  EXPECT_GE(QVGetMotionTemplateID(delivered), kFirstUserTemplateId);
  // The test sets the selection and then delivers the notice itself. The handler gets the index
  // from the notice.
  KESetSelectedIndex(delivered, f.Explorer());
  f.ExplorerNotice(ExplorerSelectionChanged, 1, delivered);
  EXPECT_TRUE(f.btnDelete->isEnabled());
  f.btnDelete->click();
  EXPECT_FALSE(f.btnDelete->isEnabled());
  EXPECT_EQ(QVGetMotionTemplateCount(), delivered);
  EXPECT_EQ(KEGetClipCount(f.Explorer()), delivered);
}

TEST_F(MotionTest, CancelRestoresOnlyAfterAChange) {
  Open();
  // A change made outside the dialog is kept by a Cancel without edits.
  ObjectMotion outside = Motion();
  // Changes the second state behind the dialog's back. A cancel that restored without looking for
  // edits would lose this 3.
  outside.states[1].zoom = 3;
  ASSERT_TRUE(element->SetObjectMotion(0, outside));
  EXPECT_EQ(RunModal([](TfrmMotion1& f) { f.btnCancel->click(); }), mrCancel);
  EXPECT_EQ(Motion().states[1].zoom, 3);

  // Drops the first dialog, so the second one opens on the clip as it is now, with the zoom of 3
  // included in what it has to restore.
  form.reset();
  const ObjectMotion before = Motion();
  Open();
  // The cancel has two things to undo here: the running preview and the typed zoom of 4000. The
  // whole motion is compared afterwards, not just the zoom.
  EXPECT_EQ(RunModal([](TfrmMotion1& f) {
              f.btnPlay->click();
              f.seZoom->SetText("4000");
              f.btnCancel->click();
            }),
            mrCancel);
  EXPECT_EQ(Motion(), before);
  EXPECT_FALSE(Session()->Playing());
}

TEST_F(MotionTest, OnlyTheTitleBarCloseAfterAChangeAsks) {
  Open();
  // One script serves all the runs below and its call list keeps growing. It is empty after the
  // first two runs and holds two calls after the third.
  kit::PromptScript script;
  EXPECT_EQ(RunModal([](TfrmMotion1& f) { f.title.btnClose->click(); }), mrCancel);
  EXPECT_TRUE(script.Calls().empty()) << "no change, no question";
  EXPECT_EQ(RunModal([](TfrmMotion1& f) {
              f.seZoom->SetText("1500");
              f.btnOK->click();
            }),
            mrOk);
  EXPECT_TRUE(script.Calls().empty()) << "OK never asks";
  EXPECT_DOUBLE_EQ(Motion().states[0].zoom, 1.5);

  // Cancel keeps the dialog open, No restores, Yes keeps the edit.
  script.Answer(IDCANCEL);
  script.Answer(IDNO);
  // The first close takes the answer IDCANCEL and leaves the dialog visible; the second takes IDNO
  // and ends the run with mrCancel. The answers are used in the order they were given.
  EXPECT_EQ(RunModal([](TfrmMotion1& f) {
              f.seZoom->SetText("2000");
              f.title.btnClose->click();
              EXPECT_TRUE(f.isVisible());
              f.title.btnClose->click();
            }),
            mrCancel);
  ASSERT_EQ(script.Calls().size(), 2u);
  EXPECT_EQ(script.Calls()[0].text, "Do you want to apply this effect?");
  EXPECT_EQ(script.Calls()[0].caption, "Information");
  EXPECT_EQ(script.Calls()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  // The result is 1.0 and not the 1.5 accepted by OK in the run before, since the same form is
  // shown again and keeps its first starting point.
  EXPECT_DOUBLE_EQ(Motion().states[0].zoom, 1.0) << "restored as the instance opened it, at the first show";
  script.Answer(IDYES);
  EXPECT_EQ(RunModal([](TfrmMotion1& f) {
              f.seZoom->SetText("3000");
              f.title.btnClose->click();
            }),
            mrOk)
      << "Yes keeps the edit, so the caller sees a change";
  EXPECT_DOUBLE_EQ(Motion().states[0].zoom, 3.0);
}

TEST_F(MotionTest, TheStoryboardChoiceShowsItsRow) {
  auto& f = Open();
  // Waits until this pixel has changed from the given colour, so the saved picture is not taken
  // too early.
  PumpUntil([&] { return f.pnlMotion->grab().toImage().pixel(250, 140) != 0xFF202020u; });
  kit::testing::SaveGrab(&f, "motion_state_row");
  Session()->ChooseItem(1);  // the change between the first two states
  EXPECT_TRUE(f.pnlChangeInfo->isVisible());
  EXPECT_FALSE(f.pnlStateInfo->isVisible());
  EXPECT_FALSE(f.cmbEffectStyle->isVisible());
  EXPECT_FALSE(f.btnEditPath->isVisible());
  // The enum value is used as the combo box index, so the order of the entries has to match
  // MotionStyle.
  f.cmbZoomStyle->setCurrentIndex(MotionStyleAccelerate);
  EXPECT_EQ(OrvoGetMotionZoomStyle(f.Edit()), MotionStyleAccelerate);
  kit::testing::SaveGrab(&f, "motion_change_row");
  Session()->ChooseItem(0);
  EXPECT_TRUE(f.pnlStateInfo->isVisible());
}

TEST_F(MotionTest, DeletedControlPointsLeaveTheirNumbersOut) {
  auto& f = Open();
  // The path calls below take no item index, so the change has to be chosen before they are made.
  Session()->ChooseItem(1);
  ASSERT_TRUE(OrvoSetPathType(MotionPathBezier, f.Edit()));
  for (double x : {0.1, 0.2, 0.3}) {
    const OrvoPoint p{x, -x};
    ASSERT_GE(OrvoAddPathControlPoint(&p, f.Edit()), 0);
  }
  // The path editor gets the dialog's own edit instance, so it lists the three points added above
  // and its edits can be read back through f.Edit().
  TfrmPathEdit path(&f, f.Edit());
  path.show();
  ui.Pump();
  ASSERT_EQ(path.lbControlPoint->count(), 3);
  EXPECT_EQ(path.lbControlPoint->item(0)->text(), "Control Point 1: x(0.100), y(-0.100)");
  EXPECT_EQ(path.seControlX->value(), 100);
  EXPECT_EQ(path.cmbPathType->currentIndex(), 1);
  kit::testing::SaveGrab(&path, "path_edit");
  path.lbControlPoint->setCurrentRow(1);
  // Setting the row does not stand for a click, so the handler is called by hand to load the point
  // and enable Delete.
  path.ControlPointClick();
  EXPECT_TRUE(path.BtnDelete->isEnabled());
  path.BtnDelete->click();
  EXPECT_FALSE(path.BtnDelete->isEnabled());
  ASSERT_EQ(path.lbControlPoint->count(), 2);
  EXPECT_TRUE(path.lbControlPoint->item(0)->text().startsWith("Control Point 1:"));
  // The labels keep the numbers the points had on opening: after point 2 is deleted, row 1 still
  // reads 3.
  EXPECT_TRUE(path.lbControlPoint->item(1)->text().startsWith("Control Point 3:"));
  EXPECT_EQ(OrvoGetPathControlPointCount(f.Edit()), 2);
  // Editing the last point rewrites its item under its own number.
  path.lbControlPoint->setCurrentRow(1);
  path.ControlPointClick();
  path.seControlY->SetText("450");
  EXPECT_EQ(path.lbControlPoint->item(1)->text(), "Control Point 3: x(0.300), y(0.450)");
  OrvoPoint p{};
  // The index is the point's place among those left, not its label: "Control Point 3" is now index
  // 1. The typed 450 arrives as 0.45.
  OrvoGetPathControlPoint(&p, 1, f.Edit());
  EXPECT_DOUBLE_EQ(p.y, 0.45);
  // The end point follows the same correction as the dialog's position fields: a lone minus sign
  // becomes -1, stored as -0.001.
  path.seEndX->SetText("-");
  OrvoPoint start{}, end{};
  OrvoGetPathEndPoint(&start, &end, f.Edit());
  EXPECT_DOUBLE_EQ(end.x, -0.001);
}

}  // namespace
