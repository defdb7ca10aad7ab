// The music edit dialog in both modes, with the libraries' calls recorded.
#include <QCoreApplication>
#include <string>
#include <vector>

#include "forms/MusicEdt.h"
#include "kit/Prompts.h"
#include "kit/TestSupport.h"
#include "kit_fixture.h"
#include "media_fixtures.h"

namespace {

// Times are in units of 100 nanoseconds, ten million to the second. Dividing by 10000 gives the
// milliseconds that the log and the trim bar use: 2 s is 20000000, logged as 2000.
constexpr int64_t kSecond = 10000000;

// One mode's library: its values and the calls made to it.
struct FakeMusic {
  // The times below are in kSecond units, and the default length of 10 s matches the tone that the
  // fixture writes.
  std::string name;
  int64_t start = 0, end = 0, length = 10 * kSecond, fadeIn = 0, fadeOut = 0;
  int volume = 100;
  std::vector<std::string> log;
};
// The recorded calls are lambdas that capture nothing, so they find their library through these
// pointers, which SetUp aims at the members of the current test.
FakeMusic* g_kt;
FakeMusic* g_dm;

// Takes the address of the pointer, not the pointer's value, so each mode has a static table of
// its own while the library behind it is looked up at every call. The table can thus outlive a
// test.
template <FakeMusic** Lib>
const TMusicCalls& Recorder() {
  // The getters log and return in one expression through the comma operator. Among the setters
  // just the two fades also store their value; the trim and the volume are only logged, so a later
  // read gives what the test had set.
  static const TMusicCalls calls{
      [](int, void*) { return (*Lib)->log.push_back("GetClipStart"), (*Lib)->start; },
      [](int, void*) { return (*Lib)->log.push_back("GetClipEnd"), (*Lib)->end; },
      [](int, void*) { return (*Lib)->log.push_back("GetOriginalLength"), (*Lib)->length; },
      [](int, void*) { return (*Lib)->log.push_back("GetFadeIn"), (*Lib)->fadeIn; },
      [](int, void*) { return (*Lib)->log.push_back("GetFadeOut"), (*Lib)->fadeOut; },
      [](int, void*) { return (*Lib)->log.push_back("GetVolume"), (*Lib)->volume; },
      [](int, int64_t v, void*) { (*Lib)->log.push_back("SetClipStart " + std::to_string(v / 10000)); },
      [](int, int64_t v, void*) { (*Lib)->log.push_back("SetClipEnd " + std::to_string(v / 10000)); },
      [](int, int on, void*) { (*Lib)->log.push_back("SetClipValidate " + std::to_string(on)); },
      [](int v, int, void*) { (*Lib)->log.push_back("SetVolume " + std::to_string(v)); },
      [](int, int64_t d, void*) {
        (*Lib)->fadeIn = d;
        (*Lib)->log.push_back("SetFadeIn " + std::to_string(d / kSecond));
      },
      [](int, int64_t d, void*) {
        (*Lib)->fadeOut = d;
        (*Lib)->log.push_back("SetFadeOut " + std::to_string(d / kSecond));
      },
  };
  return calls;
}

struct MusicEdtTest : KitTest {
  FakeMusic kt{"KT"}, dm{"DM"};
  QString music;
  void SetUp() override {
    // The base has to run first, as it creates the scratch folder that the tone is written to.
    KitTest::SetUp();
    g_kt = &kt;
    g_dm = &dm;
    fixtures::WriteWav(scratch_ / "tone.wav", 22050, 2, 22050 * 10, [](int i, int) { return int16_t((i % 50) * 200); });
    music = Scratch("tone.wav");
  }
  // The calls are replaced before loading, so that loading already reads from the fakes. The log
  // is emptied at the end and then holds just what the test itself sets off.
  std::unique_ptr<TfrmMusicEdt> Open(int mode, FakeMusic& lib) {
    auto form = std::make_unique<TfrmMusicEdt>(nullptr);
    form->SetCalls(&Recorder<&g_kt>(), &Recorder<&g_dm>());
    if (mode == 0)
      form->LoadTimelineMusic(2, music, nullptr);
    else
      form->LoadMenuMusic(2, music, nullptr);
    form->show();
    ui_.Pump();
    lib.log.clear();
    return form;
  }
};

TEST_F(MusicEdtTest, EachModeCallsOnlyItsLibraryAndShowsItsIcon) {
  for (int mode : {0, 1}) {
    FakeMusic& mine = mode ? dm : kt;
    FakeMusic& other = mode ? kt : dm;
    // Both logs are emptied before loading, so the check on the other library covers loading as
    // well as OK.
    kt.log.clear();
    dm.log.clear();
    mine.start = 2 * kSecond;
    mine.end = 8 * kSecond;
    mine.fadeIn = 2 * kSecond;
    mine.volume = 150;
    auto form = std::make_unique<TfrmMusicEdt>(nullptr);
    form->SetCalls(&Recorder<&g_kt>(), &Recorder<&g_dm>());
    mode ? form->LoadMenuMusic(1, music, nullptr) : form->LoadTimelineMusic(1, music, nullptr);
    form->show();
    ui_.Pump();
    kit::testing::SaveGrab(form.get(), mode ? "music_edit_menu" : "music_edit_timeline");
    for (TOrvoTrackBar* bar : {form->atbClip, form->tbVolume})
      EXPECT_EQ(kit::testing::SliderFaults(bar), "") << bar->objectName().toStdString();
    EXPECT_EQ(form->title.imgDS->isVisible(), mode == 0);
    EXPECT_EQ(form->title.imgDVD->isVisible(), mode == 1);
    EXPECT_TRUE(form->cbFadein->isChecked());
    EXPECT_EQ(form->seFadeIn->value(), 2);
    EXPECT_FALSE(form->seFadeOut->isVisible());
    EXPECT_EQ(form->tbVolume->Position(), 150);
    // The trim from 2 s to 8 s leaves 6 s.
    EXPECT_EQ(form->lblTrimLength->text(), "00:00:06");
    form->btnOK->click();
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_TRUE(other.log.empty()) << other.name;
    // This log still begins with the reads made while loading, so the last six entries are taken:
    // the writes made by OK.
    const std::vector<std::string> writes(mine.log.end() - 6, mine.log.end());
    EXPECT_EQ(writes, (std::vector<std::string>{"SetClipStart 2000", "SetClipEnd 8000", "SetClipValidate 1",
                                                "SetVolume 150", "SetFadeIn 2", "SetFadeOut 0"}));
  }
}

TEST_F(MusicEdtTest, AnUntrimmedPieceOpensWholeAndOkTurnsTheTrimOff) {
  // Equal start and end mean that no trim is stored. The dialog then shows the whole 10 s, and OK
  // writes that range with SetClipValidate 0.
  kt.start = kt.end = 0;
  auto form = Open(0, kt);
  EXPECT_EQ(form->atbClip->StartPos(), 0);
  EXPECT_EQ(form->atbClip->EndPos(), 10000);
  form->btnOK->click();
  EXPECT_EQ(kt.log, (std::vector<std::string>{"SetClipStart 0", "SetClipEnd 10000", "SetClipValidate 0",
                                              "SetVolume 100", "SetFadeIn 0", "SetFadeOut 0"}));
}

TEST_F(MusicEdtTest, ShortMusicWarnsAndKeepsItsFadesOff) {
  kt.length = 15000000;  // 1.5 s
  kit::PromptScript script;
  // Queued before the form opens, because the warning comes up while it loads or is shown.
  script.Answer(IDOK);
  auto form = Open(0, kt);
  ASSERT_EQ(script.Calls().size(), 1u);
  EXPECT_EQ(script.Calls()[0].text, "The music is too short to have the fade_in or fade_out effect.");
  EXPECT_EQ(script.Calls()[0].caption, "Warning");
  EXPECT_FALSE(form->cbFadein->isEnabled());
  EXPECT_FALSE(form->seFadeOut->isEnabled());
}

TEST_F(MusicEdtTest, FadesKeepWithinTheTrimAndTheVolumeWithinItsRange) {
  kt.fadeIn = 3 * kSecond;
  kt.fadeOut = 3 * kSecond;
  kt.start = 0;
  kt.end = 10 * kSecond;
  auto form = Open(0, kt);
  form->seFadeIn->setValue(8);  // 8 + 3 > 10: refused
  // A refused value puts back the last good one; it is not cut down to the largest that would fit.
  EXPECT_EQ(form->seFadeIn->value(), 3);
  // 7 + 3 fills the 10 s exactly and is allowed.
  form->seFadeIn->setValue(7);
  EXPECT_EQ(form->seFadeIn->value(), 7);
  form->atbClip->SetEndPos(5000);  // 5 s of trim < 7 + 3: both fades to 0
  EXPECT_EQ(form->seFadeIn->value(), 0);
  EXPECT_EQ(form->seFadeOut->value(), 0);
  EXPECT_EQ(form->lblTrimLength->text(), "00:00:05");
  form->atbClip->SetStartPos(5000);  // the markers meet: every fade refused
  form->seFadeOut->setValue(1);
  EXPECT_EQ(form->seFadeOut->value(), 0);

  form->tbVolume->SetPosition(199);
  form->btnMaxVolume->click();
  // The second click meets the limit: 199 goes to 200 and stays there. Below, 1 goes to 0 in the
  // same way.
  form->btnMaxVolume->click();
  EXPECT_EQ(form->tbVolume->Position(), 200);
  form->tbVolume->SetPosition(1);
  form->btnMinVolume->click();
  form->btnMinVolume->click();
  EXPECT_EQ(form->tbVolume->Position(), 0);
}

TEST_F(MusicEdtTest, ATickedFadeOffersAUsableDurationThatOkStores) {
  struct Case {
    const char* what;
    int64_t trimEnd, fadeOut;
    bool tickIn, tickOut;
    int64_t wantIn, wantOut;
  };
  // A fade that is ticked starts at 3 s, or at what the trim leaves beside the other fade if that
  // is less: a trim of 2 s gives 2, and 5 s with a stored fade-out of 4 s gives 1.
  const Case cases[] = {
      {"fade in alone", 10 * kSecond, 0, true, false, 3 * kSecond, 0},
      {"both", 10 * kSecond, 0, true, true, 3 * kSecond, 3 * kSecond},
      {"a short trim", 2 * kSecond, 0, true, false, 2 * kSecond, 0},
      {"beside a stored fade-out", 5 * kSecond, 4 * kSecond, true, false, 1 * kSecond, 4 * kSecond},
  };
  for (const Case& c : cases) {
    // Set anew for every case, because OK has written the fades of the case before into the fake.
    kt.start = 0;
    kt.end = c.trimEnd;
    kt.fadeIn = 0;
    kt.fadeOut = c.fadeOut;
    auto form = Open(0, kt);
    ASSERT_FALSE(form->seFadeIn->isVisible()) << c.what;
    if (c.tickIn) form->cbFadein->click();
    if (c.tickOut) form->cbFadeout->click();
    EXPECT_TRUE(form->seFadeIn->isVisible()) << c.what;
    // True for the first case alone, so a single picture is saved.
    if (&c == cases) kit::testing::SaveGrab(form.get(), "music_edit_fade_ticked");
    form->btnOK->click();
    EXPECT_EQ(kt.fadeIn, c.wantIn) << c.what;
    EXPECT_EQ(kt.fadeOut, c.wantOut) << c.what;
  }
}

TEST_F(MusicEdtTest, TheEndOfThePreviewBringsTheThumbHome) {
  auto form = Open(0, kt);
  ASSERT_NE(form->Player(), nullptr);
  // The position travels in LPARAM in kSecond units; the bar shows it as 4000 milliseconds and the
  // label as whole seconds.
  PostMessageW(form->Handle(), kMsgPlayerPosition, 0, LPARAM(4 * kSecond));
  ui_.Pump();
  EXPECT_EQ(form->atbClip->Position(), 4000);
  EXPECT_EQ(form->lblMusicCurrentPos->text(), "00:00:04");
  form->btnPlay->click();
  EXPECT_EQ(form->PlayState(), 0);
  EXPECT_FALSE(form->btnPlay->isEnabled());
  // Stands in for the player reporting its end. The thumb and the time must return to the start,
  // and the Play button, disabled since the click, must come back.
  PostMessageW(form->Handle(), kMsgPlayerEnd, 0, 0);
  ui_.Pump();
  EXPECT_EQ(form->atbClip->Position(), 0);
  EXPECT_EQ(form->lblMusicCurrentPos->text(), "00:00:00");
  EXPECT_EQ(form->PlayState(), 2);
  EXPECT_TRUE(form->btnPlay->isEnabled());
}

}  // namespace
