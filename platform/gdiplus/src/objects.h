#pragma once
// What the handles of the flat interface stand for, shared by the sources
// of the layer.
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <new>
#include <optional>
#include <utility>

#include "gdiplus/flat.h"

namespace Gdiplus {

struct GpImage {
  QImage image;  // always Format_ARGB32; over the caller's bytes for a wrapper
  REAL dpiX = 96;
  REAL dpiY = 96;
};

struct GpMatrix {
  QTransform m;
};

struct GpPath {
  QPainterPath path;  // its fill rule is the path's fill mode
};

// An area: everything, or the inside of a path.
struct GpRegion {
  bool infinite = true;
  QPainterPath path;
  // The same area as whole-pixel rectangles, while it is known to be one:
  // such areas combine and clip without path arithmetic.
  std::optional<QRegion> pixels;
};

struct GpPen {
  ARGB color = 0xFF000000u;
  REAL width = 1;
  Unit unit = UnitWorld;
  DashStyle dash = DashStyleSolid;
};

struct GpBrush {
  enum Kind { Solid, Texture, Hatch } kind = Solid;
  ARGB color = 0;        // solid colour; hatch foreground
  ARGB background = 0;   // hatch background
  QImage texture;        // texture: a private copy of the image
  QTransform transform;  // texture space to world space
};

struct GpImageAttributes {
  std::optional<ColorMatrix> matrix;
};

struct GpFontFamily {
  QString family;  // the installed family used
};

struct GpFont {
  QString family;
  REAL emSize = 0;
  INT style = 0;
  Unit unit = UnitPoint;
  REAL pixels = 0;  // em size in device pixels
};

struct GpStringFormat {
  INT flags = 0;
  StringAlignment align = StringAlignmentNear;
  StringAlignment lineAlign = StringAlignmentNear;
};

struct GpGraphics {
  QImage* target = nullptr;
  QTransform world;
  GpRegion clip;  // in device space
};

// Allocation without exceptions: the flat functions never throw.
template <typename T, typename... Args>
T* NewObject(Args&&... args) {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
}

template <typename T>
Status Publish(T* object, T** out) {
  if (!object) return OutOfMemory;
  *out = object;
  return Ok;
}

// Frees an object of the flat interface.
template <typename T>
Status DeleteObject(T* object) {
  if (!object) return InvalidParameter;
  delete object;
  return Ok;
}

// Matrix algebra shared by the graphics, matrices and brushes. QTransform
// composes like the layer's row vectors: a * b applies a first, then b.
// Reduced modulo 360 in double first; identity for a non-finite angle.
QTransform RotationMatrix(double degrees);
QTransform ShearMatrix(double shx, double shy);
void Combine(QTransform& target, const QTransform& op, MatrixOrder order);
// Combine into a matrix that may be missing, checking the order.
Status CombineInto(QTransform* target, const QTransform& op, MatrixOrder order);
// A rotation combined the same way; a non-finite angle is refused.
Status RotateInto(QTransform* target, double degrees, MatrixOrder order);

// The rectangle a path is, when it is one with its sides along the axes.
bool IsAxisRect(const QPainterPath& path, QRectF* rect);
// The area of a rectangle (empty unless both sides are positive).
GpRegion RegionOfRect(const QRectF& r);

// Regions: combine a into target by mode; both may be infinite.
void CombineRegion(GpRegion& target, const GpRegion& other, CombineMode mode);
GpRegion TransformedRegion(const GpRegion& region, const QTransform& m);

// A painter over a graphics' target in the graphics' state: its clip (fixed
// in device space), its world transform, aliased geometry, bilinear images
// and anti-aliased text. Inactive when the target cannot be painted.
class Canvas {
 public:
  explicit Canvas(GpGraphics* g);
  bool active() const { return painter_.isActive(); }
  QPainter& painter() { return painter_; }

 private:
  QPainter painter_;
};

QBrush MakeBrush(const GpBrush& brush, const QTransform& world);

// Whether an application object for fonts exists.
bool HaveGuiApplication();

}  // namespace Gdiplus
