// Interlaces and stripes: the frame cut into narrow bands. Interlaces use
// bands of 10 pixels that move or wipe in alternate directions; stripes use
// bands of 20 pixels that all wipe the same way, like a venetian blind.
// "Slide Interlace" copies rows of bytes; the others draw through a clip
// made of the band rectangles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "TransitionCatalogue.h"
#include "render/gdiframe.h"
#include "render/gdiruns.h"
#include "render/pixelframe.h"

namespace {

using Gdiplus::RectF;

constexpr int kInterlace = 10, kStripe = 20;

// Bands of the size that cover length pixels, the last one perhaps
// reaching past the frame.
int BandCount(int length, int size) { return Trunc((length + size - 1) / static_cast<double>(size)); }

// Draws the image at (x, y) only inside the union of the bands; bandAt(i)
// for i below count gives a band or nothing. The bands never overlap, so
// drawing band by band, each under its own rectangle clip, covers exactly
// their union, the area a clip of all the bands together would leave, at
// about half the cost of a clip with a hundred edges on every line.
template <class BandAt>
void DrawInBands(GdiScene& s, Gdiplus::Bitmap& image, float x, float y, int count, BandAt bandAt) {
  for (int i = 0; i < count; ++i)
    if (const std::optional<RectF> band = bandAt(i)) {
      s.canvas.SetClip(*band, Gdiplus::CombineModeReplace);
      s.canvas.DrawImage(&image, x, y);
    }
  s.canvas.ResetClip();
}

// The whole result: the base image, and the overlay at (0, 0) inside the
// bands, bandAt(i) giving band i for i below count; in one pass of row
// copies.
template <class BandAt>
void ComposeInBands(GdiScene& s, Gdiplus::Bitmap& base, Gdiplus::Bitmap& overlay, int count, BandAt bandAt) {
  thread_local std::vector<ClipRect> rects;
  rects.clear();
  for (int i = 0; i < count; ++i) {
    const RectF band = bandAt(i);
    rects.push_back({band.X, band.Y, band.Width, band.Height});
  }
  ComposeThroughRects(s, &base, overlay, rects.data(), count, [&] {
    DrawInBands(s, overlay, 0, 0, count, [&](int i) { return std::optional<RectF>(bandAt(i)); });
  });
}

bool IsEven(int band) { return band % 2 == 0; }

// B slides in from the left in the even bands of 10 rows and from the right
// in the odd ones, over A that stays; whole rows of bytes, no drawing.
bool QV_STDCALL RenderSlideInterlace(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  if (!frames || !CheckTransitionFrames(*frames, duration)) return false;
  if (duration == 0) return true;
  const tagVideoFrame &a = *frames->from, &b = *frames->to, &out = *frames->out;
  const int w = a.width;
  // The columns of B shown, in double precision; positions outside the
  // transition count as its nearer end.
  const double p = duration > 0 ? std::clamp(static_cast<double>(position) / static_cast<double>(duration), 0.0, 1.0)
                                : 1.0;
  const size_t u = static_cast<size_t>(Trunc(p * w)), rest = static_cast<size_t>(w) - u;
  for (int y = 0; y < out.height; ++y) {
    unsigned char* row = out.bits + static_cast<ptrdiff_t>(y) * out.pitch;
    const unsigned char* aRow = a.bits + static_cast<ptrdiff_t>(y) * a.pitch;
    const unsigned char* bRow = b.bits + static_cast<ptrdiff_t>(y) * b.pitch;
    if (IsEven(y / kInterlace)) {
      std::memmove(row, bRow + 4 * rest, 4 * u);
      std::memmove(row + 4 * u, aRow + 4 * u, 4 * rest);
    } else {
      std::memmove(row, aRow, 4 * rest);
      std::memmove(row + 4 * rest, bRow, 4 * u);
    }
  }
  return true;
}

// The columns of 10 of one parity (even: bands 0, 2, 4, ...) packed side
// by side, for drawing them as one narrower picture.
struct ColumnBands {
  int width, columns;
  bool even;

  int Span(int i) const { return std::min(kInterlace, width - kInterlace * i); }
  int Packed() const {
    int n = 0;
    for (int i = even ? 0 : 1; i < columns; i += 2) n += Span(i);
    return n;
  }
  void Gather(const uint32_t* row, uint32_t* packed) const {
    Each([&](int x, int n) { Copy(packed, row + x, n), packed += n; });
  }
  void Scatter(const uint32_t* packed, uint32_t* row) const {
    Each([&](int x, int n) { Copy(row + x, packed, n), packed += n; });
  }

 private:
  // Every column band of the parity: its first column and width.
  template <class Band>
  void Each(Band band) const {
    for (int i = even ? 0 : 1; i < columns; i += 2) band(kInterlace * i, Span(i));
  }
  // Whole bands in a copy of fixed size, which needs no call.
  static void Copy(uint32_t* to, const uint32_t* from, int n) {
    if (n == kInterlace)
      std::memcpy(to, from, kInterlace * 4);
    else
      std::memcpy(to, from, static_cast<size_t>(n) * 4);
  }
};

uint32_t* FrameRow(const tagVideoFrame& f, int y) {
  return reinterpret_cast<uint32_t*>(f.bits + static_cast<ptrdiff_t>(y) * f.pitch);
}

// B drawn at (0, top) into the result inside the columns of one parity,
// each clipped to its rectangle (10 i, top, 10, H), the clip's edges rounded
// to the nearest pixel boundary, halves upwards. Moved only up or down, a
// column of B is sampled from itself alone, so the columns are gathered
// side by side, B's and the result's, and drawn as one picture half the
// width, then put back: the same pixels, sampled once. False, with nothing
// written, when a pixel of B sampled is not opaque (blended, it would take
// its neighbours into account).
bool SlideColumns(GdiScene& s, const ColumnBands& bands, float top) {
  const tagVideoFrame &out = *s.frames.out, &b = *s.frames.to;
  const int h = s.height;
  auto edge = [](double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
  const int first = std::max(edge(top), 0), end = std::min(edge(double{top} + double{static_cast<float>(h)}), h);
  const int packed = bands.Packed();
  if (first >= end || packed == 0) return true;
  // The rows of B the samples of those rows reach.
  const int from = std::clamp(static_cast<int>(std::floor(first - double{top})) - 2, 0, h);
  const int to = std::clamp(static_cast<int>(std::ceil(end - double{top})) + 2, 0, h);
  thread_local std::vector<uint32_t> source, target;
  source.resize(static_cast<size_t>(packed) * h);
  target.resize(static_cast<size_t>(packed) * h);
  auto row = [&](std::vector<uint32_t>& v, int y) { return &v[static_cast<size_t>(y) * packed]; };
  for (int y = from; y < to; ++y) {
    bands.Gather(FrameRow(b, y), row(source, y));
    if (!OpaquePixels(row(source, y), packed)) return false;
  }
  for (int y = first; y < end; ++y) bands.Gather(FrameRow(out, y), row(target, y));
  Gdiplus::Bitmap sourceImage(packed, h, packed * 4, Gdiplus::PixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(source.data()));
  Gdiplus::Bitmap targetImage(packed, h, packed * 4, Gdiplus::PixelFormat32bppARGB,
                              reinterpret_cast<BYTE*>(target.data()));
  if (sourceImage.GetLastStatus() != Gdiplus::Ok || targetImage.GetLastStatus() != Gdiplus::Ok) return false;
  Gdiplus::Graphics painter(&targetImage);
  if (painter.DrawImage(&sourceImage, 0.0f, top) != Gdiplus::Ok) return false;
  for (int y = first; y < end; ++y) bands.Scatter(row(target, y), FrameRow(out, y));
  return true;
}

// B's even columns of 10 slide down from above and its odd ones up from
// below, each column carrying B's own pixels.
bool QV_STDCALL RenderSlideInterlaceVertical(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunGdiTransition(frames, duration, position, [](GdiScene& s) {
    // Over an opaque A a sampled opaque pixel of B replaces the one under
    // it; otherwise the columns are drawn one by one.
    const bool opaque = LayImage(s, s.a);
    const float h = static_cast<float>(s.height);
    const float above = static_cast<float>((s.p - 1.0) * s.height), below = static_cast<float>((1.0 - s.p) * s.height);
    const int columns = BandCount(s.width, kInterlace);
    for (const bool even : {true, false}) {
      const float top = even ? above : below;
      if (opaque && SlideColumns(s, ColumnBands{s.width, columns, even}, top)) continue;
      DrawInBands(s, s.b, 0, top, columns, [=](int i) -> std::optional<RectF> {
        if (IsEven(i) != even) return std::nullopt;
        return RectF(static_cast<float>(kInterlace * i), top, kInterlace, h);
      });
    }
  }, PixelClear::Covered);
}

// B stands still while alternate bands of 10 reveal it from opposite
// edges: rows, the even ones from the left and the odd ones from the right,
// or columns, the even ones from the top and the odd ones from the bottom.
bool RenderInterlaceReveal(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool rows) {
  return RunGdiTransition(frames, duration, position, [rows](GdiScene& s) {
    const int along = rows ? s.width : s.height;
    const float lead = static_cast<float>((s.p - 1.0) * along), trail = static_cast<float>((1.0 - s.p) * along);
    ComposeInBands(s, s.a, s.b, BandCount(rows ? s.height : s.width, kInterlace), [=](int i) {
      const float offset = IsEven(i) ? lead : trail, start = static_cast<float>(kInterlace * i);
      const float length = static_cast<float>(along);
      return rows ? RectF(offset, start, length, kInterlace) : RectF(start, offset, kInterlace, length);
    });
  }, PixelClear::Covered);
}

// Stripes of 20 pixels across (columns) or down (rows). growB: B fills
// every stripe from its left or top edge over A; else A's part of every
// stripe shrinks toward that edge over B.
bool RenderStripes(const tagTransitionFrames* frames, int64_t duration, int64_t position, bool columns, bool growB) {
  return RunGdiTransition(frames, duration, position, [columns, growB](GdiScene& s) {
    const float filled = static_cast<float>(kStripe * (growB ? static_cast<double>(s.p) : 1.0 - s.p));
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    ComposeInBands(s, growB ? s.a : s.b, growB ? s.b : s.a, BandCount(columns ? s.width : s.height, kStripe),
                   [=](int i) {
                     const float start = static_cast<float>(kStripe * i);
                     return columns ? RectF(start, 0, filled, h) : RectF(0, start, w, filled);
                   });
  }, PixelClear::Covered);
}

const TransitionFamily kInterlaces = {
    {236, RenderSlideInterlace},
    {237, RenderSlideInterlaceVertical},
    {238, RowOf<RenderInterlaceReveal, true>},
    {239, RowOf<RenderInterlaceReveal, false>},
    {240, RowOf<RenderStripes, true, true>},
    {241, RowOf<RenderStripes, true, false>},
    {242, RowOf<RenderStripes, false, true>},
    {243, RowOf<RenderStripes, false, false>},
};

}  // namespace
