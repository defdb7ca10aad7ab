// A slideshow made in the main window as a user makes one: photos, a
// transition, music and a caption from the text effect panel, saved, then
// a video made through Create Video and the real engine.
#include <QListWidget>

#include "Fmtcat.h"
#include "FraTextEffect.h"
#include "QVTextEffect.h"
#include "QVTransition.h"
#include "TransitionSel.h"
#include "media_fixtures.h"
#include "pavonex_fixture.h"
#include "run_program.h"
#include "videoout_fixture.h"

namespace {

constexpr int64_t kSecond = 10000000;

struct ShowMakingTest : PavonexTest {
  void SetUp() override {
    PavonexTest::SetUp();
    OrvoInitializeProfile(0);
  }
  CTimeLineInstance* Instance() { return main->GetTimeLineInstance(); }

  // Create Video into file (no extension), at the smallest size the window
  // offers; the file the window wrote.
  QString CreateVideo(const QString& file) {
    QString written;
    kit::testing::OnNextModal([&](TSkinForm* f) {
      auto* out = static_cast<TfrmVideoOut*>(f);
      ChooseSmallestResolution(out);
      {
        kit::PromptScript script;
        script.AnswerFile(file);
        ASSERT_TRUE(out->ChooseOutputFile());
      }
      written = out->beOutFile->text();
      kit::PromptScript script;
      out->btnStart->click();
      ASSERT_TRUE(ui.PumpUntil([&] { return !out->Running(); }, kWait));
      ASSERT_FALSE(script.Calls().empty());
      EXPECT_EQ(script.Calls().back().text, "Video Created.");
      kit::testing::SaveGrab(out, "showmaking-videoout");
      out->btnClose->click();
    });
    main->btnVideoExport->click();
    return written;
  }
};

TEST_F(ShowMakingTest, ACaptionFromThePanelReachesTheTimelineAndTheVideo) {
  TfrmPavonex* w = Show();
  AddPictures({Picture("photos/a.png", 0xFF3080C0), Picture("photos/b.png", 0xFFC08030),
               Picture("photos/c.png", 0xFF40A060)});

  // A transition between the first two photos, from the chooser.
  w->ShowTransitionChooser(0, 0, 40, 40);
  auto* chooser = static_cast<TfrmTransition*>(w->findChild<QWidget*>("frmTransition"));
  ASSERT_NE(chooser, nullptr);
  chooser->SelectTransition(OrvoGetFavoriteTransitionID(1));
  chooser->btnOK->click();
  EXPECT_EQ(KTGetTimelineDoc(Instance())->GetTransitionID(0), unsigned(OrvoGetFavoriteTransitionID(1)));

  const auto song = dir / "music/song.wav";
  std::filesystem::create_directories(song.parent_path());
  fixtures::WriteWav(song, 44100, 2, 44100 * 20, [](int i, int) { return int16_t((i % 100 - 50) * 300); });
  {
    kit::PromptScript script;
    script.AnswerFiles({QString::fromStdString(song.string())});
    w->btnAddMusic->click();
    ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListMusic, Instance()) == 1; }, kWait));
  }

  // The caption: a large font chosen, the first template, Add at 2 s.
  w->btnTextEffect->click();
  auto* panel = w->findChild<TFraTextEffect*>("FraTextEffect1");
  ASSERT_NE(panel, nullptr);
  panel->chooseFont = [](QFont& font) {
    font = QFont("DejaVu Sans", 48, QFont::Bold);
    return true;
  };
  panel->btnFont->click();
  panel->mmCaption->SetText("Summer");
  panel->lbTextEffect->setCurrentRow(0);
  KTSeek(2 * kSecond, TRUE, Instance());
  panel->btnAdd->click();
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListText, Instance()) == 1; }, kWait));
  CTextEffectContext* caption = KTGetTextEffect(0, Instance());
  ASSERT_NE(caption, nullptr);
  const int64_t start = caption->GetTrackStart(), length = caption->GetTrackLength();
  EXPECT_EQ(start, 2 * kSecond);
  EXPECT_EQ(length, std::max(caption->GetEffectLength(), kSecond));
  ui.Pump();
  kit::testing::SaveGrab(w, "showmaking-caption-on-the-timeline");
  // The preview at the caption's middle shows it.
  const QImage before = w->pnlPreview->grab().toImage();
  KTSeek(start + length / 2, TRUE, Instance());
  // The caption's own refresh may change the preview first: the picture is
  // taken once the seek has landed.
  EXPECT_TRUE(ui.PumpUntil([&] { return KTGetCurPlayTime(Instance()) == start + length / 2; }, kWait));
  EXPECT_TRUE(ui.PumpUntil([&] { return w->pnlPreview->grab().toImage() != before; }, kWait));
  kit::testing::SaveGrab(w, "showmaking-caption-in-the-preview");

  {
    kit::PromptScript script;
    script.AnswerFile(Path("show.pxs"));
    ASSERT_TRUE(w->SaveProjectAs());
  }
  const QString captioned = CreateVideo(Path("out/captioned"));
  ASSERT_FALSE(captioned.isEmpty());
  std::string probed;
  ASSERT_EQ(fixtures::RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                  captioned.toStdString()},
                                 &probed),
            0);
  EXPECT_NE(probed.find("video"), std::string::npos) << probed;
  EXPECT_NE(probed.find("audio"), std::string::npos) << probed;

  // The same show without the caption.
  KTDelTextEffect(0, Instance());
  ASSERT_TRUE(ui.PumpUntil([&] { return KTGetElementCount(ListText, Instance()) == 0; }, kWait));
  w->SaveCommand();
  const QString plain = CreateVideo(Path("out/plain"));
  const double inside = double(start + length / 2) / kSecond;
  const fixtures::PulledFrame with = fixtures::PullFrame(captioned.toStdString(), inside);
  const fixtures::PulledFrame without = fixtures::PullFrame(plain.toStdString(), inside);
  ASSERT_FALSE(with.empty());
  EXPECT_GT(fixtures::DifferingPixels(with, without), 200) << "the caption shows at " << inside << " s";
}

}  // namespace
