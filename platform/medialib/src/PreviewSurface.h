#pragma once
// Where the player shows its frames: a child window of the host's panel
// (through the window layer), or nothing at all when playing headless.
#include <memory>

#include "win32/wintypes.h"

struct tagVideoFrame;
struct HWND__;
using HWND = HWND__*;

namespace medialib {

class PreviewSurface {
 public:
  virtual ~PreviewSurface() = default;
  // The size the player's frames should have now; any thread.
  virtual void FrameSize(int& width, int& height) = 0;
  // Shows a copy of the frame fitted into the window; any thread.
  virtual void Show(const tagVideoFrame& frame) = 0;
  virtual void SetBackground(const WCHAR* path, unsigned bandColor, bool keepAspect) = 0;
};

// The frame size of a player without a window.
constexpr int kHeadlessFrameWidth = 320;
constexpr int kHeadlessFrameHeight = 240;

// A headless surface for a null window, for a build without the window
// layer, or when called off the GUI thread.
std::unique_ptr<PreviewSurface> CreatePreviewSurface(HWND window);
std::unique_ptr<PreviewSurface> CreateHeadlessSurface();

}  // namespace medialib
