// The main window: start, command lines, titles and their notices, the busy
// window, projects, the recent list and the exchange with the editor.
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <thread>

#include "Explorer.h"
#include "dw_fixture.h"
#include "kit/Folders.h"
#include "kit/PXConst.h"
#include "About.h"
#include "win32/copydata.h"
#include "win32/profile.h"

namespace {

// Hands a notice to the window's static callback with the form as the last argument, as the sender
// of the notice would. It runs on the calling thread: tests call it directly for a selection
// change and from a std::thread to play the decoder. When param carries text it is a bare pointer,
// so the string has to outlive the handling of the notice; the tests pass literals for that
// reason.
void Notify(TfrmDiscwright* f, unsigned code, intptr_t param, int64_t value) {
  TfrmDiscwright::TitleExplorerCallback(code, param, value, f);
}

// The recent entries of the File menu, as it opens.
QStringList RecentCaptions(TfrmDiscwright* f) {
  // The entries are made by this call, so reading the actions without it would give the list as it
  // was last built.
  f->BuildRecentMenu();
  QStringList captions;
  // The menu holds other actions too, so recent entries are picked by object name. Their order in
  // the menu is kept, which lets callers check newest first.
  for (QAction* a : f->pmFile->actions())
    if (a->objectName().startsWith("miRecent")) captions << a->text();
  return captions;
}

}  // namespace

TEST_F(DiscwrightTest, StartsOnTheTitlesPageWithOnlyItReachableAndClosesWhenClean) {
  TfrmDiscwright* f = Start();
  EXPECT_EQ(f->size(), QSize(989, 694));
  EXPECT_EQ(f->windowTitle(), "Brentiax Discwright Tessaly Edition");
  EXPECT_TRUE(f->btnAddMoive->isEnabled());
  // These pages need a title: the same buttons come on after an add and go off again when the last
  // title is deleted.
  for (QWidget* b : {f->btnMenu, f->btnPreview, f->btnBurn}) EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(f->BtnDelTitle->isEnabled());
  EXPECT_EQ(f->lblStatusInfo->text(), "Total Number of Titles 0/64");
  EXPECT_NE(f->TitleExplorer(), nullptr);
  // Precondition for the close below: a changed project would ask about saving first.
  EXPECT_TRUE(f->Clean());
  // The editor finds the window by its class and caption.
  EXPECT_EQ(FindWindowW(u"TfrmDiscwright", kDiscwrightCaption), f->Handle());
  kit::testing::SaveGrab(f, "discwright-titles-empty");
  EXPECT_EQ(CaptionFaults(f), "");
  // The script is given no answers and records what is asked, so its empty call list proves that
  // closing a clean project puts no question.
  kit::PromptScript script;
  f->close();
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(script.Calls().empty());
}

TEST_F(DiscwrightTest, HelpSupportAndTheAboutLinkOpenTheirPagesOrSayWhyNot) {
  TfrmDiscwright* f = Start();
  const QString help = kit::DataFolder() + kHelpPage;
  // Checked first so that a missing help page stops the test here with its reason rather than
  // showing up as a fault of the Help command.
  ASSERT_TRUE(QFileInfo(help).isFile()) << "the build puts the help page beside the program";
  TfrmAbout about(f);
  about.show();
  ui_.Pump();
  // Each row holds a label, the action that opens something and the target expected from it. The
  // actions capture f and about, so both must stay alive until this call returns; an empty result
  // means no fault.
  EXPECT_EQ(kit::testing::OpenerFaults(Scratch("opener"),
                                       {{"Help", [f] { f->miHelp->trigger(); }, help},
                                        {"Service Support", [f] { f->miServiceSupport->trigger(); },
                                         GetLinkURL("Support")},
                                        {"About link", [&about] { about.OpenLink(); }, about.LinkAddress()}}),
            "");
}

TEST_F(DiscwrightTest, CommandLinesAddATitleOpenAProjectOrReport) {
  const QString show = WriteShow("show.pxs");
  kit::PromptScript script;
  // The second word makes the first one a title to add. Its letter case counts: in the cases below
  // the same file followed by "pxs" is taken for a project and refused.
  TfrmDiscwright* f = Start({show, "PXS"});
  // Both conditions are needed. The busy window is also hidden before it has ever been shown, so
  // testing visibility alone could pass before the load began.
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->BusyShows() == 1 && !f->LoadProcess()->isVisible(); }, 60000));
  EXPECT_EQ(DMGetTitleCount(f->Document()), 1);
  EXPECT_FALSE(f->Clean());
  EXPECT_TRUE(f->btnMenu->isEnabled());
  EXPECT_EQ(f->lblStatusInfo->text(), "Total Number of Titles 1/64");
  const QString project = Scratch("one.pxd");
  // Saved through the library instead of the window, giving the cases below a project file with
  // one title.
  ASSERT_TRUE(DMSaveDVDDocument(project.toStdU16String().c_str(), f->Document()));

  struct Case {
    QStringList args;
    QString message;  // empty: none
    int titles;
  };
  QFile::copy(project, Scratch("cut.pxd"));
  QFile cut(Scratch("cut.pxd"));
  // Half of the project is kept, so the file exists and has the right extension but cannot be read
  // to its end.
  ASSERT_TRUE(cut.resize(cut.size() / 2));
  // A file that exists but does not read as a project gives the message. A missing path and a
  // folder are passed over silently, and the window starts empty.
  const Case cases[] = {
      {{project}, {}, 1},
      {{show, "pxs"}, "Sorry. Failed to open the project file " + show, 0},
      {{Scratch("cut.pxd")}, "Sorry. Failed to open the project file " + Scratch("cut.pxd"), 0},
      {{Scratch("missing.pxd")}, {}, 0},
      {{docs_}, {}, 0},  // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // The old form must go first, because its end releases the menu library. The library is then
    // initialised again for the next form, as SetUp did for the first.
    form_.reset();
    ASSERT_EQ(OrvoInitializeDVDMenu(), 1);
    // A new script for each case keeps the messages of earlier cases out of the comparison.
    kit::PromptScript s;
    f = Start(c.args);
    // Waits just where a title is expected; the other cases load nothing, so the busy count would
    // not reach 1.
    if (c.titles) ASSERT_TRUE(ui_.PumpUntil([&] { return f->BusyShows() == 1 && !f->LoadProcess()->isVisible(); }, 60000));
    EXPECT_EQ(DMGetTitleCount(f->Document()), c.titles);
    EXPECT_EQ(Texts(s), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    // The path is set by a project that opened. After a refusal it stays empty, so a later save
    // cannot go to the file that failed.
    EXPECT_EQ(f->ProjectPath(), c.titles ? project : QString());
    EXPECT_EQ(f->btnMenu->isEnabled(), c.titles > 0);
  }
}

TEST_F(DiscwrightTest, TitlesAreAddedSelectedAndDeleted) {
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  const QString a = WriteShow("a.pxs"), b = WriteShow("b.pxs", 2);
  AddTitles(script, {a, b});
  EXPECT_EQ(f->lblStatusInfo->text(), "Total Number of Titles 2/64");
  // The folder of the added files becomes the start folder for the next title dialog.
  EXPECT_EQ(f->Folder(TfrmDiscwright::fdTitleOpen), QFileInfo(a).absolutePath());
  // Read through a separate IniFile while the window is still open: the folder is written at once,
  // not when the program ends.
  EXPECT_TRUE(win32::IniFile(f->ConfigPath().toStdString())
                  .ReadString(u"DW_CONFIG", u"Default PXS Open Dir", u"")
                  .size() > 0);
  ui_.Pump();
  kit::testing::SaveGrab(f, "discwright-titles-two");
  EXPECT_EQ(CaptionFaults(f), "");

  // A selection notice, with the zero-based title index in param: 1 is the second title, b.
  Notify(f, 10000, 1, 1);
  EXPECT_EQ(f->lblCurrentTitle->text(), "Current Title " + b);
  EXPECT_TRUE(f->BtnDelTitle->isEnabled() && f->btnEdtTitle->isEnabled());
  EXPECT_FALSE(f->Clean());

  // Selects in the list control itself, because DeleteTitles works on the control's selection.
  // With both titles selected the count goes from 2 to 0.
  KESelectedAll(TRUE, f->TitleExplorer());
  f->DeleteTitles();
  EXPECT_EQ(DMGetTitleCount(f->Document()), 0);
  EXPECT_EQ(f->lblStatusInfo->text(), "Total Number of Titles 0/64");
  for (QWidget* w : {f->btnMenu, f->btnPreview, f->btnBurn, f->BtnDelTitle, f->btnEdtTitle})
    EXPECT_FALSE(w->isEnabled());
  // Removing the last title of a project never saved leaves nothing to save, so the window counts
  // as clean again although it was changed twice.
  EXPECT_TRUE(f->Clean());
}

// A title whose photo was deleted loads without it: the photo is told, and
// remembered for the output window until another project is made.
TEST_F(DiscwrightTest, AFileATitleCannotLoadIsRememberedUntilANewProject) {
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  const QString photo = Scratch("beach photo.png");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(0xFF3080C0);
  ASSERT_TRUE(picture.save(photo));
  // The photo has to exist while the show is built, since AddMedia must accept it. It is removed
  // after the show is written, so the stored project refers to a file that is gone. The colour
  // clip gives the show something that still loads.
  CTimeLineDoc doc;
  doc.AddColor(0xFF304080u, true);
  ASSERT_GE(doc.AddMedia(photo.toStdU16String().c_str(), true), 0);
  ASSERT_TRUE(doc.WriteToFile(Scratch("show.pxs").toStdU16String().c_str()));
  QFile::remove(photo);

  AddTitles(script, {Scratch("show.pxs")});
  // The failure notice may be handled after AddTitles has returned, so the test waits for it
  // before reading the texts.
  ASSERT_TRUE(script.WaitForNotices(1));
  EXPECT_EQ(Texts(script), QStringList{"Failed to load the file beach photo.png"});
  EXPECT_EQ(f->UnloadedFiles(), QStringList{"beach photo.png"});
  // Adding the title changed the project, so NewProject asks about saving first. The answer must
  // be queued before the call.
  script.Answer(IDNO);  // not saved
  f->NewProject();
  EXPECT_TRUE(f->UnloadedFiles().isEmpty());
}

TEST_F(DiscwrightTest, TheBusyWindowFollowsTheDecodeThreadAndAnEarlyEndClosesItAtOnce) {
  TfrmDiscwright* f = Start();
  TfrmLoadProcess* busy = f->LoadProcess();
  // Filled in a slot whose context object is the busy window, so it is written on the window's
  // thread. The worker reads just the atomic step counter, which is how it learns that a step was
  // shown.
  std::vector<std::pair<int, QString>> seen;
  std::atomic<int> steps{0};
  std::thread worker;
  // Registered before the window is asked for: the hook runs once the window is modal, and the
  // worker starts from there so that its notices meet a visible window.
  kit::testing::OnNextModal([&](TSkinForm* shown) {
    EXPECT_EQ(shown, busy);
    kit::testing::SaveGrab(busy, "discwright-busy");
    EXPECT_EQ(CaptionFaults(busy), "");
    QObject::connect(busy->pbLoad, &QProgressBar::valueChanged, busy, [&](int v) {
      // A return of the bar to zero is not a step and must not release the worker.
      if (v == 0) return;
      // Pairs the percentage with the caption at that moment. The name is sent before the
      // percentage, so the caption must already show the file the value belongs to.
      seen.emplace_back(v, busy->lblProcessCaption->text());
      ++steps;
    });
    worker = std::thread([&] {
      const char16_t* names[] = {u"/m/one.pxs", u"/m/two.pxs", u"/m/three.pxs"};
      for (int i = 0; i < 3; ++i) {
        Notify(f, 10007, reinterpret_cast<intptr_t>(names[i]), 4);
        // Integer division gives 33, 66 and 100 for i = 0, 1 and 2. The values differ, so
        // valueChanged fires for each of them and the worker is released each time.
        Notify(f, 10006, (i + 1) * 100 / 3, 4);
        while (steps < i + 1) QThread::msleep(1);  // the window has shown this step
      }
      // Ends the batch and closes the window. The last argument is 4 in this whole run, the list
      // that the busy window follows.
      Notify(f, 10008, 0, 4);
    });
  });
  // Posted rather than called, so the modal window opens from inside the pump below, whose
  // condition can then watch it close.
  f->Post(kMsgCommandLineBusy);
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->BusyShows() == 1 && !busy->isVisible(); }, 20000));
  // A std::thread must be joined before it is destroyed, or the program terminates.
  worker.join();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(33, QString("/m/one.pxs")));
  EXPECT_EQ(seen[1], std::make_pair(66, QString("/m/two.pxs")));
  EXPECT_EQ(seen[2], std::make_pair(100, QString("/m/three.pxs")));

  // The batch ends before the window shows: the close waits for the show.
  std::thread([&] { Notify(f, 10008, 0, 4); }).join();
  // The sender was joined above, so the end notice is certain to precede this request. The count
  // still has to reach 2: the window is shown and then closes, instead of waiting for an end that
  // has already been sent.
  f->Post(kMsgCommandLineBusy);
  ASSERT_TRUE(ui_.PumpUntil([&] { return f->BusyShows() == 2 && !busy->isVisible(); }, 20000));
}

TEST_F(DiscwrightTest, NoticesFromOtherThreadsAreQueued) {
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  // A failed title of any kind and letter case is reported.
  std::thread([&] {
    Notify(f, 10005, reinterpret_cast<intptr_t>(u"/m/a.AVI"), 4);
    Notify(f, 10006, 50, 7);  // another list: not the busy window's
  }).join();
  // The sender has finished by now, but its notice is handled on the window's thread, so it still
  // has to be waited for.
  ASSERT_TRUE(script.WaitForNotices(1));
  EXPECT_EQ(Texts(script), QStringList{"Failed to load the file /m/a.AVI"});

  struct Case {
    intptr_t page;
    int64_t count;
    bool previous, next;
  } cases[] = {{1, 3, true, true}, {0, 1, false, false}, {2, 3, true, false}};
  // Pages count from zero. Page 1 of 3 has neighbours on both sides, page 0 of 1 has none, and
  // page 2 of 3 is the last because 2 + 1 is not below 3.
  for (const Case& c : cases) {
    std::thread([&] { TfrmDiscwright::DocumentCallback(1000, c.page, c.count, f); }).join();
    // The callback comes from another thread and its effect is queued; without the pump the
    // buttons would still show the previous case.
    ui_.Pump();
    EXPECT_EQ(f->MenuPageIndex(), c.page);
    EXPECT_EQ(f->btnPrePage->isEnabled(), c.previous);
    EXPECT_EQ(f->btnNextPage->isEnabled(), c.next);
    // Adding a title frame is allowed exactly where a next page exists in these cases.
    EXPECT_EQ(f->btnAddTitleFrame->isEnabled(), c.next);
  }
}

TEST_F(DiscwrightTest, RecentEntriesAreListedAndAnInvalidOneIsReportedAndRemoved) {
  QStringList paths;
  // Five empty files. The second differs in the letter case of its extension, which is enough to
  // have it refused by name below.
  for (const char* n : {"a.pxd", "x.PXD", "c.pxd", "d.pxd", "e.pxd"}) {
    paths << Scratch(n);
    QFile(paths.back()).open(QIODevice::WriteOnly);
  }
  {
    // Written before the window starts, so that it finds a full list, and kept in a block so that
    // this IniFile is gone by then.
    win32::IniFile ini(Scratch("DWConfig.dat").toStdString());
    for (int i = 0; i < 5; ++i)
      ini.WriteString(u"Pxd File Cookies", u"File Path" + QString::number(i + 1).toStdU16String(),
                      paths[i].toStdU16String());
  }
  TfrmDiscwright* f = Start();
  f->BuildRecentMenu();
  QStringList captions;
  for (QAction* a : f->pmFile->actions())
    if (a->objectName().startsWith("miRecent")) captions << a->text();
  ASSERT_EQ(captions.size(), 5);
  EXPECT_EQ(captions[0], "1." + paths[0]);
  // The menu is never popped up here, so it is given its natural size before the picture is taken.
  f->pmFile->resize(f->pmFile->sizeHint());
  kit::testing::SaveGrab(f->pmFile, "discwright-file-menu");

  kit::PromptScript script;
  // Entries are numbered from 1, as in their captions: 2 is paths[1], the file with the upper-case
  // extension.
  f->OpenRecent(2);
  EXPECT_EQ(Texts(script), QStringList{"Invalid project file " + paths[1] + "."});
  win32::IniFile ini(f->ConfigPath().toStdString());
  // Removal closes the gap. The old third, fourth and fifth entries move up one place and the
  // fifth key reads as empty.
  const QString expected[] = {paths[0], paths[2], paths[3], paths[4], QString()};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(QString::fromStdU16String(
                  ini.ReadString(u"Pxd File Cookies", u"File Path" + QString::number(i + 1).toStdU16String(), u"")),
              expected[i]);

  // A project that does not load is reported.
  script.Answer(IDOK);
  // This file passes the check of its name but is empty, so it fails one step later and gets the
  // other message.
  f->OpenRecent(1);
  EXPECT_EQ(Texts(script).last(), "Sorry. Failed to open the project file " + paths[0]);
  EXPECT_TRUE(f->ProjectPath().isEmpty());
}

TEST_F(DiscwrightTest, OpenedAndSavedProjectsEnterTheRecentListNewestFirst) {
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  AddTitles(script, {WriteShow("show.pxs")});
  auto listed = [f] { return RecentCaptions(f); };
  const QString a = Scratch("a.pxd"), b = Scratch("b.pxd");
  // Typed without an extension; the recent list below shows that ".pxd" was added.
  script.AnswerFile(Scratch("a"));
  ASSERT_TRUE(f->SaveProjectAs());
  EXPECT_EQ(listed(), QStringList{"1." + a});
  script.AnswerFile(b);
  ASSERT_TRUE(f->SaveProjectAs());
  EXPECT_EQ(listed(), (QStringList{"1." + b, "2." + a}));
  // Opening one already listed moves it up instead of listing it twice.
  script.AnswerFile(a);
  // The project was just saved and is clean, so one answer is enough: the file dialog comes with
  // no save question before it.
  f->OpenProject();
  ASSERT_EQ(f->ProjectPath(), a);
  EXPECT_EQ(listed(), (QStringList{"1." + a, "2." + b}));
  // The titles of the opened project load behind the busy window; going on before it closes would
  // mix this load with the next one.
  ASSERT_TRUE(ui_.PumpUntil([&] { return !f->LoadProcess()->isVisible(); }, 60000));
  // A plain save of the open project keeps it on top.
  f->GoToPage(0);
  script.AnswerFile(b);
  f->OpenProject();
  ASSERT_TRUE(ui_.PumpUntil([&] { return !f->LoadProcess()->isVisible(); }, 60000));
  // No file answer is queued, since a project that has a path is saved to it without a dialog.
  ASSERT_TRUE(f->SaveProject());
  EXPECT_EQ(listed(), (QStringList{"1." + b, "2." + a}));
  f->pmFile->resize(f->pmFile->sizeHint());
  kit::testing::SaveGrab(f->pmFile, "discwright-file-menu-recent");
  // Covers the whole run so far: saving and opening clean projects produced neither a question nor
  // an error.
  EXPECT_TRUE(Texts(script).isEmpty()) << Texts(script).join('\n').toStdString();

  // A project opened from the command line is listed too.
  form_.reset();
  TfrmDiscwright* g = Start({a});
  ASSERT_TRUE(ui_.PumpUntil([&] { return g->ProjectPath() == a && !g->LoadProcess()->isVisible(); }, 60000));
  // The new window knows b as well, so the list came from the configuration. Opening a moved it
  // from second place to first.
  EXPECT_EQ(RecentCaptions(g), (QStringList{"1." + a, "2." + b}));
}

TEST_F(DiscwrightTest, AProjectThatDoesNotReadLeavesTheOpenOneAsItWas) {
  // Another project (no titles, PAL), then a cut and a damaged copy of it.
  const QString other = Scratch("other.pxd");
  {
    CDVDDocument* doc = DMCreateDVDDocument(nullptr, nullptr);
    DMSetDVDStandard(DVDStandardPAL, doc);
    ASSERT_TRUE(DMSaveDVDDocument(other.toStdU16String().c_str(), doc));
    DMDestroyDVDDocument(doc);
  }
  QFile source(other);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray whole = source.readAll();
  // "Title List" is 10 UTF-16 units, so 20 bytes without the terminating NUL. The record name is
  // searched for as it is stored in the file.
  const QByteArray tag(reinterpret_cast<const char*>(u"Title List"), 20);
  // The index is used below to change a byte, so the name must have been found.
  ASSERT_GE(whole.indexOf(tag), 0);
  QByteArray damaged = whole;
  damaged[whole.indexOf(tag)] = '#';  // the envelope is whole, the record is not
  auto write = [&](const char* name, const QByteArray& bytes) {
    // The file closes when the lambda returns, so its bytes are on disk before the path is used.
    QFile out(Scratch(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    return out.fileName();
  };
  // Seven bytes are missing at the end, so this copy fails as a file that stops short, while the
  // other keeps its full length.
  const QString cut = write("cut.pxd", whole.left(whole.size() - 7));
  const QString bad = write("bad.pxd", damaged);

  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  AddTitles(script, {WriteShow("show.pxs")});
  script.AnswerFile(Scratch("open"));
  ASSERT_TRUE(f->SaveProjectAs());
  const QString open = Scratch("open.pxd");
  // Must differ from PAL, the standard of the broken files. Otherwise a failed load that had
  // already replaced the standard would go unnoticed.
  const int standard = DMGetDVDStandard(f->Document());
  ASSERT_NE(standard, DVDStandardPAL);

  struct Case {
    QString path;
    bool recent;  // opened from the recent list rather than the dialog
  } cases[] = {{cut, false}, {bad, false}, {cut, true}, {bad, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.path + (c.recent ? " (recent)" : "")).toStdString());
    // Puts the project in the state where most could be lost: a title loaded, a path set and a
    // change pending.
    Notify(f, 10000, 0, 0);  // a change not yet saved
    ASSERT_FALSE(f->Clean());
    // Answers are used in order: the save question comes first, then the file dialog where there
    // is one.
    script.Answer(IDNO);  // not saved now
    if (c.recent) {
      // Puts the broken file into the first entry directly, as a project that fails to open could
      // not be brought there by opening it.
      win32::IniFile(f->ConfigPath().toStdString()).WriteString(u"Pxd File Cookies", u"File Path1",
                                                                c.path.toStdU16String());
      f->OpenRecent(1);
    } else {
      script.AnswerFile(c.path);
      f->OpenProject();
    }
    // The texts pile up over the rounds and include the save questions, so the last one is
    // compared.
    EXPECT_EQ(Texts(script).last(), "Sorry. Failed to open the project file " + c.path);
    // One title and the old standard show that the file was not read into the open document. The
    // path, the pending change and the burn button show that the window did not move on either.
    EXPECT_EQ(DMGetTitleCount(f->Document()), 1);
    EXPECT_EQ(DMGetDVDStandard(f->Document()), standard);
    EXPECT_EQ(f->ProjectPath(), open);
    EXPECT_FALSE(f->Clean());
    EXPECT_TRUE(f->btnBurn->isEnabled());
    EXPECT_EQ(f->lblStatusInfo->text(), "Total Number of Titles 1/64");
  }
  // The whole file still opens in its place.
  script.Answer(IDNO);
  script.AnswerFile(other);
  f->OpenProject();
  // This project has no titles, so there is no load to wait for and the result can be checked at
  // once.
  EXPECT_EQ(DMGetTitleCount(f->Document()), 0);
  EXPECT_EQ(DMGetDVDStandard(f->Document()), DVDStandardPAL);
  EXPECT_EQ(f->ProjectPath(), other);
  EXPECT_TRUE(f->Clean());
}

TEST_F(DiscwrightTest, JunkInTheConfigurationLeavesTheDocumentsFolder) {
  QFile junk(Scratch("DWConfig.dat"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  static const char bytes[] = "\x00\xff[DW_CONFIG\nDefault PXS Open Dir=/no/such/folder\n\x01\x02";
  // The length comes from sizeof because the data starts with a zero byte, where a string function
  // would stop. One is taken off for the literal's own terminator.
  junk.write(bytes, sizeof bytes - 1);
  junk.close();
  TfrmDiscwright* f = Start();
  // Even the entry that reads like a valid line names a folder that does not exist, so each folder
  // falls back to the documents folder.
  for (int i = 0; i < TfrmDiscwright::fdCount; ++i) EXPECT_EQ(f->Folder(i), docs_);
}

TEST_F(DiscwrightTest, OpenAndCloseFollowTheSaveQuestion) {
  TfrmDiscwright* f = Start();
  Notify(f, 10000, 0, 0);  // any selection change makes the project changed
  ASSERT_FALSE(f->Clean());
  {
    kit::PromptScript script;
    script.Answer(IDNO);
    // No means going on without saving, so the file dialog still opens and needs its own answer.
    script.AnswerCancel();
    f->OpenProject();
    EXPECT_FALSE(f->Clean());  // nothing was opened
  }
  {
    // Yes on a project never saved opens the save dialog; cancelling it keeps the window.
    kit::PromptScript script;
    script.Answer(IDYES);
    script.AnswerCancel();
    f->close();
    EXPECT_TRUE(f->isVisible());
    // The question and the save dialog, and no error message: cancelling is not a failed save.
    ASSERT_EQ(script.Calls().size(), 2u);
    EXPECT_EQ(script.Calls()[1].kind, kit::PromptCall::SaveFile);
  }
  {
    // A save that fails is told and keeps the window, unsaved.
    QFile blocker(Scratch("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    kit::PromptScript script;
    script.Answer(IDYES);
    script.AnswerFile(Scratch("a-file/saved"));
    f->close();
    EXPECT_TRUE(f->isVisible());
    // The question, the dialog and the failure message, in that order.
    ASSERT_EQ(script.Calls().size(), 3u);
    EXPECT_EQ(script.Calls()[2].text, "Failed to save the project.");
    // A path is taken over after a successful save. Keeping the failed one would send the next
    // plain save to a place that cannot be written.
    EXPECT_TRUE(f->ProjectPath().isEmpty());
    EXPECT_FALSE(f->Clean());
  }
  {
    kit::PromptScript script;
    script.Answer(IDYES);
    script.AnswerFile(Scratch("saved"));
    f->close();
    EXPECT_FALSE(f->isVisible());
    // The chosen name gets its extension, and the window closes because the save worked.
    EXPECT_EQ(f->ProjectPath(), Scratch("saved.pxd"));
    EXPECT_TRUE(QFileInfo::exists(Scratch("saved.pxd")));
  }
}

TEST_F(DiscwrightTest, TitlesGoToTheEditorAndComeBack) {
  kit::PromptScript script;
  TfrmDiscwright* f = Start();
  // Nothing is selected yet, so the command stops with a message and no editor is started.
  f->EditTitle();
  EXPECT_EQ(Texts(script), QStringList{"It is necessary to select a file first..."});
  const QString show = WriteShow("show.pxs");
  AddTitles(script, {show});
  KESetSelectedIndex(0, f->TitleExplorer());
  f->EditTitle();
  // The fixture records the arguments in place of starting a program, so the exchange below is
  // played by the test itself.
  ASSERT_EQ(editorStarts_.size(), 1u);
  EXPECT_EQ(editorStarts_[0], QStringList{show});
  f->showNormal();

  // Text and byte count are separate so that a case can leave the NUL out of the count. The copy
  // gives the structure a writable buffer, and it lives long enough because SendMessageW returns
  // after the message was handled.
  auto send = [&](const std::u16string& text, DWORD bytes, uintptr_t tag = kCopyDataTag) {
    std::u16string copy = text;
    COPYDATASTRUCT cds{tag, bytes, copy.data()};
    const LRESULT r = SendMessageW(f->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    ui_.Pump();
    return r;
  };
  // The edited project comes back: a leading asterisk is dropped, the
  // title reloads without a question and the project is changed.
  script.AnswerFile(Scratch("p.pxd"));
  // Saved so that the project is clean: the change found after the message can then come from
  // nothing but the reload.
  ASSERT_TRUE(f->SaveProjectAs());
  ASSERT_TRUE(f->Clean());
  const size_t asked = script.Calls().size();
  const std::u16string starred = u"*" + show.toStdU16String();
  // Two bytes for each unit and two for the NUL: a path of 10 characters with its asterisk is 11
  // units, so 24 bytes.
  EXPECT_EQ(send(starred, DWORD(2 * starred.size() + 2)), 1);
  EXPECT_EQ(script.Calls().size(), asked);
  EXPECT_FALSE(f->Clean());
  EXPECT_EQ(f->CurrentPage(), 0);

  // Without its NUL the path ends at the byte count; another project is offered.
  const std::u16string other = Scratch("other.pxs").toStdU16String();
  script.Answer(IDNO);
  // The reply is 1 although the offer is declined: it tells that the message was understood, not
  // that a title was added.
  EXPECT_EQ(send(other, DWORD(2 * other.size())), 1);
  EXPECT_EQ(Texts(script).last(), "This project file " + Scratch("other.pxs") +
                                      " is not in Discwright now. Do you want to add it into the Discwright?");
  // A message with a foreign tag is refused with 0, and the title count stays at 1 after both.
  EXPECT_EQ(send(other, DWORD(2 * other.size() + 2), 75), 0);  // another tag
  EXPECT_EQ(DMGetTitleCount(f->Document()), 1);
}
