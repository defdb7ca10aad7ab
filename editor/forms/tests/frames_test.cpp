// The decoration and text effect frames over a real timeline instance, the
// decoration picker and the test's own text effect templates.
#include <gtest/gtest.h>

#include "DecorateObject.h"
#include "EffectTemplateCustomize.h"
#include "FraDecorate.h"
#include "FraTextEffect.h"
#include "QVDecorate.h"
#include "QVTextEffect.h"
#include "TemplateInfo.h"
#include "TextEffect.h"
#include "TimeLineDoc.h"
#include "effect_fixture.h"
#include "kit/TestSupport.h"
#include "media_fixtures.h"

namespace {

// Timeline times count units of 100 nanoseconds, so a second is ten million of them.
constexpr int64_t kSecond = 10000000;

// Frames live on a page of the main window; here on a plain host.
class FrameTest : public EffectFormTest {
 protected:
  void SetUp() override {
    EffectFormTest::SetUp();
    AddClips(2);
    host = std::make_unique<QWidget>();
    host->resize(580, 340);
    host->setObjectName("frmPavonex");
  }
  void TearDown() override {
    // The frame under test is a child of the host and is attached to the timeline, so it is
    // deleted here, before the base class destroys the instance.
    host.reset();
    EffectFormTest::TearDown();
  }
  CTimeLineDoc* Doc() { return KTGetTimelineDoc(timeline); }
  // Waits for exactly n items, so it serves for removals too: with n = 0 it returns once the track
  // is empty.
  void WaitForItems(ListType track, int n) {
    PumpUntil([&] { return KTGetElementCount(track, timeline) == n; });
  }
  std::unique_ptr<QWidget> host;
};

class DecorateFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = new TfraDecorate(host.get());
    host->show();
    frame->AttachTimeline(timeline);
    ui.Pump();
    // An entry with three parameters or more, of whichever kind has one.
    for (int t = 0; t < 3 && entry < 0; ++t)
      for (int i = 0; i < QVGetDecorateCount(DecorateType(t)) && entry < 0; ++i)
        if (QVGetDecorateParamCount(DecorateType(t), i) >= 3) type = t, entry = i;
    // The tests edit parameter boxes 0 to 2 of this entry. An entry still at -1 means that no kind
    // offers one with three parameters, and the test stops here.
    ASSERT_GE(entry, 0);
  }
  void TearDown() override {
    // The picker is released while the frame still exists; the base TearDown then deletes the
    // frame along with the host.
    frame->ReleasePicker();
    FrameTest::TearDown();
  }
  // Sets the picker's kind and index, then hands the frame the click notice directly, so that the
  // frame takes up the choice as it would after a click by the user.
  void Choose(int t, int i) {
    QVSetDecorateType(DecorateType(t), frame->Picker());
    QVSetSelectIndex(i, frame->Picker());
    frame->PickerNotice(kDecorateNotifyClick, t, i);
  }
  CDecorateObject* Item(int i) { return KTGetDecorateObject(i, timeline); }
  TfraDecorate* frame = nullptr;
  int type = -1, entry = -1;
};

TEST_F(DecorateFrameTest, AddNeedsAChoiceAndLastsSevenSecondsFromThePlayPosition) {
  // Tries both ways of adding with nothing chosen: the button, and a double click that hit no
  // entry (index -1). Neither may add an item or mark a change, and the parameter boxes stay
  // disabled.
  frame->btnAddClick();
  frame->PickerNotice(kDecorateNotifyDoubleClick, 0, -1);
  EXPECT_FALSE(frame->Changed);
  EXPECT_EQ(KTGetElementCount(ListDecorate, timeline), 0);
  EXPECT_FALSE(frame->seParam[0]->isEnabled());

  Choose(type, entry);
  EXPECT_EQ(frame->ParamCount(), QVGetDecorateParamCount(DecorateType(type), entry));
  EXPECT_TRUE(frame->seParam[2]->isEnabled());
  EXPECT_EQ(frame->lblParam[0]->text(), QString::fromUtf16(QVGetDecorateParamName(DecorateType(type), entry, 0)));
  // The lower limit depends on the kind: 0 for kind 0, the filters, and -100 for the other two.
  EXPECT_EQ(frame->seParam[0]->minimum(), type == 0 ? 0 : -100);
  // The play position is set before the click because Add takes the item's start from it: the item
  // runs from 2 s to 9 s.
  KTSeek(2 * kSecond, TRUE, timeline);
  frame->btnAdd->click();
  EXPECT_TRUE(frame->Changed);
  WaitForItems(ListDecorate, 1);
  EXPECT_EQ(frame->CurrentIndex(), 0);
  EXPECT_EQ(Item(0)->GetTrackStart(), 2 * kSecond);
  EXPECT_EQ(Item(0)->GetTrackLength(), 7 * kSecond);
  kit::testing::SaveGrab(host.get(), "decorate_frame");

  // Update keeps place and length wherever the play position is.
  KTSeek(0, TRUE, timeline);
  frame->Changed = false;
  // The next entry of the same kind, wrapping to 0 after the last. If the kind has a single entry
  // this is the same one again, and the index check below still holds.
  const int other = (entry + 1) % QVGetDecorateCount(DecorateType(type));
  Choose(type, other);
  frame->btnUpdate->click();
  EXPECT_TRUE(frame->Changed);
  // The count is read at once, without waiting, and is still 1: Update replaces the decoration
  // inside the existing item and adds none.
  EXPECT_EQ(KTGetElementCount(ListDecorate, timeline), 1);
  EXPECT_EQ(QVGetDecorateIndexByID(DecorateType(type), QVGetDecorateID(Item(0))), other);
  EXPECT_EQ(Item(0)->GetTrackStart(), 2 * kSecond);
  EXPECT_EQ(Item(0)->GetTrackLength(), 7 * kSecond);
}

TEST_F(DecorateFrameTest, ParameterEditsReachTheCurrentItemOrOnlyThePicker) {
  Choose(type, entry);
  frame->btnAddClick();
  WaitForItems(ListDecorate, 1);
  // Makes item 0 the current one; from here on, edits in the parameter boxes go to it.
  frame->ShowDecoration(0);
  std::vector<int> before;
  for (int i = 0; i < QVGetDecorateParamCountEx(Item(0)); ++i) before.push_back(QVGetDecorateParamValueEx(i, Item(0)));
  frame->Changed = false;
  // Picks a value that differs from the present one, 37 or else 38, so the edit is a real change
  // and cannot pass by coincidence.
  frame->seParam[2]->SetText(QString::number(before[2] == 37 ? 38 : 37));
  std::vector<int> after = before;
  after[2] = before[2] == 37 ? 38 : 37;
  // Compares all the parameters, not just the edited one, so an edit that spilled into a
  // neighbouring parameter would show.
  for (int i = 0; i < int(before.size()); ++i) EXPECT_EQ(QVGetDecorateParamValueEx(i, Item(0)), after[i]) << i;
  EXPECT_TRUE(frame->Changed);

  // A lone "-" is -1, which a filter's range raises to 0.
  frame->seParam[0]->SetText("-");
  EXPECT_EQ(frame->seParam[0]->Text(), type == 0 ? "0" : "-1");
  EXPECT_EQ(QVGetDecorateParamValueEx(0, Item(0)), type == 0 ? 0 : -1);

  // Without a current item only the picker's entry changes; Add copies it.
  frame->ShowDecoration(-1);
  frame->Changed = false;
  // Remembers the item's own value, to prove that the edit below passes it by and turns up only in
  // the item added afterwards.
  const int itemValue = QVGetDecorateParamValueEx(1, Item(0));
  frame->seParam[1]->SetText(QString::number(itemValue == 21 ? 22 : 21));
  EXPECT_FALSE(frame->Changed);
  EXPECT_EQ(QVGetDecorateParamValueEx(1, Item(0)), itemValue);
  frame->btnAddClick();
  WaitForItems(ListDecorate, 2);
  EXPECT_EQ(QVGetDecorateParamValueEx(1, Item(1)), itemValue == 21 ? 22 : 21);

  frame->ShowDecoration(-1);
  // The entry used so far may be of another kind, so a filter with at least one parameter is
  // looked up to test the raised minimum in every run, this time on the picker's entry with no
  // current item.
  int filter = -1;
  for (int i = 0; i < QVGetDecorateCount(DecorateFilter) && filter < 0; ++i)
    if (QVGetDecorateParamCount(DecorateFilter, i) > 0) filter = i;
  ASSERT_GE(filter, 0);
  Choose(DecorateFilter, filter);
  frame->seParam[0]->SetText("-");
  EXPECT_EQ(frame->seParam[0]->Text(), "0");
  // The object returned here is released by the test itself once its value has been read.
  CDecorateObject* chosen = QVGetSelectDecorate(frame->Picker());
  EXPECT_EQ(QVGetDecorateParamValueEx(0, chosen), 0);
  QVFreeDecorateObject(chosen);
}

class TextFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = new TFraTextEffect(host.get());
    host->show();
    frame->AttachTimeline(timeline);
    ASSERT_GT(frame->lbTextEffect->count(), 0);
  }
  CTextEffectContext* Item(int i) { return KTGetTextEffect(i, timeline); }
  QString Caption(int i) { return QString::fromUtf16(QVGetTextEffectCaptionEx(Item(i))); }
  // Reads the duration through a temporary effect instance built from the caption's context, and
  // frees the instance again before returning.
  int64_t EntranceDuration(CTextEffectContext* context) {
    CTextEffectInstance* preview = QVInitTextEffectInstance(nullptr, context, nullptr);
    const int64_t d = QVGetEntranceEffectDuration(preview);
    QVDeinitTextEffectInstance(preview);
    return d;
  }
  void Select(int row) { frame->lbTextEffect->setCurrentRow(row); }
  // Saves a user template with these phase durations; its list row.
  int SaveTemplate(const char16_t* name, int64_t entrance, int64_t remain, int64_t exit) {
    // The maker starts without a context, and only the three durations are set on it. The list is
    // then reloaded so that the new template has a row; it is expected to be the last one.
    CTextEffectInstance* maker = QVInitTextEffectInstance(nullptr, nullptr, nullptr);
    QVSetEntranceEffectDuration(entrance, maker);
    QVSetRemainEffectDuration(remain, maker);
    QVSetExitEffectDuration(exit, maker);
    QVSaveAsEffectTemplate(name, nullptr, maker, 1);
    QVDeinitTextEffectInstance(maker);
    frame->InitializeTextEffectTemplateList();
    return frame->lbTextEffect->count() - 1;
  }
  // The document's picture at t, at its output size.
  std::vector<uint32_t> FrameAt(int64_t t) {
    int w = 0, h = 0;
    Doc()->GetVideoSize(w, h);
    fixtures::OwnedFrame f(w, h);
    // These checks do not stop the function: it returns a value, and the fatal assertions work
    // only in functions returning void.
    EXPECT_TRUE(Doc()->Seek(t));
    EXPECT_TRUE(Doc()->GetNextVideoFrame(f.frame));
    return f.pixels;
  }
  TFraTextEffect* frame = nullptr;
};

TEST_F(TextFrameTest, AddUsesTheFirstTemplateOfANameAndInputTextForAnEmptyMemo) {
  // Two user templates of one name, told apart by their entrance.
  CTextEffectInstance* maker = QVInitTextEffectInstance(nullptr, nullptr, nullptr);
  // The first Twin enters in 3 s and is Truncated, the second in 5 s and is Stretch. A caption's
  // entrance and synchronous type therefore tell which of the two it was made from.
  QVSetEntranceEffectDuration(3 * kSecond, maker);
  QVSetTextEffectSynchronousType(SynchronousType::Truncated, maker);
  QVSaveAsEffectTemplate(u"Twin", nullptr, maker, 1);
  QVSetEntranceEffectDuration(5 * kSecond, maker);
  QVSetTextEffectSynchronousType(SynchronousType::Stretch, maker);
  QVSaveAsEffectTemplate(u"Twin", nullptr, maker, 1);
  QVDeinitTextEffectInstance(maker);
  frame->InitializeTextEffectTemplateList();
  const int last = frame->lbTextEffect->count() - 1;
  ASSERT_EQ(frame->lbTextEffect->item(last)->text(), "Twin");

  frame->btnAddClick();
  EXPECT_FALSE(frame->Changed) << "no template selected";
  // The last row is selected, yet the 3 s entrance expected below belongs to the Twin saved first:
  // the template is found by its name, not by its row.
  Select(last);
  frame->mmCaption->SetText("");
  // Index 2 is Stretch. Add is expected to ignore it and keep the type stored in the template.
  frame->cmbSynchronousType->setCurrentIndex(2);
  KTSeek(kSecond, TRUE, timeline);
  frame->btnAdd->click();
  EXPECT_TRUE(frame->Changed);
  EXPECT_EQ(frame->mmCaption->Text(), "Input Text");
  WaitForItems(ListText, 1);
  EXPECT_EQ(Caption(0), "Input Text");
  EXPECT_EQ(EntranceDuration(Item(0)), 3 * kSecond) << "the first template of the name";
  EXPECT_EQ(Item(0)->GetTrackStart(), kSecond);
  // The combo box shows Stretch and a new context starts as Loop.
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(Item(0)), SynchronousType::Truncated) << "the template's";
  kit::testing::SaveGrab(host.get(), "text_effect_frame");
}

// A caption from a template lasts its whole effect, at least a second, from
// the play position, and shows in the frames it spans; Update and Customize
// keep its length.
TEST_F(TextFrameTest, AddedCaptionsLastTheirWholeEffectAndShow) {
  struct Case {
    const char16_t* name;
    int64_t entrance, remain, exit, length;
    bool doubleClick;
  };
  // Long adds up to 2 + 3 + 1 = 6 s and keeps that length. Short adds up to 0.1 + 0.2 + 0.1 = 0.4
  // s and is raised to the minimum of 1 s.
  const Case cases[] = {{u"Long", 2 * kSecond, 3 * kSecond, kSecond, 6 * kSecond, false},
                        {u"Short", kSecond / 10, kSecond / 5, kSecond / 10, kSecond, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doubleClick ? "double click" : "Add");
    // Empties the track first, so that waiting for one item means the caption of this round and
    // index 0 refers to it.
    KTClearTextEffect(timeline);
    WaitForItems(ListText, 0);
    const int row = SaveTemplate(c.name, c.entrance, c.remain, c.exit);
    Select(row);
    KTSeek(kSecond, TRUE, timeline);
    if (c.doubleClick)
      Q_EMIT frame->lbTextEffect->itemDoubleClicked(frame->lbTextEffect->item(row));
    else
      frame->btnAdd->click();
    WaitForItems(ListText, 1);
    EXPECT_EQ(Item(0)->GetTrackStart(), kSecond);
    EXPECT_EQ(Item(0)->GetTrackLength(), c.length);
  }

  // The loop leaves the Short caption on the track, from 1 s to 2 s. The frame is taken at 1.5 s,
  // in the middle of it, and serves as the picture with a caption for the last check.
  const int64_t inside = kSecond + kSecond / 2;
  const std::vector<uint32_t> captioned = FrameAt(inside);
  frame->ShowTextEffect(0);
  // Row 0 is a different template from the one the caption came from; the item must still last 1 s
  // after taking it over.
  Select(0);
  frame->btnUpdate->click();
  EXPECT_EQ(Item(0)->GetTrackLength(), kSecond) << "Update keeps the length";
  // The handler has to be in place before the click, because the click opens a modal dialog and
  // does not return until that dialog closes.
  kit::testing::OnNextModal([](TSkinForm* f) { static_cast<TfrmEffectTemplateCustomize*>(f)->btnApply->click(); });
  frame->btnCustomizeTemplate->click();
  ASSERT_TRUE(frame->CustomizeConfirmed);
  EXPECT_EQ(Item(0)->GetTrackLength(), kSecond) << "Customize keeps the length";
  // With the caption gone, the same moment must give a different picture; equal pixels would mean
  // the caption had never been drawn.
  KTClearTextEffect(timeline);
  WaitForItems(ListText, 0);
  EXPECT_TRUE(FrameAt(inside) != captioned) << "the caption shows";
}

TEST_F(TextFrameTest, LiveEditsReachOnlyTheCurrentCaption) {
  Select(0);
  frame->mmCaption->SetText("First");
  frame->btnAddClick();
  WaitForItems(ListText, 1);
  frame->Changed = false;
  frame->ShowTextEffect(0);
  EXPECT_EQ(frame->mmCaption->Text(), "First");
  // Enters 1100 characters to reach the memo's limit. The text is cut to kCaptionChars, and the
  // caption must get all of what remains.
  frame->mmCaption->SetText(QString(1100, 'w'));
  EXPECT_EQ(frame->mmCaption->Text().size(), kCaptionChars);
  EXPECT_EQ(Caption(0).size(), kCaptionChars) << "the whole memo reaches the caption";
  // Stands in for the font dialog: it fills in the font and returns true, as if the user had
  // confirmed.
  frame->chooseFont = [](QFont& font) {
    font = QFont("DejaVu Sans", 12);
    return true;
  };
  frame->btnFont->click();
  tagOrvoFont font{};
  QVGetTextEffectFontEx(&font, Item(0));
  // The 12 point choice reaches the caption as size 20 with an alpha byte of 255. The later choice
  // of 40 point, made with no current caption, must leave this 20 as it is.
  EXPECT_EQ(font.size, 20);
  EXPECT_EQ(font.color >> 24, 255u);
  frame->cmbSynchronousType->setCurrentIndex(0);
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(Item(0)), SynchronousType::Truncated);
  EXPECT_FALSE(frame->Changed) << "live edits mark nothing";

  // With -1 no caption is current and the memo goes back to its default text. The same three edits
  // are then repeated, and caption 0 must keep its text, type and font size.
  frame->ShowTextEffect(-1);
  EXPECT_EQ(frame->mmCaption->Text(), "Input Text");
  const QString kept = Caption(0);
  frame->mmCaption->SetText("Elsewhere");
  frame->cmbSynchronousType->setCurrentIndex(2);
  frame->chooseFont = [](QFont& f) {
    f = QFont("DejaVu Sans", 40);
    return true;
  };
  frame->btnFont->click();
  EXPECT_EQ(Caption(0), kept);
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(Item(0)), SynchronousType::Truncated);
  QVGetTextEffectFontEx(&font, Item(0));
  EXPECT_EQ(font.size, 20);

  // Update applies the template and the frame's values to the current item.
  frame->ShowTextEffect(0);
  frame->mmCaption->SetText("Updated");
  // The combo box runs Truncated, Loop, Stretch from index 0, so index 1 must come out as Loop.
  // Unlike Add, Update takes the type from the frame and not from the template.
  frame->cmbSynchronousType->setCurrentIndex(1);
  frame->btnUpdate->click();
  EXPECT_TRUE(frame->Changed);
  EXPECT_EQ(Caption(0), "Updated");
  EXPECT_EQ(QVGetTextEffectSynchronousTypeEx(Item(0)), SynchronousType::Loop);
}

TEST_F(TextFrameTest, CustomizeAddsWhenConfirmedAndLeavesTheTimelineWhenCancelled) {
  const int templates = OrvoGetTextEffectCount();
  kit::testing::OnNextModal([](TSkinForm* f) {
    auto* editor = static_cast<TfrmEffectTemplateCustomize*>(f);
    // The inner handler is set from within the outer one, just before Save As opens the name
    // dialog on top of the editor; each handler serves a single dialog.
    kit::testing::OnNextModal([](TSkinForm* info) {
      static_cast<TfrmTemplateInfo*>(info)->edtTemplateName->setText("Kept");
      static_cast<TfrmTemplateInfo*>(info)->btnOK->click();
    });
    editor->btnSaveAs->click();
    editor->mmCaption->SetText("Never added");
    // Cancelling drops the caption but not the template saved a moment before, so the timeline
    // stays empty while the template count grows by one.
    editor->btnCancle->click();
  });
  frame->btnCustomizeTemplate->click();
  EXPECT_FALSE(frame->CustomizeConfirmed);
  EXPECT_FALSE(frame->Changed);
  EXPECT_EQ(KTGetElementCount(ListText, timeline), 0);
  EXPECT_EQ(OrvoGetTextEffectCount(), templates + 1) << "a template saved inside stays";
  // The frame's list shows the new template as well, so it is brought up to date even when the
  // editor was cancelled.
  EXPECT_EQ(frame->lbTextEffect->count(), templates + 1);

  // No caption is current here, so Apply adds a new one at the play position: it starts at 3 s
  // and, being 3 s long, ends at 6 s.
  KTSeek(3 * kSecond, TRUE, timeline);
  kit::testing::OnNextModal([](TSkinForm* f) {
    auto* editor = static_cast<TfrmEffectTemplateCustomize*>(f);
    editor->mmCaption->SetText("Hello");
    editor->cmbSynchronousType->setCurrentIndex(2);
    kit::testing::SaveGrab(editor, "effect_template_customize_from_frame");
    editor->btnApply->click();
  });
  frame->btnCustomizeTemplate->click();
  EXPECT_TRUE(frame->CustomizeConfirmed);
  EXPECT_TRUE(frame->Changed);
  WaitForItems(ListText, 1);
  EXPECT_EQ(Caption(0), "Hello");
  EXPECT_EQ(Item(0)->GetTrackStart(), 3 * kSecond);
  EXPECT_EQ(Item(0)->GetTrackLength(), 3 * kSecond) << "a new caption's whole effect";
  // The type chosen in the editor is carried back into the frame's own combo box.
  EXPECT_EQ(frame->cmbSynchronousType->currentIndex(), 2);
}

}  // namespace
