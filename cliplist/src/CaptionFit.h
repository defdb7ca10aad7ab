#pragma once
// Shortening a caption to the lines its area holds.
#include <algorithm>
#include <string>

#include "gdiplus/gdiplus.h"

namespace explorer {

// How many lines of s the layer makes when it wraps s into width.
inline int WrappedLines(Gdiplus::Graphics& g, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                        const std::u16string& s, float width) {
  Gdiplus::RectF box;
  int lines = 0;
  if (g.MeasureString(s.c_str(), static_cast<Gdiplus::INT>(s.size()), &font, Gdiplus::RectF(0, 0, width, 0), &format, &box,
                      nullptr, &lines) != Gdiplus::Ok)
    return 0;
  return lines;
}

// How many lines of the font a height holds, to the nearest line (a 25
// pixel caption area holds two lines of 8 point text), at least one.
inline int LinesHeld(Gdiplus::Graphics& g, const Gdiplus::Font& font, float height) {
  Gdiplus::RectF line;
  g.MeasureString(u"Ag", 2, &font, Gdiplus::PointF(0, 0), &line);
  return line.Height > 0 ? std::max(1, static_cast<int>(height / line.Height + 0.5f)) : 1;
}

// The caption as it is drawn wrapped into a width x height area: whole
// when it fits, else its first characters followed by "..." such that the
// whole fits (never more characters than the caption has, never half of a
// surrogate pair).
inline std::u16string FitCaption(Gdiplus::Graphics& g, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                                 const WCHAR* caption, int length, float width, float height) {
  using namespace Gdiplus;
  std::u16string shown(caption, static_cast<size_t>(std::max(length, 0)));
  const int held = LinesHeld(g, font, height);
  auto fits = [&](const std::u16string& s) { return WrappedLines(g, font, format, s, width) <= held; };
  if (length <= 1 || fits(shown)) return shown;
  // Start from the estimate of how many characters the area holds, taken
  // from the caption's size on one line, then shorten until it fits.
  RectF single;
  g.MeasureString(caption, length, &font, PointF(0, 0), &single);
  int n = 1;
  if (single.Width > 0 && single.Height > 0)
    n = static_cast<int>(2.0 * width * (height - 8) * length / (single.Width * single.Height) - 3);
  n = std::clamp(n, 1, length - 1);
  for (;;) {
    if (n > 1 && caption[n - 1] >= 0xD800 && caption[n - 1] <= 0xDBFF) --n;
    shown.assign(caption, static_cast<size_t>(n));
    shown += u"...";
    if (n <= 1 || fits(shown)) return shown;
    --n;
  }
}

}  // namespace explorer
