#pragma once
// Soft bands drawn point by point with the exact blend. A point's bytes
// depend only on A, B and its mix, never on what the result frame held, so
// the last point at a pixel decides it: the points are marked in a map kept
// per thread, and each marked pixel is blended once, row by row, with the
// mix of the last point marked there.
#include <climits>
#include <cstdint>
#include <vector>

#include "render/pixelframe.h"

class PointMarks {
 public:
  // The calling thread's marks, none set, for rows first to end - 1 of the
  // canvas (every row by default): a band of rows worked on a thread of
  // its own has marks of its own. One set of marks per thread at a time:
  // Apply before the next Begin.
  static PointMarks& Begin(const PixelCanvas& c, int first = 0, int end = INT_MAX);

  // Marks (x, y) with the mix; points outside the rows or the frame are
  // skipped.
  void Mark(int x, int y, int mix) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_) ||
        static_cast<unsigned>(y - top_) >= static_cast<unsigned>(rows_))
      return;
    MarkInside(x, y, mix);
  }
  // The same for a point known to lie in them.
  void MarkInside(int x, int y, int mix) {
    const size_t row = static_cast<size_t>(y - top_);
    marks_[row * static_cast<size_t>(width_) + static_cast<size_t>(x)] = Code(mix);
    Span& s = spans_[row];
    if (x < s.first) s.first = x;
    if (x > s.last) s.last = x;
  }

  // For callers that mark many points in known rows without a check each:
  // Widen says that row y's marks lie within columns x0..x1, Cell
  // addresses the mark of (x, y) in rows then widened, and Code is what a
  // mix is stored as there. Rows follow each other width() cells apart.
  void Widen(int y, int x0, int x1) {
    Span& s = spans_[static_cast<size_t>(y - top_)];
    s.first = x0 < s.first ? x0 : s.first;
    s.last = x1 > s.last ? x1 : s.last;
  }
  uint16_t* Cell(int x, int y) {
    return marks_.data() + static_cast<size_t>(y - top_) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  static uint16_t Code(int mix) { return static_cast<uint16_t>(mix + 1); }
  int width() const { return width_; }

  // The exact blend of every marked pixel at its mix into the result
  // frame; the marks are cleared.
  void Apply(const PixelCanvas& c);

 private:
  struct Span {
    int first, last;  // the marked columns of a row lie within first..last
  };
  void Clear();

  int width_ = 0, top_ = 0, rows_ = 0;
  std::vector<uint16_t> marks_;  // mix + 1 per pixel; 0: not marked
  std::vector<Span> spans_;
};
