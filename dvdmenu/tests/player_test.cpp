// The disc preview: creation, the switches of what plays, notices, and a
// headless run of a one-title disc.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "DVDDocument.h"
#include "DVDPlayInstance.h"
#include "MenuDocument.h"
#include "QVDVDMenu.h"
#include "menu_fixture.h"
#include "menu_test_support.h"

using namespace menutest;

namespace {

class DVDPlayer : public DiscFixture {
};

TEST_F(DVDPlayer, NullPlayerGivesZero) {
  EXPECT_EQ(DMCreateDVDPlay(nullptr, nullptr), nullptr);
  EXPECT_EQ(DMPlayerPlay(nullptr), 0);
  EXPECT_EQ(DMPlayerSeek(5, nullptr), 0);
  EXPECT_EQ(DMPlayerPlaySelected(nullptr), 0);
  EXPECT_EQ(DMPlayerPlayTitle(0, nullptr), 0);
  EXPECT_EQ(DMPlayerPlayMenu(0, nullptr), 0);
  EXPECT_EQ(DMNextMenuValidate(nullptr), 0);
  EXPECT_EQ(DMPreMenuValidate(nullptr), 0);
  EXPECT_EQ(DMPlayerMenuIndex(nullptr), -1);
  DMPlayerPause(nullptr);
  DMPlayerStop(nullptr);
  DMPlayerNextSelected(nullptr);
  DMPlayerPreSelected(nullptr);
  DMDestroyDVDPlay(nullptr);
}

TEST_F(DVDPlayer, SwitchesAndNotices) {
  Mgr()->AppendTemplate(1, menutest::Template(900001, 2, 0), false);
  Mgr()->SetDefaultTemplate(1, 900001);
  // Titles and pages that outlast the test: no end arrives on its own.
  AddTitles(5, Project("long.pxs", 60 * kSecond));
  ASSERT_EQ(doc_->GetMenuCount(), 3);
  doc_->SetPlayContext(DVDPlayTitle, 3);
  TakeNotices();
  CDVDPlayInstance* player = DMCreateDVDPlay(nullptr, doc_);
  ASSERT_TRUE(player);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1003, 1, 100000000}}));
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(doc_->GetFrameDuration(), 1000000);
  int rate = 0, channels = 0, bits = 0;
  doc_->GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate * 100 + channels * 10 + bits, 4410000 + 20 + 16);
  EXPECT_EQ(DMNextMenuValidate(player), 1);
  EXPECT_EQ(DMPreMenuValidate(player), 0);

  EXPECT_EQ(DMPlayerPlayMenu(0, player), 0);
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(DMPlayerPlayTitle(2, player), 0);
  EXPECT_EQ(DMPlayerPlayMenu(2, player), 1);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1003, 1, 100000000}}));
  EXPECT_EQ(DMPreMenuValidate(player), 1);
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 1);  // the only frame of page 2: title 4
  EXPECT_EQ(doc_->GetPlayIndex(), 4);
  EXPECT_EQ(DMPlayerMenuIndex(player), 2);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1003, 0, 60 * kSecond}}));
  // The highlight does not move while a title plays.
  DMPlayerNextSelected(player);
  EXPECT_EQ(doc_->GetMenuDocument(2)->GetSelected(), FocusTitleFrame);
  // While a title plays, numbers count from the first title.
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 1);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(DMPlayerMenuIndex(player), 0);  // title 0 returns to page 0
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 0);  // the title already playing
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1003, 0, 60 * kSecond}}));

  // The title ends: back to its page, which plays from 0.
  player->Notify(kStreamNoticeEnd, 60 * kSecond);
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1003, 1, 100000000}}));
  KeepPositions(true);
  player->Notify(kStreamNoticePosition, 50000000);
  player->Notify(7, 1);
  EXPECT_EQ(TakeNotices(), (std::vector<Notice>{{1002, 0, 50000000}}));
  KeepPositions(false);
  // Frame 1, then activate it: title 1.
  DMPlayerNextSelected(player);
  EXPECT_EQ(doc_->GetMenuDocument(0)->GetSelectedIndex(), 1);
  EXPECT_EQ(DMPlayerPlaySelected(player), 1);
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayTitle);
  EXPECT_EQ(doc_->GetPlayIndex(), 1);
  // One destroy function for every object the layer makes.
  DMDestroyDVDDocument(player);
}

TEST_F(DVDPlayer, HeadlessDiscReturnsToItsPage) {
  AddTitles(1);
  CDVDPlayInstance* player = DMCreateDVDPlay(nullptr, doc_);
  ASSERT_TRUE(player);
  TakeNotices();
  KeepPositions(true);
  ASSERT_EQ(DMPlayerPlay(player), 1);
  WaitFor([](const Notice& n) { return n.code == 1002u; });  // the page is playing
  ASSERT_EQ(DMPlayerPlaySelected(player), 1);
  EXPECT_EQ(WaitFor([](const Notice& n) { return n.code == 1003u; }).param, DVDPlayTitle);
  const Notice back = WaitFor([](const Notice& n) { return n.code == 1003u; });
  EXPECT_EQ(back.param, DVDPlayMenu);
  EXPECT_EQ(back.value, 100000000);
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc_->GetMenuDocument(0)->GetSelected(), FocusTitleFrame);
  EXPECT_EQ(doc_->GetMenuDocument(0)->GetSelectedIndex(), 0);
  DMDestroyDVDPlay(player);
}

}  // namespace

namespace {

// The preview plays while another thread moves the highlight, seeks and
// deletes a title.
TEST_F(DVDPlayer, PlaysWhileTheDiscChanges) {
  AddTitles(3);
  CDVDPlayInstance* player = DMCreateDVDPlay(nullptr, doc_);
  ASSERT_TRUE(player);
  KeepPositions(true);
  ASSERT_EQ(DMPlayerPlay(player), 1);
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) {
      DMPlayerNextSelected(player);
      DMPlayerSeek(i * 1000000, player);
      if (i == 10) DMDelTitle(2, doc_);
      DMPlayerPreSelected(player);
    }
  });
  other.join();
  // Two more frames shown after the changes.
  TakeNotices();
  WaitFor([](const Notice& n) { return n.code == 1002u; });
  WaitFor([](const Notice& n) { return n.code == 1002u; });
  DMDestroyDVDPlay(player);
  EXPECT_EQ(DMGetTitleCount(doc_), 2);
}

}  // namespace
