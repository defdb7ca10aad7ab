// The menu page over the real DVD library: entering and leaving, the lists,
// page navigation, items, music, templates and layouts, the aspect switch
// and the page editor's notices. Dialogs and prompts are scripted.
#include <QFileInfo>
#include <functional>

#include "DVDDocument.h"
#include "Explorer.h"
#include "MenuDocument.h"
#include "MenuLists.h"
#include "MenuResMgr.h"
#include "MenuText.h"
#include "MenuView.h"
#include "MusicEdt.h"
#include "ResourceSel.h"
#include "dw_fixture.h"
#include "media_fixtures.h"
#include "win32/profile.h"

namespace {

class MenuPageTest : public DiscwrightTest {
 protected:
  void SetUp() override {
    DiscwrightTest::SetUp();
    // A copy of the shipped resource store (built-in templates, layouts
    // and pictures) in the test's own folder.
    DeleteMenuResMgr();
    std::filesystem::copy_file(QV_DEFAULT_MENU_STORE, scratch_ / kMenuStoreName);
    SetMenuStorePath((scratch_ / kMenuStoreName).string());
  }
  void TearDown() override {
    DiscwrightTest::TearDown();
    DeleteMenuResMgr();
    SetMenuStorePath({});
  }

  // The window with n one-second titles, on the menu page.
  TfrmDiscwright* OpenMenuPage(int titles) {
    TfrmDiscwright* f = Start();
    kit::PromptScript script;
    QStringList shows;
    for (int i = 0; i < titles; ++i) shows << WriteShow("show" + std::to_string(i) + ".pxs");
    AddTitles(script, shows);
    // The pages are balanced as the titles load: the page is entered once
    // the whole batch has loaded.
    EXPECT_TRUE(ui_.PumpUntil([&] { return !f->LoadProcess()->isVisible() && f->btnMenu->isEnabled(); }));
    f->btnMenu->click();
    ui_.Pump();
    return f;
  }

  CMenuDocument* Page() const { return DMGetMenuDocument(form_->MenuInstance()); }
  int PageIndex() const { return DMIndexOfMenu(Page(), form_->Document()); }

  bool WaitForItems(ExplorerInstance* e, int n) {
    return ui_.PumpUntil([&] { return KEGetClipCount(e) == n; });
  }

  // The next resource picker picks item (or is cancelled with -1); the
  // kinds it was opened with are recorded.
  void PickNext(int item) {
    kit::testing::OnNextModal([this, item](TSkinForm* form) {
      auto* picker = dynamic_cast<TfrmResourceSel*>(form);
      ASSERT_NE(picker, nullptr);
      pickerKinds_.push_back(int(picker->Kind()));
      if (item < 0) {
        picker->SetModalResult(mrCancel);
        return;
      }
      ASSERT_TRUE(ui_.PumpUntil([&] { return KEGetClipCount(picker->Explorer()) > item; }));
      KESetSelectedIndex(item, picker->Explorer());
      picker->btnOK->click();
    });
  }
  // The next menu text dialog: records what it showed, then OK with text
  // (or Cancel with an empty one).
  void TextNext(const QString& text) {
    kit::testing::OnNextModal([this, text](TSkinForm* form) {
      auto* dialog = dynamic_cast<TfrmMenuText*>(form);
      if (!dialog) {
        ADD_FAILURE() << "not the text dialog: " << form->objectName().toStdString();
        form->SetModalResult(mrCancel);
        return;
      }
      shownTexts_ << dialog->mmCaption->toPlainText();
      if (text.isEmpty()) {
        dialog->SetModalResult(mrCancel);
        return;
      }
      dialog->mmCaption->setPlainText(text);
      dialog->btnOK->click();
    });
  }
  static QString Caption(const MenuText* t) { return t ? QString::fromUtf16(t->caption) : QString(); }

  std::vector<int> pickerKinds_;
  QStringList shownTexts_;
};

TEST_F(MenuPageTest, EnteringFillsTheListsBindsThePageAndLeavingReleasesThem) {
  TfrmDiscwright* f = OpenMenuPage(2);
  ASSERT_EQ(f->CurrentPage(), 1);
  ASSERT_NE(f->MenuInstance(), nullptr);
  EXPECT_EQ(f->cmbTemplateType->currentIndex(), DMGetDVDAspect(f->Document()) == 2 ? 1 : 0);
  EXPECT_TRUE(WaitForItems(f->TemplateExplorer(), DMGetMenuTemplateCount(1)));
  EXPECT_TRUE(WaitForItems(f->LayoutExplorer(), DMGetMenuResourceCount(MenuWideLayout)));
  EXPECT_EQ(Page(), DMGetMenuDocumentFromDVD(0, f->Document()));
  EXPECT_GT(KEGetClipCount(f->TemplateExplorer()), 0);
  EXPECT_GT(KEGetClipCount(f->LayoutExplorer()), 0);
  // Two titles fit the first page, which is the last.
  ASSERT_EQ(DMGetMenuCount(f->Document()), 1);
  for (QWidget* w : {static_cast<QWidget*>(f->btnPrePage), static_cast<QWidget*>(f->btnNextPage),
                     static_cast<QWidget*>(f->btnAddTitleFrame), static_cast<QWidget*>(f->btnEdit),
                     static_cast<QWidget*>(f->btnDelete), static_cast<QWidget*>(f->btnEdtMusic),
                     static_cast<QWidget*>(f->btnDelMusic), static_cast<QWidget*>(f->btnDelTemplate),
                     static_cast<QWidget*>(f->btnSetDefTemplate), static_cast<QWidget*>(f->btnDelLayout)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

  // The page's editor follows its panel.
  f->pnlMenuEdit->resize(500, 300);
  ui_.Pump();
  EXPECT_EQ(f->MenuInstance()->View()->PageRect().Width, 500.0f);

  // Clicking the shown page's button again makes nothing new.
  CMenuInstance* before = f->MenuInstance();
  f->GoToPage(1);
  EXPECT_EQ(f->MenuInstance(), before);

  f->btnAddMoive->click();
  EXPECT_EQ(f->MenuInstance(), nullptr);
  EXPECT_EQ(f->TemplateExplorer(), nullptr);
  EXPECT_EQ(f->LayoutExplorer(), nullptr);
  f->btnMenu->click();
  EXPECT_NE(f->MenuInstance(), nullptr);
}

TEST_F(MenuPageTest, TextsAreAddedAtTheirPointAndEditedInPlace) {
  TfrmDiscwright* f = OpenMenuPage(1);
  const int before = Page()->GetMenuTextCount();

  // The button adds at (20, 20) and leaves the new text selected.
  TextNext("Holiday");
  f->btnAddText->click();
  ASSERT_EQ(Page()->GetMenuTextCount(), before + 1);
  const MenuText* added = DMGetMenuText(before, f->MenuInstance());
  EXPECT_EQ(Caption(added), "Holiday");
  EXPECT_EQ(added->pos, (OrvoPoint{20, 20}));
  EXPECT_TRUE(f->btnEdit->isEnabled());
  EXPECT_TRUE(f->btnDelete->isEnabled());
  EXPECT_FALSE(f->Clean());

  // A double click on empty space: the editor reports the point from the
  // page's corner in its window's pixels, x and y the two 16-bit halves.
  // With the page shown at half size the text lands at twice that point.
  f->pnlMenuEdit->resize(552, 288);
  ui_.Pump();
  CWin32MenuView* view = f->MenuInstance()->View();
  const Gdiplus::RectF shown = view->PageRect();
  ASSERT_EQ(shown.X, 20.0f);
  ASSERT_EQ(shown.Width, Page()->GetWidth() / 2.0f);
  TextNext("Chapters");
  TfrmDiscwright::MenuEditorCallback(MenuViewActivated, MenuSelectNone, (100 << 16) | 50, f);
  ASSERT_EQ(Page()->GetMenuTextCount(), before + 2);
  EXPECT_EQ(DMGetMenuText(before + 1, f->MenuInstance())->pos, (OrvoPoint{200, 100}));

  // The same through the page editor's own double click.
  const int x = int(shown.Width * 0.85), y = int(shown.Height / 2);
  ui_.Click(view->Window(), int(shown.X) + x, int(shown.Y) + y);
  ASSERT_EQ(DMGetSelectedType(f->MenuInstance()), MenuSelectNone);  // empty space
  TextNext("Clicked");
  ui_.DoubleClick(view->Window(), int(shown.X) + x, int(shown.Y) + y);
  ASSERT_EQ(Page()->GetMenuTextCount(), before + 3);
  const MenuText* clicked = DMGetMenuText(before + 2, f->MenuInstance());
  EXPECT_EQ(Caption(clicked), "Clicked");
  EXPECT_EQ(clicked->pos, (OrvoPoint{2.0 * x, 2.0 * y}));
  DMDelMenuText(before + 2, f->MenuInstance());

  // A cancelled dialog adds nothing.
  TextNext(QString());
  f->btnAddText->click();
  EXPECT_EQ(Page()->GetMenuTextCount(), before + 2);

  // Activating a text edits it (index in the high half); its place stays.
  TextNext("Chapters and more");
  TfrmDiscwright::MenuEditorCallback(MenuViewActivated, MenuSelectText, int64_t(before + 1) << 32, f);
  EXPECT_EQ(shownTexts_.last(), "Chapters");
  EXPECT_EQ(Caption(DMGetMenuText(before + 1, f->MenuInstance())), "Chapters and more");
  EXPECT_EQ(DMGetMenuText(before + 1, f->MenuInstance())->pos, (OrvoPoint{200, 100}));

  // Edit goes by the editor's selection: the last text added is selected.
  ASSERT_EQ(DMGetSelectedType(f->MenuInstance()), MenuSelectText);
  TextNext("Start");
  f->btnEdit->click();
  EXPECT_EQ(Caption(DMGetMenuText(DMGetSelectedIndex(f->MenuInstance()), f->MenuInstance())), "Start");

  f->btnDelete->click();
  EXPECT_EQ(Page()->GetMenuTextCount(), before + 1);
  EXPECT_FALSE(f->btnEdit->isEnabled());
  EXPECT_FALSE(f->btnDelete->isEnabled());
}

TEST_F(MenuPageTest, PickersSetBackgroundButtonsAndFrames) {
  TfrmDiscwright* f = OpenMenuPage(1);
  CMenuInstance* inst = f->MenuInstance();
  const int play = Page()->GetPlayBtnId();

  // Background by the aspect shown; the picked id lands on the page.
  PickNext(0);
  f->btnUpdateBg->click();
  EXPECT_EQ(Page()->GetBgImageId(), DMGetMenuResourceID(MenuWideBackground, 0));

  // A cancelled picker changes nothing on the page.
  PickNext(-1);
  TfrmDiscwright::MenuEditorCallback(MenuViewActivated, MenuSelectPlay, 0, f);
  EXPECT_EQ(Page()->GetPlayBtnId(), play);

  struct Case {
    int type;
    int kind;
    std::function<int()> id;
  };
  const Case cases[] = {
      {MenuSelectPlay, MenuPlayButton, [&] { return Page()->GetPlayBtnId(); }},
      {MenuSelectNext, MenuNextButton, [&] { return Page()->GetNextBtnId(); }},
      {MenuSelectPrevious, MenuPreviousButton, [&] { return Page()->GetPreviousBtnId(); }},
      {MenuSelectFrame, MenuTitleFrame, [&] { return Page()->GetFrameItem(0)->id; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const int last = DMGetMenuResourceCount(unsigned(c.kind)) - 1;
    pickerKinds_.clear();
    PickNext(last);
    TfrmDiscwright::MenuEditorCallback(MenuViewActivated, c.type, 0, f);  // frame 0
    EXPECT_EQ(pickerKinds_, std::vector<int>{c.kind});
    EXPECT_EQ(c.id(), DMGetMenuResourceID(unsigned(c.kind), last));
  }
  EXPECT_EQ(pickerKinds_.size(), 1u);
  EXPECT_EQ(f->MenuInstance(), inst);
}

TEST_F(MenuPageTest, SelectionNoticesSetTheItemButtons) {
  TfrmDiscwright* f = OpenMenuPage(1);
  ASSERT_EQ(Page()->GetTitleCount(), 1);
  const bool frameDeletable = DMCanDelFrame(0, f->MenuInstance()) != 0;
  struct Case {
    int type;
    int64_t value;
    bool edit, del;
  };
  const Case cases[] = {
      {MenuSelectNone, 0, false, false},          {MenuSelectFrame, 0, true, frameDeletable},
      {MenuSelectPlay, 0, true, false},           {MenuSelectNext, 0, true, false},
      {MenuSelectPrevious, 0, true, false},       {MenuSelectText, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    f->btnEdit->setEnabled(!c.edit);
    f->btnDelete->setEnabled(!c.del);
    TfrmDiscwright::MenuEditorCallback(MenuViewSelected, c.type, c.value, f);
    EXPECT_EQ(f->btnEdit->isEnabled(), c.edit);
    EXPECT_EQ(f->btnDelete->isEnabled(), c.del);
  }
}

// Frames taken off a page push titles onto a new page, frames added pull
// them back: the navigation follows the editor's page.
TEST_F(MenuPageTest, NavigationFollowsThePagesAsFramesComeAndGo) {
  TfrmDiscwright* f = OpenMenuPage(2);
  CDVDDocument* doc = f->Document();
  ASSERT_EQ(DMGetMenuCount(doc), 1);
  ASSERT_EQ(Page()->GetTitleCount(), 2);
  int pickers = 0;
  kit::testing::OnNextModal([&](TSkinForm* form) {
    ++pickers;
    auto* picker = dynamic_cast<TfrmResourceSel*>(form);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Kind(), 2u);
    ASSERT_TRUE(ui_.PumpUntil([&] { return KEGetClipCount(picker->Explorer()) > 0; }));
    KESetSelectedIndex(0, picker->Explorer());
    picker->btnOK->click();
  });
  // On the last page the title frame command opens nothing.
  f->AddMenuTitleFrame();
  EXPECT_EQ(pickers, 0);

  // The editor's Delete key on the second frame: a second page appears.
  const auto deleteSecondFrame = [&] {
    ASSERT_NE(DMCanDelFrame(1, f->MenuInstance()), 0);
    DMDelFrame(1, f->MenuInstance());
    TfrmDiscwright::MenuEditorCallback(MenuViewDeleted, MenuSelectFrame, 1, f);
    ASSERT_EQ(DMGetMenuCount(doc), 2);
  };
  f->btnEdit->setEnabled(true);
  deleteSecondFrame();
  EXPECT_FALSE(f->Clean());
  EXPECT_FALSE(f->btnEdit->isEnabled());
  EXPECT_FALSE(f->btnPrePage->isEnabled());
  EXPECT_TRUE(f->btnNextPage->isEnabled());
  EXPECT_TRUE(f->btnAddTitleFrame->isEnabled());

  // A colour chosen on one page can be chosen again on the next.
  const int red = f->cmbBgColor->findText("Red");
  f->cmbBgColor->setCurrentIndex(red);
  EXPECT_EQ(Page()->GetBgColor(), 0xFFFF0000u);
  f->btnNextPage->click();
  EXPECT_EQ(PageIndex(), 1);
  EXPECT_EQ(f->MenuPageIndex(), 1);
  EXPECT_EQ(f->cmbBgColor->currentIndex(), -1);
  f->cmbBgColor->setCurrentIndex(red);
  EXPECT_EQ(Page()->GetBgColor(), 0xFFFF0000u);
  EXPECT_TRUE(f->btnPrePage->isEnabled());
  EXPECT_FALSE(f->btnNextPage->isEnabled());
  EXPECT_FALSE(f->btnAddTitleFrame->isEnabled());
  f->btnPrePage->click();
  EXPECT_EQ(PageIndex(), 0);
  EXPECT_FALSE(f->btnPrePage->isEnabled());
  f->MenuPreviousPage();  // on the first page: nothing
  EXPECT_EQ(PageIndex(), 0);

  // A frame added to page 0 takes the second title back: one page is left.
  f->btnAddTitleFrame->click();
  EXPECT_EQ(pickers, 1);
  EXPECT_EQ(Page()->GetTitleCount(), 2);
  EXPECT_EQ(DMGetMenuCount(doc), 1);
  EXPECT_EQ(PageIndex(), 0);
  EXPECT_TRUE(f->btnEdit->isEnabled());
  EXPECT_FALSE(f->btnNextPage->isEnabled());
  EXPECT_FALSE(f->btnAddTitleFrame->isEnabled());

  // The new frame is the editor's selection: Edit and Delete act on it
  // without a click, and Delete takes it off again.
  ASSERT_EQ(DMGetSelectedType(f->MenuInstance()), MenuSelectFrame);
  ASSERT_EQ(DMGetSelectedIndex(f->MenuInstance()), 1);
  const Gdiplus::RectF frameShown = f->MenuInstance()->View()->SelectionRect();
  EXPECT_GT(frameShown.Width, 0.0f);
  ASSERT_TRUE(f->btnDelete->isEnabled());
  PickNext(1);
  f->btnEdit->click();
  EXPECT_EQ(pickerKinds_, std::vector<int>{MenuTitleFrame});
  EXPECT_EQ(Page()->GetFrameItem(1)->id, DMGetMenuResourceID(MenuTitleFrame, 1));
  EXPECT_EQ(DMGetSelectedIndex(f->MenuInstance()), 1);
  f->btnDelete->click();
  EXPECT_EQ(Page()->GetTitleCount(), 1);
  EXPECT_EQ(DMGetMenuCount(doc), 2);
  EXPECT_TRUE(f->btnNextPage->isEnabled());
  EXPECT_FALSE(f->btnDelete->isEnabled());

  // Leaving and coming back binds the remembered page while it exists.
  f->btnNextPage->click();
  f->btnAddMoive->click();
  f->btnMenu->click();
  EXPECT_EQ(PageIndex(), 1);
  f->btnAddMoive->click();
  DMDelTitle(1, doc);
  ASSERT_EQ(DMGetMenuCount(doc), 1);
  f->btnMenu->click();
  EXPECT_EQ(PageIndex(), 0);
  EXPECT_EQ(f->MenuPageIndex(), 0);
}

TEST_F(MenuPageTest, PageMusicAsksBeforeReplacingOrDeletingAndKeepsEditAndPageAlike) {
  TfrmDiscwright* f = OpenMenuPage(1);
  CDVDDocument* doc = f->Document();
  const QString folder = Scratch("music");
  QDir().mkpath(folder);
  const auto wav = [&](const char* name) {
    fixtures::WriteWav(scratch_ / "music" / name, 22050, 2, 22050 * 3, [](int i, int) { return int16_t((i % 40) * 300); });
    return folder + "/" + name;
  };
  const QString first = wav("first.wav"), second = wav("second.wav");
  const QString fake = folder + "/fake.mp3";
  QFile(fake).open(QIODevice::WriteOnly);
  const auto pageMusic = [&] { return QString::fromUtf16(DMGetMenuMusic(0, doc)); };

  {
    kit::PromptScript script;
    script.AnswerFile(first);
    f->ChooseMenuMusic();
    EXPECT_EQ(pageMusic(), first);
    EXPECT_EQ(f->beAddMusic->text(), first);
    EXPECT_TRUE(f->btnEdtMusic->isEnabled());
    EXPECT_TRUE(f->btnDelMusic->isEnabled());
    EXPECT_EQ(f->Folder(TfrmDiscwright::fdMusicOpen), folder);
    EXPECT_EQ(QString::fromStdU16String(win32::IniFile(f->ConfigPath().toStdString())
                                            .ReadString(u"DW_CONFIG", u"Default Music Open Dir", u"")),
              folder);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].folder, docs_);  // the remembered folder at the time
  }
  struct Case {
    QString file;
    int answer;        // to the replace question
    QString expected;  // the page's music and the edit afterwards
    QStringList messages;
  };
  const QString replace = "Are you sure about replacing the default music %1 with %2?";
  const Case cases[] = {
      {second, IDNO, first, {replace.arg(first, second)}},
      {fake, IDYES, first, {replace.arg(first, fake), "Failed to add the music " + fake + " to the menu"}},
      {second, IDYES, second, {replace.arg(first, second)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    kit::PromptScript script;
    script.AnswerFile(c.file);
    script.Answer(c.answer);
    f->ChooseMenuMusic();
    EXPECT_EQ(Texts(script), c.messages);
    EXPECT_EQ(pageMusic(), c.expected);
    EXPECT_EQ(f->beAddMusic->text(), c.expected);
    EXPECT_TRUE(f->btnEdtMusic->isEnabled());
  }

  // The music dialog in its menu mode, on the page's music.
  {
    kit::PromptScript quiet;
    kit::testing::OnNextModal([&](TSkinForm* form) {
      auto* dialog = dynamic_cast<TfrmMusicEdt*>(form);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->Mode(), 1);
      kit::testing::SaveGrab(dialog, "discwright-menu-music");
      EXPECT_EQ(CaptionFaults(dialog), "");
      dialog->SetModalResult(mrOk);
    });
    f->btnEdtMusic->click();
    EXPECT_TRUE(Texts(quiet).isEmpty());
  }

  // Deleting asks first.
  for (const int answer : {IDNO, IDYES}) {
    kit::PromptScript script;
    script.Answer(answer);
    f->btnDelMusic->click();
    EXPECT_EQ(Texts(script), QStringList{"Are you sure about deleting the music from this menu?"});
    EXPECT_EQ(pageMusic(), answer == IDYES ? QString() : second);
  }
  EXPECT_TRUE(f->beAddMusic->text().isEmpty());
  EXPECT_FALSE(f->btnEdtMusic->isEnabled());

  // A refused file on a page without music empties the edit.
  kit::PromptScript script;
  script.AnswerFile(fake);
  f->ChooseMenuMusic();
  EXPECT_EQ(Texts(script), QStringList{"Failed to add the music " + fake + " to the menu"});
  EXPECT_TRUE(f->beAddMusic->text().isEmpty());
  EXPECT_TRUE(pageMusic().isEmpty());
  EXPECT_FALSE(f->btnDelMusic->isEnabled());
}

TEST_F(MenuPageTest, TemplatesAndLayoutsSaveApplyAndDeleteByTheirIds) {
  TfrmDiscwright* f = OpenMenuPage(1);
  ExplorerInstance* templates = f->TemplateExplorer();
  ExplorerInstance* layouts = f->LayoutExplorer();
  const int builtInTemplates = DMGetMenuTemplateCount(1);
  const int builtInLayouts = DMGetMenuResourceCount(MenuWideLayout);
  ASSERT_TRUE(WaitForItems(templates, builtInTemplates));
  ASSERT_TRUE(WaitForItems(layouts, builtInLayouts));
  kit::PromptScript script;  // no question is asked below

  // "Set defalut" without a selection does nothing.
  const int defaultTemplate = DMGetDefaultMenuTemplate(1);
  f->btnSetDefTemplate->setEnabled(true);
  f->btnSetDefTemplate->click();
  EXPECT_EQ(DMGetDefaultMenuTemplate(1), defaultTemplate);

  // Saving adds a user template and a user layout to library and list.
  DMSetBackgroundColor(0xFF102030, f->MenuInstance());
  f->btnSaveTemplate->click();
  DMSetBackgroundColor(0xFF405060, f->MenuInstance());
  f->btnSaveLayout->click();
  ASSERT_EQ(DMGetMenuTemplateCount(1), builtInTemplates + 1);
  ASSERT_EQ(DMGetMenuResourceCount(MenuWideLayout), builtInLayouts + 1);
  ASSERT_TRUE(WaitForItems(templates, builtInTemplates + 1));
  ASSERT_TRUE(WaitForItems(layouts, builtInLayouts + 1));

  // The Delete key took the first thumbnail off the list alone: positions
  // now differ from the library's, ids still name the right items.
  ASSERT_GT(builtInTemplates, 0);
  KESetSelectedIndex(0, templates);
  OrvoDeleteSelClip(templates);
  ASSERT_TRUE(WaitForItems(templates, builtInTemplates));
  const int userItem = KEGetClipCount(templates) - 1;
  struct Select {
    int item;
    bool deletable;
  };
  for (const Select s : {Select{userItem, true}, Select{0, false}}) {
    TfrmDiscwright::TemplateExplorerCallback(10000, 1, s.item, f);
    EXPECT_EQ(f->btnDelTemplate->isEnabled(), s.deletable) << s.item;
    EXPECT_TRUE(f->btnSetDefTemplate->isEnabled());
  }
  TfrmDiscwright::TemplateExplorerCallback(10000, 0, 0, f);
  EXPECT_FALSE(f->btnDelTemplate->isEnabled());
  EXPECT_FALSE(f->btnSetDefTemplate->isEnabled());

  // A double click applies the template it names.
  const int savedTemplate = DMGetMenuTemplateID(1, builtInTemplates);
  f->btnEdit->setEnabled(true);
  TfrmDiscwright::TemplateExplorerCallback(10003, userItem, 0, f);
  EXPECT_EQ(Page()->GetBgColor(), 0xFF102030u);
  EXPECT_FALSE(f->btnEdit->isEnabled());
  TfrmDiscwright::TemplateExplorerCallback(10003, -1, 0, f);  // empty space

  KESetSelectedIndex(userItem, templates);
  f->btnSetDefTemplate->setEnabled(true);
  f->btnSetDefTemplate->click();
  EXPECT_EQ(DMGetDefaultMenuTemplate(1), savedTemplate);
  f->btnDelTemplate->setEnabled(true);
  f->btnDelTemplate->click();
  EXPECT_EQ(DMGetMenuTemplateCount(1), builtInTemplates);
  EXPECT_EQ(TemplateIndexOfId(1, savedTemplate), -1);
  EXPECT_FALSE(f->btnDelTemplate->isEnabled());

  // Layouts: the user's own is deletable, a built-in one is not.
  const int userLayout = builtInLayouts;
  TfrmDiscwright::LayoutExplorerCallback(10000, 1, userLayout, f);
  EXPECT_TRUE(f->btnDelLayout->isEnabled());
  ASSERT_GT(builtInLayouts, 0);
  TfrmDiscwright::LayoutExplorerCallback(10000, 1, 0, f);
  EXPECT_FALSE(f->btnDelLayout->isEnabled());
  f->btnDelete->setEnabled(true);
  TfrmDiscwright::LayoutExplorerCallback(10003, 0, 0, f);
  EXPECT_FALSE(f->btnDelete->isEnabled());
  KESetSelectedIndex(userLayout, layouts);
  f->btnDelLayout->setEnabled(true);
  f->btnDelLayout->click();
  EXPECT_EQ(DMGetMenuResourceCount(MenuWideLayout), builtInLayouts);
  EXPECT_TRUE(WaitForItems(layouts, builtInLayouts));
  EXPECT_TRUE(script.Calls().empty());
}

TEST_F(MenuPageTest, TheAspectSwitchAsksThenRebuildsThePagesAndLists) {
  TfrmDiscwright* f = OpenMenuPage(1);
  CDVDDocument* doc = f->Document();
  ASSERT_EQ(DMGetDVDAspect(doc), 1);
  TextNext("Kept");
  f->btnAddText->click();
  const int texts = Page()->GetMenuTextCount();
  f->chkShowGrid->setChecked(true);
  PickNext(0);
  f->btnUpdateBg->click();
  ASSERT_TRUE(WaitForItems(f->TemplateExplorer(), DMGetMenuTemplateCount(1)));
  kit::testing::SaveGrab(f, "discwright-menu-16x9");
  EXPECT_EQ(CaptionFaults(f), "");

  // The current aspect: nothing at all.
  {
    kit::PromptScript script;
    f->cmbTemplateType->setCurrentIndex(1);
    f->cmbTemplateType->setCurrentIndex(0);
  }
  // Cancel puts the list back and keeps the page with its edits.
  {
    kit::PromptScript script;
    script.Answer(IDCANCEL);
    CMenuDocument* page = Page();
    f->cmbTemplateType->setCurrentIndex(1);
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].text,
              "The parameters are not compatible with the menu setting. Some setting information may be lost if "
              "the process continues.");
    EXPECT_EQ(f->cmbTemplateType->currentIndex(), 0);
    EXPECT_EQ(DMGetDVDAspect(doc), 1);
    EXPECT_EQ(Page(), page);
    EXPECT_EQ(Page()->GetMenuTextCount(), texts);
  }
  // OK rebuilds for 4:3 and refills both lists.
  kit::PromptScript script;
  script.Answer(IDOK);
  f->btnEdit->setEnabled(true);
  f->cmbTemplateType->setCurrentIndex(1);
  EXPECT_EQ(DMGetDVDAspect(doc), 2);
  EXPECT_EQ(Page(), DMGetMenuDocumentFromDVD(0, doc));
  EXPECT_EQ(Page()->GetAspect(), 2);
  EXPECT_EQ(f->MenuPageIndex(), 0);
  EXPECT_FALSE(f->btnEdit->isEnabled());
  EXPECT_FALSE(f->Clean());
  EXPECT_TRUE(WaitForItems(f->TemplateExplorer(), DMGetMenuTemplateCount(0)));
  EXPECT_TRUE(WaitForItems(f->LayoutExplorer(), DMGetMenuResourceCount(MenuNormalLayout)));
  EXPECT_FALSE(f->btnNextPage->isEnabled());
  EXPECT_FALSE(f->btnAddTitleFrame->isEnabled());

  // Items picked now use the 4:3 background list.
  pickerKinds_.clear();
  PickNext(0);
  f->btnUpdateBg->click();
  EXPECT_EQ(pickerKinds_, std::vector<int>{MenuNormalBackground});
  DMSetBackgroundColor(0xFF000000, f->MenuInstance());
  f->cmbBgColor->setCurrentIndex(f->cmbBgColor->findText("Navy"));
  EXPECT_EQ(Page()->GetBgColor(), 0xFF000080u);
  kit::testing::SaveGrab(f, "discwright-menu-4x3");
  EXPECT_EQ(CaptionFaults(f), "");
}

}  // namespace
