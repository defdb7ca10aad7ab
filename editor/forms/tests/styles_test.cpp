// The styles dialog over a real timeline clip and the style edit instance.
#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "MotionEdit.h"
#include "MultiClipObject.h"
#include "StyleEdit.h"
#include "Styles1.h"
#include "edit_dialog_fixture.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "media_fixtures.h"
#include "win32/wstring.h"

namespace {

// Drives the styles dialog over a timeline clip and compares its buttons with the clip's list of
// motion objects and with the style edit instance. Object 0 is the clip itself; objects added
// through element before Open() follow it and are reached with Session()->ChooseItem(). Most
// checks therefore choose an object first, act through a button, and then read the result from the
// clip or through Edit(). Template clicks start playback, whose end arrives on another thread and
// needs pumped events before the buttons follow.
class StylesTest : public EditDialogTest<TfrmStyles1> {
 protected:
  TfrmStyles1& Open() { return OpenWith(&TfrmStyles1::SetStyleObject, QVGetStyleTemplateCount()); }
  // A missing object or a null path gives an empty string, so a comparison with an expected file
  // fails instead of crashing.
  QString ObjectFile(int i) {
    CClipObject* o = element->GetMotionClipObject(i);
    const WCHAR* path = o ? o->GetFilePath() : nullptr;
    return path ? QString::fromUtf16(path) : QString();
  }
};

TEST_F(StylesTest, UpdateFileReplacesTheActiveObjectAndTheOnesAfterIt) {
  // Four coloured objects plus the clip make five, with indexes 0 to 4. The file lists below are
  // sized against that end.
  for (unsigned c : {0xFF884422u, 0xFF228844u, 0xFF442288u, 0xFF888822u}) ASSERT_GT(element->AddClipObject(c), 0);
  auto& f = Open();
  ASSERT_EQ(WYGetStyleObjectCount(f.Edit()), 5);
  EXPECT_FALSE(f.btnUpdateObject->isEnabled()) << "object 0, the clip itself, is not replaced";
  const QString a = WritePicture("a.png", 0xFFFF0000), b = WritePicture("b.png", 0xFF00FF00),
                c = WritePicture("c.png", 0xFF0000FF), d = WritePicture("d.png", 0xFFFFFF00);
  // Has a picture's extension but not its content, so it can be chosen like the others and fails
  // when it is loaded.
  const QString bad = Scratch("broken.png");
  {
    // The inner block closes the file, which writes its content out before the dialog tries to
    // read it.
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }

  Session()->ChooseItem(2);
  EXPECT_TRUE(f.btnUpdateObject->isEnabled());
  kit::PromptScript script;
  // Files are matched to objects from the active one on: a goes to object 2, the broken file to 3
  // and c to 4. The failure at 3 uses up its place, so c does not move forward.
  script.AnswerFiles({a, bad, c});
  script.Answer(IDOK);
  f.btnUpdateObject->click();
  // The first call is the file choice and the second is the warning about the broken file.
  ASSERT_EQ(script.Calls().size(), 2u);
  EXPECT_EQ(script.Calls()[1].text, "Sorry. Failed to update the file " + bad + ".");
  EXPECT_EQ(script.Calls()[1].flags, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(ObjectFile(2), a);
  EXPECT_EQ(ObjectFile(4), c) << "the files after a failing one are still used";
  EXPECT_EQ(f.FileFolder(), QString::fromStdString(dir.string()));
  EXPECT_TRUE(f.Modified());

  Session()->ChooseItem(3);
  // Starting at object 3 there is room for two files, b and d. The remaining a and c have no
  // object to go to.
  script.AnswerFiles({b, d, a, c});
  f.btnUpdateObject->click();
  EXPECT_EQ(ObjectFile(3), b);
  EXPECT_EQ(ObjectFile(4), d);
  EXPECT_EQ(WYGetStyleObjectCount(f.Edit()), 5) << "surplus files add no objects";
  PumpUntil([&] { return f.pnlMotionStoryBoard->grab().toImage().pixel(30, 50) != 0xFFF6F6F6u; });
  kit::testing::SaveGrab(&f, "styles");
}

TEST_F(StylesTest, TheSoundButtonsShowWhetherTheObjectsSoundIsOn) {
  fixtures::VideoSpec spec;
  spec.seconds = 1.0;
  fixtures::WriteVideo(dir / "tone.mkv", spec);
  ASSERT_GT(element->AddClipObject(win32::FromUtf8((dir / "tone.mkv").string()).c_str()), 0);
  auto& f = Open();
  Session()->ChooseItem(1);
  // The rest depends on the written video really having sound, so the test stops here if it has
  // none.
  ASSERT_TRUE(WYObjectAudioExist(1, f.Edit()));
  EXPECT_TRUE(f.btnMaxVolume->isVisible());
  EXPECT_TRUE(f.tbVolume->isEnabled());
  // The visible button shows the current state and a click reverses it: the "max" button mutes and
  // the "min" button brings the sound back.
  f.btnMaxVolume->click();
  EXPECT_FALSE(WYObjectAudioValidate(1, f.Edit()));
  // Choosing the muted object again shows the "off" button and a dead bar.
  Session()->ChooseItem(0);
  Session()->ChooseItem(1);
  EXPECT_TRUE(f.btnMinVolume->isVisible());
  EXPECT_FALSE(f.btnMaxVolume->isVisible());
  EXPECT_FALSE(f.tbVolume->isEnabled());
  f.btnMinVolume->click();
  EXPECT_TRUE(WYObjectAudioValidate(1, f.Edit()));
  EXPECT_TRUE(f.tbVolume->isEnabled());
  f.tbVolume->SetPosition(150);
  EXPECT_EQ(WYGetObjectAudioVolume(1, f.Edit()), 150);
  // The index of the entry is used directly as the synchronize type, so the order of the entries
  // matters.
  f.cmbSynchronousType->setCurrentIndex(2);
  EXPECT_EQ(WYGetStyleSynchronizeType(1, f.Edit()), 2);
}

TEST_F(StylesTest, ATemplateClickPlaysAndTheEndFromThePlayersThreadIsHandledOnTheGuiThread) {
  auto& f = Open();
  ASSERT_GE(QVGetStyleTemplateCount(), 2);
  f.ExplorerNotice(ExplorerSelectionChanged, 1, 1);
  // The clip is compared with the template's own object count, so the click must already have
  // replaced the objects.
  EXPECT_EQ(element->GetMotionObjectCount(), QVGetStyleTemplateObjectCount(1));
  EXPECT_TRUE(Session()->Playing());
  EXPECT_FALSE(f.btnPlay->isEnabled());
  EXPECT_FALSE(f.btnUpdateObject->isEnabled()) << "no object is active while playing";
  std::thread player([&] { Session()->PlayEnded(); });
  player.join();
  // No events have been pumped since the join, so the posted end cannot have been handled yet.
  // Pumping before this check would defeat it.
  EXPECT_FALSE(f.btnPlay->isEnabled()) << "posted, not run on the player's thread";
  PumpUntil([&] { return f.btnPlay->isEnabled(); });
  EXPECT_FALSE(f.btnStop->isEnabled());
}

TEST_F(StylesTest, CancelRestoresOnlyAfterAChange) {
  const int before = element->GetMotionObjectCount();
  Open();
  kit::testing::OnNextModal([&](TSkinForm*) {
    // The double click on template 0 counts as a change, so the cancel has to bring back the old
    // number of objects and leave nothing playing.
    form->ExplorerNotice(ExplorerDoubleClick, 1, 0);
    form->btnCancel->click();
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(element->GetMotionObjectCount(), before);
  EXPECT_FALSE(Session()->Playing());

  form.reset();
  Open();
  // Added after Open(), so the dialog's starting state does not contain it. A cancel that restored
  // without an edit would remove it, and the count would fall back to before.
  ASSERT_GT(element->AddClipObject(0xFF336699u), 0);  // outside the dialog: kept
  kit::testing::OnNextModal([&](TSkinForm*) { form->btnCancel->click(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(element->GetMotionObjectCount(), before + 1);
}

}  // namespace
