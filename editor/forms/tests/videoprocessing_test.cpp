// The video clip edit dialog over a real clip and player, with the
// timeline's calls recorded.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "QVPlayerEx.h"
#include "StillEdit.h"
#include "VideoProcessing.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "media_fixtures.h"
#include "qvlog.h"
#include "test_paths.h"
#include "win32/uiharness.h"

namespace {

// Opens the clip edit dialog with a real player over a two second, 640x480 video written for each
// test. Recorder stands in for the timeline: it answers reads from a FakeClip and logs writes as
// text. Open hands over the calls, the source and the clip before the show, and the tests then
// work the controls and compare the log. Crop, effects, watermark and deinterlacing go to the edit
// context instead. Times are in 100 ns units, 10000000 to a second, while the log and the trim bar
// use milliseconds.
constexpr int64_t kSecond = 10000000;

struct FakeClip {
  bool audio = true, audioOn = true;
  int volume = 80;
  int64_t length = 2 * kSecond, start = 0, end = 0;
  std::vector<std::string> log;
};
// The recorder's calls capture nothing, so they find the clip through this pointer. SetUp must set
// it before a dialog opens.
FakeClip* g_clip;

const TVideoClipCalls& Recorder() {
  // The entries are filled by position. Length, start and end have the same signature, so swapping
  // two of them would still compile and give wrong values. The table is static, so the pointer
  // given to a dialog stays valid.
  static const TVideoClipCalls calls{
      [](int, void*) { return BOOL(g_clip->audio); },
      [](int, void*) { return BOOL(g_clip->audioOn); },
      [](int, void*) { return g_clip->volume; },
      [](int, void*) { return g_clip->length; },
      [](int, void*) { return g_clip->start; },
      [](int, void*) { return g_clip->end; },
      [](int, int on, void*) { g_clip->log.push_back("SetClipValidate " + std::to_string(on)); },
      [](int, int64_t v, void*) { g_clip->log.push_back("SetClipStart " + std::to_string(v / 10000)); },
      [](int, int64_t v, void*) { g_clip->log.push_back("SetClipEnd " + std::to_string(v / 10000)); },
      [](BOOL on, int, void*) { g_clip->log.push_back("SetAudioValidate " + std::to_string(on)); },
      [](int v, int, void*) { g_clip->log.push_back("SetAudioVolume " + std::to_string(v)); },
  };
  return calls;
}

struct VideoDialogTest : ::testing::Test {
  win32::testing::UiHarness ui;
  std::filesystem::path dir = testsupport::ScratchDir();
  FakeClip clip;
  QString video;

  void SetUp() override {
    setenv("QV_USER_DIR", dir.c_str(), 1);
    g_clip = &clip;
    fixtures::VideoSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 2.0;
    fixtures::WriteVideo(dir / "clip.mkv", spec);
    video = QString::fromStdString((dir / "clip.mkv").string());
  }
  void TearDown() override { unsetenv("QV_USER_DIR"); }

  // With a null context the dialog works on one of its own, which EditContext returns. An empty
  // path means the fixture's video.
  std::unique_ptr<TfrmVideoProcessing> Open(void* ctx = nullptr, const QString& path = QString()) {
    auto form = std::make_unique<TfrmVideoProcessing>(nullptr);
    form->SetCalls(&Recorder());
    form->SetVideoSource(path.isEmpty() ? video : path, ctx);
    // The recorder ignores the timeline and the index, so null and 3 are good enough here.
    form->SetTimelineMedia(nullptr, 3);
    form->show();
    ui.Pump();
    return form;
  }
  // The output view, the right half of the player's panel.
  static QImage OutputView(TfrmVideoProcessing* form) {
    const QImage all = form->pnlPlayer->grab().toImage();
    return all.copy(all.width() / 2, 0, all.width() / 2, all.height());
  }
  // Waits until the player has drawn its views, then returns the output view.
  QImage Drawn(TfrmVideoProcessing* form) {
    // Waits for a pixel in the panel to lose the background colour 0xFFE8E8E8. A timeout is not
    // reported here, and the caller gets the view as it is.
    ui.PumpUntil([&] { return form->pnlPlayer->grab().toImage().pixel(200, 150) != 0xFFE8E8E8u; });
    return OutputView(form);
  }
  // Saves the form once drawn; with the output view from before an edit, once
  // the output view shows the edit (the player redraws it on its own time).
  void Shot(TfrmVideoProcessing* form, const char* name, const QImage& before = QImage()) {
    Drawn(form);
    if (!before.isNull()) EXPECT_TRUE(ui.PumpUntil([&] { return OutputView(form) != before; })) << name;
    kit::testing::SaveGrab(form, name);
    EXPECT_EQ(kit::testing::CaptionFaults(form), "") << name;
  }
  std::vector<std::string> TrimCalls() const {
    std::vector<std::string> out;
    // Keeps the trim calls and drops those for the sound, so tests of the markers do not depend on
    // the volume.
    for (const auto& c : clip.log)
      if (c.rfind("SetClip", 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(VideoDialogTest, AnUntrimmedClipOpensWholeAndOkTurnsTheTrimOffAndWritesTheSound) {
  // Both marks lie at 5 seconds, past the clip's 2 seconds. The dialog must fall back to the whole
  // clip, 0 to 2000 ms.
  clip.start = clip.end = 5 * kSecond;
  auto form = Open();
  EXPECT_EQ(form->atbClip->StartPos(), 0);
  EXPECT_EQ(form->atbClip->EndPos(), 2000);
  EXPECT_EQ(form->lblTrimLength->text(), "00:00:02");
  EXPECT_EQ(form->VideoWidth(), 640);
  form->btnOK->click();
  // For the whole clip the trim is switched off, and no start or end is written.
  EXPECT_EQ(clip.log, (std::vector<std::string>{"SetClipValidate 0", "SetAudioValidate 1", "SetAudioVolume 80"}));
}

// Start and end at the same 1000 ms give a length of zero. OK has to write that range as it is and
// not take it for an untrimmed clip.
TEST_F(VideoDialogTest, MeetingMarkersAreWrittenAsTheyAre) {
  auto form = Open();
  form->atbClip->SetPosition(1000);
  form->btnStartPoint->click();
  form->btnEndPoint->click();
  form->atbClip->SetStartPos(1000);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->lblTrimLength->text(), "00:00:00");
  form->btnOK->click();
  EXPECT_EQ(TrimCalls(), (std::vector<std::string>{"SetClipValidate 1", "SetClipStart 1000", "SetClipEnd 1000"}));
}

TEST_F(VideoDialogTest, ResetRefreshesTheLabelsAndCountsAsAChange) {
  clip.start = kSecond / 2;
  clip.end = kSecond;
  auto form = Open();
  EXPECT_EQ(form->lblTrimStop->text(), "00:00:01");
  EXPECT_FALSE(form->Modified());
  // Reset goes to the whole clip and not to the range the dialog opened with, so the stop moves
  // from 1 to 2 seconds.
  form->btnReset->click();
  EXPECT_EQ(form->lblTrimStop->text(), "00:00:02");
  EXPECT_EQ(form->lblTrimLength->text(), "00:00:02");
  EXPECT_TRUE(form->Modified());
}

// Modified covers the edits but not the sound, so closing drops a new volume without asking. OK
// still writes it, as the second dialog shows.
TEST_F(VideoDialogTest, SoundChangesAloneDoNotMakeTheCloseButtonAsk) {
  auto form = Open();
  form->tbVolume->SetPosition(150);
  form->btnMaxVolume->click();  // sound off
  EXPECT_FALSE(form->Modified());
  {
    kit::PromptScript script;
    form->close();
    EXPECT_TRUE(script.Calls().empty());
  }
  auto again = Open();
  again->tbVolume->SetPosition(150);
  again->btnOK->click();
  EXPECT_EQ(clip.log.back(), "SetAudioVolume 150");
}

TEST_F(VideoDialogTest, TheCloseQuestionSavesOnYesAndStaysOnCancel) {
  auto form = Open();
  form->atbClip->SetEndPos(1500);
  kit::PromptScript script;
  // The answers are used in order, one for each close. Cancel leaves the form open, so the second
  // close can ask again.
  script.Answer(IDCANCEL);
  form->close();
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "Do you want to save the changes?");
  EXPECT_EQ(script.Calls()[0].caption, "Information");
  EXPECT_EQ(script.Calls()[0].flags, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_TRUE(form->isVisible());
  script.Answer(IDYES);
  form->close();
  EXPECT_EQ(form->ModalResult(), mrOk);
  // Yes writes the same calls as OK: the trim is on, from 0 to 1500 ms.
  EXPECT_EQ(TrimCalls(), (std::vector<std::string>{"SetClipValidate 1", "SetClipStart 0", "SetClipEnd 1500"}));
}

TEST_F(VideoDialogTest, PositionsPostedFromAnotherThreadMoveTheThumb) {
  auto form = Open();
  // The handle is fetched here, so the other thread uses only a plain value and does not touch the
  // form.
  const HWND target = form->Handle();
  // 12 * kSecond / 10 is 1.2 seconds, so the bar must reach 1200 while the label shows whole
  // seconds. The thread ends before events are pumped, so posting must not wait for the window.
  std::thread([target] { PostPlayerEvent(PlayerEventPosition, 12 * kSecond / 10, target); }).join();
  ASSERT_TRUE(ui.PumpUntil([&] { return form->atbClip->Position() == 1200; }));
  EXPECT_EQ(form->lblCurrentPos->text(), "00:00:01");
}

TEST_F(VideoDialogTest, AClipWithoutSoundDisablesTheSoundControls) {
  clip.audio = false;
  clip.audioOn = false;
  auto form = Open();
  EXPECT_FALSE(form->tbVolume->isEnabled());
  EXPECT_FALSE(form->btnMinVolume->isEnabled());
  EXPECT_FALSE(form->btnMaxVolume->isVisible());
  form->btnOK->click();
  // The switch is the last call in the log, so no volume is written for a clip without sound.
  EXPECT_EQ(clip.log.back(), "SetAudioValidate 0");
}

TEST_F(VideoDialogTest, CropPageKeepsTheAreaInTheFrameAndStoresThePlayersArea) {
  auto form = Open();
  const QImage before = Drawn(form.get());
  form->seCropWidth->setValue(300);
  form->cbEnableCrop->setChecked(true);  // the preview goes back to the whole frame
  EXPECT_EQ(form->seCropWidth->value(), 300);
  OrvoClipRect shown{};
  OrvoGetCrop(&shown, form->Player());
  // The player's crop is a fraction of the frame, and 1.0 is the full width. The 300 typed before
  // must stay in the box all the same.
  EXPECT_EQ(shown.width, 1.0);
  form->seCropWidth->setValue(100);
  form->seCropleft->setValue(600);  // 600 + 100 > 640
  // The left edge wins and the width gives way: 640 - 600 leaves 40.
  EXPECT_EQ(form->seCropWidth->value(), 40);
  Shot(form.get(), "video_edit_crop", before);
  form->btnOK->click();
  OrvoClipRect stored{};
  ASSERT_TRUE(MBGetCropValidate(form->EditContext()));
  MBGetCropRect(&stored, form->EditContext());
  // The context stores fractions of the frame: 600 / 640 is 0.9375 and 40 / 640 is 0.0625.
  EXPECT_DOUBLE_EQ(stored.x, 600.0 / 640);
  EXPECT_DOUBLE_EQ(stored.width, 40.0 / 640);
}

TEST_F(VideoDialogTest, EffectsPageKeepsOneListEffectBesideBrightnessAndContrast) {
  auto form = Open();
  const QImage before = Drawn(form.get());
  form->btnEffect->click();
  form->cbEnableEffect->setChecked(true);
  form->atbBrightness->SetPosition(70);
  form->atbContrast->SetPosition(30);
  form->cmbEffectList->setCurrentText("Sepia");
  // The second choice has to replace the first. If effects piled up, the context would hold four
  // entries instead of three.
  form->cmbEffectList->setCurrentText("Invert");
  void* ctx = form->EditContext();
  std::vector<unsigned> ids;
  for (int i = 0; i < MBGetVideoEffectCount(ctx); ++i) {
    tagVideoEffectEntry e{};
    MBGetVideoEffect(i, &e, ctx);
    ids.push_back(e.id);
  }
  EXPECT_EQ(ids, (std::vector<unsigned>{2, 3, 5}));
  Shot(form.get(), "video_edit_effect", before);
  // Entry 0 takes the list effect away and leaves the brightness and contrast entries.
  form->cmbEffectList->setCurrentIndex(0);
  EXPECT_EQ(MBGetVideoEffectCount(ctx), 2);
}

TEST_F(VideoDialogTest, WatermarkPageFallsBackToTextWhenTheImageChoiceIsCancelled) {
  auto form = Open();
  const QImage before = Drawn(form.get());
  form->btnWatermark->click();
  form->cbEnableWatermark->setChecked(true);
  form->EdtText->setText("My clip");
  kit::PromptScript script;
  // Choosing the image button opens the file dialog at once, so the answer has to be ready before
  // the click.
  script.AnswerCancel();
  form->rbImage->setChecked(true);
  EXPECT_TRUE(form->rbText->isChecked());
  tagWatermarkInfo shown{};
  // Read from the player and not from the context, to show that the preview already uses the text
  // before OK.
  OrvoGetWatermark(&shown, form->Player());
  EXPECT_EQ(shown.kind, WatermarkText);
  EXPECT_EQ(std::u16string(shown.text), u"My clip");
  // A path too long for the record counts as no choice.
  script.AnswerFile(QString(300, 'a') + ".png");
  form->ChooseWatermarkImage();
  EXPECT_TRUE(form->rbText->isChecked());
  EXPECT_TRUE(form->beImage->text().isEmpty());
  Shot(form.get(), "video_edit_watermark", before);
  form->btnOK->click();
  ASSERT_TRUE(MBGetWatermarkValidate(form->EditContext()));
  EXPECT_EQ(std::u16string(MBGetWatermark(form->EditContext())->text), u"My clip");
}

TEST_F(VideoDialogTest, AStoredDeinterlaceRangeSurvivesOk) {
  // The test makes this context and reads it again after OK, so the dialog must edit it in place
  // while the form is alive. The range runs from 0.5 to 1.5 seconds.
  void* ctx = MBMallocVideoEditContext();
  MBSetDeinterlacedValidate(TRUE, ctx);
  MBSetDeinterlacedStart(kSecond / 2, ctx);
  MBSetDeinterlacedEnd(3 * kSecond / 2, ctx);
  auto form = Open(ctx);
  form->btnDeinterlace->click();
  EXPECT_TRUE(form->cbEnableDeinterlace->isChecked());
  Shot(form.get(), "video_edit_deinterlace");
  form->btnOK->click();
  EXPECT_TRUE(MBGetDeinterlacedValidate(ctx));
  EXPECT_EQ(MBGetDeinterlacedStart(ctx), kSecond / 2);
  EXPECT_EQ(MBGetDeinterlacedEnd(ctx), 3 * kSecond / 2);
}

TEST_F(VideoDialogTest, EditDataOfAStillIsReplacedByAVideoContext) {
  // The pointer passed in is not kept here, because the dialog puts another context in its place.
  // The checks go through EditContext.
  auto form = Open(MBMallocStillEditData());
  EXPECT_EQ(MBGetEditDataKind(form->EditContext()), EditDataVideo);
  form->cbEnableCrop->setChecked(true);
  EXPECT_TRUE(MBGetCropValidate(form->EditContext()));
}

TEST_F(VideoDialogTest, AnUnreadableClipLeavesTheDialogWorking) {
  std::ofstream(dir / "broken.mkv") << "not a video";
  std::vector<std::string> lines;
  // The sink captures a local vector and is removed right after Open, so the size error has to be
  // logged while the dialog opens.
  qvlog::SetLineSink([&](const std::string& line) { lines.push_back(line); });
  auto form = Open(nullptr, QString::fromStdString((dir / "broken.mkv").string()));
  qvlog::SetLineSink(nullptr);
  EXPECT_EQ(form->VideoWidth(), 0);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("Error: Error Video Size(0x0)") != std::string::npos; }),
            lines.end());
  form->seCropWidth->setValue(10);  // nothing to divide by
  form->btnOK->click();
  // With no size known, OK still completes and first switches the trim off.
  EXPECT_EQ(clip.log.front(), "SetClipValidate 0");
}

}  // namespace
