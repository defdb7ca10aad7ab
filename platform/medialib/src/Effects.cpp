// The picture settings that draw over a frame: the bitmap effect list and
// the watermark.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "EditContext.h"
#include "Picture.h"
#include "VideoFrame.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace {
// The bitmap effect library's entry point. It is bound when that library is
// part of the process (the programs link it); without it effects are
// reported as not run.
struct EffectValues {
  int32_t id;
  int32_t values[3];
};
}  // namespace
extern "C" int OrvoDoEffect(tagVideoFrame* frame, const EffectValues* values, int flags) __attribute__((weak));

namespace medialib {

bool RunEffects(const std::vector<tagVideoEffectEntry>& effects, tagVideoFrame& frame) {
  bool ok = true;
  for (const auto& e : effects) {
    if (!OrvoDoEffect) return false;
    const EffectValues v{int32_t(e.id), {e.value1, e.value2, e.value3}};
    ok = OrvoDoEffect(&frame, &v, 0) != 0 && ok;
  }
  return ok;
}

namespace {
// The last few watermark pictures, decoded once.
const QImage* WatermarkPicture(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, QImage> cache;
  std::lock_guard<std::mutex> g(lock);
  auto it = cache.find(path);
  if (it == cache.end()) {
    if (cache.size() >= 4) cache.clear();
    QImage img(QString::fromStdString(path));
    it = cache.emplace(path, img.isNull() ? img : img.convertToFormat(QImage::Format_ARGB32)).first;
  }
  return it->second.isNull() ? nullptr : &it->second;
}
}  // namespace

bool DrawWatermark(const tagWatermarkInfo& w, tagVideoFrame& picture, double scale) {
  if (w.kind != WatermarkText && w.kind != WatermarkImage) return true;
  QImage target(picture.bits, picture.width, picture.height, picture.pitch, QImage::Format_ARGB32);
  const QRectF area(w.region.x * picture.width, w.region.y * picture.height, w.region.width * picture.width,
                    w.region.height * picture.height);
  const double opacity = std::clamp(w.transparency, 0, 255) / 255.0;
  if (w.kind == WatermarkImage) {
    // The path may run on into the font field: read it from the record's bytes.
    WCHAR path[260] = {};
    std::memcpy(path, reinterpret_cast<const unsigned char*>(&w) + offsetof(tagWatermarkInfo, text),
                sizeof(WCHAR) * 259);
    const QImage* img = WatermarkPicture(win32::ToUtf8(path));
    if (!img) return false;
    QPainter p(&target);
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, *img);
    return true;
  }
  // Text needs the application object the programs create; a thread without
  // one cannot lay out text.
  if (!QGuiApplication::instance()) return false;
  QFont font(QString::fromStdU16String(std::u16string(w.font.face, std::find(w.font.face, w.font.face + 32, u'\0'))));
  font.setPixelSize(std::max(1, int(std::lround(std::max(w.font.size, 1) * 96.0 / 72.0 * scale))));
  font.setBold(w.font.style & 1);
  font.setItalic(w.font.style & 2);
  font.setUnderline(w.font.style & 4);
  font.setStrikeOut(w.font.style & 8);
  QColor color = QColor::fromRgba(w.font.color);
  color.setAlphaF(color.alphaF() * opacity);
  QPainter p(&target);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(color);
  const WCHAR* text = w.text;
  const size_t n = std::find(text, text + 256, u'\0') - text;
  // The text starts at the region's corner and runs to the picture's edge.
  p.drawText(QRectF(area.topLeft(), QPointF(picture.width, picture.height)), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdU16String(std::u16string(text, n)));
  return true;
}

}  // namespace medialib
