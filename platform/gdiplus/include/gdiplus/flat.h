#pragma once
// The flat interface of the 2D drawing layer. Every function returns a
// Status and leaves out-parameters untouched on failure. Objects created
// here are freed with their Delete/Dispose function. Objects are not shared
// between threads while in use; different objects may be used on different
// threads at once.
#include "gdiplus/types.h"
#include "win32/istream.h"

#define QV_GDIP QV_EXTERN_C QV_API Gdiplus::GpStatus QV_STDCALL

namespace Gdiplus {

// ---- Start-up ---------------------------------------------------------
// Makes sure the process has the application object text needs (see
// EnsureGuiApplication); the token means nothing and shutdown does nothing.
QV_GDIP GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
QV_EXTERN_C QV_API void QV_STDCALL GdiplusShutdown(ULONG_PTR token);
// Creates the process's QGuiApplication when there is none, on the offscreen
// platform when there is no display. Fonts and text need it; pictures,
// paths and drawing do not. Call it from the main thread, before other
// threads draw text. Ok when an application object exists afterwards.
QV_GDIP EnsureGuiApplication();

// ---- Images and bitmaps -------------------------------------------------
// scan0 non-null: a bitmap over the caller's memory, no copy; drawing into
// it writes those bytes. stride is the byte step between rows (positive,
// at least width x 4, a multiple of 4). scan0 null: a new transparent black
// bitmap (stride ignored). Only PixelFormat32bppARGB is accepted.
QV_GDIP GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                  GpBitmap** bitmap);
// Decoders: JPEG, PNG, BMP (palettised included), GIF (first frame), TIFF.
// The format is recognised from the bytes, never from a name. Unreadable,
// truncated or unknown data gives UnknownImageFormat (FileNotFound when the
// file cannot be opened). Decoded bitmaps are 32-bit ARGB and keep the
// file's resolution (96 dpi when it has none).
QV_GDIP GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
// Reads the whole stream, from its beginning, whatever its seek pointer.
QV_GDIP GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
QV_GDIP GdipCreateBitmapFromMemory(const BYTE* data, INT size, GpBitmap** bitmap);
// A built-in picture of a library (module) by name or integer id: the
// bitmap resources (type "BMP"); the FromResourceType form names the type
// ("PNG", "JPG", ...). Whatever the type, the bytes decide the format.
QV_GDIP GdipCreateBitmapFromResource(HINSTANCE module, const WCHAR* name, GpBitmap** bitmap);
QV_GDIP GdipCreateBitmapFromResourceType(HINSTANCE module, const WCHAR* name, const WCHAR* type, GpBitmap** bitmap);
// A copy that owns its pixels.
QV_GDIP GdipCloneImage(GpImage* image, GpImage** clone);
QV_GDIP GdipDisposeImage(GpImage* image);
QV_GDIP GdipGetImageWidth(GpImage* image, UINT* width);
QV_GDIP GdipGetImageHeight(GpImage* image, UINT* height);
QV_GDIP GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
// Resolution is kept as information: drawing is always pixel for pixel.
QV_GDIP GdipGetImageHorizontalResolution(GpImage* image, REAL* dpi);
QV_GDIP GdipGetImageVerticalResolution(GpImage* image, REAL* dpi);
QV_GDIP GdipBitmapSetResolution(GpBitmap* bitmap, REAL dpiX, REAL dpiY);
QV_GDIP GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
QV_GDIP GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color);

// ---- Encoders -----------------------------------------------------------
// Five encoders, in this order: JPEG, BMP, GIF (palette quantised to 256
// colours, alpha below 128 transparent), TIFF, PNG. size is the byte size
// GdipGetImageEncoders needs.
QV_GDIP GdipGetImageEncodersSize(UINT* count, UINT* size);
QV_GDIP GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
// The image is encoded completely before anything is written: a failure
// writes no file (an existing file is kept) and leaves the stream unchanged.
// The file is replaced atomically. The stream receives the bytes at its
// seek pointer. params may be null; only EncoderQuality is read.
QV_GDIP GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder,
                            const EncoderParameters* params);
QV_GDIP GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params);

// ---- Graphics -------------------------------------------------------------
// A graphics draws into an image in the default state: identity world
// transform, no clip, source-over compositing, bilinear image sampling,
// aliased fills, lines and clip edges, anti-aliased text. The image must
// outlive the graphics.
QV_GDIP GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
QV_GDIP GdipDeleteGraphics(GpGraphics* graphics);
// Fills the clip area with the colour, replacing the pixels (no blending).
QV_GDIP GdipGraphicsClear(GpGraphics* graphics, ARGB color);

// Images: unscaled unless a destination size is given; source rectangles in
// pixels (UnitPixel only). Source-over compositing on straight alpha.
QV_GDIP GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
QV_GDIP GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
QV_GDIP GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
QV_GDIP GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
QV_GDIP GdipDrawImagePointRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL srcx, REAL srcy,
                               REAL srcwidth, REAL srcheight, Unit srcUnit);
QV_GDIP GdipDrawImagePointRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth,
                                INT srcheight, Unit srcUnit);
// points: the upper-left, upper-right and lower-left corners of the
// destination parallelogram (count 3).
QV_GDIP GdipDrawImagePoints(GpGraphics* graphics, GpImage* image, const PointF* points, INT count);
QV_GDIP GdipDrawImagePointsRect(GpGraphics* graphics, GpImage* image, const PointF* points, INT count, REAL srcx,
                                REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit,
                                const GpImageAttributes* attributes);
QV_GDIP GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                              REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit,
                              const GpImageAttributes* attributes);
QV_GDIP GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight,
                               INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                               const GpImageAttributes* attributes);

// World transform.
QV_GDIP GdipSetWorldTransform(GpGraphics* graphics, const GpMatrix* matrix);
QV_GDIP GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
QV_GDIP GdipResetWorldTransform(GpGraphics* graphics);
QV_GDIP GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
QV_GDIP GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
QV_GDIP GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order);
QV_GDIP GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order);

// Clip. Areas are given in world coordinates and fixed in device space when
// set: a later change of the world transform does not move the clip.
QV_GDIP GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
QV_GDIP GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode);
QV_GDIP GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode);
QV_GDIP GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, CombineMode mode);
QV_GDIP GdipResetClip(GpGraphics* graphics);

// Lines, rectangles and paths.
QV_GDIP GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
QV_GDIP GdipDrawLineI(GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
// The outline covers x..x+width and y..y+height (a 1-pixel pen at integer
// coordinates draws width + 1 by height + 1 pixels).
QV_GDIP GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
QV_GDIP GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
QV_GDIP GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
QV_GDIP GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
QV_GDIP GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
QV_GDIP GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
QV_GDIP GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region);

// Text. length -1: up to the terminating NUL. A layout rectangle of zero
// width and height is a point (no wrapping, no clipping; alignment is
// around the point). With a size, lines wrap at its width (unless
// StringFormatFlagsNoWrap) and drawing is clipped to it (unless
// StringFormatFlagsNoClip). "\n" and "\r\n" break lines. format may be null.
QV_GDIP GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                       const RectF* layoutRect, const GpStringFormat* format, const GpBrush* brush);
// The box that GdipDrawString with the same arguments fills: the lines'
// advance widths and line heights, placed as drawing places them.
QV_GDIP GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                          const RectF* layoutRect, const GpStringFormat* format, RectF* boundingBox,
                          INT* codepointsFitted, INT* linesFilled);

// ---- Matrices ---------------------------------------------------------------
QV_GDIP GdipCreateMatrix(GpMatrix** matrix);
QV_GDIP GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
QV_GDIP GdipCloneMatrix(const GpMatrix* matrix, GpMatrix** clone);
QV_GDIP GdipDeleteMatrix(GpMatrix* matrix);
QV_GDIP GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
// elements: m11, m12, m21, m22, dx, dy.
QV_GDIP GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
QV_GDIP GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* other, MatrixOrder order);
QV_GDIP GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, MatrixOrder order);
QV_GDIP GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order);
QV_GDIP GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order);
// Maps (x, y) to (x + shx y, shy x + y).
QV_GDIP GdipShearMatrix(GpMatrix* matrix, REAL shx, REAL shy, MatrixOrder order);
QV_GDIP GdipInvertMatrix(GpMatrix* matrix);
QV_GDIP GdipTransformMatrixPoints(const GpMatrix* matrix, PointF* points, INT count);

// ---- Paths ------------------------------------------------------------------
// Each shape is a closed figure of its own; the path fills with its mode.
QV_GDIP GdipCreatePath(FillMode mode, GpPath** path);
QV_GDIP GdipDeletePath(GpPath* path);
QV_GDIP GdipResetPath(GpPath* path);
QV_GDIP GdipSetPathFillMode(GpPath* path, FillMode mode);
QV_GDIP GdipGetPathFillMode(GpPath* path, FillMode* mode);
QV_GDIP GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
QV_GDIP GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height);
QV_GDIP GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
QV_GDIP GdipAddPathEllipseI(GpPath* path, INT x, INT y, INT width, INT height);
// The sector of the ellipse in the rectangle from startAngle over
// sweepAngle (degrees, clockwise; negative sweeps turn the other way; a
// sweep of 360 or more is the whole ellipse).
QV_GDIP GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
QV_GDIP GdipAddPathPieI(GpPath* path, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
QV_GDIP GdipAddPathPolygon(GpPath* path, const PointF* points, INT count);
QV_GDIP GdipAddPathPolygonI(GpPath* path, const Point* points, INT count);
QV_GDIP GdipGetPathWorldBounds(GpPath* path, RectF* bounds, const GpMatrix* matrix, const GpPen* pen);

// ---- Regions ----------------------------------------------------------------
QV_GDIP GdipCreateRegion(GpRegion** region);  // infinite
QV_GDIP GdipCreateRegionRect(const RectF* rect, GpRegion** region);
QV_GDIP GdipCreateRegionRectI(const Rect* rect, GpRegion** region);
// The area the path fills, all its figures together, by its fill mode.
QV_GDIP GdipCreateRegionPath(GpPath* path, GpRegion** region);
QV_GDIP GdipCloneRegion(GpRegion* region, GpRegion** clone);
QV_GDIP GdipDeleteRegion(GpRegion* region);
QV_GDIP GdipSetInfinite(GpRegion* region);
QV_GDIP GdipSetEmpty(GpRegion* region);
QV_GDIP GdipCombineRegionRect(GpRegion* region, const RectF* rect, CombineMode mode);
QV_GDIP GdipCombineRegionRectI(GpRegion* region, const Rect* rect, CombineMode mode);
QV_GDIP GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode);
QV_GDIP GdipCombineRegionRegion(GpRegion* region, GpRegion* other, CombineMode mode);
// Unites into the region the areas of the paths, none of which overlaps
// another or the region (they may touch): the same pixels as uniting them
// in turn, the outline of each worked out by the path arithmetic on its
// own, which costs less than uniting them.
QV_GDIP GdipUniteRegionApartPaths(GpRegion* region, GpPath* const* paths, INT count);
QV_GDIP GdipTransformRegion(GpRegion* region, GpMatrix* matrix);
// Whether the point (x, y) lies in the region (pixel centres are at +0.5).
QV_GDIP GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result);
QV_GDIP GdipIsEmptyRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
QV_GDIP GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);
QV_GDIP GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, RectF* bounds);
// Writes the colour as it is into the pixels of a bitmap of 32-bit pixels
// (bits: width x height, stride bytes a row) that a graphics drawing on it
// with no transform leaves when clipped to the region, within the
// rectangle; the other pixels stay as they are. A graphics' fill does the
// same at more cost.
QV_GDIP GdipFillRegionPixels(GpRegion* region, BYTE* bits, INT width, INT height, INT stride, ARGB color,
                             const Rect* within);

// ---- Pens and brushes ---------------------------------------------------------
// A pen's width is in world units (the unit is kept as information); widths
// up to 1 device pixel draw one-pixel lines.
QV_GDIP GdipCreatePen1(ARGB color, REAL width, Unit unit, GpPen** pen);
QV_GDIP GdipDeletePen(GpPen* pen);
QV_GDIP GdipSetPenColor(GpPen* pen, ARGB color);
QV_GDIP GdipGetPenColor(GpPen* pen, ARGB* color);
QV_GDIP GdipSetPenWidth(GpPen* pen, REAL width);
QV_GDIP GdipGetPenWidth(GpPen* pen, REAL* width);
QV_GDIP GdipSetPenDashStyle(GpPen* pen, DashStyle style);
QV_GDIP GdipGetPenDashStyle(GpPen* pen, DashStyle* style);

QV_GDIP GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
QV_GDIP GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
QV_GDIP GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
// The texture is a copy of the image, tiled from the world origin through
// the brush's own transform.
QV_GDIP GdipCreateTexture(GpImage* image, WrapMode mode, GpTexture** texture);
QV_GDIP GdipSetTextureTransform(GpTexture* brush, const GpMatrix* matrix);
QV_GDIP GdipResetTextureTransform(GpTexture* brush);
QV_GDIP GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, MatrixOrder order);
QV_GDIP GdipScaleTextureTransform(GpTexture* brush, REAL sx, REAL sy, MatrixOrder order);
QV_GDIP GdipCreateHatchBrush(HatchStyle style, ARGB foreground, ARGB background, GpHatch** brush);
QV_GDIP GdipCloneBrush(GpBrush* brush, GpBrush** clone);
QV_GDIP GdipDeleteBrush(GpBrush* brush);

// ---- Image attributes ------------------------------------------------------------
QV_GDIP GdipCreateImageAttributes(GpImageAttributes** attributes);
QV_GDIP GdipDisposeImageAttributes(GpImageAttributes* attributes);
// enable FALSE removes the matrix. The matrix applies to straight
// (not premultiplied) colour before compositing.
QV_GDIP GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                          const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix,
                                          ColorMatrixFlags flags);

// ---- Fonts and string formats --------------------------------------------------------
// FontFamilyNotFound unless the family is installed under that name or the
// font configuration maps the name to a family of its own (a metric
// substitute such as Liberation Sans for Arial). A name the configuration
// only answers with its default face is not found. collection must be null.
QV_GDIP GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
QV_GDIP GdipGetGenericFontFamilySansSerif(GpFontFamily** family);
QV_GDIP GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone);
QV_GDIP GdipDeleteFontFamily(GpFontFamily* family);
// name receives the family actually used (at most 32 units with the NUL).
QV_GDIP GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], LANGID language);
// style: FontStyle bits; emSize in unit (points at 96 dpi, pixels for
// UnitPixel and UnitWorld).
QV_GDIP GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, Unit unit, GpFont** font);
QV_GDIP GdipCloneFont(GpFont* font, GpFont** clone);
QV_GDIP GdipDeleteFont(GpFont* font);
QV_GDIP GdipGetFontSize(GpFont* font, REAL* size);
QV_GDIP GdipGetFontStyle(GpFont* font, INT* style);
QV_GDIP GdipGetFontUnit(GpFont* font, Unit* unit);
QV_GDIP GdipGetFamily(GpFont* font, GpFontFamily** family);

QV_GDIP GdipCreateStringFormat(INT flags, LANGID language, GpStringFormat** format);
QV_GDIP GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
QV_GDIP GdipDeleteStringFormat(GpStringFormat* format);
QV_GDIP GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
QV_GDIP GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
QV_GDIP GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
QV_GDIP GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align);
QV_GDIP GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
QV_GDIP GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align);

}  // namespace Gdiplus
