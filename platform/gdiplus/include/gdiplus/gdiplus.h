#pragma once
// The 2D drawing layer: bitmaps over frame memory, decoding and encoding,
// a graphics with world transforms and clipping, paths, regions, pens,
// brushes and text. Backed by QtGui.
//
//   gdiplus/types.h    value types, constants, handle types
//   gdiplus/flat.h     the flat Gdip... functions (and start-up)
//   gdiplus/classes.h  thin owning classes: Bitmap, Graphics, Matrix,
//                      GraphicsPath, Region, Pen, SolidBrush, TextureBrush,
//                      HatchBrush, FontFamily, Font, StringFormat,
//                      ImageAttributes
//   gdiplus/qt_bridge.h  for the window layer: the QImage behind a bitmap
//   gdiplus/pixels.h     the graphics' blend of pixels, for callers that
//                        compose frames themselves
#include "gdiplus/classes.h"
#include "gdiplus/flat.h"
#include "gdiplus/types.h"
