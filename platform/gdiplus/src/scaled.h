#pragma once
// Smooth draws of straight-alpha pictures scaled, turned or mirrored onto
// straight-alpha frames, with the painter's own pixels but without its
// per-pixel gathering.
#include <functional>

#include <QImage>
#include <QPainter>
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

// A mask of the given size, kept per thread, filled white by fill(painter)
// (no antialiasing) over the rows of area, with inBands in bands of rows on
// the row-band pool: each band clears its rows, fills them with its own
// painter clipped to them and calls scan(mask, first, end) for its device
// rows [first, end). For paths, and rectangles turned by quarter turns, the
// painter finds the shape's spans whole and drops those outside its clip,
// so each row is filled as by one fill of the whole mask; a rectangle
// turned by any other angle takes another way through the painter under
// such a clip, and is filled whole (inBands false). The mask's pixels are
// of 32 bits: the painter fills those on the thread that calls it, while a
// fill of one byte a pixel over many rows goes to its own pool, whose
// hand-off costs many times the fill. False when out of memory or when a
// scan returned false (other bands may have scanned theirs).
bool FillMask(const QSize& size, const QRect& area, bool inBands, const std::function<void(QPainter&)>& fill,
              const std::function<bool(const QImage& mask, int first, int end)>& scan);
// In row y of such a mask, the first filled pixel of [from, to) (to if
// none), and the end of the run of filled pixels from from.
int FirstFilled(const QImage& mask, int y, int from, int to);
int FilledEnd(const QImage& mask, int y, int from, int to);

// An image of this thread over the pixels at bits, shaped as image, for a
// painter of its own: the last few are kept per thread, so a paint engine
// is made once for each frame a thread draws into, not for every band.
QImage& ViewOf(uchar* bits, const QImage& image);

}  // namespace Gdiplus
