#pragma once
// The video edit context: the picture settings of one video clip (crop,
// deinterlace range, watermark and a list of bitmap effects) that the clip
// edit dialog changes live while a player thread applies them. Every call
// takes the context last and is safe from any thread; a null context does
// nothing and gives 0.
#include <cstdint>

#include "OrvoTypes.h"
#include "win32/wintypes.h"

struct tagVideoFrame;

enum WatermarkKind { WatermarkNone = 0, WatermarkText = 1, WatermarkImage = 2 };

// 632 bytes, exchanged with the clip player as it is.
#pragma pack(push, 4)
struct tagWatermarkInfo {
  int32_t kind;         // WatermarkKind
  OrvoClipRect region;  // fractions of the (cropped) picture
  int32_t transparency; // 0..255, 255 opaque
  // Kind 1: the text (255 characters and a NUL). Kind 2: the image path, up
  // to 259 characters and a NUL, running on into font.
  WCHAR text[256];
  tagOrvoFont font;
};
#pragma pack(pop)
static_assert(sizeof(tagWatermarkInfo) == 632);

// One entry of the effect list: a bitmap effect id and its three values.
struct tagVideoEffectEntry {
  uint32_t id;
  int32_t value1, value2, value3;
};
static_assert(sizeof(tagVideoEffectEntry) == 16);

constexpr int kMaxVideoEffects = 64;

QV_EXTERN_C QV_API void* QV_STDCALL MBMallocVideoEditContext();
QV_EXTERN_C QV_API void QV_STDCALL MBFreeVideoEditContext(void* ctx);

QV_EXTERN_C QV_API BOOL QV_STDCALL MBGetCropValidate(void* ctx);
QV_EXTERN_C QV_API void QV_STDCALL MBSetCropValidate(BOOL valid, void* ctx);
QV_EXTERN_C QV_API BOOL QV_STDCALL MBGetCropRect(OrvoClipRect* area, void* ctx);
// index is always -1 (the one crop area); the area is kept inside the frame.
QV_EXTERN_C QV_API BOOL QV_STDCALL MBSetCropRect(int index, double x, double y, double width, double height,
                                                 void* ctx);

QV_EXTERN_C QV_API BOOL QV_STDCALL MBGetDeinterlacedValidate(void* ctx);
QV_EXTERN_C QV_API void QV_STDCALL MBSetDeinterlacedValidate(BOOL valid, void* ctx);
QV_EXTERN_C QV_API int64_t QV_STDCALL MBGetDeinterlacedStart(void* ctx);
QV_EXTERN_C QV_API void QV_STDCALL MBSetDeinterlacedStart(int64_t start, void* ctx);
QV_EXTERN_C QV_API int64_t QV_STDCALL MBGetDeinterlacedEnd(void* ctx);
QV_EXTERN_C QV_API void QV_STDCALL MBSetDeinterlacedEnd(int64_t end, void* ctx);

QV_EXTERN_C QV_API BOOL QV_STDCALL MBGetWatermarkValidate(void* ctx);
QV_EXTERN_C QV_API void QV_STDCALL MBSetWatermarkValidate(BOOL valid, void* ctx);
// The context's own record: valid while the context lives; copy it before
// another thread may change it.
QV_EXTERN_C QV_API tagWatermarkInfo* QV_STDCALL MBGetWatermark(void* ctx);
// Copies the record; null clears it to kind 0.
QV_EXTERN_C QV_API void QV_STDCALL MBSetWatermark(const tagWatermarkInfo* info, void* ctx);

QV_EXTERN_C QV_API int QV_STDCALL MBGetVideoEffectCount(void* ctx);
QV_EXTERN_C QV_API BOOL QV_STDCALL MBGetVideoEffect(int index, tagVideoEffectEntry* entry, void* ctx);
// Index of the first entry with this id, or -1.
QV_EXTERN_C QV_API int QV_STDCALL MBGetVideoEffectIndex(unsigned id, void* ctx);
// Appends an entry and returns its index; -1 when the list is full.
QV_EXTERN_C QV_API int QV_STDCALL MBAddVideoEffect(unsigned id, int value1, int value2, int value3, void* ctx);
QV_EXTERN_C QV_API BOOL QV_STDCALL MBUpdateVideoEffect(int index, unsigned id, int value1, int value2, int value3,
                                                       void* ctx);
// Removes every entry with this id.
QV_EXTERN_C QV_API BOOL QV_STDCALL MBDelVideoEffect(unsigned id, void* ctx);
QV_EXTERN_C QV_API BOOL QV_STDCALL MBDelVideoEffectEx(int index, void* ctx);
// Runs the effect list over the frame in list order.
QV_EXTERN_C QV_API BOOL QV_STDCALL MBDoVideoEffect(tagVideoFrame* frame, void* ctx);
