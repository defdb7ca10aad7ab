#pragma once
// Smooth draws of straight-alpha pictures scaled, turned or mirrored onto
// straight-alpha frames, with the painter's own pixels but without its
// per-pixel gathering.
#include <QImage>
#include <QRect>
#include <QTransform>

namespace Gdiplus {

// Draws the part of source (whole pixels) onto target through final, as a
// painter with smooth image transforms and no antialiasing would, under a
// clip of at most one device rectangle (null for none). False, having
// drawn nothing, when the draw is not of the kind handled here: the caller
// draws it. At an opacity below 1 each sample is faded as the painter's
// opacity fades it.
bool DrawScaledExact(QImage& target, const QRect* clipRect, const QImage& source, const QRectF& part,
                     const QTransform& final, double opacity = 1);

// The same for a part turned or mirrored by final (with or without a
// uniform scale), without a clip.
bool DrawTurnedExact(QImage& target, const QImage& source, const QRectF& part, const QTransform& final,
                     double opacity = 1);

// Masks the painter fills to show which pixels it would draw, scanned a
// word at a time: the first non-zero byte of bytes[from, to) (to if none),
// and the end of the run of non-zero bytes from from.
int FirstNonZero(const uchar* bytes, int from, int to);
int RunEnd(const uchar* bytes, int from, int to);

// A mask of the given size kept per thread for the painter to fill white,
// with the rows of area cleared; null when out of memory. Its pixels are
// of 32 bits: the painter fills those on the calling thread, while a fill
// of one byte a pixel over many rows goes to its pool, whose hand-off costs
// many times the fill.
QImage* ClearedMask(const QSize& size, const QRect& area);
// In row y of such a mask, the first filled pixel of [from, to) (to if
// none), and the end of the run of filled pixels from from.
int FirstFilled(const QImage& mask, int y, int from, int to);
int FilledEnd(const QImage& mask, int y, int from, int to);

}  // namespace Gdiplus
