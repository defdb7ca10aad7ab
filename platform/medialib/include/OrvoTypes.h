#pragma once
// Small records shared by the libraries above this one and the programs:
// the font of captions and watermarks, a point and a rectangle in frame
// fractions.
#include <cstdint>

#include "win32/wintypes.h"

// 80 bytes, identical in memory and in records.
struct tagOrvoFont {
  WCHAR face[32];  // with its NUL
  int32_t size;    // points
  uint32_t color;  // ARGB; alpha is the opacity
  int32_t style;   // 1 bold, 2 italic, 4 underline, 8 strikeout
  int32_t reserved;
};
static_assert(sizeof(tagOrvoFont) == 80);

// A custom position (text anchors, motion points), shared by the libraries
// above this one.
struct OrvoPoint {
  double x;
  double y;
  bool operator==(const OrvoPoint&) const = default;
};

// x, y, width and height as fractions of a frame (0..1 covers it).
struct OrvoClipRect {
  double x;
  double y;
  double width;
  double height;
};
static_assert(sizeof(OrvoClipRect) == 32);
