// The menu dialogs against the real DVD library, its resource store in the
// test's scratch folder; prompts and file dialogs are scripted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cstring>
#include <filesystem>

#include "Countries.h"
#include "Explorer.h"
#include "MenuResMgr.h"
#include "MenuLists.h"
#include "MenuText.h"
#include "QVDVDMenu.h"
#include "ResourceSel.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "test_paths.h"
#include "win32/uiharness.h"

namespace {
using kit::testing::CaptionFaults;


// Gives the tests a menu store of their own in a scratch folder. The resource manager is dropped
// before the store path changes, on the way in and on the way out, so that no test works on the
// manager of the one before.
class MenuDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testsupport::ScratchDir();
    setenv("QV_USER_DIR", scratch_.c_str(), 1);
    DeleteMenuResMgr();
    SetMenuStorePath((scratch_ / kMenuStoreName).string());
  }
  void TearDown() override {
    DeleteMenuResMgr();
    SetMenuStorePath({});
    unsetenv("QV_USER_DIR");
  }
  QString Scratch(const std::string& name) const { return QString::fromStdString((scratch_ / name).string()); }
  // Writes a plain 120 by 90 picture; Qt takes the file format from the name's extension.
  QString MakePicture(const std::string& name, QColor color) const {
    QImage image(120, 90, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = Scratch(name);
    image.save(path);
    return path;
  }
  // Thumbnails enter the explorer from its decode thread.
  bool WaitForItems(ExplorerInstance* e, int n) {
    // The count must match exactly, so an item too many fails the wait just as a missing one does.
    return ui_.PumpUntil([&] { return KEGetClipCount(e) == n; });
  }
  // File dialogs are recorded in the same script; they are left out here so that a test can
  // compare the messages alone.
  static std::vector<QString> Messages(const kit::PromptScript& script) {
    std::vector<QString> out;
    for (const auto& c : script.Calls())
      if (c.kind == kit::PromptCall::Message) out.push_back(c.text);
    return out;
  }

  win32::testing::UiHarness ui_;
  std::filesystem::path scratch_;
};

// ---- countries ---------------------------------------------------------------

TEST_F(MenuDialogsTest, CountriesOpenOnTheUnitedStatesAndGiveTheStandardOfTheChosenRow) {
  kit::PromptScript script;
  TfrmCountries form(nullptr);
  // SelectedStandard gives -1 without a selection, so a -2 left over would show that the modal
  // step below did not run.
  int rows = 0, standard = -2;
  QString current;
  // The step is registered first because ShowModal blocks: it runs while the dialog is open and
  // has to end it by a click.
  kit::testing::OnNextModal([&](TSkinForm*) {
    rows = form.lbCountries->count();
    current = form.lbCountries->currentItem()->text();
    standard = form.SelectedStandard();
    kit::testing::SaveGrab(&form, "dw_countries");
    EXPECT_EQ(CaptionFaults(&form), "");
    form.btnOK->click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(rows, 214);
  EXPECT_EQ(current, "United States");
  EXPECT_EQ(standard, DVDStandardNTSC);

  // The dialog is closed by now, but its list still answers, so the standard can be checked for
  // another row without a second modal run.
  const auto germany = form.lbCountries->findItems("Germany", Qt::MatchExactly);
  ASSERT_EQ(germany.size(), 1);
  form.lbCountries->setCurrentItem(germany.front());
  EXPECT_EQ(form.SelectedStandard(), DVDStandardPAL);
}

TEST_F(MenuDialogsTest, CountriesWithoutASelectionAskForOne) {
  kit::PromptScript script;
  TfrmCountries form(nullptr);
  kit::testing::OnNextModal([&](TSkinForm*) {
    form.lbCountries->clearSelection();
    // This OK must be refused. The second button then ends the dialog, and the single message
    // expected below shows that cancelling adds none.
    form.btnOK->click();
    EXPECT_TRUE(form.isVisible());
    form.RzBmpButton2->click();
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(Messages(script), std::vector<QString>{"Please select a country or territory."});
  EXPECT_EQ(form.SelectedStandard(), -1);
}

TEST_F(MenuDialogsTest, ChoosingACountryStoresItsStandardInTheDocument) {
  kit::PromptScript script;
  CDVDDocument* doc = DMCreateDVDDocument(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  struct Case {
    QString country;
    bool ok;
    QString name;
    int stored;
  };
  // The three cases share one document and depend on their order: Germany stores PAL, the
  // cancelled dialog returns an empty name and leaves PAL in place, and the United States replaces
  // it with NTSC.
  for (const Case& c : {Case{"Germany", true, "PAL", DVDStandardPAL}, Case{"Germany", false, "", DVDStandardPAL},
                        Case{"United States", true, "NTSC", DVDStandardNTSC}}) {
    kit::testing::OnNextModal([&](TSkinForm* f) {
      auto* form = static_cast<TfrmCountries*>(f);
      form->lbCountries->setCurrentItem(form->lbCountries->findItems(c.country, Qt::MatchExactly).value(0));
      (c.ok ? form->btnOK : form->RzBmpButton2)->click();
    });
    EXPECT_EQ(ChooseStandardByCountry(nullptr, doc), c.name) << c.country.toStdString();
    EXPECT_EQ(DMGetDVDStandard(doc), c.stored) << c.country.toStdString();
  }
  DMDestroyDVDDocument(doc);
}

// ---- resource picker ---------------------------------------------------------

TEST_F(MenuDialogsTest, PickerRefusesOkWithoutASelectionAndKeepsBuiltInFramesLocked) {
  kit::PromptScript script;
  // The scratch store holds no imports yet, so this count is that of the built-in frames.
  const int builtIn = DMGetMenuResourceCount(2);
  ASSERT_GT(builtIn, 0);
  TfrmResourceSel form(nullptr, 2);
  kit::testing::OnNextModal([&](TSkinForm*) {
    // Selecting row 0 further down needs the items to be there, and they arrive from another
    // thread.
    EXPECT_TRUE(WaitForItems(form.Explorer(), builtIn));
    EXPECT_EQ(form.lblResTitle->text(), "Title Frame");
    EXPECT_TRUE(form.seX->isVisible());
    form.btnOK->click();
    form.ExplorerNotice(ExplorerDoubleClick, -1, 0);  // empty space
    EXPECT_TRUE(form.isVisible());
    KESetSelectedIndex(0, form.Explorer());
    // The notice is delivered by hand, with param 1 for a selection and 0 as the row, so the
    // checks below do not hang on when the explorer sends its own.
    form.ExplorerNotice(ExplorerSelectionChanged, 1, 0);
    EXPECT_FALSE(form.btnDel->isEnabled());
    EXPECT_FALSE(form.btnSet->isEnabled());
    EXPECT_FALSE(form.seW->isEnabled());
    // A built-in frame is locked but shown.
    EXPECT_FALSE(form.imgBorder1->pixmap().isNull());
    kit::testing::SaveGrab(&form, "dw_resourcesel_kind2");
    EXPECT_EQ(CaptionFaults(&form), "");
    form.btnOK->click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(Messages(script), std::vector<QString>{"Please select one resource."});
  // After OK the selection can still be read, and it gives the library's id rather than the row.
  EXPECT_EQ(form.SelectedID(), DMGetMenuResourceID(2, 0));
}

TEST_F(MenuDialogsTest, PickerImportsFramesEditsTheirAreaAndDeletesThemWithoutAQuestion) {
  kit::PromptScript script;
  const int builtIn = DMGetMenuResourceCount(2);
  TfrmResourceSel form(nullptr, 2);
  kit::testing::OnNextModal([&](TSkinForm*) {
    // The answer is queued before the click, because the click opens the file dialog and uses it
    // up at once.
    script.AnswerFile(MakePicture("one.png", Qt::red));
    form.btnImport->click();
    script.AnswerFile(MakePicture("two.png", Qt::blue));
    form.btnImport->click();
    EXPECT_TRUE(WaitForItems(form.Explorer(), builtIn + 2));
    EXPECT_EQ(DMGetMenuResourceCount(2), builtIn + 2);
    // Two calls for two imports means both were file dialogs and that a successful import shows no
    // message.
    ASSERT_EQ(script.Calls().size(), 2u);
    EXPECT_EQ(script.Calls()[0].caption, "Frame Image(*.png)|*.png");

    // Rows count from 0: with 10 built-in frames the two imports are rows 10 and 11, and 11 is
    // builtIn + 1.
    const int last = builtIn + 1;
    KESetSelectedIndex(last, form.Explorer());
    form.ExplorerNotice(ExplorerSelectionChanged, 1, last);
    EXPECT_TRUE(form.btnDel->isEnabled());
    EXPECT_TRUE(form.btnSet->isEnabled());
    EXPECT_EQ(form.seW->maximum(), DMGetFrameMaxWidth(form.SelectedID()));
    // The spin boxes clamp to the frame's maxima, so the numbers stay well inside the 120 by 90
    // picture: 10 + 60 is 70 and 8 + 40 is 48.
    form.seX->setValue(10);
    form.seY->setValue(8);
    form.seW->setValue(60);
    form.seH->setValue(40);
    form.btnSet->click();
    const SpumuxButton area = DMGetFrameValidateRect(form.SelectedID());
    EXPECT_EQ(area, (SpumuxButton{10, 8, 60, 40}));
    kit::testing::SaveGrab(&form, "dw_resourcesel_kind2_user");
    EXPECT_EQ(CaptionFaults(&form), "");

    // No answer is scripted for a question here, and the message list at the end must hold nothing
    // but the note about the area.
    form.btnDel->click();
    EXPECT_TRUE(WaitForItems(form.Explorer(), builtIn + 1));
    EXPECT_EQ(DMGetMenuResourceCount(2), builtIn + 1);
    EXPECT_FALSE(form.btnDel->isEnabled());
    EXPECT_FALSE(form.seX->isEnabled());
    EXPECT_TRUE(form.imgBorder1->pixmap().isNull());  // not the deleted frame's
    form.btnCancel->click();
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  const auto messages = Messages(script);
  EXPECT_EQ(messages, std::vector<QString>{"Set the title frame area."});
}

TEST_F(MenuDialogsTest, PickerReportsAFileTheLibraryRefusesAndLeavesTheStoreAlone) {
  kit::PromptScript script;
  const int builtIn = DMGetMenuResourceCount(5);
  // The name fits the filter but the content is text, so the refusal has to come from the
  // library's look at the data.
  const QString bogus = Scratch("not-a-picture.png");
  {
    FILE* f = fopen(bogus.toLocal8Bit().constData(), "wb");
    fputs("plain text, not a picture", f);
    fclose(f);
  }
  TfrmResourceSel form(nullptr, 5);
  kit::testing::OnNextModal([&](TSkinForm*) {
    EXPECT_EQ(form.lblResTitle->text(), "Play Button");
    EXPECT_FALSE(form.seX->isVisible());
    script.AnswerFile(bogus);
    form.btnImport->click();
    // This file was not created at all. It must be refused like the unreadable one, with a message
    // of its own.
    script.AnswerFile(Scratch("missing.png"));
    form.btnImport->click();
    EXPECT_TRUE(WaitForItems(form.Explorer(), builtIn));
    kit::testing::SaveGrab(&form, "dw_resourcesel_kind5");
    EXPECT_EQ(CaptionFaults(&form), "");
    form.btnCancel->click();
  });
  form.ShowModal();
  EXPECT_EQ(DMGetMenuResourceCount(5), builtIn);
  const auto messages = Messages(script);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].startsWith("The file could not be imported"));
  EXPECT_EQ(script.Calls()[0].caption, "Play Button Image(*.png)|*.png");
}

// Removing a thumbnail from the explorer alone (the template list's Delete
// key) shifts positions; questions go by the item's id, so a built-in item
// never looks like the user's own.
TEST_F(MenuDialogsTest, ListItemsAreJudgedByTheirIdNotTheirPosition) {
  // The pointer from utf16() belongs to a temporary string, which lives until the end of this
  // whole expression and so through the call.
  ASSERT_GE(DMAddMenuResource(2, reinterpret_cast<const WCHAR*>(MakePicture("own.png", Qt::green).utf16()), 1), 0);
  const int frames = DMGetMenuResourceCount(2);
  // The user's frame needs at least one built-in frame in front of it, or removing row 0 would
  // remove the frame under test.
  ASSERT_GE(frames, 2);
  QWidget panel;
  tagExplorerInstanceInfo info{};
  info.parent = win32::WidgetWindow(&panel);
  ExplorerInstance* frameList = OrvoCreateExplorer(&info);
  FillResourceList(frameList, 2);
  ASSERT_TRUE(WaitForItems(frameList, frames));

  // Takes the thumbnail out of the list while the library keeps the frame. With 5 frames the
  // user's own was row 4 and is now row 3, yet its id must still lead to library index 4.
  OrvoDeleteClip(0, frameList);
  ASSERT_TRUE(WaitForItems(frameList, frames - 1));
  const int own = frames - 2;  // the user's frame, one place earlier now
  EXPECT_TRUE(IsUserResourceItem(frameList, 2, own));
  EXPECT_EQ(ResourceIndexOfId(2, ReservedIdOf(frameList, own)), frames - 1);
  for (int i = 0; i < own; ++i) EXPECT_FALSE(IsUserResourceItem(frameList, 2, i)) << i;
  EXPECT_FALSE(IsUserResourceItem(frameList, 2, frames));  // past the end
  EXPECT_FALSE(IsUserTemplateItem(frameList, 1, 0));       // no template has a frame's id
  EXPECT_EQ(ReservedIdOf(frameList, -1), -1);
  // The explorer has to go before the panel, which is destroyed at the end of the test.
  OrvoDestroyExplorer(frameList);
}

// ---- menu text ---------------------------------------------------------------

TEST_F(MenuDialogsTest, MenuTextSavesACleanRecordWithinItsFields) {
  TfrmMenuText form(nullptr);
  EXPECT_EQ(form.mmCaption->toPlainText(), "It is menu text.");
  EXPECT_EQ(form.cmbFont->currentText(), "Arial");
  EXPECT_EQ(form.tbTransparent->Position(), 255);
  // That makes 604 characters, of which 511 may be kept, so the word at the end must be cut off.
  form.mmCaption->setPlainText(QString(600, 'x') + "tail");
  form.cmbFont->setCurrentText("Arial");
  form.SelectColor(0x0000FF);  // red
  form.tbTransparent->SetPosition(128);
  form.chkBold->setChecked(true);
  form.chkStrikeOut->setChecked(true);
  form.seFontSz->setValue(30);

  MenuText record;
  // Filling the record with a pattern other than 0 makes a byte that Save leaves unwritten show up
  // in the checks below.
  std::memset(&record, 0xCD, sizeof record);
  form.Save(record);
  // The dialog's colour has red in the low byte, the record's has it below the alpha: 0x0000FF
  // with a position of 128 (0x80) becomes 0x80FF0000.
  EXPECT_EQ(record.font.color, 0x80FF0000u);
  // Bold is 1 and strike-out is 8; the styles left unchecked must add no bits.
  EXPECT_EQ(record.font.style, 1 | 8);
  EXPECT_EQ(record.font.size, 30);
  EXPECT_EQ(QString::fromUtf16(record.caption, 511), QString(511, 'x'));
  // Every byte past the caption's text, the face's text and the numbers is 0.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  // Characters take two bytes, so the 511 kept ones end at byte 1022 and the zeros start there.
  // The face name Arial ends at byte 10 in the same way.
  for (size_t i = 511 * 2; i < sizeof record.caption; ++i) EXPECT_EQ(bytes[i], 0) << i;
  const auto* face = reinterpret_cast<const uint8_t*>(record.font.face);
  for (size_t i = 5 * 2; i < sizeof record.font.face; ++i) EXPECT_EQ(face[i], 0) << i;
  EXPECT_EQ(record.font.reserved, 0);
  EXPECT_EQ(record.pos.x, 0.0);
  EXPECT_EQ(record.pos.y, 0.0);

  // And back: a second dialog shows what the first saved.
  TfrmMenuText again(nullptr);
  again.Load(record);
  EXPECT_EQ(again.SelectedColor(), 0x0000FFu);
  EXPECT_EQ(again.tbTransparent->Position(), 128);
  EXPECT_TRUE(again.chkBold->isChecked());
  EXPECT_FALSE(again.chkItalic->isChecked());
  EXPECT_TRUE(again.mmCaption->font().strikeOut());
  EXPECT_EQ(again.mmCaption->toPlainText().size(), 511);
}

TEST_F(MenuDialogsTest, MenuTextRefusesAnEmptyText) {
  kit::PromptScript script;
  TfrmMenuText form(nullptr);
  kit::testing::OnNextModal([&](TSkinForm*) {
    kit::testing::SaveGrab(&form, "dw_menutext");
    EXPECT_EQ(CaptionFaults(&form), "");
    form.mmCaption->clear();
    form.btnOK->click();
    // The refused OK leaves the same dialog open, so the text can be mended and accepted without
    // showing it again.
    EXPECT_TRUE(form.isVisible());
    form.mmCaption->setPlainText("Chapter one");
    form.btnOK->click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(Messages(script), std::vector<QString>{"The menu text cannot be left blank"});
}

}  // namespace
