#pragma once
// Soft bands drawn point by point with the exact blend. A point's bytes
// depend only on A, B and its mix, never on what the result frame held, so
// the last point at a pixel decides it: the points are marked in a map kept
// per thread, and each marked pixel is blended once, row by row, with the
// mix of the last point marked there.
#include <cstdint>
#include <vector>

#include "render/pixelframe.h"

class PointMarks {
 public:
  // The calling thread's marks, none set, for the canvas's frame size. One
  // set of marks per thread at a time: Apply before the next Begin.
  static PointMarks& Begin(const PixelCanvas& c);

  // Marks (x, y) with the mix; points outside the frame are skipped.
  void Mark(int x, int y, int mix) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(height_))
      return;
    MarkInside(x, y, mix);
  }
  // The same for a point known to lie in the frame.
  void MarkInside(int x, int y, int mix) {
    marks_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
        static_cast<uint16_t>(mix + 1);
    Span& s = spans_[static_cast<size_t>(y)];
    if (x < s.first) s.first = x;
    if (x > s.last) s.last = x;
  }

  // Rows first to end - 1 of the result frame: the exact blend of every
  // marked pixel at its mix. Their marks are cleared.
  void Apply(const PixelCanvas& c, int first, int end);
  // Every row.
  void Apply(const PixelCanvas& c) { Apply(c, 0, height_); }

 private:
  struct Span {
    int first, last;  // the marked columns lie within first..last
  };
  int width_ = 0, height_ = 0;
  std::vector<uint16_t> marks_;  // mix + 1 per pixel; 0: not marked
  std::vector<Span> spans_;
};
