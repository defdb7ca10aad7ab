/*
 * Drives an editing session over a half-second picture element and checks what the exported calls
 * report back. The fixture writes a red PNG, loads it into the element and offers a recorder as
 * the host callback. The first test applies a three-picture template, then chooses, replaces and
 * moves an object, restores and closes; its steps build on one another, so their order matters.
 * The second plays the preview and waits for the end notification to show up in the recorded
 * history.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Medialib.h"
#include "StyleEdit.h"
#include "StyleTemplates.h"
#include "media_fixtures.h"
#include "motion_fixtures.h"

namespace fs = std::filesystem;
using fixtures::U16;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kSecond = 10000000;

// The history is never cleared, so Saw tells whether a code has arrived at any time since the
// fixture was built. The mutex lets a callback append while the test searches.
struct Calls {
  std::mutex lock;
  std::vector<std::pair<int, double>> seen;  // code, second value
  static void QV_STDCALL Callback(int code, double, double second, void* user) {
    auto* c = static_cast<Calls*>(user);
    std::lock_guard<std::mutex> g(c->lock);
    c->seen.push_back({code, second});
  }
  bool Saw(int code) {
    std::lock_guard<std::mutex> g(lock);
    return std::any_of(seen.begin(), seen.end(), [&](auto& c) { return c.first == code; });
  }
};

class StyleEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = dir_ / "red.png";
    fixtures::WritePng(picture_, 80, 60, 0xFFFF0000u);
    element_ = std::make_unique<CMultiClipObject>(U16(picture_).c_str());
    ASSERT_TRUE(element_->Initialize());
    // Half a second, 5,000,000 units, keeps the preview well inside the five-second wait of the
    // playback test.
    element_->SetTotalDuration(kSecond / 2);
  }
  // dir_ refers into scratch_, so scratch_ has to be declared first; element_ comes last and is
  // therefore destroyed before the recorder and the scratch folder's holder.
  motionfixtures::ScratchTemplates scratch_{&multistyles::StyleTemplates()};
  const fs::path& dir_ = scratch_.dir;
  fs::path picture_;
  Calls calls_;
  std::unique_ptr<CMultiClipObject> element_;
};

TEST_F(StyleEditTest, AStyleIsAppliedAndItsObjectsEditedThroughTheSession) {
  tagMotionEditHost host{Calls::Callback, &calls_, nullptr, nullptr};
  void* edit = OrvoInitEditMultiObjectEx(&host, element_.get(), 0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(WYGetActiveObjectIndex(edit), 0);
  // The motion library's call applies a style template through a style
  // session.
  ASSERT_TRUE(QVCopyFromTemplateEx(QVGetStyleTemplateID(1), edit));  // three pictures
  ASSERT_EQ(WYGetStyleObjectCount(edit), 3);
  EXPECT_EQ(element_->GetMotionObjectCount(), 3);

  motiondef::SessionOf(edit)->ChooseItem(2);
  EXPECT_TRUE(calls_.Saw(kMotionEditChoice));
  EXPECT_EQ(WYGetActiveObjectIndex(edit), 2);
  const fs::path blue = dir_ / "blue.png";
  fixtures::WritePng(blue, 80, 60, 0xFF0000FFu);
  // Object 2 is the chosen one and takes the readable picture; the missing file at index 1 and
  // even the good file at index 0 must give 0.
  EXPECT_NE(OrvoUpdateMotionClipFile(2, U16(blue).c_str(), edit), 0);
  EXPECT_EQ(OrvoUpdateMotionClipFile(1, U16(dir_ / "missing.png").c_str(), edit), 0);
  EXPECT_EQ(OrvoUpdateMotionClipFile(0, U16(blue).c_str(), edit), 0);
  EXPECT_EQ(std::u16string(element_->GetMotionClipObject(2)->GetFilePath()), U16(blue));

  ASSERT_TRUE(WYSetStyleSynchronizeType(SynchronousStretch, 2, edit));
  EXPECT_EQ(OrvoGetMotionSynchronousType(edit), SynchronousStretch);
  EXPECT_EQ(WYGetStyleSynchronizeType(2, edit), SynchronousStretch);
  EXPECT_FALSE(WYObjectAudioExist(2, edit));
  ASSERT_TRUE(WYSetObjectAudioVolume(40, 1, edit));
  EXPECT_EQ(WYGetObjectAudioVolume(1, edit), 40);
  ASSERT_TRUE(WYSetObjectAudioValidate(FALSE, 1, edit));
  EXPECT_FALSE(WYObjectAudioValidate(1, edit));

  motiondef::SessionOf(edit)->MoveBy(0.1, 0);
  EXPECT_TRUE(calls_.Saw(kMotionEditPosition));
  ObjectMotion moved;
  element_->GetObjectMotion(2, moved);
  // The shift goes to the chosen object and to both of its states: x moves from 1/3 to about
  // 0.433.
  EXPECT_NEAR(moved.states[0].x, 1.0 / 3 + 0.1, 1e-12);
  EXPECT_NEAR(moved.states[1].x, 1.0 / 3 + 0.1, 1e-12);

  // Back to the plain picture the session began with.
  ASSERT_TRUE(WYRestoreMultiStyles(edit));
  EXPECT_EQ(element_->GetMotionObjectCount(), 1);
  EXPECT_FALSE(element_->StyleValidate());
  EXPECT_EQ(WYGetActiveObjectIndex(edit), 0);
  OrvoDeinitEditMultiObject(edit);
  EXPECT_EQ(WYGetStyleObjectCount(edit), 0);
}

TEST_F(StyleEditTest, NoObjectIsActiveWhileThePreviewPlays) {
  tagMotionEditHost host{Calls::Callback, &calls_, nullptr, nullptr};
  void* edit = OrvoInitEditMultiObjectEx(&host, element_.get(), 0);
  ASSERT_TRUE(OrvoPlayMotion(edit));
  EXPECT_EQ(WYGetActiveObjectIndex(edit), -1);
  // Polls at most 500 times, 10 ms apart; the check after the loop turns a timeout into a failure.
  for (int i = 0; i < 500 && !calls_.Saw(kMotionEditPlayEnd); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(calls_.Saw(kMotionEditPlayEnd));
  EXPECT_EQ(WYGetActiveObjectIndex(edit), 0);
  // A motion session's handle is not a style session's.
  void* motion = OrvoInitEditMotionEx(&host, element_.get());
  EXPECT_EQ(WYGetStyleObjectCount(motion), 0);
  OrvoDeinitEditMotion(motion);
  OrvoDeinitEditMultiObject(edit);
}

}  // namespace
