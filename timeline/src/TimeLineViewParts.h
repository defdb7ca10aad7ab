#pragma once
// What the view's source files share: the time unit, the pictures and the
// colours of the drawing.
#include <cstdint>

namespace Gdiplus {
class Bitmap;
}

// 100-ns units in a second.
constexpr int64_t kTimeUnit = 10000000;

// The view's pictures (ids 102 to 121) from the library's resources; a
// picture that fails to load is null, and logged where the view needs it.
struct CWin32TimeLineViewPictures;
CWin32TimeLineViewPictures* LoadViewPictures();
void FreeViewPictures(CWin32TimeLineViewPictures* pictures);
Gdiplus::Bitmap* ViewPicture(CWin32TimeLineViewPictures* pictures, int id);
