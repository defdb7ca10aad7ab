// The headless surface: frames of a fixed size that nobody sees.
#include "PreviewSurface.h"

namespace medialib {

namespace {
class HeadlessSurface : public PreviewSurface {
 public:
  void FrameSize(int& width, int& height) override {
    width = kHeadlessFrameWidth;
    height = kHeadlessFrameHeight;
  }
  void Show(const tagVideoFrame&) override {}
  void SetBackground(const WCHAR*, unsigned, bool) override {}
};
}  // namespace

std::unique_ptr<PreviewSurface> CreateHeadlessSurface() { return std::make_unique<HeadlessSurface>(); }

#ifndef QV_MEDIALIB_WINDOWS
std::unique_ptr<PreviewSurface> CreatePreviewSurface(HWND) { return CreateHeadlessSurface(); }
#endif

}  // namespace medialib
