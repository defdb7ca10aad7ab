#include <QImage>
#include <cstdlib>
#include <cstring>

#include "codecs.h"

namespace {

bool Usable(const tagVideoFrame* f) {
  return f && f->bits && f->width > 0 && f->height > 0 && std::abs(int64_t(f->pitch)) >= int64_t(f->width) * 4;
}

}  // namespace

int OrvoResizeImage(tagVideoFrame* dst, const tagVideoFrame* src) {
  if (!Usable(dst) || !Usable(src)) return 0;
  try {
    // Read-only view of the caller's pixels; Qt scales premultiplied inside,
    // so transparent pixels do not bleed their colour into the edges.
    const QImage from(src->bits, src->width, src->height, src->pitch, QImage::Format_ARGB32);
    QImage scaled = from.scaled(dst->width, dst->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return 0;
    if (scaled.format() != QImage::Format_ARGB32) scaled = scaled.convertToFormat(QImage::Format_ARGB32);
    if (scaled.isNull()) return 0;
    for (int y = 0; y < dst->height; ++y)
      std::memcpy(dst->bits + ptrdiff_t(y) * dst->pitch, scaled.constScanLine(y), size_t(dst->width) * 4);
    return 1;
  } catch (...) {
    return 0;
  }
}
