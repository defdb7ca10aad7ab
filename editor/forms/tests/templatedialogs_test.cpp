// The template information dialog's checks, and the text effect template
// editor over a real preview and the test's own template store.
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>

#include "EffectTemplateCustomize.h"
#include "QVTextEffect.h"
#include "TemplateInfo.h"
#include "TextEffect.h"
#include "effect_fixture.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"

namespace {

using TemplateInfoTest = EffectFormTest;

// Checks the template information dialog against a table of inputs, then the text effect template
// editor that saves through that same dialog. Each table row gets its own form and prompt script,
// so no answer or call carries over to the next. The editor tests share one text effect context,
// which the fixture creates before the form and frees after it. They type into the form and read
// the values back from its preview, the context or the template store.
struct InfoCase {
  const char* what;
  // Mode 0 is the motion form, where an icon is asked for; mode 1 is the text effect form, where
  // the icon label is disabled and no icon is typed.
  int mode;
  // In mode 0 the name is typed as given. In mode 1 it is not typed: "-" clears the field and an
  // empty string leaves the preset name.
  QString name, icon;  // icon "@x" names a file written into the scratch folder
  int answer;          // the scripted answer to a prompt, 0 when none expected
  QString prompt;      // the prompt's text, "" when none is expected
  bool closes;
  // Compared when the dialog closed with OK. Accepting the default icon is expected to leave this
  // empty, even if a missing path had been typed.
  QString iconAfter;
};

TEST_F(TemplateInfoTest, OkChecksNameThenIconInTurn) {
  const QString question = "The file does not exist. Do you want use the default icon?";
  const InfoCase cases[] = {
      {"text mode takes the preset name", 1, "", "", 0, "", true, ""},
      {"blank name refused", 1, "-", "", IDOK, "The name of the effect cannot be left blank.", false, ""},
      {"no icon, default accepted", 0, "Pan", "", IDYES, question, true, ""},
      {"no icon, default declined", 0, "Pan", "", IDNO, question, false, ""},
      {"capital extension refused", 0, "Pan", "@icon.PNG", IDOK, "Only images of PNG can be used as icons.", false,
       "@icon.PNG"},
      {"missing file asks as an empty path does", 0, "Pan", "/no/such/icon.png", IDYES, question, true, ""},
      {"existing png", 0, "Pan", "@icon.png", 0, "", true, "@icon.png"},
  };
  // The file with the capital extension does exist, so its refusal comes from the extension and
  // not from the check for a missing file.
  WritePicture("icon.PNG", 0xFF00FF00);
  WritePicture("icon.png", 0xFF0000FF);
  auto path = [&](const QString& p) { return p.startsWith('@') ? Scratch(p.mid(1)) : p; };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh script for each row lets the call count below be exactly 0 or 1, which also catches
    // a prompt that was not expected.
    kit::PromptScript script;
    if (c.answer) script.Answer(c.answer);
    TfrmTemplateInfo form(nullptr);
    form.Mode = c.mode;
    bool closed = false;
    kit::testing::OnNextModal([&](TSkinForm*) {
      if (c.mode == 0) {
        // The preset name depends on the mode and is checked before the test types over it.
        EXPECT_EQ(form.edtTemplateName->text(), "Motion Name");
        EXPECT_TRUE(form.beIconFile->isEnabled());
        form.edtTemplateName->setText(c.name);
        form.beIconFile->setText(path(c.icon));
      } else {
        EXPECT_EQ(form.edtTemplateName->text(), "Text Effect");
        EXPECT_FALSE(form.lblIconFile->isEnabled());
        if (c.name == "-") form.edtTemplateName->clear();
      }
      kit::testing::SaveGrab(&form, c.mode == 0 ? "template_info_motion" : "template_info_text");
      EXPECT_EQ(kit::testing::CaptionFaults(&form), "");
      form.btnOK->click();
      // The result is noted before a refused dialog is ended with mrCancel. Without that second
      // step ShowModal() would not return for the rows where OK is refused.
      closed = form.ModalResult() == mrOk;
      if (!closed) form.SetModalResult(mrCancel);
    });
    form.ShowModal();
    EXPECT_EQ(closed, c.closes);
    ASSERT_EQ(script.Calls().size(), c.prompt.isEmpty() ? 0u : 1u);
    if (!c.prompt.isEmpty()) EXPECT_EQ(script.Calls()[0].text, c.prompt);
    if (closed) EXPECT_EQ(form.GetIconFile(), path(c.iconAfter));
  }
}

class CustomizeTest : public EffectFormTest {
 protected:
  void SetUp() override {
    EffectFormTest::SetUp();
    context = TFMallocTextEffectContext();
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    // The form was given the context's pointer, so it has to be gone before the context is freed.
    form.reset();
    TFFreeTextEffectContext(context);
    EffectFormTest::TearDown();
  }
  TfrmEffectTemplateCustomize& Open() {
    form = std::make_unique<TfrmEffectTemplateCustomize>(nullptr, context);
    form->show();
    ui.Pump();
    return *form;
  }
  void Click(int row) {
    form->lbTextEffectList->setCurrentRow(row);
    // QListWidget does not send itemClicked when the row is set from code, so the signal is sent
    // by hand.
    Q_EMIT form->lbTextEffectList->itemClicked(form->lbTextEffectList->item(row));
  }
  // Saves the context as a user template through the information dialog.
  void SaveAs(const QString& name) {
    // Set before the click, because the information dialog opens inside it. The name is captured
    // by value.
    kit::testing::OnNextModal([name](TSkinForm* f) {
      auto* info = static_cast<TfrmTemplateInfo*>(f);
      info->edtTemplateName->setText(name);
      info->btnOK->click();
    });
    form->btnSaveAs->click();
  }
  // Owned by the fixture. The form works on this same context, so tests can read the caption and
  // font from it directly.
  CTextEffectContext* context = nullptr;
  std::unique_ptr<TfrmEffectTemplateCustomize> form;
};

TEST_F(CustomizeTest, TypedValuesAreCorrectedAndReachThePreviewInItsUnits) {
  auto& f = Open();
  auto* entrance = &f.phases[0];
  auto* remain = &f.phases[1];
  CTextEffectInstance* p = f.Preview();
  struct Case {
    TSpinEdit* edit;
    QString typed, shown;
  } cases[] = {
      {entrance->seDuration, "-", "0"},          {entrance->seDuration, "6000001", "6000000"},
      {remain->seDuration, "1500", "1500"},      {entrance->seHPosition, "1500", "1000"},
      {entrance->seVPosition, "-2000", "-1000"}, {remain->seHPosition, "-", "-1"},
  };
  // Order matters for the entrance duration, which goes from 0 to the cap of 6000000. Positions
  // stop at 1000 and -1000, and a lone minus sign becomes 0 for a duration but -1 for a position.
  for (const Case& c : cases) {
    c.edit->SetText(c.typed);
    EXPECT_EQ(c.edit->Text(), c.shown) << c.edit->objectName().toStdString() << " " << c.typed.toStdString();
  }
  // One millisecond is 10000 units. The capped duration gives 60000000000, which does not fit in
  // 32 bits, hence the cast before multiplying.
  EXPECT_EQ(QVGetEntranceEffectDuration(p), int64_t(6000000) * 10000);
  EXPECT_EQ(QVGetRemainEffectDuration(p), int64_t(1500) * 10000);
  // Positions are typed in thousandths: 1000 arrives as 1.0 and -1 as -0.001.
  EXPECT_DOUBLE_EQ(QVGetEntranceEffectCustomHPos(p), 1.0);
  EXPECT_DOUBLE_EQ(QVGetEntranceEffectCustomVPos(p), -1.0);
  EXPECT_DOUBLE_EQ(QVGetRemainEffectCustomHPos(p), -0.001);
  // Repeats the first case after a large value, to show that the 0 also reaches the preview and
  // not just the field.
  entrance->seDuration->SetText("-");
  EXPECT_EQ(QVGetEntranceEffectDuration(p), 0);
  // Durations come back to milliseconds in integer arithmetic.
  EXPECT_EQ(MillisecondsOf(19999), 1);
  EXPECT_EQ(UnitsOfMilliseconds(1500), 15000000);
}

TEST_F(CustomizeTest, AnchorsEnableTheirCustomValueAndTemplatesKeepCaptionAndFont) {
  while (OrvoGetTextEffectCount() > 1) OrvoDeleteTextEffect(OrvoGetTextEffectCount() - 1);
  // With one template left at index 0, the one saved below lands at index 1, which the later
  // clicks rely on.
  ASSERT_EQ(OrvoGetTextEffectCount(), 1);
  auto& f = Open();
  auto& exit = f.phases[2];
  // Entry 3 is the custom anchor, which makes the value field usable. Entry 0 is Near and disables
  // it again.
  exit.cmbVPosition->setCurrentIndex(3);
  EXPECT_TRUE(exit.seVPosition->isEnabled());
  exit.seVPosition->SetText("250");
  SaveAs("Low custom");
  ASSERT_EQ(f.lbTextEffectList->count(), 2);
  // Moved away from the saved setting, so that finding Custom and 250 again after the click shows
  // they came from the template.
  exit.cmbVPosition->setCurrentIndex(0);
  EXPECT_FALSE(exit.seVPosition->isEnabled());
  EXPECT_EQ(QVGetExitEffectVPosition(f.Preview()), TextPosition::Near);

  // The caption and font are set after the template was saved, so keeping them means the click did
  // not load the template's own.
  f.mmCaption->SetText("Summer 2026");
  // Stands in for the font dialog; returning true means a font was accepted. Its size of 12 is
  // below the lower limit of 20.
  f.chooseFont = [](QFont& font) {
    font = QFont("DejaVu Sans", 12);
    return true;
  };
  f.btnFont->click();
  EXPECT_EQ(f.mmCaption->font().pointSize(), 20) << "a size below 20 is raised";
  Click(1);
  EXPECT_TRUE(exit.seVPosition->isEnabled()) << "the template loads Custom";
  EXPECT_EQ(exit.seVPosition->value(), 250);
  EXPECT_TRUE(f.btnDelete->isEnabled());
  EXPECT_EQ(f.mmCaption->Text(), "Summer 2026");
  // The memo's font and caption were checked above; these read the context, which must hold the
  // same values after the template has been loaded.
  tagOrvoFont font{};
  QVGetTextEffectFontEx(&font, context);
  EXPECT_EQ(font.size, 20);
  EXPECT_EQ(QString::fromUtf16(QVGetTextEffectCaptionEx(context)), "Summer 2026");
  Click(0);
  EXPECT_FALSE(f.btnDelete->isEnabled()) << "a delivered template";
  PumpUntil([&] { return f.pnlTextEffectTemplatePreview->grab().toImage().pixel(5, 5) != 0xFF202020u; });
  kit::testing::SaveGrab(&f, "effect_template_customize");
  EXPECT_EQ(kit::testing::CaptionFaults(&f), "");
}

TEST_F(CustomizeTest, DeleteSelectsTheTemplateBeforeAndStopsAtTheFirst) {
  while (OrvoGetTextEffectCount() > 0) OrvoDeleteTextEffect(0);
  auto& f = Open();
  SaveAs("One");
  SaveAs("Two");
  SaveAs("Three");
  // The store was emptied first, so all three are user templates and their rows 0 to 2 match their
  // indexes in the store.
  ASSERT_EQ(OrvoGetTextEffectCount(), 3);
  Click(2);
  f.btnDelete->click();
  // Deleting row 2 moves the selection to row 1, "Two", which can be deleted at once.
  EXPECT_EQ(f.lbTextEffectList->currentRow(), 1);
  EXPECT_TRUE(f.btnDelete->isEnabled());
  Click(0);
  f.btnDelete->click();
  // There is no row before the first, so Delete goes off although "Two" is still in the list and
  // could be deleted after a new click.
  EXPECT_FALSE(f.btnDelete->isEnabled());
  ASSERT_EQ(OrvoGetTextEffectCount(), 1);
  EXPECT_EQ(QString::fromUtf16(OrvoGetTextEffectName(0)), "Two");
  EXPECT_EQ(f.lbTextEffectList->count(), 1);
}

TEST_F(CustomizeTest, TheMemoKeepsAHundredCharacters) {
  auto& f = Open();
  f.mmCaption->SetText(QString(150, 'x'));
  // Of the 150 characters 100 remain. The context is checked as well, so the cut applies to the
  // stored caption and not just to the display.
  EXPECT_EQ(f.mmCaption->Text().size(), 100);
  EXPECT_EQ(QString::fromUtf16(QVGetTextEffectCaptionEx(context)).size(), 100);
}

}  // namespace
