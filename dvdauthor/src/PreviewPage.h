#pragma once
// Where the disc preview page puts its parts for a page size.
#include <QRect>
#include <QSize>

struct PreviewGeometry {
  QRect frame;       // the picture's frame, its width following the aspect
  QRect picture;     // the player's panel inside the frame's 4-pixel border
  QRect bar;         // the progress bar under the frame, as wide
  QRect time;        // the time text under the bar
  QRect controller;  // the keypad right of the frame, centred in height
};

// The frame takes the page's height less the bar, the time text and a
// 10-pixel margin; when that is too wide for the room left of the keypad,
// its height shrinks so the width fits. Frame, bar and keypad are centred.
PreviewGeometry PreviewLayout(QSize page, QSize controller, int barHeight, int timeHeight, bool wide);
