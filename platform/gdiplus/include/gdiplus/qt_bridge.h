#pragma once
// Links between the drawing layer and Qt, for the window layer (which
// shows back buffers in widgets) and for tests. Libraries that only draw
// use gdiplus/gdiplus.h.
#include <QImage>

#include "gdiplus/flat.h"

namespace Gdiplus {

// The pixels of a bitmap: a QImage in Format_ARGB32 (straight alpha). It
// stays valid while the bitmap exists; do not copy it while a graphics is
// drawing into the bitmap (a shared copy would detach the drawing from the
// caller's memory).
QV_API QImage* QtImageOf(GpImage* image);

// A graphics drawing into a QImage owned by the caller (Format_ARGB32,
// Format_ARGB32_Premultiplied or Format_RGB32), which must outlive it.
// Deleted with GdipDeleteGraphics.
QV_API Status CreateGraphicsOnQImage(QImage* target, GpGraphics** graphics);

}  // namespace Gdiplus
