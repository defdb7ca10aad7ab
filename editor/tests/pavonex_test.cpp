// The main window: its empty state, layout, project workflow, recent list,
// folders, crash copy and configuration.
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "pavonex_fixture.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "About.h"
#include "win32/window.h"

namespace {

// Checks the window as a start with no project leaves it, then opens the effect panel step by
// step. The order matters: later checks rely on the panel having been shut first and then expanded
// by the click on btnSize.
TEST_F(PavonexTest, AnEmptyProjectOffersTheQuickAddAndDisablesPlaybackAndOutput) {
  auto* w = Show();
  EXPECT_TRUE(w->isMaximized());
  EXPECT_TRUE(w->btnQuickAddMedia->isVisible());
  EXPECT_FALSE(w->pnlPreview->isVisible());
  // Naming the element type QWidget* lets buttons and the slider, which are different classes,
  // stand in one braced list; the loop could not deduce a common type by itself.
  for (QWidget* c : std::initializer_list<QWidget*>{w->btnPlay, w->btnStop, w->tbProgress, w->btnDVDExport,
                                                    w->btnVideoExport})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  // An empty project still states its limits, 1024 media files and 256 pieces of music, with zero
  // counts and a zero length.
  EXPECT_EQ(w->lblStatus->text(),
            "Total Number of Media Files: 0/1024, Total Number of Music: 0/256, Length of Output Video: 00:00:00");
  EXPECT_EQ(w->lblTitle->text(), "Brentiax Pavonex Tessaly Edition");
  // The effect panel starts collapsed to its size button.
  EXPECT_EQ(w->btnSize->Tag, 1);
  // Shut, the panel is exactly as wide as its size button, so the button stays reachable to open
  // it again.
  EXPECT_EQ(w->pnlEffect->width(), w->btnSize->width());
  kit::testing::SaveGrab(w, "pavonex-empty");
  // The buttons on the dark frame show its colour round their rounded faces.
  const QImage shot = w->grab().toImage();
  // The reference colour is taken ten pixels inside the frame. The corners of the buttons are read
  // from the same grab with their geometry unchanged, which works while their parent's origin is
  // that of the window. bottomRight() is the last pixel inside a button, not the one after it.
  const QRgb frame = shot.pixel(w->ImgPlayOuter->pos() + QPoint(10, 10));
  for (QWidget* b : std::initializer_list<QWidget*>{w->btnQuickAddMedia, w->btnPlay, w->btnStop})
    for (const QPoint corner : {b->geometry().topLeft(), b->geometry().bottomRight()})
      EXPECT_EQ(shot.pixel(corner), frame) << b->objectName().toStdString();
  // One click turns Tag from 1 to 0, widens the panel to 240 pixels and swaps the button's
  // picture.
  w->btnSize->click();
  EXPECT_EQ(w->btnSize->Tag, 0);
  EXPECT_EQ(w->pnlEffect->width(), 240);
  EXPECT_EQ(w->btnSize->PictureUp().toImage(), kit::LoadSkinPicture("Push_up.bmp").toImage());
  // QRect::right() is x + width - 1, so width - 2 means that one pixel column of the window stays
  // free to the right of the panel.
  EXPECT_EQ(w->pnlEffect->geometry().right(), w->width() - 2);
  kit::testing::SaveGrab(w, "pavonex-effect-panel");
  // The caption, laid out narrow while the panel was shut, wraps without a scroll bar.
  EXPECT_FALSE(w->FraTextEffect1->findChild<QPlainTextEdit*>("mmCaption")->horizontalScrollBar()->isVisible());
  // Both frames fit the narrow panel: nothing cut off at its edge.
  EXPECT_EQ(kit::testing::CaptionFaults(w->pnlEffect), "");
  // The decorate frame takes the place of the text frame in the same 240 pixels, so the captions
  // are measured a second time. The click on btnTextEffect afterwards puts the first frame back.
  w->btnDecorate->click();
  EXPECT_EQ(kit::testing::CaptionFaults(w->pnlEffect), "");
  kit::testing::SaveGrab(w, "pavonex-effect-panel-decorate");
  w->btnTextEffect->click();

  // Create Video on an empty project names a DVD (the message as it stands).
  kit::PromptScript script;
  // The script has to exist before the command runs, because it records the prompt and keeps a
  // real dialog from waiting for a user. Exactly one prompt must come up, so the command stops at
  // the empty project.
  w->CreateVideoClicked();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "Sorry, the content is null and therefore can not create a DVD.");
  EXPECT_EQ(script.Calls()[0].caption, "Information");
}

// Runs three actions that open a page and compares the target of each with the expected one; an
// empty fault text means that they agree. The about box is shown and pumped first, since the last
// row uses its link.
TEST_F(PavonexTest, HelpSupportAndTheAboutLinkOpenTheirPagesOrSayWhyNot) {
  auto* w = Show();
  const QString help = kit::DataFolder() + "Help.html";
  // Stops here if the page is absent, since the help row below expects that very file to be
  // opened.
  ASSERT_TRUE(QFileInfo(help).isFile()) << "the build puts the help page beside the program";
  TfrmAbout about(w);
  about.show();
  ui.Pump();
  EXPECT_EQ(kit::testing::OpenerFaults(Path("opener"), {{"Help", [w] { w->miHelp->trigger(); }, help},
                                                         {"Feed back and Support",
                                                          [w] { w->miFeedbackandSupport->trigger(); },
                                                          GetLinkURL("Support")},
                                                         {"About link", [&about] { about.OpenLink(); },
                                                          about.LinkAddress()}}),
            "");
}

// Checks the placing twice: first the pure calculations with given sizes, then the real widgets
// against the same functions. A fault in the arithmetic thus shows apart from a fault in applying
// it.
TEST_F(PavonexTest, ThePreviewIsCentredAndItsControlsHangBelowIt) {
  // The frame at full size is 600 by 376. Across, the panel's 7 pixels come off first: (1280 - 7 -
  // 600) / 2 gives 336. Down, the values here fit (1024 - 220 - 376) / 2 = 214.
  EXPECT_EQ(TfrmPavonex::PreviewOrigin(1280, 1024, 7), QPoint(336, 214));
  // Where the frame at its size would reach under the effect panel or the
  // bottom panel it shrinks, its control strip kept, and stays clear of both.
  struct Case {
    // The rows sit on both sides of the point where shrinking starts. At width 857 the full 600
    // pixels still fit beside a 240 panel; at 856 the frame is 599. The picture keeps the ratio
    // 600 to 338 and the strip its 38 pixels: for width 543 the picture is 306 high and the frame
    // 344.
    int width, height, panel;
    QRect frame;
  } cases[] = {
      {995, 756, 240, QRect(77, 80, 600, 376)},
      {857, 800, 240, QRect(8, 102, 600, 376)},
      {856, 800, 240, QRect(8, 102, 599, 375)},
      {800, 800, 240, QRect(8, 118, 543, 344)},
      {800, 600, 240, QRect(92, 65, 376, 250)},
      {800, 600, 7, QRect(208, 65, 376, 250)},
  };
  // right() and bottom() name the last pixel inside the frame. For 800 by 600 with panel 240 they
  // are 92 + 376 - 1 = 467, below 559, and 65 + 250 - 1 = 314, within 323.
  for (const Case& c : cases) {
    const QRect frame = TfrmPavonex::PreviewFrame(c.width, c.height, c.panel);
    EXPECT_EQ(frame, c.frame) << c.width << "x" << c.height << " panel " << c.panel;
    EXPECT_LT(frame.right(), c.width - c.panel - 1);
    EXPECT_LE(frame.bottom(), c.height - 254 - 23);
  }
  auto* w = Show();
  const QPoint o = w->ImgPlayOuter->pos();
  // With the panel still shut the frame has its full size, so its origin comes from PreviewOrigin
  // and the fixed offsets below apply.
  EXPECT_EQ(o, TfrmPavonex::PreviewOrigin(w->width(), w->height(), w->pnlEffect->width()));
  EXPECT_EQ(w->btnPlay->pos(), o + QPoint(8, 339));
  EXPECT_EQ(w->btnStop->pos(), QPoint(o.x() + 8 + 35, o.y() + 344));
  // The offsets add up from left to right: play starts at 8, stop at 8 + 35 = 43 and the slider at
  // 43 + 23 + 10 = 76. The strip starts at 376 - 38 = 338, so play at 339 lies just inside it.
  EXPECT_EQ(w->tbProgress->pos(), QPoint(o.x() + 8 + 35 + 23 + 10, o.y() + 349));
  // The expanded panel on this 800-pixel screen: the preview shrinks beside
  // it, the controls stay whole on its strip, the quick-add button centred.
  w->btnSize->click();
  const QRect frame = w->ImgPlayOuter->geometry();
  EXPECT_EQ(frame, TfrmPavonex::PreviewFrame(w->width(), w->height(), 240));
  EXPECT_FALSE(frame.intersects(w->pnlEffect->geometry()));
  // The picture fills the frame from its top left corner except for the lowest 38 pixels, which
  // belong to the controls. The loop below checks both sides of that border: inside the frame, yet
  // outside the picture.
  EXPECT_EQ(w->pnlPreview->geometry(), QRect(frame.topLeft(), QSize(frame.width(), frame.height() - 38)));
  for (QWidget* c : std::initializer_list<QWidget*>{w->btnPlay, w->btnStop, w->tbProgress}) {
    EXPECT_TRUE(frame.contains(c->geometry())) << c->objectName().toStdString();
    EXPECT_FALSE(c->geometry().intersects(w->pnlPreview->geometry())) << c->objectName().toStdString();
  }
  EXPECT_EQ(w->btnQuickAddMedia->geometry().center(), w->pnlPreview->geometry().center());

  // The smallest window still shows the whole player beside the whole panel.
  w->btnNormal->click();
  w->resize(400, 300);
  ui.Pump();
  EXPECT_EQ(w->size(), QSize(800, 600));
  EXPECT_FALSE(w->ImgPlayOuter->geometry().intersects(w->pnlEffect->geometry()));
  EXPECT_LE(w->ImgPlayOuter->geometry().bottom(), w->pnlBottom->y());
  kit::testing::SaveGrab(w, "pavonex-800x600");
  EXPECT_EQ(kit::testing::CaptionFaults(w->pnlEffect), "");
  w->btnDecorate->click();
  EXPECT_EQ(kit::testing::CaptionFaults(w->pnlEffect), "");
  kit::testing::SaveGrab(w, "pavonex-800x600-decorate");
}

// Six names go into a list of five, so the oldest drops out and the list reads 6, 5, 4, 3, 2.
// Noting an entry already there moves it to the front instead of adding it twice.
TEST_F(PavonexTest, TheRecentListKeepsFiveNewestFirstWithoutDuplicates) {
  auto* w = Show();
  for (int i = 1; i <= 6; ++i) w->NoteRecentFile(QString("/p/%1.pxs").arg(i));
  EXPECT_EQ(w->ReadRecentFile(1), "/p/6.pxs");
  EXPECT_EQ(w->ReadRecentFile(5), "/p/2.pxs");
  // Entry 4 is file 3 at this point. Moving it to the front gives 3, 6, 5, 4, 2, still five
  // entries and none lost.
  w->NoteRecentFile(w->ReadRecentFile(4));  // "/p/3.pxs"
  QStringList entries;
  for (int n = 1; n <= 5; ++n) entries << w->ReadRecentFile(n);
  EXPECT_EQ(entries, (QStringList{"/p/3.pxs", "/p/6.pxs", "/p/5.pxs", "/p/4.pxs", "/p/2.pxs"}));
  w->BuildRecentMenu();  // as the next start builds it
  w->btnFile->click();
  ASSERT_EQ(popups.size(), 1u);
  // The recorded menu is given its preferred size by hand so that the picture holds it whole.
  popups[0]->resize(popups[0]->sizeHint());
  kit::testing::SaveGrab(popups[0], "pavonex-file-menu");

  // A missing project chosen from the list is told and taken out.
  kit::PromptScript script;
  // OpenRecentFile counts from zero while ReadRecentFile counts from one, so 1 means the second
  // entry, file 6.
  w->OpenRecentFile(1);
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "The project /p/6.pxs does not exist.");
  // With file 6 gone the later entries move up: 3, 5, 4, 2. The second key now holds file 5 and
  // the fifth is empty. The default "x" differs from both expected values, so a key that is absent
  // would show.
  EXPECT_EQ(editor::ReadConfigString("Pxs File Cookies", "FilePath2", "x"), "/p/5.pxs");
  EXPECT_EQ(editor::ReadConfigString("Pxs File Cookies", "FilePath5", "x"), "");
}

// The extension is compared with its case, and a wrong one is reported as invalid. A right
// extension on a missing file gets the other message, and an empty path is refused without a word.
TEST_F(PavonexTest, ProjectPathsAreCheckedByTheirExactExtensionAndExistence) {
  const struct {
    QString path;
    bool ok;
    QString message;
  } cases[] = {
      {"", false, ""},
      {"/tmp/a.PXS", false, "The source file /tmp/a.PXS is invalid, please select another one."},
      {"/nowhere/a.pxs", false, "The project /nowhere/a.pxs does not exist."},
  };
  auto* w = Show();
  for (const auto& c : cases) {
    // A new script for each row keeps the prompts of one path from being counted for the next.
    kit::PromptScript script;
    EXPECT_EQ(w->CheckProjectPath(c.path), c.ok) << c.path.toStdString();
    // Reading the first call needs at least one, so no prompt is turned into an empty text. That
    // also makes the row with the empty path fail if a prompt does appear.
    EXPECT_EQ(script.Calls().empty() ? QString() : script.Calls()[0].text, c.message);
  }
}

TEST_F(PavonexTest, AnUpperCaseProjectOnTheCommandLineIsRefused) {
  {
    // The script is set up before Show because the path from the command line is checked, and
    // refused, while the window starts.
    kit::PromptScript script;
    script.SetGrabFolder(kit::testing::ContactSheetFolder());
    Show({"a.PXS"});
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text, "The source file a.PXS is invalid, please select another one.");
  }
  // The refusal does not end the program: the window goes on with a plain title and an untitled
  // project.
  EXPECT_EQ(main->lblTitle->text(), "Brentiax Pavonex");
  EXPECT_TRUE(main->ProjectPath().isEmpty());
}

// A chosen name always ends up with the project's extension, whether it had another one or none.
// The project then takes the corrected path, not the chosen one, for its title and later saves.
TEST_F(PavonexTest, SaveAsReplacesOnlyTheFileNamesExtension) {
  auto* w = Show();
  std::filesystem::create_directories(dir / "x.y");
  const struct {
    // In the second row the only dot belongs to the folder. Cutting at the last dot of the whole
    // path would turn x.y/b into x.pxs, one level too high.
    QString chosen, saved;
  } cases[] = {{Path("a.txt"), Path("a.pxs")}, {Path("x.y/b"), Path("x.y/b.pxs")}};
  for (const auto& c : cases) {
    kit::PromptScript script;
    script.AnswerFile(c.chosen);
    EXPECT_TRUE(w->SaveProjectAs());
    EXPECT_TRUE(QFileInfo::exists(c.saved)) << c.saved.toStdString();
    EXPECT_EQ(w->ProjectPath(), c.saved);
    EXPECT_EQ(w->lblTitle->text(), "Brentiax Pavonex-" + c.saved);
  }
}

// A fresh account without a Documents folder: the first Save starts in
// the home folder, never in (or named after) the missing folder.
TEST_F(PavonexTest, WithoutADocumentsFolderTheFirstSaveProposesTheHomeFolder) {
  // HOME belongs to the whole process, so the guard puts it back when the test ends, also when an
  // ASSERT leaves early. Otherwise later tests would work in a scratch folder.
  struct HomeGuard {
    std::string old = getenv("HOME");
    ~HomeGuard() { setenv("HOME", old.c_str(), 1); }
  } guard;
  const std::filesystem::path home = dir / "fresh-home";
  std::filesystem::create_directories(home);
  // HOME has to change before the window is made and before the folder is asked for, so that both
  // see the fresh account.
  setenv("HOME", home.c_str(), 1);
  const QString homeFolder = QString::fromStdString(home.string());
  EXPECT_EQ(GetMyDocumentsFolder(), homeFolder);

  auto* w = Show();
  kit::PromptScript script;
  // The answer has no extension; the save must add it, which gives show.pxs in the home folder.
  script.AnswerFile(homeFolder + "/show");
  w->SaveCommand();
  ASSERT_FALSE(script.Calls().empty());
  EXPECT_EQ(script.Calls()[0].folder, homeFolder);
  EXPECT_EQ(w->ProjectPath(), homeFolder + "/show.pxs");
  // This file would appear if the path of the missing folder were taken as a proposed file name
  // and given the extension.
  EXPECT_FALSE(QFileInfo::exists(homeFolder + "/Documents.pxs"));

  // Once the folder exists it is the default again.
  std::filesystem::create_directories(home / "Documents");
  EXPECT_EQ(GetMyDocumentsFolder(), homeFolder + "/Documents");
}

// Closing a changed project leads through three prompts in a fixed order: the question, the file
// dialog and the failure. The window must then stay open with the project still unsaved, or the
// work would be lost.
TEST_F(PavonexTest, AFailedSaveIsToldAndStopsClosing) {
  auto* w = Show();
  // A clip is needed here, because an empty project is replaced without a question even when
  // marked as changed.
  AddPictures({Picture("pics/a.png")});
  kit::PromptScript script;
  script.Answer(IDYES);                         // save the changes?
  script.AnswerFile(Path("missing/dir/p.pxs"));  // cannot be written there
  w->close();
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(script.Calls().size(), 3u);
  EXPECT_EQ(script.Calls()[0].text, "The project has been changed. Do you want to save it?");
  EXPECT_EQ(script.Calls()[2].text, "Failed to save the project.");
  EXPECT_FALSE(w->Saved());
}

TEST_F(PavonexTest, NewAsksNothingForAnEmptyProject) {
  auto* w = Show();
  // The project is marked as changed but holds nothing to lose. NewProject must therefore skip the
  // question and still clear the mark.
  w->MarkModified();
  kit::PromptScript script;
  w->NewProject();
  EXPECT_TRUE(script.Calls().empty());
  EXPECT_TRUE(w->Saved());
}

TEST_F(PavonexTest, AnUntitledProjectKeepsACrashCopyAndATitledOneNever) {
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  EXPECT_TRUE(QFileInfo::exists(kit::AutoSaveFile()));
  EXPECT_FALSE(w->Saved());
  // Adding pictures also remembers their folder, stored without a slash at its end.
  EXPECT_TRUE(editor::ReadConfigString("SYS_CONFIG", "Default Media Open Dir", "") == Path("pics"));

  {
    kit::PromptScript script;
    script.AnswerFile(Path("titled.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  // The copy from the untitled time is removed by hand, so that a file found after the next change
  // could only have been written by the titled project.
  QFile::remove(kit::AutoSaveFile());
  AddPictures({Picture("pics/b.png")});
  EXPECT_FALSE(QFileInfo::exists(kit::AutoSaveFile()));
  kit::testing::SaveGrab(w, "pavonex-two-clips");
  EXPECT_EQ(kit::testing::SliderFaults(w->tbProgress), "");
}

// Goes through three starts with one crash copy: the first leaves it behind, the second restores
// from it and the third declines. Each window is destroyed before the next start, so the copy on
// disk is what carries the clip over.
TEST_F(PavonexTest, TheCrashCopyIsOfferedAndNoDeletesItWhileYesKeepsIt) {
  {
    auto* w = Show();
    AddPictures({Picture("pics/a.png")});
    ASSERT_TRUE(QFileInfo::exists(kit::AutoSaveFile()));
    // This way of ending leaves the crash copy in place, whereas an ordinary destroy of the window
    // removes it.
    w->EndWithoutQuestion();  // as a signal would
    main.reset();
  }
  ASSERT_TRUE(QFileInfo::exists(kit::AutoSaveFile()));
  // The time line has to be initialized again after a window was destroyed and before the next one
  // is shown.
  ASSERT_TRUE(OrvoInitializeTimeLine());
  {
    kit::PromptScript script;
    script.Answer(IDYES);
    Show();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text,
              "Pavonex crashed because of an error. Do you want to restore project file data from the temporary file?");
    // The clip arrives while events are being handled, so the test pumps until the count is 1 or
    // the time limit runs out.
    ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, main->GetTimeLineInstance()) == 1; }, kWait));
    // The restored project has no path of its own, so the crash copy is still the one file that
    // holds it and must stay after a Yes.
    EXPECT_TRUE(main->ProjectPath().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kit::AutoSaveFile()));
    main->EndWithoutQuestion();
    main.reset();
  }
  ASSERT_TRUE(OrvoInitializeTimeLine());
  kit::PromptScript script;
  script.Answer(IDNO);
  Show();
  EXPECT_EQ(script.Calls().size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(kit::AutoSaveFile()));
  EXPECT_EQ(KTGetElementCount(ListMedia, main->GetTimeLineInstance()), 0);
}

// A failed open must neither keep half a project nor touch the file, so the test compares both the
// state of the window and the bytes on disk.
TEST_F(PavonexTest, ADamagedProjectLeavesAnEmptyUntitledProjectAndTheFileAsItWas) {
  auto* w = Show();
  const QString bad = Path("bad/broken.pxs");
  std::filesystem::create_directories(dir / "bad");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The space after \x02 ends the escape; a hex digit in its place would be read as part of the
    // number. The inner block closes the file, so the bytes are written before the open.
    f.write("PXS\x01\x02 truncated");
  }
  kit::PromptScript script;
  EXPECT_FALSE(w->OpenProject(bad));
  ASSERT_FALSE(script.Calls().empty());
  EXPECT_EQ(script.Calls()[0].text, "Sorry. Failed to open the project file " + bad + ".");
  EXPECT_TRUE(w->ProjectPath().isEmpty());
  EXPECT_TRUE(KTDocumentEmpty(w->GetTimeLineInstance()));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("PXS\x01\x02 truncated"));
  // The folder is remembered even though the project could not be opened, here with the slash at
  // its end.
  EXPECT_EQ(editor::ReadConfigString("SYS_CONFIG", "Default PXS Open Dir", ""), Path("bad/"));
}

// Takes three clips through a save, an emptied project and an open. The check for an empty
// document in between proves that the three clips counted later come from the file.
TEST_F(PavonexTest, ASavedProjectOpensAgainWithItsClips) {
  auto* w = Show();
  AddPictures({Picture("pics/a.png"), Picture("pics/b.png", 0xFFC03020), Picture("pics/c.png", 0xFF20A040)});
  {
    kit::PromptScript script;
    script.AnswerFile(Path("three.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  kit::testing::SaveGrab(w, "pavonex-three-clips");
  w->NewProject();
  EXPECT_TRUE(KTDocumentEmpty(w->GetTimeLineInstance()));
  kit::PromptScript script;
  script.AnswerFile(Path("three.pxs"));
  w->OpenProjectCommand();
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, w->GetTimeLineInstance()) == 3; }, kWait));
  EXPECT_EQ(w->lblTitle->text(), "Brentiax Pavonex-" + Path("three.pxs"));
  EXPECT_EQ(w->ReadRecentFile(1), Path("three.pxs"));
  // Pumps once more after the clips have arrived, so that pending events are handled before the
  // state of the buttons is read.
  ui.Pump();
  EXPECT_TRUE(w->btnPlay->isEnabled());
  EXPECT_FALSE(w->btnQuickAddMedia->isVisible());
}

}  // namespace

namespace {

TEST_F(PavonexTest, PlayingAndRecordingLockWhatWouldDisturbThem) {
  // One capture device is set up before the window is shown, as btnRecord is among the buttons
  // that must be enabled again after playing.
  UseCaptureDevices(1);
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  w->btnViewMode->Tag = 1;
  const std::vector<QWidget*> lockedWhilePlaying = {w->btnAddMedia, w->btnAddMusic, w->btnRecord, w->btnDVDExport,
                                                    w->btnVideoExport, w->btnExplorer, w->btnTimeLineMagnify,
                                                    w->btnTimeLineMinimize, w->btnStyles, w->btnMotion};
  // Hands the window an event for the first clip directly. The clip is named by its index and
  // list, packed into a reference that travels as an integer.
  w->HandleTimeLineEvent(2007, static_cast<intptr_t>(MakeTimeLineElementRef(0, ListMedia)), 0);
  // Running true before false checks the release as well as the lock: a control left disabled
  // after playing fails in the second round.
  for (bool playing : {true, false}) {
    w->SetPlayingState(playing);
    for (QWidget* c : lockedWhilePlaying) EXPECT_EQ(c->isEnabled(), !playing) << c->objectName().toStdString();
    EXPECT_EQ(w->FraTextEffect1->isEnabled(), !playing);
  }
  // The record button is not in this list, since it is what ends a recording; its picture changes
  // between start and stop instead.
  const std::vector<QWidget*> lockedWhileRecording = {w->btnPlay, w->btnStop, w->tbProgress, w->btnAddMedia,
                                                      w->btnAddMusic, w->btnVideoExport, w->btnViewMode,
                                                      w->btnExplorer, w->btnStyles, w->fraDecorate1};
  for (bool recording : {true, false}) {
    w->SetRecordingState(recording);
    for (QWidget* c : lockedWhileRecording) EXPECT_EQ(c->isEnabled(), !recording) << c->objectName().toStdString();
    EXPECT_EQ(w->btnRecord->PictureUp().toImage(),
              kit::LoadSkinPicture(recording ? "StopRecord_up.bmp" : "StartRecord_up.bmp").toImage());
  }
}

TEST_F(PavonexTest, TheDestroyReleasesTheFramesFirstAndRemovesTheCrashCopyLast) {
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  ASSERT_TRUE(QFileInfo::exists(kit::AutoSaveFile()));
  std::vector<std::string> steps;
  // The hook notes what still exists at the moment it is called. At that point the frames must
  // still find the time line instance, and the crash copy must still protect the project.
  w->windows.releaseEffectFrames = [&](TfrmPavonex* m) {
    steps.push_back(std::string("frames ") + (m->GetTimeLineInstance() ? "with" : "without") + " the instance");
    steps.push_back(std::string("crash copy ") + (QFileInfo::exists(kit::AutoSaveFile()) ? "kept" : "gone"));
  };
  // The destructor runs here and calls the hook, so steps has to outlive the window. Only
  // afterwards may the copy be gone.
  main.reset();
  EXPECT_EQ(steps, (std::vector<std::string>{"frames with the instance", "crash copy kept"}));
  EXPECT_FALSE(QFileInfo::exists(kit::AutoSaveFile()));
}

TEST_F(PavonexTest, APathTooLongForAPathBufferIsToldAndTheOthersAreAdded) {
  auto* w = Show();
  const QString good = Picture("pics/a.png");
  // The file name alone has 284 characters, more than the 255 that common Linux file systems
  // allow, so the file is named but not created. It comes first in the list, to show that a
  // failure does not drop the path after it.
  const QString longPath = Path("pics/") + QString(280, 'x') + ".png";
  kit::PromptScript script;
  script.AnswerFiles({longPath, good});
  w->btnAddMedia->click();
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, w->GetTimeLineInstance()) == 1; }, kWait));
  // Call 0 is the file dialog and call 1 the message about the long path. The count has a lower
  // bound only, so further prompts do not matter here.
  ASSERT_GE(script.Calls().size(), 2u);
  EXPECT_EQ(script.Calls()[1].text, "Failed to load file " + longPath);
}

TEST_F(PavonexTest, ThePressOnTheAddButtonOffersMediaOrAColour) {
  auto* w = Show();
  // The press goes to the button's native window at a point inside it, so the test takes the
  // message path and not a direct call of the handler.
  ui.Click(win32::WidgetWindow(w->btnAddMedia), 5, 5);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], w->pmAddMedia);
  // The menu opens with its corner at the lower left of the button, in screen coordinates.
  EXPECT_EQ(popupAt, w->btnAddMedia->mapToGlobal(QPoint(0, w->btnAddMedia->height())));
  kit::PromptScript script;
  script.AnswerColor(0x0000FF);
  w->miAddColor->trigger();
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, w->GetTimeLineInstance()) == 1; }, kWait));
  // The dialog answers in the Windows order, with red in the lowest byte, while the clip stores
  // alpha, red, green, blue. Red 0x0000FF therefore becomes 0xFFFF0000, fully opaque.
  EXPECT_EQ(KTGetMediaColor(0, w->GetTimeLineInstance()), 0xFFFF0000u);
  EXPECT_FALSE(w->Saved());
}

}  // namespace

namespace {

// With no media there is nothing to finish loading, so a modal wait for it might never be ended.
// The test proves that no such window comes up.
TEST_F(PavonexTest, AProjectWithoutMediaOpensWithoutWaitingOnTheLoadingWindow) {
  auto* w = Show();
  {
    kit::PromptScript script;
    script.AnswerFile(Path("empty.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  w->NewProject();
  bool waited = false;
  // If a modal window does open, the hook notes it and cancels it at once, so the test fails on
  // the check below instead of hanging.
  kit::testing::OnNextModal([&](TSkinForm* f) {
    waited = true;
    f->SetModalResult(mrCancel);
  });
  kit::PromptScript script;
  script.AnswerFile(Path("empty.pxs"));
  w->OpenProjectCommand();
  ui.Pump();
  EXPECT_FALSE(waited);
  EXPECT_EQ(w->ProjectPath(), Path("empty.pxs"));
}

// File names may hold line breaks: such a project opens, but its name
// stays out of the configuration, where it would add settings of its own.
TEST_F(PavonexTest, AProjectNameWithLineBreaksOpensAndAddsNoSetting) {
  auto* w = Show();
  AddPictures({Picture("pics/a.png")});
  {
    kit::PromptScript script;
    script.AnswerFile(Path("one.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  // A known good entry goes in first, so it can be seen afterwards that the other name neither
  // pushed it down nor doubled it.
  w->NoteRecentFile(Path("one.pxs"));
  // Folders and name: "a\n[Record Setting]\nWavDirPath=" / "etc" / "\nx.pxs".
  const QString crafted = Path("a\n[Record Setting]\nWavDirPath=/etc/\nx.pxs");
  // The slash in the middle of the name makes folders, and these have to exist before the copy.
  std::filesystem::create_directories(std::filesystem::path(crafted.toStdString()).parent_path());
  ASSERT_TRUE(QFile::copy(Path("one.pxs"), crafted));
  w->NewProject();
  kit::PromptScript script;
  script.AnswerFile(crafted);
  w->OpenProjectCommand();
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMedia, w->GetTimeLineInstance()) == 1; }, kWait));
  // The configuration is read line by line. Written as it is, the path would end its own line at
  // the first break, open a section [Record Setting] and set WavDirPath to /etc/ there. The first
  // entry must therefore still be the earlier project.
  EXPECT_EQ(w->ReadRecentFile(1), Path("one.pxs"));
  EXPECT_NE(w->ReadRecentFile(2), Path("one.pxs"));
  EXPECT_NE(editor::ReadConfigString("Record Setting", "WavDirPath", ""), "/etc/");
  EXPECT_FALSE(Config().contains("/etc/")) << Config().toStdString();
}

}  // namespace
