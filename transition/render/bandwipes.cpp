// Band wipes: straight edges parallel to the frame's sides sweep across it.
// B enters from the top, bottom, left or right, opens from a centre line or
// closes in from two sides. Each group builds the mix of every row (or
// column) for the frame's progress and blends whole rows with the fast rule.
#include <algorithm>

#include "TransitionCatalogue.h"
#include "render/pixelframe.h"

namespace {

using Variant = PixelVariant;

// Soft band widths: rows of the one-edge row wipes, bytes of the column
// wipes (100 columns), rows of each edge of the two-edge row wipes.
constexpr int kRowBand = 100;
constexpr int kByteBand = 400;
constexpr int kHalfBand = 50;

float Reverse(float p) { return static_cast<float>(1.0 - p); }

// "Down" (B from the top) and "Up" (B from the bottom).
MixProfile DownUp(int h, bool up, Variant v, float p) {
  const float q = up ? Reverse(p) : p;
  const int e = static_cast<int>(h * static_cast<double>(q));
  MixProfile rows(h);
  if (!up) {
    rows.Fill(e, TakenMix(v, p));
    if (v == Variant::Smooth) rows.Ramp(std::min(e + kRowBand, h), [e](int r) { return BandMix(r - e, kRowBand); });
    rows.Fill(h, 255);
    return rows;
  }
  if (v == Variant::Smooth) {
    rows.Fill(e - kRowBand, 255);
    rows.Ramp(e, [e](int r) { return BandMix(e - r, kRowBand); });
  }
  rows.Fill(e, 255);
  rows.Fill(h, v == Variant::Fade ? 255 - static_cast<int>((1.0 - q) * 255.0) : 0);
  return rows;
}

// "Left" (B from the left) and "Right" (B from the right), measured in
// bytes of a row.
MixProfile LeftRight(int w, bool right, Variant v, float p) {
  const int rowBytes = 4 * w;
  const float q = right ? Reverse(p) : p;
  const int m = static_cast<int>(rowBytes * static_cast<double>(q));
  const int edge = ColumnsBelow(m);
  MixProfile columns(w);
  if (!right) {
    columns.Fill(edge, TakenMix(v, p));
    if (v == Variant::Smooth)
      columns.Ramp(ColumnsBelow(std::min(4 * edge + kByteBand, rowBytes)),
                   [edge](int x) { return BandMix(4 * (x - edge), kByteBand); });
    columns.Fill(w, 255);
    return columns;
  }
  if (v == Variant::Smooth) {
    columns.Fill(ColumnsBelow(m - kByteBand), 255);
    const int start = columns.cursor(), top = std::min(m, kByteBand);
    columns.Ramp(edge, [=](int x) { return BandMix(top - 4 * (x - start), kByteBand); });
  }
  columns.Fill(edge, 255);
  columns.Fill(w, TakenMix(v, p));
  return columns;
}

// "In" (B from top and bottom) and "Out" (B from the horizontal centre).
MixProfile InOut(int h, bool out, Variant v, float p) {
  const float q = out ? Reverse(p) : p;
  const int half = h / 2;
  // Rounded from the real half, so an odd height is covered at the end too.
  const int e = static_cast<int>(h / 2.0 * q + 0.5);
  const int taken = TakenMix(v, p);
  MixProfile rows(h);
  if (v != Variant::Smooth) {
    const int outer = out ? 255 : taken, inner = out ? taken : 255;
    rows.Fill(e, outer);
    rows.Fill(h - e, inner);
    rows.Fill(h, outer);
    return rows;
  }
  if (!out) {
    rows.Fill(e, 0);
    const int c = e + kHalfBand < half ? e + kHalfBand : static_cast<int>(h / 2.0 + 0.5);
    rows.Ramp(c, [e](int r) { return BandMix(r - e, kHalfBand); });
    rows.Fill(h - c, 255);
    const int o = std::max(h - e, half);
    rows.Ramp(o, [o](int r) { return BandMix(o - r, kHalfBand); });
    rows.Fill(h, 0);
    return rows;
  }
  rows.Fill(e - kHalfBand, 255);
  rows.Ramp(e, [e](int r) { return BandMix(e - r, kHalfBand); });
  rows.Fill(h - e, 0);
  const int c = rows.cursor();
  rows.Ramp(std::min(c + kHalfBand, h), [c](int r) { return BandMix(r - c, kHalfBand); });
  rows.Fill(h, 255);
  return rows;
}

// "Door Open Alpha" (two doors of A slide apart) and "Door Close Alpha" (B
// closes in from both sides), symmetric about the vertical centre.
MixProfile Doors(int w, bool open, Variant v, float p) {
  const int rowBytes = 4 * w;
  const float q = open ? Reverse(p) : p;
  const int l = static_cast<int>(rowBytes * static_cast<double>(q) * 0.5);  // bytes of each side
  // The right half mirrors the left in whole columns, also when l is not a
  // whole number of pixels.
  auto mirror = [w](int bytes) { return w - ColumnsBelow(bytes); };
  MixProfile columns(w);
  if (v != Variant::Smooth) {
    const int taken = TakenMix(v, p);
    const int side = open ? 255 : taken, middle = open ? taken : 255;
    columns.Fill(ColumnsBelow(l), side);
    columns.Fill(mirror(l), middle);
    columns.Fill(w, side);
    return columns;
  }
  if (open) {
    // Each door carries its soft band on its inner edge.
    columns.Fill(ColumnsBelow(l - kByteBand), 255);
    const int left = columns.cursor(), top = std::min(l, kByteBand);
    columns.Ramp(ColumnsBelow(l), [=](int x) { return BandMix(top - 4 * (x - left), kByteBand); });
    columns.Fill(mirror(l), 0);
    const int right = columns.cursor();
    columns.Ramp(right + ColumnsBelow(top), [=](int x) { return BandMix(4 * (x - right), kByteBand); });
    columns.Fill(w, 255);
    return columns;
  }
  columns.Fill(ColumnsBelow(l), 0);
  const int o = std::min(l + kByteBand, rowBytes / 2);
  const int left = columns.cursor();
  columns.Ramp(ColumnsBelow(o), [=](int x) { return BandMix(4 * (x - left), kByteBand); });
  columns.Fill(mirror(o), 255);
  columns.Ramp(mirror(l), [=](int x) { return BandMix(rowBytes - l - 4 * x, kByteBand); });
  columns.Fill(w, 0);
  return columns;
}

enum class Group { DownUp, LeftRight, InOut, Doors };

// One render function per row: the group with its direction and variant.
template <Group G, bool Second, Variant V>
bool QV_STDCALL RenderBandWipe(const tagTransitionFrames* frames, int64_t duration, int64_t position) {
  return RunPixelTransition(frames, duration, position, [](const PixelCanvas& c) {
    switch (G) {
      case Group::DownUp: ApplyRowMixes(c, DownUp(c.height, Second, V, c.p)); break;
      case Group::LeftRight: ApplyColumnMixes(c, LeftRight(c.width, Second, V, c.p)); break;
      case Group::InOut: ApplyRowMixes(c, InOut(c.height, Second, V, c.p)); break;
      case Group::Doors: ApplyColumnMixes(c, Doors(c.width, !Second, V, c.p)); break;
    }
  }, PixelClear::Covered);  // every row and column gets a mix
}

constexpr Variant kPlain = Variant::Plain, kFade = Variant::Fade, kSmooth = Variant::Smooth;

const TransitionFamily kBandWipes = {
    {3, RenderBandWipe<Group::DownUp, false, kPlain>},     // "Down"
    {4, RenderBandWipe<Group::DownUp, false, kFade>},      // "Fade Down"
    {5, RenderBandWipe<Group::DownUp, false, kSmooth>},    // "Smooth Down"
    {6, RenderBandWipe<Group::DownUp, true, kPlain>},      // "Up"
    {7, RenderBandWipe<Group::DownUp, true, kFade>},       // "Fade Up"
    {8, RenderBandWipe<Group::DownUp, true, kSmooth>},     // "Smooth Up"
    {9, RenderBandWipe<Group::LeftRight, false, kPlain>},  // "Left"
    {10, RenderBandWipe<Group::LeftRight, false, kFade>},
    {11, RenderBandWipe<Group::LeftRight, false, kSmooth>},
    {12, RenderBandWipe<Group::LeftRight, true, kPlain>},  // "Right"
    {13, RenderBandWipe<Group::LeftRight, true, kFade>},
    {14, RenderBandWipe<Group::LeftRight, true, kSmooth>},
    {15, RenderBandWipe<Group::InOut, false, kPlain>},  // "In"
    {16, RenderBandWipe<Group::InOut, false, kFade>},
    {17, RenderBandWipe<Group::InOut, false, kSmooth>},
    {18, RenderBandWipe<Group::InOut, true, kPlain>},  // "Out"
    {19, RenderBandWipe<Group::InOut, true, kFade>},
    {20, RenderBandWipe<Group::InOut, true, kSmooth>},
    {21, RenderBandWipe<Group::Doors, false, kPlain>},  // "Door Open Alpha"
    {22, RenderBandWipe<Group::Doors, false, kFade>},
    {23, RenderBandWipe<Group::Doors, false, kSmooth>},
    {24, RenderBandWipe<Group::Doors, true, kPlain>},  // "Door Close Alpha"
    {25, RenderBandWipe<Group::Doors, true, kFade>},
    {26, RenderBandWipe<Group::Doors, true, kSmooth>},
};

}  // namespace
