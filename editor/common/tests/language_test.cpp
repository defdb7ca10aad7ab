// The language table: the file format and its damaged forms, and the walk
// that keys each window's texts by ownership.
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QLabel>

#include "kit/Folders.h"
#include "kit/Log.h"
#include "kit/MultiLanguage.h"
#include "kit/PictureButton.h"
#include "kit/SkinForm.h"
#include "kit_fixture.h"
#include "qvlog.h"

namespace {

// Builds .blf bytes: C, R, then the cells given (texts with a NUL, or raw
// cells with the length written as given).
struct Blf {
  QByteArray bytes;
  // C counts the languages without the key column, and R counts the rows with the header, so
  // Blf(2, 3) takes three rows of three cells. Neither is checked against the cells added later,
  // which is what lets the tests build damaged files.
  Blf(int32_t c, int32_t r) {
    Int(c);
    Int(r);
  }
  // Copies the four bytes in the machine's own byte order.
  Blf& Int(int32_t v) {
    bytes.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  // The length is in bytes and includes the NUL: "Add" gives (3 + 1) * 2 = 8, followed by six
  // bytes of text and two of zero.
  Blf& Cell(const QString& text) {
    Int(static_cast<int32_t>((text.size() + 1) * 2));
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    return *this;
  }
  // Writes the length as given, even when it does not fit the body.
  Blf& Raw(int32_t len, const QByteArray& body) {
    Int(len);
    bytes.append(body);
    return *this;
  }
  Blf& Row(std::initializer_list<QString> cells) {
    for (const auto& c : cells) Cell(c);
    return *this;
  }
  // Replaces whatever the path held before, so one file name can serve a whole series of cases.
  // Returning the path lets the call stand inside Load.
  QString Save(const QString& path) const {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
};

class LanguageTest : public KitTest {
 protected:
  TMultiLanguage table;
};

// A form: a panel holding a button, a frame with its own button, a label,
// an edit and a menu.
struct SampleForm {
  // Has to stay the first member: the ones below are created with &form, directly or through the
  // panel or frame, as their parent. Qt deletes them with it, so the raw pointers are valid as
  // long as the form is.
  TSkinForm form{nullptr, "frmSample"};
  QWidget* panel = new QWidget(&form);
  // Sits on a panel, which adds no level to the key: frmSample.btnAddMoive.
  TPictureButton* btnAdd = new TPictureButton(panel, "btnAddMoive");
  TKitFrame* frame = new TKitFrame(&form, "FraTextEffect1");
  // Sits in a frame, which does add a level: frmSample.FraTextEffect1.btnAdd.
  QPushButton* frameBtn = new QPushButton(frame);
  QLabel* label = new QLabel(&form);
  QLineEdit* edit = new QLineEdit(&form);
  QMenu* menu = new QMenu(&form);
  QAction* item = menu->addAction("&New");
  SampleForm() {
    // The tests call Translate themselves; a translation on show would change the texts behind
    // their back.
    form.translateOnShow = false;
    panel->setObjectName("pnlTop");
    frameBtn->setObjectName("btnAdd");
    frameBtn->setText("Add");
    label->setObjectName("lblTitle");
    label->setText("Title");
    edit->setObjectName("edtName");
    edit->setText("Name");
    btnAdd->SetCaption("Add file");
    btnAdd->setToolTip("Add media");
    menu->setObjectName("pmFile");
    item->setObjectName("miNew");
    form.setWindowTitle("Sample");
  }
};

}  // namespace

TEST_F(LanguageTest, BeforeAnyLoadTheTableHoldsOnlyItsHeader) {
  EXPECT_EQ(table.LanguageCount(), 1);
  // Columns are counted from the key column, languages from the first language. The count is
  // therefore 1 although columns 0 and 1 both exist, and English is language 0 in column 1.
  EXPECT_EQ(table.Column(0), QStringList{"Caption ID"});
  EXPECT_EQ(table.Column(1), QStringList{"English"});
  EXPECT_EQ(table.IndexOfLanguage("English"), 0);
  EXPECT_EQ(table.DefaultLanguage, "English");
}

TEST_F(LanguageTest, LoadsColumnsAndAWiderTableGivesWayToANarrowerOne) {
  Blf wide(2, 3);
  wide.Row({"Caption ID", "English", "Deutsch"}).Row({"frmA.btnX.Caption", "Go", "Los"}).Row({"frmA.Caption", "A", "B"});
  ASSERT_TRUE(table.Load(wide.Save(Scratch("wide.blf"))));
  EXPECT_EQ(table.LanguageCount(), 2);
  EXPECT_EQ(table.Column(2), (QStringList{"Deutsch", "Los", "B"}));
  // Deutsch is language 1 and stands in column 2.
  EXPECT_EQ(table.IndexOfLanguage("Deutsch"), 1);
  EXPECT_EQ(table.IndexOfLanguage("deutsch"), 0);  // exact comparison
  // An unknown name gives 0, the same as the first language, so the result alone does not tell
  // whether the name was found.
  EXPECT_EQ(table.IndexOfLanguage("Klingon"), 0);

  Blf narrow(1, 2);
  narrow.Row({"Caption ID", "English"}).Row({"k", "v"});
  ASSERT_TRUE(table.Load(narrow.Save(Scratch("narrow.blf"))));
  // Nothing of the wider table may remain: the count drops from 2 to 1 and the old keys are gone.
  EXPECT_EQ(table.LanguageCount(), 1);
  EXPECT_EQ(table.Column(0), (QStringList{"Caption ID", "k"}));

  // A cell without a NUL gives exactly its bytes as text.
  Blf raw(1, 1);
  // Six bytes are three UTF-16 units, so the text is "abc" with no terminator to strip. The size
  // is passed because the literal contains zero bytes, at which it would otherwise be cut off.
  raw.Cell("Caption ID").Raw(6, QByteArray("a\0b\0c\0", 6));
  ASSERT_TRUE(table.Load(raw.Save(Scratch("raw.blf"))));
  EXPECT_EQ(table.Column(1), QStringList{"abc"});
}

TEST_F(LanguageTest, DamagedFilesAreRefusedAndTheTableKept) {
  // Loaded first so that every refused file below can be checked for leaving these two rows
  // untouched.
  Blf good(1, 2);
  good.Row({"Caption ID", "English"}).Row({"frmA.Caption", "A"});
  ASSERT_TRUE(table.Load(good.Save(Scratch("good.blf"))));

  // The damage is in the counts (33 languages, a million rows with no data behind them), in a
  // cell's length (3 is no whole number of two-byte units, 40 is more than the two bytes that
  // follow) or in a last row lacking its second cell.
  const struct {
    const char* name;
    Blf blf;
  } cases[] = {
      {"too many languages", Blf(33, 0)},
      {"negative languages", Blf(-1, 0)},
      {"negative rows", Blf(1, -1)},
      {"rows past the end", Blf(1, 1000000)},
      {"odd cell", Blf(1, 1).Cell("Caption ID").Raw(3, QByteArray("abc", 3))},
      {"negative cell", Blf(1, 1).Cell("Caption ID").Raw(-2, QByteArray("ab", 2))},
      {"cell past the end", Blf(1, 1).Cell("Caption ID").Raw(40, QByteArray("a\0", 2))},
      {"truncated row", Blf(1, 2).Row({"Caption ID", "English"}).Cell("k")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    // A refusal must also fill in the reason, whichever check caught it.
    EXPECT_FALSE(table.Load(c.blf.Save(Scratch("bad.blf")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(table.Column(0), (QStringList{"Caption ID", "frmA.Caption"}));
    EXPECT_EQ(table.Column(1), (QStringList{"English", "A"}));
  }
  // Five bytes are less than the two counts of four bytes each, so even the header cannot be read.
  QFile::resize(Scratch("bad.blf"), 5);
  EXPECT_FALSE(table.Load(Scratch("bad.blf")));
  EXPECT_FALSE(table.Load(Scratch("missing.blf")));
  EXPECT_EQ(table.Column(1), (QStringList{"English", "A"}));
}

TEST_F(LanguageTest, TranslateKeysByFormFramesAndControls) {
  Blf blf(2, 9);
  // The row "frmSample.btnAdd.Caption" is a trap: it would match the button in the frame if the
  // frame's level were left out of the key.
  blf.Row({"Caption ID", "English", "Deutsch"})
      .Row({"FRMSAMPLE.BTNADDMOIVE.HINT", "Add a file", "Datei"})  // any letter case
      .Row({"frmSample.btnAddMoive.Caption", "Add", "Dazu"})
      .Row({"frmSample.FraTextEffect1.btnAdd.Caption", "Add text", "Text"})
      .Row({"frmSample.btnAdd.Caption", "wrong level", "x"})
      .Row({"frmSample.lblTitle.Caption", "Hello", "Hallo"})
      .Row({"frmSample.edtName.Text", "Your name", "Name"})
      .Row({"frmSample.miNew.Caption", "&New", "&Neu"})
      .Row({"frmSample.Caption", "Sample window", "Probe"});
  ASSERT_TRUE(table.Load(blf.Save(Scratch("t.blf"))));

  SampleForm s;
  EXPECT_TRUE(table.Translate(&s.form, "", ""));
  EXPECT_EQ(s.btnAdd->toolTip(), "Add a file");  // through a panel, no level added
  EXPECT_EQ(s.btnAdd->Caption(), "Add");
  EXPECT_EQ(s.frameBtn->text(), "Add text");  // through the frame
  EXPECT_EQ(s.label->text(), "Hello");
  EXPECT_EQ(s.edit->text(), "Your name");
  // The action is keyed directly under the form, without the menu's name pmFile in between.
  EXPECT_EQ(s.item->text(), "&New");
  EXPECT_EQ(s.form.windowTitle(), "Sample window");

  // Translating again replaces the earlier texts; the keys come from the object names, not from
  // what is currently shown.
  EXPECT_TRUE(table.Translate(&s.form, "", "Deutsch"));
  EXPECT_EQ(s.form.windowTitle(), "Probe");
  EXPECT_EQ(s.btnAdd->Caption(), "Dazu") << "owned components use the default language";
  // An unknown language is no error: the call succeeds and the title returns from "Probe" to the
  // first column's text.
  EXPECT_TRUE(table.Translate(&s.form, "", "Klingon"));  // falls back to the first column
  EXPECT_EQ(s.form.windowTitle(), "Sample window");
}

TEST_F(LanguageTest, AKeyForAMissingPropertyStopsTheWindowWithAnErrorLine) {
  Blf blf(1, 4);
  blf.Row({"Caption ID", "English"})
      .Row({"frmSample.lblTitle.Caption", "Hello"})
      .Row({"frmSample.lblTitle.Text", "labels have no text"})
      .Row({"frmSample.edtName.Text", "never reached"});
  ASSERT_TRUE(table.Load(blf.Save(Scratch("t.blf"))));
  std::vector<std::string> lines;
  qvlog::SetLineSink([&](const std::string& l) { lines.push_back(l); });
  SampleForm s;
  EXPECT_FALSE(table.Translate(&s.form, "", ""));
  qvlog::SetLineSink({});
  // There is no way back after the error: the label keeps the text it was given before it, while
  // the edit still has its own "Name".
  EXPECT_EQ(s.label->text(), "Hello");
  EXPECT_EQ(s.edit->text(), "Name");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Error: "), std::string::npos);
  EXPECT_NE(lines[0].find("frmSample.lblTitle.Text"), std::string::npos);

  // Shown through the form's own show, the same error leaves a window on screen.
  MultiLanguage().Load(Scratch("t.blf"));
  // The form's show cannot know this fixture's own table, so the file was loaded through
  // MultiLanguage() just before.
  s.form.translateOnShow = true;
  s.form.show();
  ui_.Pump();
  EXPECT_TRUE(s.form.isVisible());
}

TEST_F(LanguageTest, HarvestedTableTranslatesTheFormBackToItsOwnTexts) {
  SampleForm s;
  const auto rows = kit::HarvestTexts(&s.form);
  QStringList keys;
  for (const auto& r : rows) keys << r.key;
  EXPECT_TRUE(keys.contains("frmSample.Caption"));
  EXPECT_TRUE(keys.contains("frmSample.btnAddMoive.Caption"));
  EXPECT_TRUE(keys.contains("frmSample.btnAddMoive.Hint"));
  EXPECT_TRUE(keys.contains("frmSample.FraTextEffect1.btnAdd.Caption"));
  EXPECT_TRUE(keys.contains("frmSample.edtName.Text"));
  EXPECT_TRUE(keys.contains("frmSample.miNew.Caption"));
  // A panel without a text of its own gives no row, though the button on it does.
  EXPECT_FALSE(keys.contains("frmSample.pnlTop.Caption"));

  ASSERT_TRUE(kit::WriteLanguageTable(Scratch("Language/px_check.blf"), rows));
  ASSERT_TRUE(table.Load(Scratch("Language/px_check.blf")));
  SampleForm fresh;
  // Changed first, so that finding the old texts afterwards proves they came from the table.
  fresh.btnAdd->SetCaption("changed");
  fresh.frameBtn->setText("changed");
  EXPECT_TRUE(table.Translate(&fresh.form, "", ""));
  EXPECT_EQ(fresh.btnAdd->Caption(), "Add file");
  EXPECT_EQ(fresh.frameBtn->text(), "Add");
}

TEST_F(LanguageTest, TheBuildWritesTheTableFromTheForms) {
  // Written at build time by the sample tool, each form once.
  ASSERT_TRUE(table.Load(kit::ProgramFolder() + "Language/kit_check.blf"));
  // The tool lists its sample form twice, yet the header is followed by four rows: a repeated key
  // is written once.
  EXPECT_EQ(table.Column(0), (QStringList{"Caption ID", "frmKitSample.Caption", "frmKitSample.btnOK.Caption",
                                          "frmKitSample.btnOK.Hint", "frmKitSample.FraInner.lblNote.Caption"}));
  EXPECT_EQ(table.Column(1), (QStringList{"English", "Kit sample", "OK", "Close the window", "Note"}));
}
