// The media explorer over the main window's real media track and the real
// thumbnail explorer.
#include <QScreen>
#include <thread>

#include "Explorer.h"
#include "MediaExplorer.h"
#include "pavonex_fixture.h"

namespace {

// Runs the explorer as a window owned by the test, so its state can still be read after it has
// been closed. Menus it would pop up are collected in menus instead.
struct MediaExplorerTest : PavonexTest {
  std::unique_ptr<TfrmMediaExplorer> ex;
  std::vector<QMenu*> menus;

  void TearDown() override {
    ex.reset();  // before the main window, its owner
    PavonexTest::TearDown();
  }

  CClipList* List() { return KTGetMediaList(main->GetTimeLineInstance()); }
  int Count() { return KTGetElementCount(ListMedia, main->GetTimeLineInstance()); }
  // Shows the main window first if needed, since the explorer works on that window's clip list.
  // The popup hook is set before the window is shown, so no menu gets past it.
  TfrmMediaExplorer* Open() {
    if (!main) Show();
    ex = std::make_unique<TfrmMediaExplorer>(main.get());
    ex->popupMenu = [this](QMenu* m, QPoint) { menus.push_back(m); };
    ex->SetClipList(List());
    ex->show();
    ui.Pump();
    return ex.get();
  }
  // Adds pictures through the explorer's own command and waits for them.
  void Add(const QStringList& files) {
    // Taken before the command runs, because the wait below compares against it. A failing ASSERT
    // there leaves only this helper, and the calling test goes on.
    const int before = Count();
    kit::PromptScript script;
    script.AnswerFiles(files);
    // The loading window runs modally until the explorer reports the end.
    ex->AddFiles(-1);
    ASSERT_TRUE(ui.PumpUntil([&] { return Count() == before + files.size(); }, kWait));
  }
  // The explorer's own window inside the panel.
  HWND View() { return win32::WidgetWindow(ex->pnlMediaList->InnerWindow()); }
  // Selects item i with a click on it, found by clicking across the view;
  // the point clicked.
  QPoint Select(int i) {
    // Tries a grid of points 12 pixels apart, row by row. The clicks are real, so the selection
    // changes on the way; the search stops at the first hit, which leaves item i selected.
    for (int y = 8; y < ex->pnlMediaList->height(); y += 12)
      for (int x = 8; x < ex->pnlMediaList->width(); x += 12) {
        ui.Click(View(), x, y);
        if (OrvoGetSelectedIndex(ex->Explorer()) == i) return {x, y};
      }
    // After a miss the test is marked as failed but still goes on, with the point (0, 0).
    ADD_FAILURE() << "no item " << i << " in the view";
    return {};
  }
  // File names in the explorer's current order, without their folders, so that sorting and
  // dragging can be compared directly.
  QStringList Names() {
    QStringList out;
    for (int i = 0; i < KEGetClipCount(ex->Explorer()); ++i)
      out << QFileInfo(QString::fromUtf16(KEGetClipFileName(i, ex->Explorer()))).fileName();
    return out;
  }
};

}  // namespace

TEST_F(MediaExplorerTest, SortsWithOneCounterAndTwinItems) {
  Open();
  Add({Picture("m/b.png"), Picture("m/a.png"), Picture("m/c.png")});
  // The folder of the files becomes the media folder, kept for next time.
  EXPECT_EQ(ex->MediaFolder(), Path("m"));
  EXPECT_EQ(editor::ReadConfigString("SYS_CONFIG", "Default Media Open Dir", QString()), Path("m"));
  ex->miFileName->trigger();  // first click: descending
  // The direction comes from one click counter shared by all keys: odd clicks sort descending,
  // even ones ascending. The clicks here are name (1, down), size (2, up), name (3, down) and name
  // (4, up).
  EXPECT_EQ(Names(), QStringList({"c.png", "b.png", "a.png"}));
  // The command exists twice, and triggering either item must check its twin as well.
  EXPECT_TRUE(ex->miSortFileName->isChecked());
  ex->miSortFileSize->trigger();  // any key next: ascending
  EXPECT_TRUE(ex->miFileSize->isChecked());
  EXPECT_FALSE(ex->miFileName->isChecked());
  ex->miSortFileName->trigger();
  EXPECT_EQ(Names(), QStringList({"c.png", "b.png", "a.png"}));
  EXPECT_EQ(ex->SortCounter(), 3);
  ex->miFileName->trigger();
  EXPECT_EQ(Names(), QStringList({"a.png", "b.png", "c.png"}));
}

TEST_F(MediaExplorerTest, ThumbnailSlider) {
  Open();
  EXPECT_EQ(ex->ThumbnailSize(), QSize(120, 90));
  struct Step {
    int from;
    TPictureButton* TfrmMediaExplorer::*button;
    int to;
  };
  // A click moves the slider by 5 and stops at its ends: 3 - 5 gives 0 instead of -2, 208 + 5
  // gives 210 instead of 213, and 60 + 5 gives 65.
  for (const Step s : {Step{3, &TfrmMediaExplorer::btnMin, 0}, Step{208, &TfrmMediaExplorer::btnMax, 210},
                       Step{60, &TfrmMediaExplorer::btnMax, 65}}) {
    ex->tbThumbnailSize->SetPosition(s.from);
    (ex.get()->*s.button)->click();
    EXPECT_EQ(ex->tbThumbnailSize->Position(), s.to);
  }
  ex->tbThumbnailSize->SetPosition(60);
  // Position 60 gives the same 120 x 90 that the window opens with.
  EXPECT_EQ(ex->ThumbnailSize(), QSize(120, 90));
}

TEST_F(MediaExplorerTest, ChangedCoversEveryEditButNotTheView) {
  Show();
  using Action = std::function<void(MediaExplorerTest&)>;
  // Each action gets a newly opened explorer over two pictures, a.png and b.png. Only the first
  // leaves the list alone, so it is the one case for which Changed() must be false.
  const std::vector<std::pair<const char*, Action>> cases = {
      {"view and size", [](MediaExplorerTest& t) {
         t.ex->miDetail->trigger();
         t.ex->tbThumbnailSize->SetPosition(100);
         t.ex->btnMin->click();
       }},
      {"add", [](MediaExplorerTest& t) { t.Add({t.Picture("m/n.png")}); }},
      {"colour", [](MediaExplorerTest& t) {
         kit::PromptScript s;
         s.AnswerColor(0x0000FF00);
         t.ex->btnAddColor->click();
         t.WaitForMediaLoads();
       }},
      {"delete", [](MediaExplorerTest& t) {
         t.Select(0);
         t.ex->btnDelete->click();
       }},
      {"clear", [](MediaExplorerTest& t) { t.ex->miClear->trigger(); }},
      // The explorer's own key and drag: no command of the window runs.
      {"delete key", [](MediaExplorerTest& t) {
         t.Select(0);
         t.ui.Key(t.View(), VK_DELETE);
         EXPECT_EQ(t.Count(), 1);
       }},
      {"drag", [](MediaExplorerTest& t) {
         // Select returns the point that hit item 0, so the press below is sure to grab that item.
         const QPoint p = t.Select(0);
         const QStringList before = t.Names();
         // Dropped on the empty space after the last item: moved to the end.
         const int endX = t.ex->pnlMediaList->width() - 20;
         t.ui.Mouse(t.View(), WM_LBUTTONDOWN, p.x(), p.y(), MK_LBUTTON);
         t.ui.Mouse(t.View(), WM_MOUSEMOVE, endX, p.y(), MK_LBUTTON);
         // The release carries no MK_LBUTTON, since the button is already up when that message is
         // sent.
         t.ui.Mouse(t.View(), WM_LBUTTONUP, endX, p.y());
         EXPECT_EQ(t.Names(), QStringList({before[1], before[0]}));
       }},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    // Rebuilds the track only when the last action changed the number of clips. The explorer has
    // been destroyed by then, so this clearing and adding cannot count as its edits.
    if (Count() != 2) {
      KTClearMedia(main->GetTimeLineInstance());
      ui.Pump();
      AddPictures({Picture("m/a.png"), Picture("m/b.png")});
    }
    Open();
    action(*this);
    ui.Pump();
    ex->btnClose->click();
    ui.Pump();
    // Read after closing: close ends the window's use, but the object lives on in ex until the
    // reset below.
    EXPECT_EQ(ex->Changed(), std::string(name) != "view and size");
    ex.reset();
  }
}

TEST_F(MediaExplorerTest, NoticesDriveMenusAndTheLoadingWindow) {
  Open();
  // A right click on empty space.
  TfrmMediaExplorer::ExplorerCallback(ExplorerRightButton, -1, (int64_t(40) << 32) | 50, ex.get());
  // The index -1 stands for no item, and the two coordinates travel in one 64-bit value, 40 in the
  // upper half and 50 in the lower. Inserting and deleting need an item, so those entries are off.
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], ex->ppExplorer);
  for (QAction* a : {ex->miInsertFile, ex->miInsertColor, ex->miDelete}) EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(ex->btnDelete->isEnabled());
  // The same notice with item 0 must turn inserting on again, as the menu's state is set anew for
  // each right click.
  TfrmMediaExplorer::ExplorerCallback(ExplorerRightButton, 0, 0, ex.get());
  EXPECT_TRUE(ex->miInsertFile->isEnabled());

  // The loading thread's notices.
  kit::PromptScript script;
  // Armed before the thread starts, because all its notices arrive before the loading window is
  // shown.
  ex->LoadingWindow()->Arm();
  std::thread loader([w = ex.get()] {
    TfrmMediaExplorer::ExplorerCallback(ExplorerLoadFailed, reinterpret_cast<intptr_t>(u"broken.png"), 1, w);
    TfrmMediaExplorer::ExplorerCallback(ExplorerItemLoaded, 40, 1, w);
    TfrmMediaExplorer::ExplorerCallback(ExplorerLoadEnded, 0, 1, w);
  });
  // Joining here fixes the order: the end of loading is already reported when ShowLoading is
  // called, which must return mrOk and not wait for another end. It also keeps the raw window
  // pointer in the thread valid.
  loader.join();
  EXPECT_EQ(ex->LoadingWindow()->ShowLoading("Please Wait..."), mrOk);
  ASSERT_TRUE(script.WaitForNotices(1));
  EXPECT_EQ(script.Calls()[0].text, "Failed to load file broken.png");
  // The end notice carries 0 but must not reset the bar, which keeps the 40 from the last loaded
  // item.
  EXPECT_EQ(ex->LoadingWindow()->pbFileLoad->value(), 40);
}

TEST_F(MediaExplorerTest, CreationRecordAndScreenshot) {
  Show();
  QStringList files;
  // The factor gives each picture its own colour without touching the alpha byte: the largest, 11
  // * 0x151a1f, is 0xE81F55 and still fits in 24 bits.
  for (int i = 0; i < 12; ++i) files << Picture("m/p" + std::to_string(i) + ".png", 0xFF000000 | (i * 0x151a1f));
  AddPictures(files);
  Open();
  const tagExplorerInstanceInfo info = ex->CreationRecord();
  EXPECT_EQ(info.deleteKey, 1);
  EXPECT_EQ(info.backgroundColor, 0xFFF1F1F1u);
  EXPECT_EQ(info.textColor, 0xFF1F1F1Fu);
  EXPECT_EQ(info.selectionColor, 0xFF316AC5u);
  EXPECT_EQ(info.outlineColor, 0xFFA6A19Du);
  // The explorer must work on the track's own list, not on a list of its own, or its edits would
  // not reach the timeline.
  EXPECT_EQ(info.list, List());
  ui.Pump(300);
  kit::testing::SaveGrab(ex.get(), "mediaexplorer");
  EXPECT_EQ(kit::testing::SliderFaults(ex->tbThumbnailSize), "");
  // The main window leaves the track's notices to the explorer meanwhile.
  kit::testing::OnNextModal([&](TSkinForm* f) {
    EXPECT_FALSE(main->EventsEnabled());
    f->close();
  });
  // The click returns only once the modal explorer has closed, so the hook has to be set
  // beforehand and must close the form itself. The check after it sees the state restored on the
  // way out.
  main->btnExplorer->click();
  EXPECT_TRUE(main->EventsEnabled());
}

TEST_F(MediaExplorerTest, AWindowAsLargeAsTheScreenFitsItsAvailableArea) {
  Open();
  const QRect avail = ex->screen()->availableGeometry();
  ex->resize(900, 600);  // smaller than the screen: left as it is
  EXPECT_EQ(ex->size(), QSize(900, 600));
  // Both sides are made larger than the available area. The result is compared by geometry, not
  // just size, so the window must also have moved to that area's corner.
  ex->resize(avail.width() + 40, ex->screen()->geometry().height() + 40);
  EXPECT_EQ(ex->geometry(), avail);
}
