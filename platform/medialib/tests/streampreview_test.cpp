#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PcmOutput.h"
#include "PreviewSurface.h"
#include "StreamPreview.h"
#include "VideoFrame.h"

namespace {

constexpr int64_t kFrame = 1000000;  // 0.1 s
using namespace std::chrono_literals;

struct Notice {
  int code;
  int64_t value;
  bool operator==(const Notice&) const = default;
};

// A source of `frames` frames at 10 per second (frame i starts at i x 0.1 s)
// and, optionally, `audioBytes` bytes of sound. It records what the player
// does to it.
class FakeSource : public CStreamSource {
 public:
  explicit FakeSource(int frames, int64_t audioBytes = 0) : frames_(frames), audioLeft_(audioBytes) {}

  bool VideoValidate() override { return true; }
  bool AudioValidate() override { return audioLeft_ > 0; }
  int GetFrameRate() override { return 10; }

  bool GetNextVideoFrame(tagVideoFrame& f) override {
    if (onPull) onPull();
    std::lock_guard<std::mutex> g(m_);
    pullThreads_.push_back(std::this_thread::get_id());
    if (next_ >= frames_) return false;
    f.start = next_ * kFrame;
    fillFrame(f, 0xFF000000u | unsigned(next_));
    ++next_;
    return true;
  }

  bool GetNextAudioFrame(tagAudioFrame& a) override {
    std::lock_guard<std::mutex> g(m_);
    if (audioLeft_ <= 0) return false;
    const int n = int(std::min<int64_t>(a.valid, audioLeft_));
    std::memset(a.data, 0, size_t(n));
    a.valid = n;
    audioLeft_ -= n;
    return true;
  }

  void Notify(int code, int64_t value) override {
    std::function<void(int, int64_t)> handler;
    {
      std::lock_guard<std::mutex> g(m_);
      notices_.push_back({code, value});
      handler = onNotice;
      changed_.notify_all();
    }
    if (handler) handler(code, value);
  }

  int SeekProc(int64_t t) override {
    {
      std::lock_guard<std::mutex> g(m_);
      seeks_.push_back({t, std::this_thread::get_id()});
      next_ = int(t / kFrame);
      changed_.notify_all();
    }
    return 1;
  }

  // Waits until the recorded notices satisfy done.
  bool WaitFor(const std::function<bool(const std::vector<Notice>&)>& done, std::chrono::milliseconds limit = 10s) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, limit, [&] { return done(notices_); });
  }
  bool WaitForNotices(size_t n) {
    return WaitFor([n](const std::vector<Notice>& v) { return v.size() >= n; });
  }
  bool WaitForEnd(int ends = 1) {
    return WaitFor([ends](const std::vector<Notice>& v) {
      return std::count_if(v.begin(), v.end(), [](const Notice& n) { return n.code == kStreamNoticeEnd; }) >= ends;
    });
  }
  bool WaitForSeek() {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, 10s, [&] { return !seeks_.empty(); });
  }

  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> g(m_);
    return notices_;
  }
  std::vector<std::pair<int64_t, std::thread::id>> Seeks() {
    std::lock_guard<std::mutex> g(m_);
    return seeks_;
  }
  std::vector<std::thread::id> PullThreads() {
    std::lock_guard<std::mutex> g(m_);
    return pullThreads_;
  }

  // Called on the player's thread after each notice is recorded.
  std::function<void(int, int64_t)> onNotice;
  // Called on the player's thread as each video frame is asked for.
  std::function<void()> onPull;

 private:
  std::mutex m_;
  std::condition_variable changed_;
  int frames_;
  int next_ = 0;
  int64_t audioLeft_;
  std::vector<Notice> notices_;
  std::vector<std::pair<int64_t, std::thread::id>> seeks_;
  std::vector<std::thread::id> pullThreads_;
};

std::vector<Notice> Frames(int64_t from, int64_t to) {
  std::vector<Notice> v;
  for (int64_t t = from; t < to; t += kFrame) v.push_back({kStreamNoticePosition, t});
  v.push_back({kStreamNoticeEnd, to});
  return v;
}

TEST(StreamPreviewTest, PlaysEveryFrameInOrderThenReportsTheEnd) {
  FakeSource source(10);
  CStreamPreview player(&source, nullptr);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(source.WaitForEnd());
  std::this_thread::sleep_for(150ms);  // nothing follows the end
  EXPECT_EQ(source.Notices(), Frames(0, 10 * kFrame));
  const auto threads = source.PullThreads();
  ASSERT_FALSE(threads.empty());
  for (auto id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(StreamPreviewTest, SeekRunsOnThePlayerThreadOnceAndOpensTheNextRun) {
  FakeSource source(10);
  CStreamPreview player(&source, nullptr);
  player.Seek(6 * kFrame);
  ASSERT_TRUE(source.WaitForSeek());
  player.Play();
  ASSERT_TRUE(source.WaitForEnd());
  const auto seeks = source.Seeks();
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].first, 6 * kFrame);
  EXPECT_EQ(seeks[0].second, source.PullThreads().front());
  EXPECT_NE(seeks[0].second, std::this_thread::get_id());
  // The frame pulled at the seek is the first one reported.
  EXPECT_EQ(source.Notices(), Frames(6 * kFrame, 10 * kFrame));
}

TEST(StreamPreviewTest, PauseHoldsTheNoticesAndPlayResumes) {
  FakeSource source(10);
  CStreamPreview player(&source, nullptr);
  player.Play();
  ASSERT_TRUE(source.WaitForNotices(3));
  player.Pause();
  std::this_thread::sleep_for(100ms);  // a frame already due may still arrive
  const size_t held = source.Notices().size();
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(source.Notices().size(), held);
  player.Play();
  ASSERT_TRUE(source.WaitForEnd());
  EXPECT_EQ(source.Notices(), Frames(0, 10 * kFrame));
}

TEST(StreamPreviewTest, StopThenPlayStartsAgain) {
  FakeSource source(10);
  CStreamPreview player(&source, nullptr);
  player.Play();
  ASSERT_TRUE(source.WaitForNotices(2));
  player.Stop();
  player.Seek(0);
  player.Play();
  ASSERT_TRUE(source.WaitForEnd());
  const auto notices = source.Notices();
  // The second run starts at 0 again and goes to the end.
  const auto again = Frames(0, 10 * kFrame);
  ASSERT_GE(notices.size(), again.size());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), notices.end() - long(again.size())));
  EXPECT_EQ(source.Seeks().size(), 1u);
}

TEST(StreamPreviewTest, NoticeHandlerMayStopSeekAndPlayItsOwnPlayer) {
  FakeSource source(4);
  CStreamPreview player(&source, nullptr);
  int ends = 0;
  source.onNotice = [&](int code, int64_t value) {
    // Loop once from the end, as a menu page does; then stop inside the
    // second run.
    if (code == kStreamNoticeEnd && ++ends == 1) {
      player.Seek(0);
      player.Play();
    }
    if (code == kStreamNoticePosition && ends == 1 && value == 2 * kFrame) player.Stop();
  };
  player.Play();
  ASSERT_TRUE(source.WaitForNotices(8));
  std::this_thread::sleep_for(300ms);
  auto expected = Frames(0, 4 * kFrame);
  for (int64_t t = 0; t <= 2 * kFrame; t += kFrame) expected.push_back({kStreamNoticePosition, t});
  EXPECT_EQ(source.Notices(), expected);
}

TEST(StreamPreviewTest, DestroyingAPlayingPlayerEndsItsThreadAndItsNotices) {
  for (int round = 0; round < 8; ++round) {
    FakeSource source(1000, 1000 * kPreviewByteRate);
    auto player = std::make_unique<CStreamPreview>(&source, nullptr);
    player->Seek(0);
    player->Play();
    ASSERT_TRUE(source.WaitForNotices(size_t(1 + round % 3)));
    player.reset();
    const size_t count = source.Notices().size();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(source.Notices().size(), count);
  }
}

TEST(StreamPreviewTest, ANoticeHandlerMayDeleteItsPlayer) {
  FakeSource source(10);
  CStreamPreview* player = new CStreamPreview(&source, nullptr);
  std::promise<void> deleted;
  source.onNotice = [&](int, int64_t value) {
    if (value != 2 * kFrame) return;
    delete player;
    deleted.set_value();
  };
  player->Play();
  ASSERT_EQ(deleted.get_future().wait_for(10s), std::future_status::ready);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(source.Notices().size(), 3u);
}

TEST(StreamPreviewTest, PlaysInRealTimeWithoutASoundCard) {
  // Two seconds of pictures and sound.
  FakeSource source(20, 2 * kPreviewByteRate);
  CStreamPreview player(&source, nullptr);
  const auto begin = std::chrono::steady_clock::now();
  player.Play();
  ASSERT_TRUE(source.WaitForEnd());
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(elapsed, 1800ms);
  EXPECT_LT(elapsed, 10s);
  EXPECT_EQ(source.Notices(), Frames(0, 20 * kFrame));
}

TEST(StreamPreviewTest, AFailedEndStaysEndedUntilPlayedAgain) {
  FakeSource source(0);
  CStreamPreview player(&source, nullptr);
  player.Play();
  ASSERT_TRUE(source.WaitForEnd());
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(source.Notices(), (std::vector<Notice>{{kStreamNoticeEnd, 0}}));
  player.Play();
  ASSERT_TRUE(source.WaitForEnd(2));
}

// A surface that records the start of every frame drawn.
class RecordingSurface : public medialib::PreviewSurface {
 public:
  void FrameSize(int& w, int& h) override {
    w = medialib::kHeadlessFrameWidth;
    h = medialib::kHeadlessFrameHeight;
  }
  void Show(const tagVideoFrame& frame) override {
    std::lock_guard<std::mutex> g(m_);
    drawn_.push_back(frame.start);
    changed_.notify_all();
  }
  void SetBackground(const WCHAR*, unsigned, bool) override {}

  // Waits until n frames were drawn; then gives every frame drawn.
  std::vector<int64_t> WaitForDrawn(size_t n) {
    std::unique_lock<std::mutex> g(m_);
    changed_.wait_for(g, 10s, [&] { return drawn_.size() >= n; });
    return drawn_;
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<int64_t> drawn_;
};

// A clock that moves only when told: as if each pull took that long.
class SteeredClock : public medialib::PcmOutput {
 public:
  explicit SteeredClock(std::atomic<int64_t>& played) : played_(played) {}
  int Writable() override { return 8192; }
  void Write(const unsigned char*, int bytes) override { written_ += bytes; }
  int64_t Played() override { return played_; }
  void Pause() override {}
  void Resume() override {}
  void Reset() override { written_ = played_ = 0; }

 private:
  std::atomic<int64_t>& played_;
};

TEST(StreamPreviewTest, LateFramesAreDroppedToCatchUpButThePictureNeverGoesStale) {
  // Clock time that passes while frames are pulled, in tenths of a frame;
  // every frame but the first of a burst is reported late.
  struct Case {
    const char* name;
    int firstPull, eachPull;
    std::vector<int> drawn;
  } cases[] = {
      // Just keeping pace: each frame is due as the next one is.
      {"a frame a pull", 10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // A machine far too slow: still every frame, as none can be skipped.
      {"three frames a pull", 30, 30, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // A stall, then a burst of late frames: every other one is skipped,
      // as drawing each would keep the picture behind.
      {"a stall then half a frame a pull", 75, 5, {0, 2, 4, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int64_t> played{0};
    int pulls = 0;
    FakeSource source(10);
    source.onPull = [&] {
      const int tenths = pulls++ ? c.eachPull : c.firstPull;
      played += int64_t(tenths) * kPreviewByteRate / 100;
    };
    auto surface = std::make_unique<RecordingSurface>();
    RecordingSurface* drawnOn = surface.get();
    CStreamPreview player(&source, std::move(surface), std::make_unique<SteeredClock>(played));
    player.Play();
    drawnOn->WaitForDrawn(c.drawn.size());
    ASSERT_TRUE(source.WaitForEnd());
    std::vector<int64_t> expected;
    for (int i : c.drawn) expected.push_back(i * kFrame);
    EXPECT_EQ(drawnOn->WaitForDrawn(c.drawn.size()), expected);
    // Drawn or not, every frame is reported.
    EXPECT_EQ(source.Notices(), Frames(0, 10 * kFrame));
  }
}

TEST(StreamPreviewTest, PlayerWithoutSourceDoesNothing) {
  CStreamPreview player(nullptr, nullptr);
  EXPECT_FALSE(player.Play());
  EXPECT_FALSE(player.Seek(0));
  player.SetPlayerBackground(nullptr, 0, 0);
}

TEST(PcmOutputTest, SilentOutputConsumesInRealTimeAndHoldsWhilePaused) {
  auto out = medialib::OpenSilentOutput();
  ASSERT_TRUE(medialib::IsSilentOutput(*out));
  std::vector<unsigned char> second(kPreviewByteRate);
  out->Write(second.data(), int(second.size()));
  std::this_thread::sleep_for(100ms);
  const int64_t heard = out->Played();
  EXPECT_GT(heard, kPreviewByteRate / 20);
  EXPECT_LT(heard, kPreviewByteRate);
  out->Pause();
  const int64_t paused = out->Played();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(out->Played(), paused);
  out->Resume();
  std::this_thread::sleep_for(60ms);
  EXPECT_GT(out->Played(), paused);
  out->Reset();
  EXPECT_EQ(out->Played(), 0);
  EXPECT_EQ(out->Written(), 0);
}

TEST(PcmOutputTest, AlsaOutputNeverCountsMoreThanWritten) {
  // ALSA's null device needs no card; on a machine without it the silent
  // output stands in, which is what the player does too.
  auto out = medialib::OpenPcmOutput("null");
  std::vector<unsigned char> chunk(8192);
  for (int i = 0; i < 20 && out->Writable() > 0; ++i) out->Write(chunk.data(), int(chunk.size()));
  EXPECT_LE(out->Played(), out->Written());
  out->Pause();
  EXPECT_EQ(out->Writable(), 0);
  const int64_t paused = out->Played();
  out->Resume();
  EXPECT_GE(out->Written(), paused);
  out->Reset();
  EXPECT_EQ(out->Written(), 0);
}

}  // namespace
