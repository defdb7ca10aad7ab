#pragma once
// The windows of an edit session: a pane over the host's preview window
// (the player draws inside it; it takes the mouse) and the storyboard in the
// host's storyboard window. GUI thread only, except PostRedraw.
#include <memory>

#include "win32/window.h"

namespace motiondef {

class CMotionEditSession;

class EditWindows {
 public:
  // Null when neither window is given or they cannot be made.
  static std::unique_ptr<EditWindows> Create(CMotionEditSession& session, HWND preview, HWND storyboard);
  ~EditWindows();
  EditWindows(const EditWindows&) = delete;
  EditWindows& operator=(const EditWindows&) = delete;

  HWND PreviewPane() const { return pane_; }
  HWND Storyboard() const { return storyboard_; }
  void Redraw();
  void PostRedraw();
  void ResizeStoryboard(int width, int height);

  // For the window procedures.
  CMotionEditSession& session;
  enum class Drag { None, Move, Turn };
  Drag drag = Drag::None;
  POINT last{};

 private:
  explicit EditWindows(CMotionEditSession& s) : session(s) {}
  HWND pane_ = nullptr;
  HWND storyboard_ = nullptr;
};

// Where each storyboard item lies in a storyboard of the given height.
struct StoryboardLayout {
  int margin = 6, gap = 6, cellHeight = 0, wideWidth = 0, narrowWidth = 0;
  explicit StoryboardLayout(int clientHeight);
  RECT Item(CMotionEditSession& session, int item) const;
  int HitTest(CMotionEditSession& session, int x, int y) const;  // -1 for none
};

}  // namespace motiondef
