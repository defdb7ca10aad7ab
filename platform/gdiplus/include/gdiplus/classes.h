/*
 * Wraps flat GDI+ handles in C++ objects, so that creation, use and release of a handle follow the
 * lifetime of one object. A method passes its handle to a flat call and sends the resulting status
 * through Track, which both records and returns it. Getters that return a value start from a
 * default, so a failed read looks like a plain 0, FALSE or default enum until the caller asks
 * GetLastStatus(). Objects meet through native(): Graphics, Region and the brushes take other
 * wrappers by pointer and turn a null pointer into a null handle. The recorded status is an
 * unguarded mutable field, so even const calls on one object from several threads need a lock
 * outside.
 */
#pragma once
// Thin classes over the flat interface (gdiplus/flat.h). Each object owns
// one handle, frees it in its destructor, cannot be copied, and remembers
// the status of its last failing call (GetLastStatus returns it and resets
// it to Ok). A constructor that fails leaves an object whose
// GetLastStatus() is the failure; its operations then fail too.
#include <mutex>

#include "gdiplus/flat.h"

namespace Gdiplus {

// Region's query methods take a Graphics pointer before that class is defined, so the name has to
// be known here.
class Graphics;
class Region;

// Base of the objects below: the sticky last status.
class GdiplusBase {
 public:
  // Reading clears the record, so keep the result in a local if it is needed twice. After a failed
  // call followed by a good one, the first read still gives the failure and the second gives Ok.
  Status GetLastStatus() const {
    const Status s = last_;
    last_ = Ok;
    return s;
  }

 protected:
  // Protected, so only derived classes can be built. The destructor is not virtual, so objects
  // must not be deleted through a GdiplusBase pointer.
  GdiplusBase() = default;
  // Two objects holding one handle would free it twice. The deletion reaches the derived classes
  // and rules out moving as well, which is why duplicates are made through Clone() and objects are
  // passed by pointer.
  GdiplusBase(const GdiplusBase&) = delete;
  GdiplusBase& operator=(const GdiplusBase&) = delete;
  // Ok leaves an earlier failure in place: the sequence InvalidParameter, Ok, Ok still reads as
  // InvalidParameter, while a later failure replaces it. Returning the argument lets callers
  // record and return in one expression.
  Status Track(Status s) const {
    if (s != Ok) last_ = s;
    return s;
  }

 private:
  // Mutable because const getters and Clone() record failures too.
  mutable Status last_ = Ok;
};

// An affine transform: a point (x, y) maps to (m11*x + m21*y + dx, m12*x + m22*y + dy). With
// MatrixOrderPrepend a new step acts on points before the existing transform, with
// MatrixOrderAppend after it.
class Matrix : public GdiplusBase {
 public:
  Matrix() { Track(GdipCreateMatrix(&native_)); }
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    Track(GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &native_));
  }
  ~Matrix() { GdipDeleteMatrix(native_); }
  // The caller owns the result and must delete it. The pointer is not null when cloning fails: the
  // source records the real status, and a copy built on a null handle reports OutOfMemory.
  Matrix* Clone() const {
    GpMatrix* m = nullptr;
    Track(GdipCloneMatrix(native_, &m));
    return new Matrix(m);
  }
  // 1, 0, 0, 1, 0, 0 is the identity, so points map to themselves afterwards.
  Status Reset() { return Track(GdipSetMatrixElements(native_, 1, 0, 0, 1, 0, 0)); }
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
    return Track(GdipSetMatrixElements(native_, m11, m12, m21, m22, dx, dy));
  }
  // m11, m12, m21, m22, dx, dy.
  Status GetElements(REAL elements[6]) const { return Track(GdipGetMatrixElements(native_, elements)); }
  // The array is zeroed first so that a failed read gives 0 rather than garbage; dx sits at index
  // 4 and dy at index 5.
  REAL OffsetX() const {
    REAL e[6] = {};
    GetElements(e);
    return e[4];
  }
  REAL OffsetY() const {
    REAL e[6] = {};
    GetElements(e);
    return e[5];
  }
  Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipMultiplyMatrix(native_, other ? other->native_ : nullptr, order));
  }
  Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipTranslateMatrix(native_, dx, dy, order));
  }
  // Order matters once a translation is present. After Translate(10, 0), a prepended Scale(2, 2)
  // sends (1, 0) to (12, 0), since it is scaled to 2 and then moved; an appended one sends it to
  // (22, 0).
  Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipScaleMatrix(native_, sx, sy, order));
  }
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipRotateMatrix(native_, angle, order));
  }
  // Turns about center: translate by -center, rotate, translate back, the
  // three together prepended or appended.
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend) {
    // The step prepended last acts on points first, so the calls run in reverse: back, rotate, to
    // the origin. With center (10, 0) and 90 degrees on an identity matrix, (11, 0) becomes (1,
    // 0), then (0, 1), then (10, 1).
    if (order == MatrixOrderPrepend) {
      Track(GdipTranslateMatrix(native_, center.X, center.Y, MatrixOrderPrepend));
      Track(GdipRotateMatrix(native_, angle, MatrixOrderPrepend));
      // The return value covers this last step; a failure of the two before it is kept for
      // GetLastStatus().
      return Track(GdipTranslateMatrix(native_, -center.X, -center.Y, MatrixOrderPrepend));
    }
    // Appended steps act in the order they are written, so here the move to the origin comes
    // first.
    Track(GdipTranslateMatrix(native_, -center.X, -center.Y, MatrixOrderAppend));
    Track(GdipRotateMatrix(native_, angle, MatrixOrderAppend));
    return Track(GdipTranslateMatrix(native_, center.X, center.Y, MatrixOrderAppend));
  }
  Status Shear(REAL shx, REAL shy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipShearMatrix(native_, shx, shy, order));
  }
  // Works in place. A matrix whose m11*m22 - m12*m21 is 0, such as one scaled by 0 along an axis,
  // has no inverse, so check the status before using the result.
  Status Invert() { return Track(GdipInvertMatrix(native_)); }
  // Overwrites the caller's array, which must hold count points; keep a copy if the original
  // coordinates are still needed.
  Status TransformPoints(PointF* points, INT count = 1) const {
    return Track(GdipTransformMatrixPoints(native_, points, count));
  }
  // Lends the handle without giving it up: the object still frees it, so the caller must neither
  // delete it nor use it after the object is gone. The same holds for native() in the other
  // classes.
  GpMatrix* native() const { return native_; }

 private:
  // Takes over a handle made by Clone(). No status is passed in, so a null handle is recorded as
  // OutOfMemory.
  explicit Matrix(GpMatrix* m) : native_(m) {
    if (!m) Track(OutOfMemory);
  }
  GpMatrix* native_ = nullptr;
};

// Loads pictures through the same bitmap calls that Bitmap uses, and serves as its base by holding
// and freeing the handle for both.
class Image : public GdiplusBase {
 public:
  explicit Image(const WCHAR* filename) { Track(GdipCreateBitmapFromFile(filename, &native_)); }
  explicit Image(IStream* stream) { Track(GdipCreateBitmapFromStream(stream, &native_)); }
  // Virtual because a Bitmap may be deleted through an Image pointer. It frees the handle for
  // Bitmap too, so a derived class must not free it again.
  virtual ~Image() { GdipDisposeImage(native_); }
  // A failed load still returns an object, not null, so test GetLastStatus() on it before use. The
  // caller deletes it in either case.
  static Image* FromFile(const WCHAR* filename) { return new Image(filename); }
  static Image* FromStream(IStream* stream) { return new Image(stream); }
  // Hands the real status to the copy, so source and copy both report a failure. The result is a
  // plain Image even when the source is a Bitmap, so it must not be cast to Bitmap*.
  Image* Clone() const {
    GpImage* c = nullptr;
    const Status s = Track(GdipCloneImage(native_, &c));
    return new Image(c, s);
  }
  // A width of 0 means the read failed; the reason is in GetLastStatus().
  UINT GetWidth() const {
    UINT v = 0;
    Track(GdipGetImageWidth(native_, &v));
    return v;
  }
  UINT GetHeight() const {
    UINT v = 0;
    Track(GdipGetImageHeight(native_, &v));
    return v;
  }
  PixelFormat GetPixelFormat() const {
    PixelFormat f = 0;
    Track(GdipGetImagePixelFormat(native_, &f));
    return f;
  }
  REAL GetHorizontalResolution() const {
    REAL v = 0;
    Track(GdipGetImageHorizontalResolution(native_, &v));
    return v;
  }
  REAL GetVerticalResolution() const {
    REAL v = 0;
    Track(GdipGetImageVerticalResolution(native_, &v));
    return v;
  }
  Status Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params = nullptr) {
    return Track(GdipSaveImageToFile(native_, filename, encoder, params));
  }
  Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params = nullptr) {
    return Track(GdipSaveImageToStream(native_, stream, encoder, params));
  }
  GpImage* native() const { return native_; }

 protected:
  // Leaves the handle null and records nothing; a Bitmap constructor then fills native_ and tracks
  // the status itself, which is why the field is protected.
  Image() = default;
  Image(GpImage* image, Status s) : native_(image) { Track(s); }
  GpImage* native_ = nullptr;
};

// Adds pixel access and more sources to Image. It has no destructor code of its own, since Image
// releases the handle.
class Bitmap : public Image {
 public:
  // Over the caller's pixels (no copy), or a new bitmap when scan0 is null.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
    // Pixels passed in stay the caller's property and must outlive the bitmap, which reads and
    // writes them directly. Stride is the distance between rows in bytes: 10 pixels at 32 bits
    // each need at least 40.
    Track(GdipCreateBitmapFromScan0(width, height, stride, format, scan0, &native_));
  }
  // A new transparent black bitmap.
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB) {
    // Stride 0 and a null scan0 ask the flat call to provide the pixel memory itself.
    Track(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &native_));
  }
  explicit Bitmap(const WCHAR* filename) { Track(GdipCreateBitmapFromFile(filename, &native_)); }
  explicit Bitmap(IStream* stream) { Track(GdipCreateBitmapFromStream(stream, &native_)); }
  // Hides Image::FromFile so that callers get a Bitmap pointer; as there, failure shows in the
  // object's status and not as null.
  static Bitmap* FromFile(const WCHAR* filename) { return new Bitmap(filename); }
  static Bitmap* FromStream(IStream* stream) { return new Bitmap(stream); }
  // Makes the handle first, then wraps it together with its status. The private constructor
  // records that status, so a failed decode is reported by the returned object, which the caller
  // must still delete.
  static Bitmap* FromMemory(const BYTE* data, INT size) {
    GpBitmap* b = nullptr;
    const Status s = GdipCreateBitmapFromMemory(data, size, &b);
    return new Bitmap(b, s);
  }
  static Bitmap* FromResource(HINSTANCE module, const WCHAR* name) {
    GpBitmap* b = nullptr;
    const Status s = GdipCreateBitmapFromResource(module, name, &b);
    return new Bitmap(b, s);
  }
  static Bitmap* FromResource(HINSTANCE module, const WCHAR* name, const WCHAR* type) {
    GpBitmap* b = nullptr;
    const Status s = GdipCreateBitmapFromResourceType(module, name, type, &b);
    return new Bitmap(b, s);
  }
  Status SetResolution(REAL dpiX, REAL dpiY) { return Track(GdipBitmapSetResolution(native_, dpiX, dpiY)); }
  // Writes to color only on success, so the caller's value survives a failed read. A null color is
  // tolerated and the pixel value is dropped.
  Status GetPixel(INT x, INT y, Color* color) const {
    ARGB v = 0;
    const Status s = Track(GdipBitmapGetPixel(native_, x, y, &v));
    if (s == Ok && color) color->SetValue(v);
    return s;
  }
  Status SetPixel(INT x, INT y, const Color& color) { return Track(GdipBitmapSetPixel(native_, x, y, color.GetValue())); }

 private:
  Bitmap(GpBitmap* b, Status s) : Image(b, s) {}
};

// Common owner of the brush handle. Derived classes only create the right kind of handle and add
// their own settings; Graphics fills with whichever brush it gets through native().
class Brush : public GdiplusBase {
 public:
  // Virtual so that a derived brush can be deleted through a Brush pointer; it releases the handle
  // for those classes as well.
  virtual ~Brush() { GdipDeleteBrush(native_); }
  // The copy keeps the kind of fill but is a plain Brush object: a cloned SolidBrush can be drawn
  // with, yet must not be cast back to reach SetColor.
  Brush* Clone() const {
    GpBrush* c = nullptr;
    Track(GdipCloneBrush(native_, &c));
    return new Brush(c);
  }
  GpBrush* native() const { return native_; }

 protected:
  Brush() = default;
  explicit Brush(GpBrush* b) : native_(b) {
    if (!b) Track(OutOfMemory);
  }
  GpBrush* native_ = nullptr;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) { Track(GdipCreateSolidFill(color.GetValue(), &native_)); }
  // As in Bitmap::GetPixel, color is left alone on failure and may be null.
  Status GetColor(Color* color) const {
    ARGB v = 0;
    const Status s = Track(GdipGetSolidFillColor(native_, &v));
    if (s == Ok && color) color->SetValue(v);
    return s;
  }
  Status SetColor(const Color& color) { return Track(GdipSetSolidFillColor(native_, color.GetValue())); }
};

// Tiles a copy of the image from the world origin through its transform.
class TextureBrush : public Brush {
 public:
  explicit TextureBrush(Image* image, WrapMode mode = WrapModeTile) {
    Track(GdipCreateTexture(image ? image->native() : nullptr, mode, &native_));
  }
  // Replaces the brush's transform, while TranslateTransform and ScaleTransform combine with the
  // one already set. This transform belongs to the brush and is separate from the world transform
  // of a Graphics.
  Status SetTransform(const Matrix* matrix) {
    return Track(GdipSetTextureTransform(native_, matrix ? matrix->native() : nullptr));
  }
  Status ResetTransform() { return Track(GdipResetTextureTransform(native_)); }
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipTranslateTextureTransform(native_, dx, dy, order));
  }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipScaleTextureTransform(native_, sx, sy, order));
  }
};

class HatchBrush : public Brush {
 public:
  HatchBrush(HatchStyle style, const Color& foreground, const Color& background = Color()) {
    Track(GdipCreateHatchBrush(style, foreground.GetValue(), background.GetValue(), &native_));
  }
};

// Describes how lines and outlines are drawn. The destructor is not virtual, so this class is not
// meant as a base to delete through.
class Pen : public GdiplusBase {
 public:
  // The width is measured in unit. With UnitWorld it grows with the world transform: a width of 2
  // under a scale of 3 draws 6 wide.
  explicit Pen(const Color& color, REAL width = 1.0f, Unit unit = UnitWorld) {
    Track(GdipCreatePen1(color.GetValue(), width, unit, &native_));
  }
  ~Pen() { GdipDeletePen(native_); }
  Status SetColor(const Color& color) { return Track(GdipSetPenColor(native_, color.GetValue())); }
  Status GetColor(Color* color) const {
    ARGB v = 0;
    const Status s = Track(GdipGetPenColor(native_, &v));
    if (s == Ok && color) color->SetValue(v);
    return s;
  }
  Status SetWidth(REAL width) { return Track(GdipSetPenWidth(native_, width)); }
  REAL GetWidth() const {
    REAL w = 0;
    Track(GdipGetPenWidth(native_, &w));
    return w;
  }
  Status SetDashStyle(DashStyle style) { return Track(GdipSetPenDashStyle(native_, style)); }
  // DashStyleSolid is both a real answer and the result of a failed read; GetLastStatus() tells
  // them apart.
  DashStyle GetDashStyle() const {
    DashStyle d = DashStyleSolid;
    Track(GdipGetPenDashStyle(native_, &d));
    return d;
  }
  GpPen* native() const { return native_; }

 private:
  GpPen* native_ = nullptr;
};

// Collects figures that are later filled, outlined, or turned into a region or clip. Add calls
// accumulate until Reset().
class GraphicsPath : public GdiplusBase {
 public:
  // The mode decides what overlapping figures do. With squares of side 10 at (0, 0) and (5, 5),
  // the point (7, 7) lies in both: alternate mode counts two crossings and leaves a hole, winding
  // mode fills it.
  explicit GraphicsPath(FillMode mode = FillModeAlternate) { Track(GdipCreatePath(mode, &native_)); }
  ~GraphicsPath() { GdipDeletePath(native_); }
  Status Reset() { return Track(GdipResetPath(native_)); }
  Status SetFillMode(FillMode mode) { return Track(GdipSetPathFillMode(native_, mode)); }
  FillMode GetFillMode() const {
    FillMode m = FillModeAlternate;
    Track(GdipGetPathFillMode(native_, &m));
    return m;
  }
  Status AddRectangle(const Rect& r) { return Track(GdipAddPathRectangleI(native_, r.X, r.Y, r.Width, r.Height)); }
  Status AddRectangle(const RectF& r) { return Track(GdipAddPathRectangle(native_, r.X, r.Y, r.Width, r.Height)); }
  // The field type of the rectangle picks the INT or REAL overload. A call that mixes INT and REAL
  // coordinates by hand is ambiguous and does not compile.
  Status AddEllipse(const Rect& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
  Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
  Status AddEllipse(INT x, INT y, INT w, INT h) { return Track(GdipAddPathEllipseI(native_, x, y, w, h)); }
  Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return Track(GdipAddPathEllipse(native_, x, y, w, h)); }
  // Angles are in degrees, with start measured clockwise from the x axis and sweep measured from
  // start.
  Status AddPie(const Rect& r, REAL start, REAL sweep) { return AddPie(r.X, r.Y, r.Width, r.Height, start, sweep); }
  Status AddPie(const RectF& r, REAL start, REAL sweep) { return AddPie(r.X, r.Y, r.Width, r.Height, start, sweep); }
  Status AddPie(INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
    return Track(GdipAddPathPieI(native_, x, y, w, h, start, sweep));
  }
  Status AddPie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    return Track(GdipAddPathPie(native_, x, y, w, h, start, sweep));
  }
  Status AddPolygon(const PointF* points, INT count) { return Track(GdipAddPathPolygon(native_, points, count)); }
  Status AddPolygon(const Point* points, INT count) { return Track(GdipAddPathPolygonI(native_, points, count)); }
  // A null matrix gives the bounds of the path as stored. The last argument is the pen slot;
  // passing null leaves line width out of the box.
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr) const {
    return Track(GdipGetPathWorldBounds(native_, bounds, matrix ? matrix->native() : nullptr, nullptr));
  }
  GpPath* native() const { return native_; }

 private:
  GpPath* native_ = nullptr;
};

// An area built by combining rectangles, paths and other regions in place. Rectangles go straight
// to the flat calls, while paths and regions pass through Combine, which handles null pointers.
class Region : public GdiplusBase {
 public:
  // Starting infinite suits a series of Intersect or Exclude calls. To gather areas with Union,
  // call MakeEmpty() first, or the result stays infinite.
  Region() { Track(GdipCreateRegion(&native_)); }  // infinite
  explicit Region(const RectF& rect) { Track(GdipCreateRegionRect(&rect, &native_)); }
  explicit Region(const Rect& rect) { Track(GdipCreateRegionRectI(&rect, &native_)); }
  explicit Region(const GraphicsPath* path) {
    Track(GdipCreateRegionPath(path ? path->native() : nullptr, &native_));
  }
  ~Region() { GdipDeleteRegion(native_); }
  // Caller owns the result. As with Matrix::Clone, a failure leaves its real status on the source
  // and OutOfMemory on a copy that has no handle.
  Region* Clone() const {
    GpRegion* c = nullptr;
    Track(GdipCloneRegion(native_, &c));
    return new Region(c);
  }
  Status MakeInfinite() { return Track(GdipSetInfinite(native_)); }
  Status MakeEmpty() { return Track(GdipSetEmpty(native_)); }
  // The modes along one axis, for a region covering 0 to 10 and an operand covering 5 to 15:
  // Intersect leaves 5 to 10, Union 0 to 15, Xor 0 to 5 and 10 to 15, Exclude 0 to 5, Complement
  // 10 to 15.
  Status Intersect(const RectF& r) { return Track(GdipCombineRegionRect(native_, &r, CombineModeIntersect)); }
  Status Intersect(const Rect& r) { return Track(GdipCombineRegionRectI(native_, &r, CombineModeIntersect)); }
  Status Intersect(const GraphicsPath* p) { return Combine(p, CombineModeIntersect); }
  Status Intersect(const Region* r) { return Combine(r, CombineModeIntersect); }
  Status Union(const RectF& r) { return Track(GdipCombineRegionRect(native_, &r, CombineModeUnion)); }
  Status Union(const Rect& r) { return Track(GdipCombineRegionRectI(native_, &r, CombineModeUnion)); }
  Status Union(const GraphicsPath* p) { return Combine(p, CombineModeUnion); }
  Status Union(const Region* r) { return Combine(r, CombineModeUnion); }
  Status Xor(const RectF& r) { return Track(GdipCombineRegionRect(native_, &r, CombineModeXor)); }
  Status Xor(const Rect& r) { return Track(GdipCombineRegionRectI(native_, &r, CombineModeXor)); }
  Status Xor(const GraphicsPath* p) { return Combine(p, CombineModeXor); }
  Status Xor(const Region* r) { return Combine(r, CombineModeXor); }
  Status Exclude(const RectF& r) { return Track(GdipCombineRegionRect(native_, &r, CombineModeExclude)); }
  Status Exclude(const Rect& r) { return Track(GdipCombineRegionRectI(native_, &r, CombineModeExclude)); }
  Status Exclude(const GraphicsPath* p) { return Combine(p, CombineModeExclude); }
  Status Exclude(const Region* r) { return Combine(r, CombineModeExclude); }
  // The reverse of Exclude: keeps what lies in the operand but outside this region, so swapping
  // the two changes the result.
  Status Complement(const RectF& r) { return Track(GdipCombineRegionRect(native_, &r, CombineModeComplement)); }
  Status Complement(const Rect& r) { return Track(GdipCombineRegionRectI(native_, &r, CombineModeComplement)); }
  Status Complement(const GraphicsPath* p) { return Combine(p, CombineModeComplement); }
  Status Complement(const Region* r) { return Combine(r, CombineModeComplement); }
  Status Transform(const Matrix* matrix) {
    return Track(GdipTransformRegion(native_, matrix ? matrix->native() : nullptr));
  }
  // Defined after Graphics, because the body calls g->native() and needs the full class. The same
  // goes for the other queries that take a Graphics. FALSE can also mean that the call failed.
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }
  BOOL IsEmpty(const Graphics* g = nullptr) const;
  BOOL IsInfinite(const Graphics* g = nullptr) const;
  Status GetBounds(RectF* bounds, const Graphics* g = nullptr) const;
  // Works on the caller's own pixel buffer instead of a Graphics. Width, height and stride are
  // passed on as given, so they must match the memory behind bits.
  Status FillPixels(BYTE* bits, INT width, INT height, INT stride, ARGB color, const Rect& within) const {
    return Track(GdipFillRegionPixels(native_, bits, width, height, stride, color, &within));
  }
  // Sizes the local handle array in UniteApart and limits its count, so both follow when this
  // number changes.
  static constexpr INT kMostApartPaths = 16;
  Status UniteApart(const GraphicsPath* const* paths, INT count) {
    // Checked before the array is filled, because a larger count would write past its end. A
    // refused call leaves the region as it was; 40 paths have to be sent as 16, 16 and 8.
    if (count < 0 || count > kMostApartPaths) return Track(InvalidParameter);
    GpPath* natives[kMostApartPaths] = {};
    // Single entries may be null and are passed on as null handles, but paths itself must point to
    // count entries.
    for (INT i = 0; i < count; ++i) natives[i] = paths[i] ? paths[i]->native() : nullptr;
    return Track(GdipUniteRegionApartPaths(native_, natives, count));
  }
  GpRegion* native() const { return native_; }

 private:
  explicit Region(GpRegion* r) : native_(r) {
    if (!r) Track(OutOfMemory);
  }
  Status Combine(const GraphicsPath* p, CombineMode mode) {
    return Track(GdipCombineRegionPath(native_, p ? p->native() : nullptr, mode));
  }
  Status Combine(const Region* r, CombineMode mode) {
    return Track(GdipCombineRegionRegion(native_, r ? r->native() : nullptr, mode));
  }
  GpRegion* native_ = nullptr;
};

// Colour adjustments that a DrawImage call can apply while drawing; the image's own pixels stay
// unchanged.
class ImageAttributes : public GdiplusBase {
 public:
  ImageAttributes() { Track(GdipCreateImageAttributes(&native_)); }
  ~ImageAttributes() { GdipDisposeImageAttributes(native_); }
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault) {
    // TRUE switches the adjustment on for this type; the null argument is the slot for a separate
    // gray matrix.
    return Track(GdipSetImageAttributesColorMatrix(native_, type, TRUE, matrix, nullptr, flags));
  }
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault) {
    // Switches off only the given type, so pass the same type that was used in SetColorMatrix.
    return Track(GdipSetImageAttributesColorMatrix(native_, type, FALSE, nullptr, nullptr, ColorMatrixFlagsDefault));
  }
  GpImageAttributes* native() const { return native_; }

 private:
  GpImageAttributes* native_ = nullptr;
};

class FontFamily : public GdiplusBase {
 public:
  // GetLastStatus() is FontFamilyNotFound when the name is not available.
  explicit FontFamily(const WCHAR* name, GpFontCollection* collection = nullptr) {
    Track(GdipCreateFontFamilyFromName(name, collection, &native_));
  }
  ~FontFamily() { GdipDeleteFontFamily(native_); }
  // The process-wide generic sans-serif family; do not delete it.
  static const FontFamily* GenericSansSerif();
  // Looks only at the handle and leaves the last status untouched, so it can be asked repeatedly,
  // unlike GetLastStatus().
  BOOL IsAvailable() const { return native_ != nullptr; }
  // The buffer must have room for 32 WCHARs including the terminator. The 32 in the parameter is
  // documentation only, since C++ passes a bare pointer and a shorter array would still compile.
  Status GetFamilyName(WCHAR name[32], LANGID language = 0) const {
    return Track(GdipGetFamilyName(native_, name, language));
  }
  GpFontFamily* native() const { return native_; }

 private:
  // Adopts a handle and, unlike the similar constructors here, records nothing for null;
  // GenericSansSerif uses that for its placeholder, which is recognised through IsAvailable().
  explicit FontFamily(GpFontFamily* f) : native_(f) {}
  GpFontFamily* native_ = nullptr;
};

// A family at a given size, style and unit. It holds its own handle, and copies come from Clone().
class Font : public GdiplusBase {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint) {
    Track(GdipCreateFont(family ? family->native() : nullptr, emSize, style, unit, &native_));
  }
  // By family name; a family that is not available is replaced by the
  // generic sans-serif family with the same size and style.
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
       GpFontCollection* collection = nullptr) {
    GpFontFamily* family = nullptr;
    // Any failure leads to the fallback, not only an unknown name. The substitution is not
    // recorded: with an unavailable name the font ends up with status Ok, so ask FontFamily when
    // the exact face matters.
    if (GdipCreateFontFamilyFromName(familyName, collection, &family) != Ok) {
      const Status s = GdipGetGenericFontFamilySansSerif(&family);
      // Without a family there is nothing to build from or to release, so the font keeps a null
      // handle and IsAvailable() is FALSE.
      if (s != Ok) {
        Track(s);
        return;
      }
    }
    Track(GdipCreateFont(family, emSize, style, unit, &native_));
    // Released whether or not the font was made; this local handle has no wrapper to free it.
    GdipDeleteFontFamily(family);
  }
  ~Font() { GdipDeleteFont(native_); }
  Font* Clone() const {
    GpFont* c = nullptr;
    Track(GdipCloneFont(native_, &c));
    return new Font(c);
  }
  BOOL IsAvailable() const { return native_ != nullptr; }
  // The number is in the font's own unit, so read it with GetUnit(): 12 in UnitPoint is not 12
  // pixels.
  REAL GetSize() const {
    REAL s = 0;
    Track(GdipGetFontSize(native_, &s));
    return s;
  }
  // Styles are bit flags, so bold and italic together are one combined value. 0 is the regular
  // style and also what a failed read gives.
  INT GetStyle() const {
    INT s = 0;
    Track(GdipGetFontStyle(native_, &s));
    return s;
  }
  Unit GetUnit() const {
    Unit u = UnitPoint;
    Track(GdipGetFontUnit(native_, &u));
    return u;
  }
  GpFont* native() const { return native_; }

 private:
  explicit Font(GpFont* f) : native_(f) {
    if (!f) Track(OutOfMemory);
  }
  GpFont* native_ = nullptr;
};

// Layout options for DrawString and MeasureString. Pass the same object to both, or the measured
// box may not fit the drawn text.
class StringFormat : public GdiplusBase {
 public:
  explicit StringFormat(INT flags = 0, LANGID language = 0) {
    Track(GdipCreateStringFormat(flags, language, &native_));
  }
  ~StringFormat() { GdipDeleteStringFormat(native_); }
  // Replaces the whole set of flags. To add one, combine it with GetFormatFlags() first.
  Status SetFormatFlags(INT flags) { return Track(GdipSetStringFormatFlags(native_, flags)); }
  INT GetFormatFlags() const {
    INT f = 0;
    Track(GdipGetStringFormatFlags(native_, &f));
    return f;
  }
  // Places text along the line, where Near is the left side for left-to-right text;
  // SetLineAlignment places the lines across the layout rectangle, from top to bottom for
  // horizontal text.
  Status SetAlignment(StringAlignment align) { return Track(GdipSetStringFormatAlign(native_, align)); }
  StringAlignment GetAlignment() const {
    StringAlignment a = StringAlignmentNear;
    Track(GdipGetStringFormatAlign(native_, &a));
    return a;
  }
  Status SetLineAlignment(StringAlignment align) { return Track(GdipSetStringFormatLineAlign(native_, align)); }
  StringAlignment GetLineAlignment() const {
    StringAlignment a = StringAlignmentNear;
    Track(GdipGetStringFormatLineAlign(native_, &a));
    return a;
  }
  GpStringFormat* native() const { return native_; }

 private:
  GpStringFormat* native_ = nullptr;
};

// The drawing surface: it holds the world transform and the clip, which affect the drawing calls
// that follow. Overloads taking points or rectangles unpack them and end in one flat call, INT or
// REAL according to the coordinates.
class Graphics : public GdiplusBase {
 public:
  // Draws into the image itself, so delete this object before the image. A bare nullptr argument
  // does not compile, as it fits the constructor from a handle equally well.
  explicit Graphics(Image* image) { Track(GdipGetImageGraphicsContext(image ? image->native() : nullptr, &native_)); }
  // Takes ownership of a graphics made by the flat interface (or by the
  // window layer for a window's back buffer).
  explicit Graphics(GpGraphics* graphics) : native_(graphics) {
    // A null handle here is the caller's mistake, hence InvalidParameter rather than the
    // OutOfMemory used for failed clones.
    if (!graphics) Track(InvalidParameter);
  }
  ~Graphics() { GdipDeleteGraphics(native_); }
  static Graphics* FromImage(Image* image) { return new Graphics(image); }

  Status Clear(const Color& color) { return Track(GdipGraphicsClear(native_, color.GetValue())); }

  // Whole image, unscaled.
  Status DrawImage(Image* image, INT x, INT y) { return Track(GdipDrawImageI(native_, Img(image), x, y)); }
  Status DrawImage(Image* image, REAL x, REAL y) { return Track(GdipDrawImage(native_, Img(image), x, y)); }
  Status DrawImage(Image* image, const Point& p) { return DrawImage(image, p.X, p.Y); }
  Status DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
  // Whole image scaled into a rectangle.
  Status DrawImage(Image* image, INT x, INT y, INT w, INT h) {
    return Track(GdipDrawImageRectI(native_, Img(image), x, y, w, h));
  }
  Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) {
    return Track(GdipDrawImageRect(native_, Img(image), x, y, w, h));
  }
  Status DrawImage(Image* image, const Rect& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
  Status DrawImage(Image* image, const RectF& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
  // Part of an image, unscaled, at a point.
  Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcw, INT srch, Unit unit) {
    return Track(GdipDrawImagePointRectI(native_, Img(image), x, y, srcx, srcy, srcw, srch, unit));
  }
  Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcw, REAL srch, Unit unit) {
    return Track(GdipDrawImagePointRect(native_, Img(image), x, y, srcx, srcy, srcw, srch, unit));
  }
  // Onto a parallelogram: upper-left, upper-right, lower-left (count 3).
  Status DrawImage(Image* image, const PointF* points, INT count) {
    // The fourth corner follows from the other three as upper-right + lower-left - upper-left: (0,
    // 0), (10, 0), (2, 5) give (12, 5).
    return Track(GdipDrawImagePoints(native_, Img(image), points, count));
  }
  Status DrawImage(Image* image, const PointF* points, INT count, REAL srcx, REAL srcy, REAL srcw, REAL srch,
                   Unit unit, const ImageAttributes* attributes = nullptr) {
    return Track(
        GdipDrawImagePointsRect(native_, Img(image), points, count, srcx, srcy, srcw, srch, unit, Attr(attributes)));
  }
  // Part of an image scaled into a rectangle.
  Status DrawImage(Image* image, const Rect& dst, INT srcx, INT srcy, INT srcw, INT srch, Unit unit,
                   const ImageAttributes* attributes = nullptr) {
    // The flat call wants destination first, then source. The source size is measured in unit, and
    // the ratio of the two sizes sets the scale: a 100 by 50 source in a 50 by 25 destination is
    // halved.
    return Track(GdipDrawImageRectRectI(native_, Img(image), dst.X, dst.Y, dst.Width, dst.Height, srcx, srcy, srcw,
                                        srch, unit, Attr(attributes)));
  }
  Status DrawImage(Image* image, const RectF& dst, REAL srcx, REAL srcy, REAL srcw, REAL srch, Unit unit,
                   const ImageAttributes* attributes = nullptr) {
    return Track(GdipDrawImageRectRect(native_, Img(image), dst.X, dst.Y, dst.Width, dst.Height, srcx, srcy, srcw,
                                       srch, unit, Attr(attributes)));
  }

  // World transform.
  Status SetTransform(const Matrix* matrix) {
    return Track(GdipSetWorldTransform(native_, matrix ? matrix->native() : nullptr));
  }
  // Overwrites an existing Matrix. Reading it before temporary changes and handing it back to
  // SetTransform restores the old state.
  Status GetTransform(Matrix* matrix) const {
    return Track(GdipGetWorldTransform(native_, matrix ? matrix->native() : nullptr));
  }
  Status ResetTransform() { return Track(GdipResetWorldTransform(native_)); }
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipMultiplyWorldTransform(native_, matrix ? matrix->native() : nullptr, order));
  }
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipTranslateWorldTransform(native_, dx, dy, order));
  }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipScaleWorldTransform(native_, sx, sy, order));
  }
  // With the default order the latest call acts first. After TranslateTransform(100, 0), a
  // rotation by 90 sends (1, 0) to (0, 1) and then to (100, 1); appended, it would send (101, 0)
  // to (0, 101).
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) {
    return Track(GdipRotateWorldTransform(native_, angle, order));
  }

  // Clip (fixed in device space when set).
  Status SetClip(const Rect& r, CombineMode mode = CombineModeReplace) {
    // The default mode discards the previous clip; the other modes combine the new area with it,
    // as the Region methods do.
    return Track(GdipSetClipRectI(native_, r.X, r.Y, r.Width, r.Height, mode));
  }
  Status SetClip(const RectF& r, CombineMode mode = CombineModeReplace) {
    return Track(GdipSetClipRect(native_, r.X, r.Y, r.Width, r.Height, mode));
  }
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace) {
    return Track(GdipSetClipPath(native_, path ? path->native() : nullptr, mode));
  }
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace) {
    return Track(GdipSetClipRegion(native_, region ? region->native() : nullptr, mode));
  }
  // Intersecting and excluding can only shrink the clip. To widen it again, set a new one or call
  // ResetClip().
  Status IntersectClip(const Rect& r) { return SetClip(r, CombineModeIntersect); }
  Status IntersectClip(const RectF& r) { return SetClip(r, CombineModeIntersect); }
  Status IntersectClip(const Region* r) { return SetClip(r, CombineModeIntersect); }
  Status ExcludeClip(const Rect& r) { return SetClip(r, CombineModeExclude); }
  Status ExcludeClip(const RectF& r) { return SetClip(r, CombineModeExclude); }
  Status ExcludeClip(const Region* r) { return SetClip(r, CombineModeExclude); }
  Status ResetClip() { return Track(GdipResetClip(native_)); }

  // Lines, rectangles, paths.
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
    return Track(GdipDrawLineI(native_, P(pen), x1, y1, x2, y2));
  }
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    return Track(GdipDrawLine(native_, P(pen), x1, y1, x2, y2));
  }
  Status DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  // The outline is centred on the edges, so the right side lies on x + w. A pen 1 wide around (0,
  // 0, 10, 10) touches column 10, while FillRectangle with the same numbers covers columns 0 to 9.
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
    return Track(GdipDrawRectangleI(native_, P(pen), x, y, w, h));
  }
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
    return Track(GdipDrawRectangle(native_, P(pen), x, y, w, h));
  }
  Status DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
  Status DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
  Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
    return Track(GdipFillRectangleI(native_, B(brush), x, y, w, h));
  }
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
    return Track(GdipFillRectangle(native_, B(brush), x, y, w, h));
  }
  Status FillRectangle(const Brush* brush, const Rect& r) { return FillRectangle(brush, r.X, r.Y, r.Width, r.Height); }
  Status FillRectangle(const Brush* brush, const RectF& r) {
    return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
  }
  Status DrawPath(const Pen* pen, const GraphicsPath* path) {
    return Track(GdipDrawPath(native_, P(pen), path ? path->native() : nullptr));
  }
  // Overlapping figures are resolved by the path's own fill mode, set through GraphicsPath.
  Status FillPath(const Brush* brush, const GraphicsPath* path) {
    return Track(GdipFillPath(native_, B(brush), path ? path->native() : nullptr));
  }
  Status FillRegion(const Brush* brush, const Region* region) {
    return Track(GdipFillRegion(native_, B(brush), region ? region->native() : nullptr));
  }

  // Text: at a point, or in a layout rectangle; format may be null.
  Status DrawString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const Brush* brush) {
    return DrawString(s, length, font, origin, nullptr, brush);
  }
  Status DrawString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                    const Brush* brush) {
    // A layout of zero width and height sets no limit, so the text is neither wrapped nor cut and
    // only the origin counts.
    const RectF r(origin.X, origin.Y, 0, 0);
    return DrawString(s, length, font, r, format, brush);
  }
  Status DrawString(const WCHAR* s, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush) {
    // The overloads above end here. Length counts WCHARs, and -1 means up to the terminating null.
    return Track(GdipDrawString(native_, s, length, F(font), &layout, Fmt(format), B(brush)));
  }
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const PointF& origin, RectF* box) const {
    return MeasureString(s, length, font, origin, nullptr, box);
  }
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                       RectF* box) const {
    // Uses the same zero-sized layout as DrawString from a point, so the box matches text drawn at
    // that origin.
    const RectF r(origin.X, origin.Y, 0, 0);
    return MeasureString(s, length, font, r, format, box);
  }
  // Only measures, hence const. The two counters are optional and show how much of the text fitted
  // the layout, for example to find where to continue on the next page.
  Status MeasureString(const WCHAR* s, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                       RectF* box, INT* codepointsFitted = nullptr, INT* linesFilled = nullptr) const {
    return Track(GdipMeasureString(native_, s, length, F(font), &layout, Fmt(format), box, codepointsFitted,
                                   linesFilled));
  }

  GpGraphics* native() const { return native_; }

 private:
  // These helpers let drawing methods accept null wrappers without dereferencing them; the flat
  // call then receives a null handle and its status decides the outcome.
  static GpImage* Img(Image* i) { return i ? i->native() : nullptr; }
  static const GpImageAttributes* Attr(const ImageAttributes* a) { return a ? a->native() : nullptr; }
  static GpPen* P(const Pen* p) { return p ? p->native() : nullptr; }
  static GpBrush* B(const Brush* b) { return b ? b->native() : nullptr; }
  static const GpFont* F(const Font* f) { return f ? f->native() : nullptr; }
  static const GpStringFormat* Fmt(const StringFormat* f) { return f ? f->native() : nullptr; }
  GpGraphics* native_ = nullptr;
};

// The bodies live in a header, so inline is needed to let several source files include it without
// duplicate definitions.
inline BOOL Region::IsVisible(REAL x, REAL y, const Graphics* g) const {
  BOOL r = FALSE;
  Track(GdipIsVisibleRegionPoint(native_, x, y, g ? g->native() : nullptr, &r));
  return r;
}
// FALSE also results from a failed query, so consult GetLastStatus() before treating the region as
// non-empty.
inline BOOL Region::IsEmpty(const Graphics* g) const {
  BOOL r = FALSE;
  Track(GdipIsEmptyRegion(native_, g ? g->native() : nullptr, &r));
  return r;
}
inline BOOL Region::IsInfinite(const Graphics* g) const {
  BOOL r = FALSE;
  Track(GdipIsInfiniteRegion(native_, g ? g->native() : nullptr, &r));
  return r;
}
inline Status Region::GetBounds(RectF* bounds, const Graphics* g) const {
  return Track(GdipGetRegionBounds(native_, g ? g->native() : nullptr, bounds));
}

inline const FontFamily* FontFamily::GenericSansSerif() {
  // Made on the first call that succeeds (text needs the application
  // object); kept for the life of the process.
  static std::mutex lock;
  // Kept as a pointer and not deleted, so the family stays usable by code that runs during process
  // exit.
  static FontFamily* generic = nullptr;
  // Held through the check and the creation, so two threads arriving together cannot both make a
  // family.
  std::lock_guard<std::mutex> hold(lock);
  if (generic) return generic;
  GpFontFamily* f = nullptr;
  if (GdipGetGenericFontFamilySansSerif(&f) != Ok) {
    // Callers get a usable pointer instead of null: an object without a handle, whose
    // IsAvailable() is FALSE. It is not stored in generic, so the next call tries again; do not
    // hold on to the pointer while the family is unavailable. The cast picks the handle
    // constructor, since a bare nullptr would fit the name constructor too.
    static FontFamily missing(static_cast<GpFontFamily*>(nullptr));
    return &missing;
  }
  // The object now owns the handle, and later calls return this same object.
  generic = new FontFamily(f);
  return generic;
}

}  // namespace Gdiplus
