/*
 * Gives the tests frames whose pixels can be inspected, and writes a frame out as PNG. A TestFrame
 * owns its pixels in a vector while its tagVideoFrame only points at them, so what is drawn
 * through the frame is what Changed and Count then read.
 */
#include "text_canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gdiplus/gdiplus.h"
#include "win32/wstring.h"

namespace texttest {

TestFrame::TestFrame(int width, int height, uint32_t fill)
    : pixels_(static_cast<size_t>(width) * height, fill), fill_(fill) {
  frame_.bits = reinterpret_cast<unsigned char*>(pixels_.data());
  frame_.width = width;
  frame_.height = height;
  frame_.pitch = width * 4;
  frame_.size = width * height * 4;
}

// The copied frame_ still points at the other frame's pixels, so bits is turned to this copy's own
// vector; otherwise drawing on the copy would change the original.
TestFrame::TestFrame(const TestFrame& other) : pixels_(other.pixels_), fill_(other.fill_), frame_(other.frame_) {
  frame_.bits = reinterpret_cast<unsigned char*>(pixels_.data());
}

PixelBox TestFrame::Changed() const {
  // Starts inside out, so the first differing pixel sets all four edges: one at (3, 5) gives 3, 5,
  // 4, 6.
  PixelBox box{frame_.width, frame_.height, 0, 0};
  for (int y = 0; y < frame_.height; ++y)
    for (int x = 0; x < frame_.width; ++x)
      if (at(x, y) != fill_) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.empty() ? PixelBox{} : box;
}

int TestFrame::Count(uint32_t argb) const {
  int n = 0;
  for (uint32_t p : pixels_) n += p == argb;
  return n;
}

tagOrvoFont MakeFont(const char16_t* face, int size, uint32_t color, int style) {
  tagOrvoFont font{};
  win32::StrCopy(font.face, 32, face);
  font.size = size;
  font.color = color;
  font.style = style;
  return font;
}

bool SavePng(const tagVideoFrame& frame, const std::filesystem::path& path) {
  UINT count = 0, size = 0;
  if (Gdiplus::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0) return false;
  // Sized in bytes, not entries: the strings the entries point to, MimeType among them, lie in the
  // same block.
  std::vector<unsigned char> block(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.data());
  if (Gdiplus::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (win32::ToUtf8(codecs[i].MimeType) != "image/png") continue;
    Gdiplus::Bitmap bitmap(frame.width, frame.height, frame.pitch, Gdiplus::PixelFormat32bppARGB, frame.bits);
    const std::u16string name = win32::FromUtf8(path.string());
    return bitmap.Save(name.c_str(), &codecs[i].Clsid) == Gdiplus::Ok;
  }
  return false;
}

}  // namespace texttest
