// The groundwork of the programs' windows: folders, the skinned form and its
// posted messages and modal runs, picture buttons, prompts and notices.
#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/PathField.h"
#include "kit/PictureButton.h"
#include "kit/Prompts.h"
#include "kit/SkinForm.h"
#include "kit/Process.h"
#include "kit/TestSupport.h"
#include "kit_fixture.h"
#include "qvlog.h"

namespace {

// Both numbers differ from 2030, which a later test registers on the same form, so no handler of
// PostedForm is replaced. kProgress carries its value in WPARAM; kClose carries nothing.
constexpr UINT kProgress = 2024;
constexpr UINT kClose = 2025;

// A form that records its posted progress and closes on the close message.
class PostedForm : public TSkinForm {
 public:
  // Registers both handlers while constructing, so a worker that is handed Handle() can post as
  // soon as the form exists.
  PostedForm() : TSkinForm(nullptr, "frmPosted") {
    resize(200, 100);
    OnMessage(kProgress, [this](WPARAM w, LPARAM) {
      // The flag starts true and is and-ed with its old value, so a single delivery on another
      // thread leaves it false however many later ones arrive on the right thread.
      onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
      received.push_back(static_cast<int>(w));
      return 0;
    });
    // Ends a modal run through its result instead of hiding the window. That also works when the
    // message is handled before ShowModal is entered, because the result is then already set.
    OnMessage(kClose, [this](WPARAM, LPARAM) {
      SetModalResult(mrOk);
      return 0;
    });
  }
  std::vector<int> received;
  bool onGuiThread = true;
};

// Delivers the event synchronously, so its effect can be checked on return. `buttons` is what is
// held after the event, hence NoButton for a release, while a move names no changed button. The
// global point is worked out from the widget's place at the time of the call, so once a drag has
// moved the form the same local point maps to another global one.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const QPointF global = w->mapToGlobal(QPointF(local));
  QMouseEvent e(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(KitTest, FoldersFollowTheEnvironment) {
  // Scratch() without a name joins an empty name to the folder, which in std::filesystem leaves a
  // trailing separator. The folder functions must therefore return paths that end in one, and
  // "Log/" can be appended directly.
  EXPECT_EQ(kit::ConfigFolder(), Scratch() );
  EXPECT_EQ(kit::LogFolder(), Scratch() + "Log/");
  EXPECT_EQ(kit::DataFolder(), kit::ProgramFolder());
  setenv("QV_DATA_DIR", scratch_.c_str(), 1);
  EXPECT_EQ(kit::DataFolder(), Scratch());
  // The fixture's TearDown does not remove QV_DATA_DIR, so it has to go here or it would reach
  // later tests in the same process. QV_USER_DIR is dropped early as well, to reach the fallback
  // checked next.
  unsetenv("QV_DATA_DIR");
  unsetenv("QV_USER_DIR");
  // A build tree is writable: a portable installation keeps its files beside it.
  EXPECT_EQ(kit::ConfigFolder(), kit::ProgramFolder());

  EXPECT_TRUE(GetSkinFile("KitTestPlay_up.bmp").endsWith("/res/KitTestPlay_up.bmp"));
  EXPECT_EQ(GetSkinFile("NoSuchSkin_up.bmp"), QString());

  // The folder "sub" is not made beforehand, so the first write has to create it. The second must
  // replace the content: the file reads "two", neither "one" nor "onetwo".
  ASSERT_TRUE(kit::WriteFileAtomically(Scratch("sub/a.txt"), "one"));
  ASSERT_TRUE(kit::WriteFileAtomically(Scratch("sub/a.txt"), "two"));
  QFile f(Scratch("sub/a.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "two");
}

TEST_F(KitTest, WriteLogPrefixesTheLevel) {
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it is taken off again before the test ends;
  // a log line written later would otherwise go into a destroyed object.
  qvlog::SetLineSink([&](const std::string& l) { lines.push_back(l); });
  WriteLog("a", llInfo);
  WriteLog("b", llWarning);
  WriteLog("c", llError);
  // 9 is none of the three named levels and falls back to the Info prefix.
  WriteLog("d", 9);
  qvlog::SetLineSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"Info: a", "Warning: b", "Error: c", "Info: d"}));
}

TEST_F(KitTest, RoundRegionCutsTheCorners) {
  const QPolygon p = RoundRegionPolygon(100, 50);
  // The outline runs clockwise from the left edge. The two upper corners lose three pixels each
  // way, through (0,3), (1,1) and (3,0), while the lower ones lose one, from (100,49) to (99,50).
  const QPolygon expected({QPoint(0, 3), QPoint(1, 1), QPoint(3, 0), QPoint(97, 0), QPoint(99, 1), QPoint(100, 3),
                           QPoint(100, 49), QPoint(99, 50), QPoint(1, 50), QPoint(0, 49)});
  EXPECT_EQ(p, expected);
  QWidget w;
  w.resize(100, 50);
  SetRoundRegion(&w, 100, 50);
  EXPECT_TRUE(w.mask().contains(QPoint(50, 25)));
  EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(w.mask().contains(QPoint(100, 0)));

  // The form keeps the outline through resizes.
  TSkinForm form(nullptr, "frmRound");
  // SetRoundRegion is not called for this form, so the mask checked below has to come from the
  // form's own handling of its size.
  form.resize(120, 80);
  form.show();
  ui_.Pump();
  // A fatal check, because the points tested below make sense just for a window of 120 by 80.
  ASSERT_EQ(form.size(), QSize(120, 80));
  EXPECT_TRUE(form.mask().contains(QPoint(60, 40)));
  EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(form.mask().contains(QPoint(120, 0)));
}

TEST_F(KitTest, PostsFromAWorkerRunOnTheGuiThreadInOrder) {
  PostedForm form;
  form.setWindowTitle("Posted");
  // The window class is "T" followed by the object name, so frmPosted is found as TfrmPosted. The
  // search also compares the title, which is why the title is set first.
  EXPECT_EQ(FindWindowW(u"TfrmPosted", u"Posted"), form.Handle());
  // The handle is read in the capture, on the GUI thread, before the worker starts. The worker
  // itself never touches the form.
  std::thread worker([h = form.Handle()] {
    for (int i = 0; i < 200; ++i) PostMessageW(h, kProgress, static_cast<WPARAM>(i), 0);
  });
  // Joining before any pumping means that the 200 messages wait in the queue while the GUI thread
  // handles none. A post that waited for its handler would hang here.
  worker.join();
  // Fatal on failure, since the loop below indexes 200 entries.
  ASSERT_TRUE(ui_.PumpUntil([&] { return form.received.size() == 200; }));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(form.received[static_cast<size_t>(i)], i);
  EXPECT_TRUE(form.onGuiThread);
}

TEST_F(KitTest, AThrowingHandlerIsLoggedAndTheNextMessageStillRuns) {
  PostedForm form;
  // The return type is spelled out because a lambda that just throws would be deduced as returning
  // void.
  form.OnMessage(2030, [](WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("disk gone"); });
  std::vector<std::string> lines;
  qvlog::SetLineSink([&](const std::string& l) { lines.push_back(l); });
  // Both messages are queued before anything is pumped, the failing one in front. The 7 can thus
  // be recorded only if the exception was caught around the single handler and delivery went on.
  form.Post(2030);
  form.Post(kProgress, 7);
  ASSERT_TRUE(ui_.PumpUntil([&] { return form.received.size() == 1; }));
  qvlog::SetLineSink({});
  // One line, not two: the message that succeeded leaves no trace in the log. The failed one names
  // the form, the message number and the exception's text.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error: frmPosted: message 2030 failed: disk gone");
}

TEST_F(KitTest, ModalRunEndsOnAClosePostedBeforeOrDuringIt) {
  {
    PostedForm form;  // the worker finished before the window was shown
    std::thread worker([h = form.Handle()] { PostMessageW(h, kClose, 0, 0); });
    worker.join();
    // Handles kClose now, so mrOk is already set when the run below starts. ShowModal must honour
    // that result; if it cleared it and waited, nothing would be left to end the run.
    ASSERT_TRUE(ui_.Pump());
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());
  }
  {
    PostedForm form;  // the close arrives while the run goes on
    std::thread worker;
    // A zero timer fires once an event loop turns, which here happens inside ShowModal, so the
    // worker starts during the run. `worker` is declared outside the lambda so that it can be
    // joined after the run has ended.
    QTimer::singleShot(0, [&] {
      worker = std::thread([h = form.Handle()] {
        for (int i = 0; i < 5; ++i) PostMessageW(h, kProgress, static_cast<WPARAM>(i), 0);
        PostMessageW(h, kClose, 0, 0);
      });
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    worker.join();
    // The five progress messages were posted ahead of the close by the same thread, so they have
    // been handled by the time the run returns.
    EXPECT_EQ(form.received.size(), 5u);
    // Closing the window the way a user does gives Cancel.
    QTimer::singleShot(0, [&] { form.close(); });
    // The same form runs a second time. The mrOk left from the first run must not end this one, or
    // the answer would be mrOk instead of mrCancel.
    EXPECT_EQ(form.ShowModal(), mrCancel);
  }
}

TEST_F(KitTest, TestsDriveModalRunsFromInside) {
  PostedForm outer;
  TSkinForm inner(&outer, "frmInner");
  std::vector<std::string> seen;
  // The hooks are used in the order they are registered: this one serves the outer form, the next
  // one the nested run. The second has to be queued before the outer run starts, because this hook
  // blocks in inner.ShowModal until something ends that run.
  kit::testing::OnNextModal([&](TSkinForm* f) {
    seen.push_back(f->objectName().toStdString());
    EXPECT_TRUE(f->isVisible());
    // Returns after the second hook has set mrNo on the inner form. The outer form gets its own
    // result afterwards, so the end of the nested run must not end the outer one.
    EXPECT_EQ(inner.ShowModal(), mrNo);  // a second run nested in the first
    f->SetModalResult(mrYes);
  });
  kit::testing::OnNextModal([&](TSkinForm* f) {
    seen.push_back(f->objectName().toStdString());
    f->SetModalResult(mrNo);
  });
  EXPECT_EQ(outer.ShowModal(), mrYes);
  EXPECT_EQ(seen, (std::vector<std::string>{"frmPosted", "frmInner"}));
}

TEST_F(KitTest, TitleDragMovesTheForm) {
  TSkinForm form(nullptr, "frmDrag");
  form.resize(300, 200);
  auto* title = new QLabel("Title", &form);
  title->setGeometry(0, 0, 300, 30);
  form.AddDragHandle(title);
  form.move(100, 100);
  form.show();
  ui_.Pump();
  // Read back after showing instead of assuming (100,100), so the check holds wherever the window
  // was really placed.
  const QPoint start = form.pos();
  SendMouse(title, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  // The pointer goes from (10,10) to (40,30) on the title, so the form must follow by (30,20). The
  // form has then already moved, so the release at the same local point lies further on globally;
  // it must not move the form again.
  SendMouse(title, QEvent::MouseMove, {40, 30}, Qt::LeftButton);
  SendMouse(title, QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
  EXPECT_EQ(form.pos(), start + QPoint(30, 20));
}

TEST_F(KitTest, PictureButtonShowsEachStatesPicture) {
  TSkinForm form(nullptr, "frmButtons");
  form.resize(300, 110);
  form.setStyleSheet("background: #e4e4e4");
  auto* title = new QLabel(&form);
  title->setPixmap(QPixmap(GetSkinFile("KitTestTitle.bmp")));
  title->setGeometry(0, 0, 300, 30);
  auto* caption = new QLabel("Picture buttons: up, hot, down, disabled", title);
  caption->setStyleSheet("color: white; font-weight: bold; background: transparent");
  caption->setGeometry(8, 0, 260, 30);

  std::vector<TPictureButton*> buttons;
  // The index stands for the state a button is put into below: 0 up, 1 hot, 2 down, 3 disabled.
  // The array of expected pictures follows the same order.
  for (int i = 0; i < 4; ++i) {
    auto* b = new TPictureButton(&form, QString("btnState%1").arg(i));
    b->LoadSkin("KitTestPlay");
    b->setGeometry(20 + i * 60, 50, 35, 35);
    buttons.push_back(b);
  }
  auto* close = new TPictureButton(&form, "btnClose");
  close->LoadSkin("KitTestClose");
  close->setGeometry(272, 5, 20, 20);
  auto* plain = new TPictureButton(&form, "btnPlain");
  plain->LoadSkin("NoSuchSkin");  // nothing loads: a plain button with its caption
  plain->SetCaption("Plain");
  plain->setGeometry(250, 55, 44, 26);
  // A skin that is not found leaves a null picture and is no error; the button goes on with its
  // caption.
  EXPECT_TRUE(plain->PictureUp().isNull());

  form.show();
  ui_.Pump();
  // Sent by hand, so the hot state does not depend on where a real pointer happens to be.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(buttons[1], &enter);
  buttons[2]->setDown(true);
  buttons[3]->setEnabled(false);
  ui_.Pump();

  const QImage up(GetSkinFile("KitTestPlay_up.bmp")), over(GetSkinFile("KitTestPlay_over.bmp")),
      down(GetSkinFile("KitTestPlay_down.bmp")), dis(GetSkinFile("KitTestPlay_dis.bmp"));
  const QImage expected[] = {up, over, down, dis};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QImage shown = buttons[static_cast<size_t>(i)]->grab().toImage();
    // The buttons have the picture's own size of 35 by 35, so nothing is stretched and one point
    // can be compared at the same place in the grab and in the file.
    EXPECT_EQ(shown.pixel(17, 4), expected[i].pixel(17, 4));
  }
  // Shows that the sampled point tells the pictures apart. If two files agreed there, a button
  // drawing the wrong one would pass the loop above.
  EXPECT_NE(up.pixel(17, 4), over.pixel(17, 4));
  EXPECT_NE(up.pixel(17, 4), down.pixel(17, 4));
  EXPECT_NE(up.pixel(17, 4), dis.pixel(17, 4));
  kit::testing::SaveGrab(&form, "kit-skinned-form");

  // A button wider and lower than its picture keeps the picture's corners.
  TPictureButton wide(nullptr, "btnWide");
  wide.LoadSkin("KitTestPlay");
  wide.resize(120, 30);
  const QImage stretched = wide.grab().toImage();
  // Whole-number division gives 11, so blocks of 11 by 11 pixels are compared. Two of them take 22
  // of the 30 rows, so the upper and lower corners do not overlap.
  const int corner = 35 / 3;
  for (int y = 0; y < corner; ++y)
    for (int x = 0; x < corner; ++x) {
      // The upper left corner must match pixel for pixel although the picture was drawn 120 wide
      // and 30 high.
      ASSERT_EQ(stretched.pixel(x, y), up.pixel(x, y)) << x << "," << y;
      // The same for the lower right corner, counted inwards from the last pixel: 119 and 29 in
      // the button, 34 and 34 in the picture. With x = 2 and y = 0, (117,29) is compared with
      // (32,34).
      ASSERT_EQ(stretched.pixel(119 - x, 29 - y), up.pixel(34 - x, 34 - y)) << x << "," << y;
    }
}

TEST_F(KitTest, PromptsTakeScriptedAnswersAndRecordEachCall) {
  kit::PromptScript script;
  script.SetGrabFolder(kit::testing::ContactSheetFolder() + "kit-prompts");
  // The answers are queued in the order of the three calls below: a box, an open dialog, a colour
  // dialog.
  script.Answer(IDYES);
  script.AnswerFile("/tmp/a.pxs");
  script.AnswerColor(0x0000FF);
  EXPECT_EQ(kit::MessageBox(nullptr, "Save the project?", "Warning", MB_YESNOCANCEL | MB_ICONWARNING), IDYES);
  QStringList paths;
  EXPECT_TRUE(kit::OpenFileDialog(nullptr, "Open", "Project|*.pxs|", "/tmp", false, paths));
  EXPECT_EQ(paths, QStringList{"/tmp/a.pxs"});
  uint32_t colour = 0;
  EXPECT_TRUE(kit::ColorDialog(nullptr, colour));
  EXPECT_EQ(colour, 0x0000FFu);
  // Nothing queued: boxes answer as a dismissal would, dialogs are cancelled.
  EXPECT_EQ(kit::MessageBox(nullptr, "q", "c", MB_YESNOCANCEL), IDCANCEL);
  // The answer of a dismissal depends on the buttons: Cancel where there is one, No for a Yes/No
  // box, OK for a box with nothing else.
  EXPECT_EQ(kit::MessageBox(nullptr, "q", "c", MB_YESNO), IDNO);
  EXPECT_EQ(kit::MessageBox(nullptr, "q", "c", MB_OK), IDOK);
  QString path;
  EXPECT_FALSE(kit::SaveFileDialog(nullptr, "Save", "", "", "x", true, path));

  const auto& calls = script.Calls();
  // Unscripted prompts are recorded too: 0 is the answered box, 1 the open dialog, 2 the colour
  // dialog, 3 to 5 the unanswered boxes, 6 the save dialog. The check is fatal because entries up
  // to 6 are read below.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].text, "Save the project?");
  EXPECT_EQ(calls[0].caption, "Warning");
  EXPECT_EQ(calls[0].flags, MB_YESNOCANCEL | MB_ICONWARNING);
  EXPECT_TRUE(calls[0].scripted);
  EXPECT_EQ(calls[1].kind, kit::PromptCall::OpenFile);
  EXPECT_EQ(calls[1].folder, "/tmp");
  EXPECT_FALSE(calls[3].scripted);
  EXPECT_EQ(calls[6].kind, kit::PromptCall::SaveFile);
  EXPECT_TRUE(QFile::exists(kit::testing::ContactSheetFolder() + "kit-prompts/prompt-1.png"));
}

// Without a script a prompt fails the running test there and then and is
// answered as a dismissal, where offscreen it would wait for a click.
TEST_F(KitTest, AnUnscriptedPromptFailsTheTestAtOnce) {
  // Static because EXPECT_NONFATAL_FAILURE runs its statement inside a function of its own, which
  // cannot refer to the automatic variables of the test.
  static int answer = 0;
  static bool chosen = true;
  static uint32_t colour = 0;
  static QString path;
  // The macro swallows the failure and passes if there was exactly one, nonfatal and containing
  // the given text. The message therefore has to name the kind of prompt, its caption and its
  // question.
  EXPECT_NONFATAL_FAILURE(answer = kit::MessageBox(nullptr, "Replace it?", "Question", MB_YESNO),
                          "message box \"Question\": Replace it?");
  EXPECT_EQ(answer, IDNO);
  EXPECT_NONFATAL_FAILURE(chosen = kit::ColorDialog(nullptr, colour), "colour dialog");
  EXPECT_FALSE(chosen);
  // Set back to true so that the false found below comes from the save dialog and not from the
  // colour dialog before it.
  chosen = true;
  EXPECT_NONFATAL_FAILURE(chosen = kit::SaveFileDialog(nullptr, "Save the video", "", "/tmp", "x", true, path),
                          "save dialog \"Save the video\"");
  EXPECT_FALSE(chosen);
  // A notice is merely queued by PostNotice and fails when its turn comes, so the events have to
  // be processed inside the statement the macro watches.
  EXPECT_NONFATAL_FAILURE(
      {
        kit::PostNotice("Video Created.", "Information");
        QCoreApplication::processEvents();
      },
      "Video Created.");
}

TEST_F(KitTest, APathSetByTheProgramShowsItsStartWhileTypingKeepsTheCursor) {
  QLineEdit edit;
  edit.resize(80, 22);
  // Called once; the later setText calls must keep showing the start without another call.
  kit::ShowPathFromStart(&edit);
  const QString path = "/home/someone/Documents/a folder with a long name/show.mp4";
  edit.setText(path);
  // QLineEdit puts the cursor at the end on setText, so a position of 0 is the helper's doing.
  EXPECT_EQ(edit.cursorPosition(), 0);
  edit.setText(path + ".bak");  // a second text from the program, as a changed extension
  EXPECT_EQ(edit.cursorPosition(), 0);
  // QLineEdit emits no textChanged when the text stays the same, yet the cursor still moves. A
  // helper relying on that signal alone would miss this case.
  edit.setText(edit.text());  // the same text again, as when a window is shown again
  EXPECT_EQ(edit.cursorPosition(), 0);

  // In the user's hands the cursor goes where the user puts it.
  edit.show();
  edit.activateWindow();
  edit.setFocus();
  // Activation and focus go through the event loop, so they may arrive some time after the calls
  // above.
  ASSERT_TRUE(ui_.PumpUntil([&] { return edit.hasFocus(); }));
  edit.end(false);
  for (const char c : {'x', 'y'}) {
    // Qt's letter keys are consecutive like the characters: 'x' is 23 after 'a', and Key_A + 23 is
    // Key_X.
    QKeyEvent press(QEvent::KeyPress, c - 'a' + Qt::Key_A, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(&edit, &press);
  }
  // Two keys are needed to see a jump: if the cursor went back to the start after "x", the "y"
  // would land in front of the path.
  EXPECT_EQ(edit.text(), path + ".bakxy");
  EXPECT_EQ(edit.cursorPosition(), edit.text().size());
}

TEST_F(KitTest, FiltersConvertToQtsForm) {
  // Input is pairs of name and pattern divided by bars. Semicolons between patterns become spaces,
  // pairs are joined with ";;", and a bar at the end adds no empty entry. A name that already
  // shows its pattern still gets it appended, so it appears twice.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"MPEG-4 Video File(*.mp4)|*.mp4", "MPEG-4 Video File(*.mp4) (*.mp4)"},
      {"Pictures|*.jpg; *.png|All|*.*|", "Pictures (*.jpg *.png);;All (*.*)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::ConvertFilter(c.in), c.out) << c.in;
}

TEST_F(KitTest, WorkerNoticesQueueInOrderWhileTheGuiThreadJoins) {
  kit::PromptScript script;
  // The GUI thread joins the worker at once: a worker that waited for the
  // box would never finish.
  std::thread worker([] {
    for (int i = 0; i < 3; ++i) kit::PostNotice(QString("notice %1").arg(i), "Information");
  });
  worker.join();
  // The boxes are shown from here on, after the worker has gone; the queue has to keep the texts
  // by itself until then.
  ASSERT_TRUE(script.WaitForNotices(3));
  for (int i = 0; i < 3; ++i) {
    const auto& call = script.Calls()[static_cast<size_t>(i)];
    EXPECT_EQ(call.kind, kit::PromptCall::Notice);
    EXPECT_EQ(call.text, QString("notice %1").arg(i));
    // PostNotice was given just a text and a caption, so the icon follows from the caption
    // "Information".
    EXPECT_EQ(call.flags, MB_OK | MB_ICONINFORMATION);
  }
}

TEST_F(KitTest, LibraryNoticesForTheUserBecomeWarningBoxes) {
  kit::PromptScript script;
  script.SetGrabFolder(kit::testing::ContactSheetFolder() + "kit-library-notice");
  // Connects the library's notices with the kit's boxes. Without it TellUser would not reach the
  // script.
  kit::ShowLibraryNotices();
  const std::string text =
      "The text effect templates were damaged. The templates that could be read are kept, and the damaged file was "
      "saved as\n/home/me/.local/share/pavonex/QVTextEffect2.dll.damaged-20261218-004500";
  // Told from a second thread that ends at once, so the text must have been copied or queued for
  // the GUI thread by the time the join returns.
  std::thread([&] { qvlog::TellUser(text); }).join();
  qvlog::SetNoticeSink({});
  qvlog::TellUser("Only logged.");
  ASSERT_TRUE(script.WaitForNotices(1));
  // Gives the second notice, told after the sink was taken off, a chance to turn up wrongly before
  // the calls are counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].kind, kit::PromptCall::Notice);
  EXPECT_EQ(script.Calls()[0].text, QString::fromStdString(text));
  EXPECT_EQ(script.Calls()[0].caption, "Warning");
  EXPECT_EQ(script.Calls()[0].flags, MB_OK | MB_ICONWARNING);
}

TEST_F(KitTest, TheFirstTerminationSignalRunsTheStepOnTheGuiThreadAndHandlersComeBackAfterAReset) {
  int steps = 0;
  bool onGuiThread = false;
  // The step refers to locals of this test, so it must not run after the test has returned.
  kit::CatchTermination([&] {
    ++steps;
    onGuiThread = QThread::currentThread() == qApp->thread();
  });
  EXPECT_FALSE(kit::TerminationRequested());
  // A library puts the default reaction back (which would end this test on
  // the signal below); the kit installs its handler again.
  std::signal(SIGTERM, SIG_DFL);
  kit::RestoreTerminationHandlers();
  // The signal is sent to the process from another thread, and yet the step has to arrive on the
  // GUI thread through its event loop.
  std::thread([] { kill(getpid(), SIGTERM); }).join();
  while (steps == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(onGuiThread);
  EXPECT_TRUE(kit::TerminationRequested());
  // Later signals are let be: the program is already ending.
  std::raise(SIGHUP);
  QCoreApplication::processEvents();
  // SIGHUP is another signal than the first one, so the step is held back for the termination as a
  // whole and not per signal.
  EXPECT_EQ(steps, 1);
  // Signal state belongs to the process and the fixture's TearDown does not touch it, so it is
  // cleared by hand.
  kit::testing::ForgetTermination();
}

TEST_F(KitTest, ATerminationSignalDismissesTheOpenMessageBoxAndModalForm) {
  kit::CatchTermination({});
  const kit::ShownPrompts shown;  // the signal closes the real box
  TSkinForm form(nullptr, "frmTerm");
  form.resize(200, 100);
  int answer = 0;
  // Inside the form's modal run a real question opens; the signal comes
  // while both are open.
  kit::testing::OnNextModal([&](TSkinForm*) {
    // Queued before the box opens, because the call below blocks. The timer then fires in the
    // box's own event loop, at a moment when both the box and the form's run are open.
    QTimer::singleShot(0, [] { std::thread([] { kill(getpid(), SIGTERM); }).join(); });
    answer = kit::MessageBox(&form, "Save the project?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION);
  });
  // One signal has to unwind both levels: the box answers Cancel, which lets the hook return, and
  // then the form's run ends with Cancel as well.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_TRUE(kit::TerminationRequested());
  kit::testing::ForgetTermination();
}
