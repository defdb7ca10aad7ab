// Matrices, paths and regions. All angle conventions of the layer (degrees,
// clockwise on the y-down frame; pie angles measured as true directions
// from the ellipse's centre) are converted here.
#include <QLineF>
#include <QPolygonF>
#include <cmath>
#include <vector>

#include "objects.h"

namespace Gdiplus {
namespace {

// Large enough to cover any frame, small enough for exact float math.
const QRectF kEverything(-4194304.0, -4194304.0, 8388608.0, 8388608.0);

// Gives path arithmetic a finite outline to use in place of an infinite region. A result built
// from it is bounded: excluding a rectangle from an infinite region leaves this large square with
// a hole, no longer flagged infinite.
QPainterPath Everything() {
  QPainterPath p;
  p.addRect(kEverything);
  return p;
}

// The flag decides before the path is looked at, so the path of an infinite region carries no
// meaning and must not be read directly.
QPainterPath AreaOf(const GpRegion& r) { return r.infinite ? Everything() : r.path; }

bool Finite(double v) { return std::isfinite(v); }

// The parametric angle (as Qt's arcs take it, but still clockwise) of the
// point of the ellipse with half-axes a, b that lies in the direction
// `degrees` from the centre.
double ParametricAngle(double degrees, double a, double b) {
  if (a <= 0 || b <= 0) return degrees;
  const double r = degrees * M_PI / 180.0;
  // The point at parametric angle t is (a cos t, b sin t), so its direction r satisfies tan t = a
  // sin r / (b cos r). With a = 2, b = 1 and 45 degrees this gives about 63.4; on a circle the
  // angle is unchanged.
  const double t = std::atan2(a * std::sin(r), b * std::cos(r)) * 180.0 / M_PI;
  // Keep the same turn as the given angle, so multi-turn starts stay put.
  const double turns = std::floor((degrees - t + 180.0) / 360.0);
  // atan2 only yields -180 to 180. For 400 degrees on a circle t is 40, turns is floor(540 / 360)
  // = 1, and the result is 400 again.
  return t + turns * 360.0;
}

// Appends a closed wedge to the path. All arguments are checked before the path is touched, so a
// failed call leaves it as it was.
Status AddPie(GpPath* path, double x, double y, double w, double h, double start, double sweep) {
  if (!path || !Finite(x) || !Finite(y) || !Finite(w) || !Finite(h) || !Finite(start) || !Finite(sweep))
    return InvalidParameter;
  // An empty rectangle is not an error; it succeeds and adds no figure, as in the rectangle and
  // ellipse calls.
  if (w <= 0 || h <= 0) return Ok;
  const QRectF rect(x, y, w, h);
  // A full turn becomes a plain ellipse without radii. It has to be caught here, because the
  // reduction by fmod below would turn a sweep of 360 into 0.
  if (std::fabs(sweep) >= 360.0) {
    path->path.addEllipse(rect);
    return Ok;
  }
  const double a = w / 2, b = h / 2;
  const double t0 = ParametricAngle(start, a, b);
  // Start and end are converted separately, since equal true angles span unequal parametric ones.
  // In a 4 x 2 rectangle, start 0 and sweep 45 give t0 = 0 and dt of about 63.4.
  double dt = ParametricAngle(start + sweep, a, b) - t0;
  // The parametric sweep turns the same way as the given one, less than a turn.
  dt = std::fmod(dt, 360.0);
  // Adding or removing a whole turn leaves the end point of the arc where it is and only settles
  // which way round it is reached.
  if (sweep > 0 && dt < 0) dt += 360.0;
  if (sweep < 0 && dt > 0) dt -= 360.0;
  QPainterPath pie;
  // Starting at the centre makes arcTo draw the first radius, as it joins the current point to the
  // start of the arc. The close below draws the second radius.
  pie.moveTo(rect.center());
  // Qt's arcs turn counter-clockwise on screen for positive angles.
  pie.arcTo(rect, -t0, -dt);
  pie.closeSubpath();
  // The wedge is built in a path of its own and appended complete, so figures already in the
  // target are not joined to it.
  path->path.addPath(pie);
  return Ok;
}

// Shared by the float and integer polygon calls. Fewer than three points or a non-finite
// coordinate is refused before the path changes.
Status AddPolygon(GpPath* path, const QPolygonF& polygon) {
  if (!path) return InvalidParameter;
  if (polygon.size() < 3) return InvalidParameter;
  for (const QPointF& p : polygon)
    if (!Finite(p.x()) || !Finite(p.y())) return InvalidParameter;
  QPolygonF closed = polygon;
  // The closing vertex is added only if the caller left it out. Four corners therefore become five
  // elements, the form IsAxisRect looks for, so an upright rectangle given as a polygon can still
  // be known as pixels.
  if (closed.first() != closed.last()) closed << closed.first();
  path->path.addPolygon(closed);
  path->path.closeSubpath();
  return Ok;
}

// The region calls that create or clone end here. The value is taken by copy and moved into the
// new object, so the caller's region stays independent of the result.
Status NewRegion(GpRegion value, GpRegion** out) {
  if (!out) return InvalidParameter;
  return Publish(NewObject<GpRegion>(std::move(value)), out);
}

// A whole-pixel rectangle's area as pixels too.
void AddPixels(GpRegion& region, const QRectF& r) {
  // The limit keeps the conversion to int in range: an edge below 1e9 plus a size below 1e9 stays
  // under 2147483647. The negated test also turns away NaN, for which each comparison is false.
  const double limit = 1e9;
  if (!(std::fabs(r.left()) < limit && std::fabs(r.top()) < limit && r.width() < limit && r.height() < limit)) return;
  // toRect rounds, so comparing the result with the original shows whether anything was lost. A
  // rectangle at 10, 20 passes; one at 10.5, 20 does not, and pixels stays unset.
  const QRect whole = r.toRect();
  if (QRectF(whole) == r) region.pixels = QRegion(whole);
}

// Sets up the rule the region code relies on: the path describes any finite region, while pixels
// is set only when the same area is known exactly in whole pixels. Unset pixels means "not known";
// a set but empty QRegion means "known to cover nothing".
GpRegion RegionOfPath(const GpPath& p) {
  GpRegion region;
  region.infinite = false;
  region.path = p.path;
  QRectF rect;
  if (p.path.isEmpty())
    region.pixels = QRegion();
  else if (IsAxisRect(p.path, &rect))
    AddPixels(region, rect);
  return region;
}

// Each rectangle of the pixel region becomes a subpath, so an L-shaped area yields several and no
// longer passes IsAxisRect.
QPainterPath PathOf(const QRegion& pixels) {
  QPainterPath path;
  path.addRegion(pixels);
  return path;
}

// Combines two areas both known as pixels; false leaves it to the paths.
bool CombinePixels(GpRegion& target, const GpRegion& other, CombineMode mode) {
  // Infinite regions have no pixel form, so they go to the case analysis in CombineRegion.
  if (target.infinite || other.infinite || !target.pixels || !other.pixels) return false;
  const QRegion &a = *target.pixels, &b = *other.pixels;
  QRegion result;
  // With the target on columns 0-9 and the other on 5-14 of the same rows: Intersect gives 5-9,
  // Union 0-14, Xor 0-4 and 10-14, Exclude 0-4, Complement 10-14. The public calls check the range
  // of the mode beforehand.
  switch (mode) {
    case CombineModeReplace: result = b; break;
    case CombineModeIntersect: result = a.intersected(b); break;
    case CombineModeUnion: result = a.united(b); break;
    case CombineModeXor: result = a.xored(b); break;
    case CombineModeExclude: result = a.subtracted(b); break;
    case CombineModeComplement: result = b.subtracted(a); break;
  }
  // The path is rebuilt first because the next line moves the result away. Both must be updated
  // together, or drawing by path and combining by pixels would disagree.
  target.path = PathOf(result);
  target.pixels = std::move(result);
  return true;
}

}  // namespace

// Looks for one move followed by four lines that run along the edges of the bounding box and
// return to the start. The output is written only on success, so callers must not read it after
// false.
bool IsAxisRect(const QPainterPath& path, QRectF* rect) {
  if (path.elementCount() != 5) return false;
  const QRectF r = path.boundingRect();
  for (int i = 0; i < 5; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    // Element 0 must be the move and the others lines, which rules out curves and a second
    // subpath.
    if ((i == 0) != e.isMoveTo() || (i > 0 && !e.isLineTo())) return false;
    // Each vertex has to sit on a corner of the bounding box. The comparison is exact, so an
    // outline rotated with rounding errors fails here.
    if ((e.x != r.left() && e.x != r.right()) || (e.y != r.top() && e.y != r.bottom())) return false;
    if (i > 0) {
      const QPainterPath::Element before = path.elementAt(i - 1);
      // The two tests are equal both when x and y change together (a diagonal) and when neither
      // does (a repeated point); either is refused.
      if ((e.x != before.x) == (e.y != before.y)) return false;  // one side, along one axis
    }
  }
  const QPainterPath::Element first = path.elementAt(0), last = path.elementAt(4);
  if (first.x != last.x || first.y != last.y) return false;
  *rect = r;
  return true;
}

// Negative, zero or NaN sizes give a region known to be empty instead of an error. Only a
// rectangle on whole pixels gets a pixel form beside its path.
GpRegion RegionOfRect(const QRectF& r) {
  GpRegion region;
  region.infinite = false;
  if (r.width() > 0 && r.height() > 0) {
    region.path.addRect(r);
    AddPixels(region, r);
  } else {
    region.pixels = QRegion();
  }
  return region;
}

// ---- Matrix algebra -------------------------------------------------------

QTransform RotationMatrix(double degrees) {
  // Yields the identity for a non-finite angle. RotateInto refuses such angles first, so its
  // callers get an error instead.
  if (!std::isfinite(degrees)) return QTransform();
  // Within one turn first: a huge angle keeps its quarter-turn index in range.
  degrees = std::fmod(degrees, 360.0);
  // Quarter turns are exact, so rotated frames land on whole pixels.
  double c, s;
  const double q = degrees / 90.0;
  if (q == std::floor(q)) {
    // Folds negative quarter turns into 0 to 3, because fmod keeps the sign. For -90 degrees q is
    // -1, then -1 + 4 = 3, which picks cosine 0 and sine -1.
    const int k = static_cast<int>(std::fmod(std::fmod(q, 4.0) + 4.0, 4.0));
    static const double kCos[4] = {1, 0, -1, 0};
    static const double kSin[4] = {0, 1, 0, -1};
    c = kCos[k];
    s = kSin[k];
  } else {
    const double r = degrees * M_PI / 180.0;
    c = std::cos(r);
    s = std::sin(r);
  }
  // Qt multiplies row vectors, so x' = c x - s y and y' = s x + c y. At 90 degrees (1, 0) goes to
  // (0, 1), which is clockwise with y pointing down.
  return QTransform(c, s, -s, c, 0, 0);
}

// The vertical factor comes first in the argument order: x' = x + shx * y and y' = y + shy * x.
QTransform ShearMatrix(double shx, double shy) { return QTransform(1, shy, shx, 1, 0, 0); }

void Combine(QTransform& target, const QTransform& op, MatrixOrder order) {
  // In Qt's product the left matrix acts first. With a target scaling by 2 and an op moving by 10,
  // append sends x = 1 to 12 and prepend sends it to 22. Anything other than append is treated as
  // prepend, so CombineInto checks the order first.
  target = order == MatrixOrderAppend ? target * op : op * target;
}

// Checks the target for null on behalf of the matrix and world transform calls, which pass on a
// null pointer when their object is null.
Status CombineInto(QTransform* target, const QTransform& op, MatrixOrder order) {
  if (!target || (order != MatrixOrderPrepend && order != MatrixOrderAppend)) return InvalidParameter;
  Combine(*target, op, order);
  return Ok;
}

Status RotateInto(QTransform* target, double degrees, MatrixOrder order) {
  if (!std::isfinite(degrees)) return InvalidParameter;
  return CombineInto(target, RotationMatrix(degrees), order);
}

// Tries exact pixel arithmetic first, then handles infinite operands, and only then runs path
// arithmetic. Each path result has to drop the old pixels, which would otherwise describe the area
// before the change.
void CombineRegion(GpRegion& target, const GpRegion& other, CombineMode mode) {
  if (CombinePixels(target, other, mode)) return;
  // Below, an area the path arithmetic makes is known only as a path.
  switch (mode) {
    case CombineModeReplace:
      target = other;
      return;
    case CombineModeIntersect:
      // Everything is the neutral element here, so the target keeps its pixels as well as its
      // path.
      if (other.infinite) return;
      if (target.infinite) {
        // Copying the whole region, rather than intersecting with the large square, keeps its
        // pixel form and its exact outline.
        target = other;
        return;
      }
      target.path = target.path.intersected(other.path);
      target.pixels.reset();
      return;
    case CombineModeUnion:
      if (target.infinite) return;
      if (other.infinite) {
        target = other;
        return;
      }
      target.path = target.path.united(other.path);
      target.pixels.reset();
      return;
    case CombineModeXor: {
      // Both areas are copied before the target changes, because the result needs each of them
      // twice. An infinite operand takes part as the bounded square, so the result is always
      // finite.
      const QPainterPath a = AreaOf(target), b = AreaOf(other);
      target.infinite = false;
      target.path = a.subtracted(b).united(b.subtracted(a));
      target.pixels.reset();
      return;
    }
    case CombineModeExclude:
      if (other.infinite) {
        target.infinite = false;
        target.path = QPainterPath();
        target.pixels = QRegion();
        return;
      }
      // The infinite flag may be cleared only after this line: AreaOf reads it to decide between
      // the large square and the target's own path.
      target.path = AreaOf(target).subtracted(other.path);
      target.infinite = false;
      target.pixels.reset();
      return;
    case CombineModeComplement:
      if (target.infinite) {
        target.infinite = false;  // nothing lies outside everything
        target.path = QPainterPath();
        target.pixels = QRegion();
        return;
      }
      // The target is finite at this point, so its path can be used directly; the other region may
      // still be infinite and goes through AreaOf.
      target.path = AreaOf(other).subtracted(target.path);
      target.infinite = false;
      target.pixels.reset();
      return;
  }
}

// An infinite region stays infinite under any matrix. For others the path is mapped and the pixel
// form survives only a whole-pixel translation; a shift by 0.5, a scale or even a quarter turn
// leaves the path alone.
GpRegion TransformedRegion(const GpRegion& region, const QTransform& m) {
  if (region.infinite) return region;
  GpRegion r;
  r.infinite = false;
  r.path = m.map(region.path);
  // A whole-pixel move keeps pixels whole.
  if (region.pixels && m.type() <= QTransform::TxTranslate && m.dx() == std::floor(m.dx()) &&
      m.dy() == std::floor(m.dy()) && std::fabs(m.dx()) < 1e9 && std::fabs(m.dy()) < 1e9)
    r.pixels = region.pixels->translated(static_cast<int>(m.dx()), static_cast<int>(m.dy()));
  return r;
}

// ---- Matrices ---------------------------------------------------------------

Status GdipCreateMatrix(GpMatrix** matrix) {
  if (!matrix) return InvalidParameter;
  return Publish(NewObject<GpMatrix>(), matrix);
}

Status GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix) {
  if (!matrix) return InvalidParameter;
  // The elements are stored as given, even when they form a singular matrix; GdipInvertMatrix is
  // where that is reported.
  return Publish(NewObject<GpMatrix>(GpMatrix{QTransform(m11, m12, m21, m22, dx, dy)}), matrix);
}

Status GdipCloneMatrix(const GpMatrix* matrix, GpMatrix** clone) {
  if (!matrix || !clone) return InvalidParameter;
  return Publish(NewObject<GpMatrix>(*matrix), clone);
}

Status GdipDeleteMatrix(GpMatrix* matrix) { return DeleteObject(matrix); }

Status GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  if (!matrix) return InvalidParameter;
  matrix->m = QTransform(m11, m12, m21, m22, dx, dy);
  return Ok;
}

// The caller must provide room for six values, written in the order GdipSetMatrixElements takes
// them and narrowed from double.
Status GdipGetMatrixElements(const GpMatrix* matrix, REAL* e) {
  if (!matrix || !e) return InvalidParameter;
  const QTransform& m = matrix->m;
  e[0] = static_cast<REAL>(m.m11());
  e[1] = static_cast<REAL>(m.m12());
  e[2] = static_cast<REAL>(m.m21());
  e[3] = static_cast<REAL>(m.m22());
  e[4] = static_cast<REAL>(m.dx());
  e[5] = static_cast<REAL>(m.dy());
  return Ok;
}

Status GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* other, MatrixOrder order) {
  // Checked here because other is dereferenced before CombineInto runs. The same object may be
  // passed for both, as the product is complete before it is assigned.
  if (!other) return InvalidParameter;
  return CombineInto(matrix ? &matrix->m : nullptr, other->m, order);
}

Status GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, MatrixOrder order) {
  return CombineInto(matrix ? &matrix->m : nullptr, QTransform::fromTranslate(dx, dy), order);
}

Status GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order) {
  return CombineInto(matrix ? &matrix->m : nullptr, QTransform::fromScale(sx, sy), order);
}

Status GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order) {
  return RotateInto(matrix ? &matrix->m : nullptr, angle, order);
}

Status GdipShearMatrix(GpMatrix* matrix, REAL shx, REAL shy, MatrixOrder order) {
  return CombineInto(matrix ? &matrix->m : nullptr, ShearMatrix(shx, shy), order);
}

Status GdipInvertMatrix(GpMatrix* matrix) {
  if (!matrix) return InvalidParameter;
  bool invertible = false;
  // The inverse goes into a local first, so a matrix that cannot be inverted keeps its elements.
  const QTransform inverse = matrix->m.inverted(&invertible);
  if (!invertible) return InvalidParameter;
  matrix->m = inverse;
  return Ok;
}

// Overwrites the points in place. A count of zero is an error here, not an empty success.
Status GdipTransformMatrixPoints(const GpMatrix* matrix, PointF* points, INT count) {
  if (!matrix || !points || count <= 0) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    const QPointF p = matrix->m.map(QPointF(points[i].X, points[i].Y));
    points[i] = PointF(static_cast<REAL>(p.x()), static_cast<REAL>(p.y()));
  }
  return Ok;
}

// ---- Paths ------------------------------------------------------------------

Status GdipCreatePath(FillMode mode, GpPath** path) {
  if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  auto* p = NewObject<GpPath>();
  // Allocation may give null, which skips the fill rule and is left to Publish to report.
  if (p) p->path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  return Publish(p, path);
}

Status GdipDeletePath(GpPath* path) { return DeleteObject(path); }

Status GdipResetPath(GpPath* path) {
  if (!path) return InvalidParameter;
  // A fresh QPainterPath starts with the odd-even rule, so the rule is carried over; otherwise a
  // reset would silently undo a winding fill mode.
  const Qt::FillRule rule = path->path.fillRule();
  path->path = QPainterPath();
  path->path.setFillRule(rule);
  return Ok;
}

Status GdipSetPathFillMode(GpPath* path, FillMode mode) {
  if (!path || (mode != FillModeAlternate && mode != FillModeWinding)) return InvalidParameter;
  path->path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  return Ok;
}

Status GdipGetPathFillMode(GpPath* path, FillMode* mode) {
  if (!path || !mode) return InvalidParameter;
  *mode = path->path.fillRule() == Qt::WindingFill ? FillModeWinding : FillModeAlternate;
  return Ok;
}

Status GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  if (!path || !Finite(x) || !Finite(y) || !Finite(width) || !Finite(height)) return InvalidParameter;
  // An empty or inside-out rectangle adds no figure.
  if (width > 0 && height > 0) path->path.addRect(QRectF(x, y, width, height));
  return Ok;
}

Status GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height) {
  return GdipAddPathRectangle(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                              static_cast<REAL>(height));
}

Status GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height) {
  if (!path || !Finite(x) || !Finite(y) || !Finite(width) || !Finite(height)) return InvalidParameter;
  if (width > 0 && height > 0) path->path.addEllipse(QRectF(x, y, width, height));
  return Ok;
}

Status GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height) {
  return GdipAddPathEllipse(path, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                            static_cast<REAL>(height));
}

Status GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
  return AddPie(path, x, y, width, height, startAngle, sweepAngle);
}

Status GdipAddPathPieI(GpPath* path, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle) {
  // The integers widen directly to double, without a step through REAL as in the rectangle and
  // ellipse variants.
  return AddPie(path, x, y, width, height, startAngle, sweepAngle);
}

Status GdipAddPathPolygon(GpPath* path, const PointF* points, INT count) {
  // Only the array is checked here. One or two points pass this test and are refused by
  // AddPolygon, which also checks the path.
  if (!points || count <= 0) return InvalidParameter;
  QPolygonF polygon;
  // The extra slot is for the closing vertex AddPolygon may append.
  polygon.reserve(count + 1);
  for (INT i = 0; i < count; ++i) polygon << QPointF(points[i].X, points[i].Y);
  return AddPolygon(path, polygon);
}

Status GdipAddPathPolygonI(GpPath* path, const Point* points, INT count) {
  if (!points || count <= 0) return InvalidParameter;
  QPolygonF polygon;
  polygon.reserve(count + 1);
  for (INT i = 0; i < count; ++i) polygon << QPointF(points[i].X, points[i].Y);
  return AddPolygon(path, polygon);
}

Status GdipGetPathWorldBounds(GpPath* path, RectF* bounds, const GpMatrix* matrix, const GpPen*) {
  if (!path || !bounds) return InvalidParameter;
  // The outline is mapped first and measured afterwards, which gives tighter bounds than mapping
  // the box. A circle 10 wide turned by 45 degrees still measures 10, while its turned box would
  // measure about 14.1.
  const QRectF r = (matrix ? matrix->m.map(path->path) : path->path).boundingRect();
  *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                  static_cast<REAL>(r.height()));
  return Ok;
}

// ---- Regions ----------------------------------------------------------------

Status GdipCreateRegion(GpRegion** region) { return NewRegion(GpRegion{}, region); }

Status GdipCreateRegionRect(const RectF* rect, GpRegion** region) {
  if (!rect) return InvalidParameter;
  return NewRegion(RegionOfRect(QRectF(rect->X, rect->Y, rect->Width, rect->Height)), region);
}

Status GdipCreateRegionRectI(const Rect* rect, GpRegion** region) {
  if (!rect) return InvalidParameter;
  return NewRegion(RegionOfRect(QRectF(rect->X, rect->Y, rect->Width, rect->Height)), region);
}

Status GdipCreateRegionPath(GpPath* path, GpRegion** region) {
  if (!path) return InvalidParameter;
  // The region takes its own copy of the outline, so later edits to the path do not reach it.
  return NewRegion(RegionOfPath(*path), region);
}

Status GdipCloneRegion(GpRegion* region, GpRegion** clone) {
  if (!region) return InvalidParameter;
  return NewRegion(*region, clone);
}

Status GdipDeleteRegion(GpRegion* region) { return DeleteObject(region); }

Status GdipSetInfinite(GpRegion* region) {
  if (!region) return InvalidParameter;
  *region = GpRegion{};
  return Ok;
}

// Sets pixels to an empty region rather than leaving it unset, so a later combine with a
// whole-pixel rectangle can still use exact pixel arithmetic.
Status GdipSetEmpty(GpRegion* region) {
  if (!region) return InvalidParameter;
  region->infinite = false;
  region->path = QPainterPath();
  region->pixels = QRegion();
  return Ok;
}

Status GdipCombineRegionRect(GpRegion* region, const RectF* rect, CombineMode mode) {
  // The range of the mode is checked here because CombineRegion does not report an unknown one.
  if (!region || !rect || mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  CombineRegion(*region, RegionOfRect(QRectF(rect->X, rect->Y, rect->Width, rect->Height)), mode);
  return Ok;
}

Status GdipCombineRegionRectI(GpRegion* region, const Rect* rect, CombineMode mode) {
  if (!rect) return InvalidParameter;
  const RectF r(static_cast<REAL>(rect->X), static_cast<REAL>(rect->Y), static_cast<REAL>(rect->Width),
                static_cast<REAL>(rect->Height));
  return GdipCombineRegionRect(region, &r, mode);
}

Status GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode) {
  if (!region || !path || mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  CombineRegion(*region, RegionOfPath(*path), mode);
  return Ok;
}

Status GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode) {
  if (!region || !other || mode < CombineModeReplace || mode > CombineModeComplement) return InvalidParameter;
  const GpRegion copy = *other;  // the two may be the same object
  CombineRegion(*region, copy, mode);
  return Ok;
}

// Adds several areas without the cost of a general union. The areas must not overlap each other or
// the region: the simplified outlines fill by the odd-even rule, so a part covered twice would
// come out as a hole. All pointers are checked before the region changes.
Status GdipUniteRegionApartPaths(GpRegion* region, GpPath* const* paths, INT count) {
  if (!region || count < 0 || (count > 0 && !paths)) return InvalidParameter;
  for (INT i = 0; i < count; ++i)
    if (!paths[i]) return InvalidParameter;
  if (region->infinite) return Ok;
  // Areas apart share no outline the arithmetic would have to merge: each
  // comes out with the outline it has alone (curves flattened as the union
  // flattens them), and these side by side fill the same pixels.
  std::vector<QPainterPath> outlines(static_cast<size_t>(count) + 1);
  // The region's own outline takes the first slot and is simplified like the rest, even when count
  // is 0.
  outlines[0] = region->path;
  for (INT i = 0; i < count; ++i) outlines[static_cast<size_t>(i) + 1] = paths[i]->path;
  for (QPainterPath& outline : outlines)
    if (!outline.isEmpty()) outline = outline.simplified();
  QPainterPath united;
  bool any = false;
  for (const QPainterPath& outline : outlines) {
    // Tested again after simplifying, since an outline enclosing nothing may have become empty.
    if (outline.isEmpty()) continue;
    if (any)
      united.addPath(outline);
    else
      united = outline;
    any = true;
  }
  region->path = united;
  // Outlines joined this way are known only as a path; with nothing to join, the region is known
  // to be empty.
  if (any)
    region->pixels.reset();
  else
    region->pixels = QRegion();
  return Ok;
}

Status GdipFillRegionPixels(GpRegion* region, BYTE* bits, INT width, INT height, INT stride, ARGB color,
                            const Rect* within) {
  // The buffer holds four bytes per pixel, so a stride below width * 4 would make rows overlap.
  // The region is taken in the buffer's own pixel coordinates.
  if (!region || !bits || !within || width <= 0 || height <= 0 || stride < width * 4) return InvalidParameter;
  // An opaque colour has the same bits premultiplied, the painter's own
  // format, which it fills fastest.
  QImage view(bits, width, height, stride,
              color >= 0xFF000000u ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  // Clips the requested rectangle to the buffer: x from -5 with width 20 on a 10-pixel row becomes
  // columns 0 to 9.
  const QRect area = QRect(within->X, within->Y, within->Width, within->Height).intersected(view.rect());
  if (area.isEmpty()) return Ok;
  QPainter p(&view);
  if (!p.isActive()) return GenericError;
  p.setRenderHint(QPainter::Antialiasing, false);
  // Source mode replaces the pixels, alpha included, instead of blending. With antialiasing off, a
  // pixel is either set to the full colour or left alone.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (!region->infinite) p.setClipPath(region->path);
  // The painter hands a fill of 96 spans or more to its threads, whose
  // wake-ups cost more than the pixels here: a few rows at a time keep the
  // fills of curved and many-cornered areas below that.
  constexpr int kRowsAtOnce = 8;
  const QColor colour = QColor::fromRgba(color);
  // bottom() is the last row inside the area, hence the + 1. For rows 0 to 19 the fills start at
  // 0, 8 and 16, and the last one is 4 rows high.
  for (int top = area.top(); top <= area.bottom(); top += kRowsAtOnce)
    p.fillRect(QRect(area.left(), top, area.width(), std::min(kRowsAtOnce, area.bottom() + 1 - top)), colour);
  return Ok;
}

Status GdipTransformRegion(GpRegion* region, GpMatrix* matrix) {
  if (!region || !matrix) return InvalidParameter;
  *region = TransformedRegion(*region, matrix->m);
  return Ok;
}

Status GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics*, BOOL* result) {
  if (!region || !result) return InvalidParameter;
  *result = (region->infinite || region->path.contains(QPointF(x, y))) ? TRUE : FALSE;
  return Ok;
}

Status GdipIsEmptyRegion(GpRegion* region, GpGraphics*, BOOL* result) {
  if (!region || !result) return InvalidParameter;
  // An outline with elements but no extent, such as a single straight line, counts as empty too.
  // The bounds of an infinite region are computed but do not affect the answer.
  const QRectF b = region->path.boundingRect();
  *result = (!region->infinite && (region->path.isEmpty() || b.width() <= 0 || b.height() <= 0)) ? TRUE : FALSE;
  return Ok;
}

Status GdipIsInfiniteRegion(GpRegion* region, GpGraphics*, BOOL* result) {
  if (!region || !result) return InvalidParameter;
  *result = region->infinite ? TRUE : FALSE;
  return Ok;
}

Status GdipGetRegionBounds(GpRegion* region, GpGraphics*, RectF* bounds) {
  if (!region || !bounds) return InvalidParameter;
  // An infinite region reports the large finite square, so callers get usable numbers;
  // GdipIsInfiniteRegion tells the two apart.
  const QRectF r = region->infinite ? kEverything : region->path.boundingRect();
  *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                  static_cast<REAL>(r.height()));
  return Ok;
}

}  // namespace Gdiplus
