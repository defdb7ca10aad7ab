#pragma once
// Value types, constants and handle types of the 2D drawing layer.
//
// Conventions shared by every call of the layer:
// - Pixels are 32-bit 0xAARRGGBB words (bytes B, G, R, A in memory), alpha
//   not premultiplied, rows top-down.
// - Coordinates are pixels, origin top-left, x right, y down. World
//   transforms map a point (x, y) to (x m11 + y m21 + dx, x m12 + y m22 + dy).
// - Angles are degrees, 0 along +x, positive turning clockwise on screen
//   (90 points down, 270 up).
// - Every call returns a Status; nothing throws.
#include <cstdint>

#include "win32/wintypes.h"

namespace Gdiplus {

using REAL = float;
using INT = int;
using ARGB = uint32_t;
using PixelFormat = INT;
using LANGID = WORD;
using ULONG_PTR = uintptr_t;

// The one pixel format the layer keeps: 32 bits, alpha not premultiplied.
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};
using GpStatus = Status;

// Units of font sizes and pen widths. Points are converted at 96 dpi;
// world and pixel units are device pixels before the world transform.
enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};
using GpUnit = Unit;

// Prepend: the new operation applies to points before the existing matrix;
// Append: after it.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,     // current minus the new area
  CombineModeComplement = 5,  // the new area minus current
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
};

// Texture brushes tile; the other modes are not offered (NotImplemented).
enum WrapMode {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4,
};

// Only the large checkerboard (4 x 4 pixel squares, aligned to the device
// origin) is offered.
enum HatchStyle { HatchStyleLargeCheckerBoard = 50 };

enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags {
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsNoClip = 0x00004000,
};

enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };

struct Point {
  INT X = 0, Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};

struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};

struct SizeF {
  REAL Width = 0, Height = 0;
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

class Color {
 public:
  Color() : argb_(0xFF000000u) {}
  Color(ARGB argb) : argb_(argb) {}  // NOLINT: colours convert from ARGB words
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
  }
  ARGB GetValue() const { return argb_; }
  void SetValue(ARGB argb) { argb_ = argb; }
  BYTE GetA() const { return BYTE(argb_ >> 24); }
  BYTE GetR() const { return BYTE(argb_ >> 16); }
  BYTE GetG() const { return BYTE(argb_ >> 8); }
  BYTE GetB() const { return BYTE(argb_); }

 private:
  ARGB argb_;
};

// Applied to normalised (r, g, b, a, 1) row vectors: out[j] = sum in[i] m[i][j].
struct ColorMatrix {
  REAL m[5][5];
};

// Identifiers of the image encoders and their parameters.
using GUID = ::GUID;
using CLSID = GUID;

enum EncoderParameterValueType { EncoderParameterValueTypeLong = 4 };

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;  // EncoderParameterValueType
  void* Value;
};

struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

// The quality parameter: one Long, 0..100; only JPEG uses it.
QV_API extern const GUID EncoderQuality;

// One installed encoder. Strings are static UTF-16 texts of the layer.
struct ImageCodecInfo {
  CLSID Clsid;
  const WCHAR* CodecName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;  // "image/jpeg", "image/bmp", "image/gif", "image/tiff", "image/png"
  DWORD Flags;
  DWORD Version;
};

struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Handles of the flat interface. A bitmap is an image; the three brush
// kinds share the brush handle.
struct GpImage;
using GpBitmap = GpImage;
struct GpGraphics;
struct GpMatrix;
struct GpPath;
struct GpRegion;
struct GpPen;
struct GpBrush;
using GpSolidFill = GpBrush;
using GpTexture = GpBrush;
using GpHatch = GpBrush;
struct GpFontFamily;
struct GpFont;
struct GpStringFormat;
struct GpImageAttributes;
struct GpFontCollection;

}  // namespace Gdiplus
