#pragma once
// Bitmap effects applied in place to 32-bit ARGB frames. Each effect has an
// id, a name and up to three integer parameters with names and defaults;
// values are clamped into each parameter's range. Alpha is never changed.
//
//   id  effect        parameters (range, default)
//    1  Grayscale     -
//    2  Brightness    Brightness (0..100, 50 = unchanged)
//    3  Contrast      Contrast (0..100, 50 = unchanged; 0 is flat grey)
//    4  Sepia         Intensity (0..100, 100)
//    5  Invert        -
//    6  Blur          Radius (1..20, 3)
//    7  Sharpen       Amount (0..100, 50)
//    8  Emboss        Depth (1..10, 3)
//    9  Posterize     Levels (2..32, 4)
//   10  Noise         Amount (0..100, 30)
//   11  Old Film      Vignette (0..100, 60), Grain (0..100, 40)
//   12  Colour Tint   Hue (0..359, 30), Strength (0..100, 60)
//
// Noise and film grain are a pure function of the pixel position, the
// values and the frame's start time, so a frame drawn twice looks the same
// and grain moves from frame to frame in playback.
#include <cstdint>

#include "VideoFrame.h"
#include "win32/wintypes.h"

enum PixfxEffectId {
  PixfxGrayscale = 1,
  PixfxBrightness = 2,
  PixfxContrast = 3,
  PixfxSepia = 4,
  PixfxInvert = 5,
  PixfxBlur = 6,
  PixfxSharpen = 7,
  PixfxEmboss = 8,
  PixfxPosterize = 9,
  PixfxNoise = 10,
  PixfxOldFilm = 11,
  PixfxColourTint = 12,
};

constexpr int kPixfxNameChars = 64;
constexpr int kPixfxMaxParams = 3;

// One parameter as the enumerator reports it: 136 bytes, the default value
// at byte 132. Callers copy the record as it is.
struct tagEffectParam {
  int32_t index;                  // 0..2
  WCHAR name[kPixfxNameChars];    // with its NUL
  int32_t defaultValue;
};
static_assert(sizeof(tagEffectParam) == 136);

// Both callbacks return 1 to go on, 0 to stop the enumeration.
typedef int(QV_STDCALL* EffectParamCallback)(const tagEffectParam* param, void* user);
// Reports the parameters of one effect in order; returns how many it
// reported (0 for an unknown id or a null callback).
typedef int(QV_STDCALL* EffectParamEnumerator)(int32_t effectId, EffectParamCallback callback, void* user);

// One effect as the enumeration reports it. In memory only: the enumerator
// pointer is pointer-sized and aligned, so it follows the name at byte 136.
struct tagEffectDesc {
  int32_t id;
  WCHAR name[kPixfxNameChars];         // with its NUL
  EffectParamEnumerator enumParams;    // null for an effect without parameters
};

typedef int(QV_STDCALL* EffectCallback)(const tagEffectDesc* effect, void* user);

// The effect to run and its values (values beyond the effect's parameter
// count are ignored). 16 bytes.
struct tagEffectValues {
  int32_t id;
  int32_t values[kPixfxMaxParams];
};
static_assert(sizeof(tagEffectValues) == 16);

// Calls callback once per effect, in id order; returns the number of effects
// reported (0 for a null callback).
QV_EXTERN_C QV_API int QV_STDCALL OrvoEnumEffect(EffectCallback callback, void* user);
// Applies the effect to the frame in place. 1 on success; 0 for a null or
// empty frame, a frame whose pitch is shorter than a row, an unknown id or
// when working memory runs out (the frame is then unchanged). flags: 0.
QV_EXTERN_C QV_API int QV_STDCALL OrvoDoEffect(tagVideoFrame* frame, const tagEffectValues* values, int flags);
