/*
 * Drives motion edit sessions through their flat calls and checks the results in the element
 * itself and in the callbacks sent to the host. A test makes a host record, opens a session on the
 * fixture's clip, edits, plays or clicks, and closes the session before the clip and the recorder
 * go away. Callbacks are collected in a locked list, and the tests look for the newest entry of a
 * given code. The template stores are put under a scratch fixture first, so saving and deleting
 * start from the built-in list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Medialib.h"
#include "MotionEdit.h"
#include "MotionTemplates.h"
#include "QVMemoryStream.h"
#include "motion_fixtures.h"
#include "win32/uiharness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Durations count units of 100 nanoseconds, so half a second is 5,000,000.
constexpr int64_t kSecond = 10000000;

// What the two numbers mean depends on the code: a choice carries 0 for a state or 1 for a change
// and then the item's index, while a zoom carries its value in first.
struct Call {
  int code;
  double first, second;
};

// Records the session's callbacks, from any thread.
struct Host {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> calls;

  // Being static, it finds its recorder through user, which Record filled with the Host's address.
  // The list grows under the lock before the waiters are woken.
  static void QV_STDCALL Callback(int code, double first, double second, void* user) {
    auto* h = static_cast<Host*>(user);
    std::lock_guard<std::mutex> g(h->lock);
    h->calls.push_back({code, first, second});
    h->changed.notify_all();
  }
  // The record keeps a bare pointer to this Host, so the Host must outlive the session. Null
  // windows give a session driven by calls alone.
  tagMotionEditHost Record(HWND preview = nullptr, HWND storyboard = nullptr) {
    return {Callback, this, preview, storyboard};
  }
  // The predicate searches the whole list, so a callback that came before the wait ends it at
  // once, and an older call of the same code counts too. False after ten seconds without one.
  bool WaitFor(int code) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, 10s, [&] { return Last(code) != nullptr; });
  }
  // The caller must hold the lock. The pointer is good only until the next callback, because
  // push_back may move the vector's elements.
  const Call* Last(int code) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  // Gives a copy made under the lock, which later callbacks cannot disturb; all zeros when the
  // code never came.
  Call LastOf(int code) {
    std::lock_guard<std::mutex> g(lock);
    const Call* c = Last(code);
    return c ? *c : Call{0, 0, 0};
  }
};

class MotionEditTest : public ::testing::Test {
 protected:
  // Half a second lets a playback reach its end well within the ten seconds WaitFor allows.
  void SetUp() override {
    ASSERT_TRUE(element_.Initialize());
    element_.SetTotalDuration(kSecond / 2);
  }
  // Reads object 0 afresh on each call, so a check sees what the session has just written into the
  // element.
  ObjectMotion Motion() {
    ObjectMotion m;
    element_.GetObjectMotion(0, m);
    return m;
  }
  // Declared first and so destroyed last, after the element and the host.
  motionfixtures::ScratchTemplates scratch_{&motiondef::MotionTemplates()};
  Host host_;
  CMotionClipObject element_{0xFF3060A0u};
};

TEST_F(MotionEditTest, StateAndChangeCallsEditTheElementInPlace) {
  auto record = host_.Record();
  void* edit = OrvoInitEditMotionEx(&record, &element_);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(OrvoGetMotionZoom(edit), 1.0);
  ASSERT_TRUE(OrvoSetMotionZoom(2.0, edit));
  ASSERT_TRUE(OrvoSetMotionPositionX(-0.25, edit));
  // A new session edits the first state: the zoom and the x just set are there, and y and rotation
  // keep their zeros.
  EXPECT_EQ(Motion().states[0], (MotionState{-0.25, 0, 2, 0}));

  // Items alternate between states and changes, so item 0 is states[0], item 1 is changes[0] and
  // item 2 is states[1].
  motiondef::SessionOf(edit)->ChooseItem(2);  // the second state
  EXPECT_EQ(host_.LastOf(kMotionEditChoice).first, 0);
  EXPECT_EQ(host_.LastOf(kMotionEditChoice).second, 2);
  ASSERT_TRUE(OrvoSetMotionRotate(45, edit));
  EXPECT_EQ(Motion().states[1].rotate, 45);

  motiondef::SessionOf(edit)->ChooseItem(1);  // the change between them
  EXPECT_EQ(host_.LastOf(kMotionEditChoice).first, 1);
  ASSERT_TRUE(OrvoSetMotionZoomStyle(MotionStyleAccelerate, edit));
  EXPECT_EQ(OrvoGetMotionZoomStyle(edit), MotionStyleAccelerate);
  // A value that is no style is refused.
  EXPECT_FALSE(OrvoSetMotionPathStyle(7, edit));
  ASSERT_TRUE(OrvoSetPathType(MotionPathBezier, edit));
  const OrvoPoint a{0.1, 0.2}, b{-0.3, 0.4};
  // The call returns the new point's index. Deleting index 0 afterwards moves b down from 1 to 0,
  // which is where it is read back.
  ASSERT_EQ(OrvoAddPathControlPoint(&a, edit), 0);
  ASSERT_EQ(OrvoAddPathControlPoint(&b, edit), 1);
  ASSERT_TRUE(OrvoDeletePathControlPoint(0, edit));
  OrvoPoint p{};
  ASSERT_TRUE(OrvoGetPathControlPoint(&p, 0, edit));
  EXPECT_EQ(p, b);
  const OrvoPoint start{0.5, 0.5}, end{-0.5, 0};
  ASSERT_TRUE(OrvoSetPathEndPoint(&start, &end, edit));
  OrvoPoint s{}, e{};
  ASSERT_TRUE(OrvoGetPathEndPoint(&s, &e, edit));
  EXPECT_EQ(s, start);
  EXPECT_EQ(e, end);
  EXPECT_EQ(Motion().changes[0].controlPoints, (std::vector<OrvoPoint>{b}));
  EXPECT_EQ(OrvoGetMotionSynchronousType(edit), SynchronousTruncated);

  // Back to the motion the element had when the session began.
  ASSERT_TRUE(QVRestoreMotionContext(edit));
  // The element had the default motion when the session opened, so restoring must undo the states,
  // the styles, the path and its points together.
  EXPECT_EQ(Motion(), ObjectMotion{});
  OrvoDeinitEditMotion(edit);
  // A handle that is gone is refused.
  EXPECT_FALSE(OrvoSetMotionZoom(2, edit));
  // After the close, calls with a truth result answer false, and this getter answers -1.
  EXPECT_EQ(OrvoGetMotionPathStyle(edit), -1);
  EXPECT_EQ(OrvoInitEditMotionEx(&record, nullptr), nullptr);
}

TEST_F(MotionEditTest, PlayingToTheEndTellsTheHost) {
  auto record = host_.Record();
  void* edit = OrvoInitEditMotionEx(&record, &element_);
  ASSERT_TRUE(OrvoPlayMotion(edit));
  ASSERT_TRUE(host_.WaitFor(kMotionEditPlayEnd));
  // Playing is already over when the end callback has been seen, so the second play starts from
  // rest and is stopped by hand.
  EXPECT_FALSE(motiondef::SessionOf(edit)->Playing());
  ASSERT_TRUE(OrvoPlayMotion(edit));
  ASSERT_TRUE(OrvoStopMotion(edit));
  OrvoDeinitEditMotion(edit);
}

TEST_F(MotionEditTest, TemplatesApplySaveAndDelete) {
  auto record = host_.Record();
  void* edit = OrvoInitEditMotionEx(&record, &element_);
  // The built-in templates hold indexes 0 to 6, so the first one saved by the user lands at index
  // 7.
  ASSERT_EQ(QVGetMotionTemplateCount(), 7);
  ASSERT_TRUE(QVCopyFromTemplateEx(QVGetMotionTemplateID(0), edit));
  EXPECT_EQ(Motion().states[1].zoom, 1.5);
  EXPECT_FALSE(QVCopyFromTemplateEx(12345, edit));

  const int index = QVSaveAsTemplate(u"Mine", nullptr, edit, TemplateKindMotion);
  ASSERT_EQ(index, 7);
  EXPECT_EQ(std::u16string(QVGetMotionTemplateName(index)), u"Mine");
  EXPECT_EQ(QVGetMotionTemplateObjectCount(index), 1);
  const unsigned id = QVGetMotionTemplateID(index);
  EXPECT_GE(id, kFirstUserTemplateId);
  // No icon path was given, yet the template has an icon. The stream belongs to the caller, who
  // frees it.
  CQVMemoryStream* icon = QVGetMotionTemplateIconData(index);
  ASSERT_NE(icon, nullptr);
  EXPECT_GT(icon->GetLength(), 0);
  BKFreeMemoryStream(icon);
  // A plain motion session cannot save a style, and an empty name is refused as well; both give
  // -1.
  EXPECT_EQ(QVSaveAsTemplate(u"Style?", nullptr, edit, TemplateKindStyle), -1);
  EXPECT_EQ(QVSaveAsTemplate(u"", nullptr, edit, TemplateKindMotion), -1);

  EXPECT_FALSE(QVDeleteMotionTemplateEx(QVGetMotionTemplateID(0)));
  EXPECT_TRUE(QVDeleteMotionTemplateEx(id));
  EXPECT_EQ(QVGetMotionTemplateCount(), 7);
  // With the saved template deleted, index 7 is outside the list again.
  EXPECT_EQ(QVGetMotionTemplateName(7), nullptr);
  OrvoDeinitEditMotion(edit);
}

TEST_F(MotionEditTest, TheStoryboardAndThePreviewTakeTheMouse) {
  win32::testing::UiHarness ui;
  HWND preview = ui.Host(160, 120), storyboard = ui.Host(400, 100);
  auto record = host_.Record(preview, storyboard);
  void* edit = OrvoInitEditMotionEx(&record, &element_);
  auto* session = motiondef::SessionOf(edit);
  ASSERT_NE(session->StoryboardWindow(), nullptr);
  ASSERT_NE(session->PreviewWindow(), nullptr);
  ASSERT_TRUE(ui.Pump());

  // Cells of a 100-pixel storyboard: 88 high after 6-pixel margins, states
  // 117 wide, changes 44, 6 apart: state 0, the change, state 1 from x = 179.
  ui.Click(session->StoryboardWindow(), 237, 40);
  // The second state's cell runs from x = 179 to 296, so 237 is about its middle, and it is item 2
  // because the change counts as item 1.
  EXPECT_EQ(session->ChosenItem(), 2);
  EXPECT_EQ(host_.LastOf(kMotionEditChoice).second, 2);
  // The chosen cell has the selection rim.
  EXPECT_EQ(ui.Grab(session->StoryboardWindow()).At(177, 40), 0xFF316AC5u);

  HWND pane = session->PreviewWindow();
  // The drag goes 40 pixels right in a pane 160 wide: 40 / 160 = 0.25 of the width. It moves the
  // chosen second state, which stood at x = 0.
  ui.Mouse(pane, WM_LBUTTONDOWN, 80, 60);
  ui.Mouse(pane, WM_MOUSEMOVE, 120, 60, MK_LBUTTON);
  ui.Mouse(pane, WM_LBUTTONUP, 120, 60);
  EXPECT_DOUBLE_EQ(host_.LastOf(kMotionEditPosition).first, 0.25);
  EXPECT_DOUBLE_EQ(Motion().states[1].x, 0.25);
  // One wheel notch, 120, takes the zoom from 1 to 1.1.
  ui.Wheel(pane, 80, 60, 120);
  EXPECT_NEAR(host_.LastOf(kMotionEditZoom).first, 1.1, 1e-12);
  OrvoDeinitEditMotion(edit);
}

}  // namespace
