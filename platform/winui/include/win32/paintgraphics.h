#pragma once
// Drawing on a window with the 2D layer: a graphics over the window's back
// buffer, as a graphics made from a device context is on the platform.
//
//   PAINTSTRUCT ps;
//   HDC dc = BeginPaint(hwnd, &ps);
//   {
//     Gdiplus::Graphics g(win32::GraphicsOf(dc));
//     g.DrawImage(backBuffer, 0, 0);
//   }
//   EndPaint(hwnd, &ps);
#include "gdiplus/gdiplus.h"
#include "win32/window.h"

namespace win32 {

// A new graphics (owned by the caller: hand it to Gdiplus::Graphics, or
// delete it with GdipDeleteGraphics) drawing into the back buffer behind the
// device context. Null when the context is not a live window's. Use it
// within the paint, on the GUI thread, and drop it before the window goes.
QV_API Gdiplus::GpGraphics* GraphicsOf(HDC dc);

}  // namespace win32
