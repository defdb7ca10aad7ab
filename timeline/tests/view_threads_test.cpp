// The view among the threads around it: the tracks' decode threads, the
// preview's player thread and the UI thread that edits and paints.
#include <atomic>
#include <chrono>
#include <thread>

#include "media_fixtures.h"
#include "test_paths.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

class ViewThreads : public ViewFixture {
 protected:
  // Counts the loaded elements the host heard of.
  static void QV_STDCALL Count(unsigned code, intptr_t, int64_t, void* user) {
    auto* self = static_cast<ViewThreads*>(user);
    if (code == TimeLineElementLoaded) ++self->loaded_;
    if (code == TimeLinePlayEnd) ++self->ends_;
  }
  void MakeCounting() {
    panel_ = ui_.Host(1000, 260);
    tagTimeLineCreateInfo info{nullptr, panel_, &ViewThreads::Count, this};
    instance_ = std::make_unique<CTimeLineInstance>(info);
    view_ = instance_->GetView();
  }
  std::atomic<int> loaded_{0};
  std::atomic<int> ends_{0};
};

TEST_F(ViewThreads, ClipsLoadWhileThePreviewPlaysAndTheUserDeletes) {
  MakeCounting();
  view_->SetViewMode(TimeLineViewTimeline);
  instance_->Play();
  constexpr int kClips = 1000;
  for (int i = 0; i < kClips; ++i) Doc().AddColor(0xFF000000u | unsigned(i * 2654435761u >> 8), false);
  int deletes = 0;
  ASSERT_TRUE(ui_.PumpUntil(
      [&] {
        if (deletes < 40 && Doc().GetMediaCount() > 2) {
          ++deletes;
          Doc().DeleteMedia(Doc().GetMediaCount() / 2);  // as the delete icon does, under the document lock
        }
        return loaded_.load() == kClips;
      },
      120000));
  instance_->Stop();
  ui_.Pump();
  EXPECT_EQ(Doc().GetMediaCount(), kClips - deletes);
  instance_.reset();
}

TEST_F(ViewThreads, TheCursorFollowsWhileThePlayerPullsTheSameClips) {
  const auto dir = testsupport::ScratchDir();
  fixtures::VideoSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 2.0;
  fixtures::WriteVideo(dir / "clip.mkv", spec);
  MakeCounting();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Doc().AddMedia(fixtures::U16(dir / "clip.mkv").c_str(), true), i);
  view_->SetViewMode(TimeLineViewTimeline);
  view_->ScaleView(1.5);  // 200 pixels a second: the cursor leaves the view after 1.5 s
  view_->ResizeView(300, 260);
  instance_->Seek(0, true);
  instance_->Play();
  // From then until the end (4 s) the view keeps the cursor in sight.
  EXPECT_TRUE(ui_.PumpUntil([&] { return view_->GetHScroll() > 0; }, 120000));
  ASSERT_TRUE(ui_.PumpUntil([&] { return ends_.load() > 0; }, 120000));
  // The host hears of the end before the view's enabling is posted to it.
  EXPECT_TRUE(ui_.PumpUntil([&] { return view_->IsViewEnabled(); }, 120000))
      << "the end of play enables editing again";
}

// The UI thread stretches, trims and moves elements of every track, as the
// edge drags, the trim and the stay time box do, while the player's thread walks the same
// tracks to make frames and sound.
TEST_F(ViewThreads, LengthsAndStartsChangeWhileThePreviewPlays) {
  MakeCounting();
  AddClips({kSecond / 2, kSecond / 2});
  Doc().SetTransitionLength(kSecond / 10, 0);
  AddMusic(0, kSecond / 2);
  AddText(u"T", 0, kSecond / 2);
  AddDecoration(kSecond / 4, kSecond / 2);
  instance_->Seek(0, true);
  instance_->Play();
  int rounds = 0;
  int64_t length = 0;
  ASSERT_TRUE(ui_.PumpUntil(
      [&] {
        length = kSecond / 2 + (rounds++ % 5) * kSecond / 20;  // 0.5 s to 0.7 s
        Doc().SetElementTrackLength(0, length, ListMedia);
        Doc().SetMediaStayTime(length - kSecond / 10, 1);
        // Trims set the same lengths.
        Doc().SetElementCropTime(0, 0, length, ListMedia);
        Doc().SetElementCropTime(0, 0, length, ListMusic);
        for (ListType track : {ListMusic, ListText, ListDecorate}) {
          Doc().SetElementTrackLength(0, length, track);
          Doc().SetElementTrackStart(0, length / 4, track);
        }
        return ends_.load() > 0;
      },
      120000));
  instance_->Stop();
  ui_.Pump();
  EXPECT_GT(rounds, 1);
  // Both clips end up length long, overlapping by the transition.
  EXPECT_EQ(Doc().GetMediaTrackLength(-1), 2 * length - kSecond / 10);
  EXPECT_EQ(Doc().GetTimeLineLength(), 2 * length - kSecond / 10);
  for (ListType track : {ListMusic, ListText, ListDecorate}) EXPECT_EQ(Doc().GetEndTime(0, track), length + length / 4);
  EXPECT_EQ(Doc().GetMediaClipEnd(0) - Doc().GetMediaClipStart(0), length);
  EXPECT_EQ(Doc().GetMusicClipEnd(0) - Doc().GetMusicClipStart(0), length);
}

TEST_F(ViewThreads, AnInstanceDestroyedAsItsPlayEndsDoesNotWaitForTheWindow) {
  MakeCounting();
  tlt::AddColorClips(Doc(), {kSecond / 5});
  instance_->Seek(0, true);
  instance_->Play();
  // The player's thread reports the end and asks the view to enable
  // itself; the UI thread is not running its loop meanwhile.
  while (ends_.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  instance_.reset();
  ui_.Pump();
}

}  // namespace
}  // namespace viewtest
