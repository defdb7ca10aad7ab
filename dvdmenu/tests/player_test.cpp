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

struct Notice {
  unsigned code;
  intptr_t param;
  int64_t value;
  bool operator==(const Notice&) const = default;
};

class DVDPlayer : public MenuLibrary {
 protected:
  static void QV_STDCALL Callback(unsigned code, intptr_t param, int64_t value, void* user) {
    auto* self = static_cast<DVDPlayer*>(user);
    std::lock_guard<std::mutex> hold(self->mutex_);
    if (code != DVDNotifyPosition || self->keepPositions_) self->notices_.push_back({code, param, value});
    self->changed_.notify_all();
  }
  void SetUp() override {
    MenuLibrary::SetUp();
    fixtures::VideoSpec spec;
    spec.width = 64, spec.height = 48, spec.seconds = 1.0;
    fixtures::WriteVideo(dir_ / "clip.mkv", spec);
    doc_ = DMCreateDVDDocument(&DVDPlayer::Callback, this);
  }
  void TearDown() override {
    DMDestroyDVDDocument(doc_);
    MenuLibrary::TearDown();
  }
  void AddTitles(int n, const std::u16string& path = {}) {
    const std::u16string p = path.empty() ? fixtures::U16(dir_ / "clip.mkv") : path;
    for (int i = 0; i < n; ++i) doc_->GetTitles()->AddFile(p.c_str(), nullptr, true);
  }
  // Position notices are many: kept only when asked for.
  void KeepPositions(bool keep) {
    std::lock_guard<std::mutex> hold(mutex_);
    keepPositions_ = keep;
  }
  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(notices_, {});
  }
  // Waits for a notice that the predicate accepts; returns it.
  template <typename Pred>
  Notice WaitFor(Pred pred) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      for (size_t i = 0; i < notices_.size(); ++i)
        if (pred(notices_[i])) {
          const Notice n = notices_[i];
          notices_.erase(notices_.begin(), notices_.begin() + long(i) + 1);
          return n;
        }
      changed_.wait(hold);
    }
  }
  CDVDDocument* doc_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notice> notices_;
  bool keepPositions_ = false;  // guarded by mutex_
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
  Take();
  CDVDPlayInstance* player = DMCreateDVDPlay(nullptr, doc_);
  ASSERT_TRUE(player);
  EXPECT_EQ(Take(), (std::vector<Notice>{{1003, 1, 100000000}}));
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(doc_->GetFrameDuration(), 1000000);
  int rate = 0, channels = 0, bits = 0;
  doc_->GetSampleFormat(rate, channels, bits);
  EXPECT_EQ(rate * 100 + channels * 10 + bits, 4410000 + 20 + 16);
  EXPECT_EQ(DMNextMenuValidate(player), 1);
  EXPECT_EQ(DMPreMenuValidate(player), 0);

  EXPECT_EQ(DMPlayerPlayMenu(0, player), 0);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(DMPlayerPlayTitle(2, player), 0);
  EXPECT_EQ(DMPlayerPlayMenu(2, player), 1);
  EXPECT_EQ(Take(), (std::vector<Notice>{{1003, 1, 100000000}}));
  EXPECT_EQ(DMPreMenuValidate(player), 1);
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 1);  // the only frame of page 2: title 4
  EXPECT_EQ(doc_->GetPlayIndex(), 4);
  EXPECT_EQ(Take(), (std::vector<Notice>{{1003, 0, 60 * kSecond}}));
  // The highlight does not move while a title plays.
  DMPlayerNextSelected(player);
  EXPECT_EQ(doc_->GetMenuDocument(2)->GetSelected(), FocusTitleFrame);
  // While a title plays, numbers count from the first title.
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 1);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(DMPlayerPlayTitle(0, player), 0);  // the title already playing
  EXPECT_EQ(Take(), (std::vector<Notice>{{1003, 0, 60 * kSecond}}));

  // The title ends: back to its page, which plays from 0.
  player->Notify(kStreamNoticeEnd, 60 * kSecond);
  EXPECT_EQ(doc_->GetPlayType(), DVDPlayMenu);
  EXPECT_EQ(doc_->GetPlayIndex(), 0);
  EXPECT_EQ(Take(), (std::vector<Notice>{{1003, 1, 100000000}}));
  KeepPositions(true);
  player->Notify(kStreamNoticePosition, 50000000);
  player->Notify(7, 1);
  EXPECT_EQ(Take(), (std::vector<Notice>{{1002, 0, 50000000}}));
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
  Take();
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
  Take();
  WaitFor([](const Notice& n) { return n.code == 1002u; });
  WaitFor([](const Notice& n) { return n.code == 1002u; });
  DMDestroyDVDPlay(player);
  EXPECT_EQ(DMGetTitleCount(doc_), 2);
}

}  // namespace
