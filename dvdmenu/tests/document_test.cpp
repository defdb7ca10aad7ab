// The DVD document: settings, re-balancing the pages for the titles, the
// play context, title pulls and seeks, and its exports.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "QVDVDMenu.h"
#include "TitleList.h"
#include "menu_fixture.h"
#include "menu_test_support.h"
#include "win32/wstring.h"

using namespace menutest;

namespace {

// DiscFixture supplies doc_, its recorded notices and clip.mkv. The tests mostly check how titles
// are spread over pages, so they compare the whole list from Frames() instead of single counts.
class DVDDocument : public DiscFixture {
 protected:
  // One entry per page in page order: {6, 2} means eight title frames on two pages.
  std::vector<int> Frames() {
    std::vector<int> v;
    for (int i = 0; i < doc_->GetMenuCount(); ++i) v.push_back(doc_->GetMenuDocument(i)->GetTitleCount());
    return v;
  }
  // A default template of that many frames for 16:9.
  void DefaultTemplate(int frames) {
    // The template must be in the library before its id is made the default. Call this before
    // adding titles, because pages are made as titles arrive.
    Mgr()->AppendTemplate(1, Template(900001, frames, 0), false);
    Mgr()->SetDefaultTemplate(1, 900001);
  }
};

TEST_F(DVDDocument, DefaultsAndSettings) {
  CDVDDocument& d = *doc_;
  EXPECT_EQ(d.GetDVDStandard(), 1);
  EXPECT_EQ(d.GetDVDAspect(), 1);
  EXPECT_EQ(d.GetDVDLanguage(), 29);
  EXPECT_EQ(win32::ToUtf8(d.GetDVDLanguageName()), "EN");
  EXPECT_EQ(d.GetDVDAudioCodec(), 2);
  EXPECT_EQ(win32::ToUtf8(d.GetBurnLabel()), "Brentiax Pavonex");
  EXPECT_EQ(d.GetBurnerIndex(), -1);
  EXPECT_EQ(d.GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(d.GetPlayIndex(), 0);
  EXPECT_EQ(d.GetFrameDuration(), 1000000);
  int rate = 0, channels = 0, bits = 0;
  d.GetSampleFormat(rate, channels, bits);
  // Packs three values into one check: 48000 * 100 + 2 * 10 + 16 = 4800036, that is 48000 Hz, two
  // channels, 16 bits.
  EXPECT_EQ(rate * 100 + channels * 10 + bits, 4800000 + 20 + 16);
  d.SetFrameDuration(400000);
  d.SetSampleFormat(44100, 1, 16);
  EXPECT_EQ(d.GetFrameDuration(), 400000);
  d.GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate, 44100);
  // Codec 1 is refused: the old value 2 stays and one line is logged. Codec 0 below is accepted,
  // so zero does not mean unset.
  d.SetDVDAudioCodec(1);
  EXPECT_EQ(d.GetDVDAudioCodec(), 2);
  EXPECT_EQ(LogCount("Error Audio Code ID Setting."), 1);
  d.SetDVDAudioCodec(0);
  EXPECT_EQ(d.GetDVDAudioCodec(), 0);
  d.SetDVDLanguage(93);
  EXPECT_EQ(d.GetDVDLanguage(), 93);
  // Both values are out of range and leave 93 in place.
  d.SetDVDLanguage(136);
  d.SetDVDLanguage(-1);
  EXPECT_EQ(d.GetDVDLanguage(), 93);
  // A string of 260 characters is refused whole, not cut short, so the path and the label keep
  // their earlier values.
  const std::u16string tooLong(260, u'x');
  d.SetDVDFilePath(u"/out/dvd");
  d.SetDVDFilePath(tooLong.c_str());
  d.SetBurnLabel(tooLong.c_str());
  EXPECT_EQ(win32::ToUtf8(d.GetDVDFilePath()), "/out/dvd");
  EXPECT_EQ(win32::ToUtf8(d.GetBurnLabel()), "Brentiax Pavonex");
  // Nothing to play without pages.
  fixtures::OwnedFrame frame(72, 48);
  EXPECT_FALSE(d.GetNextVideoFrame(frame.frame));
  EXPECT_FALSE(d.Seek(0));
  EXPECT_EQ(d.GetPlayLength(), 0);
  EXPECT_FALSE(d.SetSelectedPlay());
  // LogCount searches every line since SetUp, so this also proves that the calls before it did not
  // log the same warning.
  EXPECT_EQ(LogCount("Warning: Error DVD Play state(menu)."), 1);
}

TEST_F(DVDDocument, BuiltInPagesOneFrameEach) {
  // No default template is set here, so each title gets a built-in page with a single frame.
  AddTitles(3);
  ASSERT_EQ(Frames(), (std::vector<int>{1, 1, 1}));
  // Each row is {previous, next}: the first page has nothing before it and the last has nothing
  // after it.
  const bool valid[3][2] = {{false, true}, {true, true}, {true, false}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc_->GetMenuDocument(i)->GetPreviousValidate(), valid[i][0]) << i;
    EXPECT_EQ(doc_->GetMenuDocument(i)->GetNextValidate(), valid[i][1]) << i;
    EXPECT_EQ(doc_->GetMenuDocument(i)->GetTemplateID(), CMenuDocument::kBuiltInTemplate);
  }
  // Setting the aspect already in use returns false; only a real change returns true and remakes
  // the pages.
  EXPECT_FALSE(doc_->SetDVDAspect(1));
  EXPECT_EQ(Frames(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(doc_->SetDVDAspect(2));
  EXPECT_EQ(Frames(), (std::vector<int>{1, 1, 1}));
  // The pages are made anew; a new page may take the freed one's address,
  // so the aspect tells them apart, not the pointer.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc_->GetMenuDocument(i)->GetAspect(), 2) << i;
}

TEST_F(DVDDocument, TemplatePagesAndDeletions) {
  DefaultTemplate(6);
  AddTitles(8);
  ASSERT_EQ(Frames(), (std::vector<int>{6, 2}));
  EXPECT_EQ(doc_->GetMenuDocument(1)->GetTemplateID(), 900001u);
  // Drops the notices caused by the set-up, so that the next check sees only those of the
  // deletion.
  TakeNotices();
  // Both titles of the last page at once: the page goes, no notice.
  doc_->GetTitles()->SetSelected(6, true);
  doc_->GetTitles()->SetSelected(7, true);
  doc_->DelSelTitle();
  EXPECT_EQ(Frames(), (std::vector<int>{6}));
  EXPECT_TRUE(TakeNotices().empty());
  AddTitles(2);
  ASSERT_EQ(Frames(), (std::vector<int>{6, 2}));
  TakeNotices();
  // Title 7 is the second on page 1. That page survives with one frame, so a notice carrying page
  // index 1 is expected, unlike when the page itself disappears.
  doc_->DelTitle(7);
  EXPECT_EQ(Frames(), (std::vector<int>{6, 1}));
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1000, 1, 2}}));
  doc_->DelTitle(6);
  EXPECT_EQ(Frames(), (std::vector<int>{6}));
  EXPECT_TRUE(TakeNotices().empty());
  doc_->DelTitle(6);  // no such title
  EXPECT_EQ(doc_->GetTitleCount(), 6);
}

TEST_F(DVDDocument, FramesAddedOnPagesAreBalanced) {
  DefaultTemplate(6);
  AddTitles(8);
  ASSERT_EQ(Frames(), (std::vector<int>{6, 2}));
  TakeNotices();
  // There are still only eight titles, so the third frame on the last page has nothing to show and
  // balancing removes it.
  doc_->GetMenuDocument(1)->AddFrame(unsigned(kMenuTitleFrameId));
  EXPECT_EQ(Frames(), (std::vector<int>{6, 2}));
  TakeNotices();
  // Page 0 now holds seven frames and takes one title from page 1, leaving 8 - 7 = 1 there. The
  // vector comparison also fixes the order of notices: page 1 first, then page 0.
  doc_->GetMenuDocument(0)->AddFrame(unsigned(kMenuTitleFrameId));
  EXPECT_EQ(Frames(), (std::vector<int>{7, 1}));
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1000, 1, 2}, {1000, 0, 2}}));
}

TEST_F(DVDDocument, PlayContextAndActivation) {
  Mgr()->AppendTemplate(1, Template(900001, 3, 0), false);
  Mgr()->SetDefaultTemplate(1, 900001);
  AddTitles(5);
  ASSERT_EQ(Frames(), (std::vector<int>{3, 2}));
  // Removing a frame does not remove its title: the five titles remain, and the one pushed off
  // page 0 moves to page 1, giving {2, 3}.
  doc_->GetMenuDocument(0)->DelFrame(2);
  ASSERT_EQ(Frames(), (std::vector<int>{2, 3}));
  // A new document already plays menu page 0, so asking for it again returns false.
  EXPECT_FALSE(doc_->SetPlayContext(DVDPlayMenu, 0));
  EXPECT_TRUE(doc_->SetPlayContext(DVDPlayMenu, 1));
  // The base index is the number of titles on earlier pages: two on page 0, so page 1 covers
  // titles 2 to 4.
  EXPECT_EQ(doc_->GetPlayBaseIndex(), 2);
  EXPECT_EQ(doc_->GetPlayBaseCount(), 3);
  EXPECT_EQ(doc_->PreMenuValidate(), 1);
  EXPECT_EQ(doc_->NextMenuValidate(), 0);
  // One step forward reaches the second frame of page 1, and activating it plays title 2 + 1 = 3.
  EXPECT_TRUE(doc_->MenuNextSelected());
  EXPECT_TRUE(doc_->SetSelectedPlay());
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayTitle);
  EXPECT_EQ(doc_->GetPlayIndex(), 3);
  EXPECT_EQ(doc_->ConverteToMenuIndex(3), 1);
  EXPECT_EQ(doc_->GetPlayBaseCount(), 3);
  EXPECT_GT(doc_->GetPlayLength(), 0);
  doc_->ResetFocus();
  doc_->SetPlayContext(DVDPlayMenu, 1);
  EXPECT_TRUE(doc_->MenuPreSelected());  // frame 0 to play: no next page
  EXPECT_EQ(doc_->GetMenuDocument(1)->GetSelected(), FocusPlay);
  // Activating the play button starts at the first title of the page, the base index 2.
  EXPECT_TRUE(doc_->SetSelectedPlay());
  EXPECT_EQ(doc_->GetPlayIndex(), 2);
  // Previous on the first page: clamped, false.
  doc_->SetPlayContext(DVDPlayMenu, 0);
  // Page 0 normally has no valid previous button; it is forced on so that the focus can reach it.
  doc_->GetMenuDocument(0)->SetPreviousValidate(true);
  for (int i = 0; i < 3; ++i) doc_->MenuPreSelected();  // next, play, previous
  ASSERT_EQ(doc_->GetMenuDocument(0)->GetSelected(), FocusPrevious);
  EXPECT_FALSE(doc_->SetSelectedPlay());
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  // There is no page 7. The index comes out as 0, yet the call returns true although page 0 was
  // already current.
  EXPECT_TRUE(doc_->SetPlayContext(DVDPlayMenu, 7));
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
}

TEST_F(DVDDocument, TitlesSeekTogetherAndTheSizeIsEstimated) {
  AddTitles(1, Project("ten.pxs", 10 * kSecond));
  AddTitles(1, Project("thirty.pxs", 30 * kSecond));
  ASSERT_EQ(doc_->GetTitleCount(), 2);
  CMenuDocument* page = doc_->GetMenuDocument(0);
  // Both on one page, so one seek reaches both.
  page->AddFrame(unsigned(kMenuTitleFrameId));
  doc_->UpdateMenu(true);
  ASSERT_EQ(Frames(), (std::vector<int>{2}));
  // Both titles must land at 5 s. The time wraps at the 10 s page length, 25 - 2 * 10 = 5, and not
  // at each title's own length, or the 30 s title would show 25 s.
  doc_->MenuSeek(page, 25 * kSecond, -1);
  for (int t = 0; t < 2; ++t) {
    fixtures::OwnedFrame frame(48, 27);
    ASSERT_TRUE(doc_->GetTitleDocument(t)->GetNextVideoFrame(frame.frame));
    EXPECT_EQ(frame.frame.start, 5 * kSecond) << t;
  }
  fixtures::OwnedFrame content(40, 30);
  EXPECT_TRUE(doc_->MenuTitleFrame(content.frame, page, 1));
  EXPECT_FALSE(doc_->MenuTitleFrame(content.frame, page, 2));
  EXPECT_EQ(LogCount("Out of Title Range(0-1), index(2)"), 1);
  // One 10 s page, 40 s of titles.
  EXPECT_EQ(doc_->EstimateDVDSize(), 50 * int64_t(4260000) / 8);
}

// Separate adds that do not wait: the wait covers every one still queued,
// also when an earlier load had left the list complete.
TEST_F(DVDDocument, WaitingForTheLoadCoversSeparateAdds) {
  fixtures::VideoSpec spec;
  spec.width = 64, spec.height = 48, spec.seconds = 1.0;
  fixtures::WriteVideo(dir_ / "other.mkv", spec);
  const std::u16string clip = fixtures::U16(dir_ / "clip.mkv"), other = fixtures::U16(dir_ / "other.mkv");
  // The second round starts from a list that is already complete, the case where a wait could
  // return too early. The last title, index 1 and then 3, must be other.mkv, so the order of
  // adding is checked too.
  for (int round = 1; round <= 2; ++round) {
    doc_->AddTitle(clip.c_str());
    doc_->AddTitle(other.c_str());
    doc_->GetTitles()->WaitForCompleteLoad();
    ASSERT_EQ(doc_->GetTitleCount(), 2 * round);
    EXPECT_EQ(win32::ToUtf8(doc_->GetTitles()->GetTitle(2 * round - 1)->GetCaption()), "other.mkv");
  }
}

TEST_F(DVDDocument, ExportsWithNullHandles) {
  // With a null handle these getters return the same values as a new document, but the aspect
  // below gives 0 instead of the default 1.
  EXPECT_EQ(DMGetDVDStandard(nullptr), 1);
  EXPECT_EQ(DMGetDVDLanguage(nullptr), 29);
  EXPECT_EQ(DMGetDVDAudioCodec(nullptr), 2);
  EXPECT_EQ(DMGetBurnerIndex(nullptr), -1);
  EXPECT_EQ(DMGetTitleAudioVolume(0, nullptr), 100);
  EXPECT_EQ(DMIndexOfMenu(nullptr, nullptr), -1);
  EXPECT_EQ(DMGetDVDAspect(nullptr), 0);
  EXPECT_EQ(DMGetMenuDocumentFromDVD(0, nullptr), nullptr);
  EXPECT_EQ(DMGetBurnLabel(nullptr), nullptr);
  EXPECT_EQ(DMLoadDVDDocument(u"/x.pxd", nullptr), 0);
  // These two have no result to check; the test only needs them to return.
  DMSetDVDAspect(2, nullptr);
  DMDestroyDVDDocument(nullptr);

  CDVDDocument* doc = DMCreateDVDDocument(nullptr, nullptr);
  ASSERT_TRUE(doc);
  const std::u16string clip = fixtures::U16(dir_ / "clip.mkv");
  doc->GetTitles()->AddFile(clip.c_str(), nullptr, true);
  doc->GetTitles()->AddFile(clip.c_str(), nullptr, true);
  doc->GetTitles()->AddFile(clip.c_str(), nullptr, true);
  // The volume setters take the value first and the index second, while DMSetFadeInTime below
  // takes the index first. Both are plain numbers, so a swap would still compile.
  DMSetTitleAudioVolume(80, 2, doc);
  EXPECT_EQ(DMGetTitleAudioVolume(2, doc), 80);
  EXPECT_EQ(DMGetTitleAudioVolume(1, doc), 100);
  fixtures::WriteWav(dir_ / "song.wav", 8000, 1, 8000, [](int i, int) { return int16_t(i); });
  // Three titles without a template make three pages, so page 2 exists. Page 1 has no music and
  // reads volume 0, whereas an untouched title reads 100.
  EXPECT_EQ(DMUpdateMenuMusic(2, fixtures::U16(dir_ / "song.wav").c_str(), doc), 1);
  DMSetMusicVolume(80, 2, doc);
  EXPECT_EQ(DMGetMusicVolume(2, doc), 80);
  EXPECT_EQ(DMGetMusicVolume(1, doc), 0);
  DMSetFadeInTime(2, 5000000, doc);
  EXPECT_EQ(DMGetFadeInTime(2, doc), 5000000);
  EXPECT_EQ(DMGetMenuCount(doc), 3);
  EXPECT_EQ(DMIndexOfMenu(DMGetMenuDocumentFromDVD(1, doc), doc), 1);
  EXPECT_EQ(DMSetDVDAspect(1, doc), 0);
  EXPECT_EQ(DMSetDVDAspect(2, doc), 1);
  EXPECT_GT(DMEstimateDVDSize(doc), 0);
  // This document was made in the test itself; TearDown destroys only the fixture's doc_.
  DMDestroyDVDDocument(doc);
}

}  // namespace
