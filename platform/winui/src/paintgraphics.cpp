// A 2D-layer graphics over a window's back buffer.
#include "win32/paintgraphics.h"

#include "gdiplus/qt_bridge.h"
#include "winui_internal.h"

namespace win32 {

Gdiplus::GpGraphics* GraphicsOf(HDC dc) {
  using namespace winui;
  if (!OnGuiThread()) return nullptr;
  Record* r = Find(reinterpret_cast<HWND>(dc));
  if (!r || r->kind != Kind::Own || r->own->dying()) return nullptr;
  // The graphics keeps the buffer member itself, so a resize in between
  // leaves it drawing into the new buffer rather than freed memory.
  Gdiplus::GpGraphics* g = nullptr;
  return Gdiplus::CreateGraphicsOnQImage(r->own->BackBuffer(), &g) == Gdiplus::Ok ? g : nullptr;
}

}  // namespace win32
