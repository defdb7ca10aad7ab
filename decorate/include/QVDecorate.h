#pragma once
// The decoration library's flat exports: the catalogue of filters, photo
// frames and banners (an entry is addressed by type and index), the picker
// window, and calls on decoration objects. Include DecorateObject.h for the
// exported classes.
#include <cstdint>

#include "DecorateObject.h"
#include "OrvoTypes.h"
#include "VideoFrame.h"
#include "win32/notify.h"
#include "win32/window.h"
#include "win32/wintypes.h"

class CDecorateInstance;

// Picker notifications: param is the type shown, value the selected index
// (-1 for none).
constexpr unsigned kDecorateNotifyClick = 100;        // also sent after QVEditDecorate
constexpr unsigned kDecorateNotifyDoubleClick = 101;

// What the host fills in to create a picker.
struct tagDecorateInstanceInfo {
  HWND parent;              // the panel the picker fills
  tagVideoFrame* sample;    // the picture filters are shown on; null: a built-in one
  NotifyCallback callback;  // may be null
  void* user;               // passed back unchanged
  uint32_t background;      // ARGB of the grid; 0 means opaque white
};

// ---- library and catalogue --------------------------------------------------
// Starts the element library once, builds the catalogue (filters from the
// effect library, stored photo frames and banners); 1.
QV_EXTERN_C QV_API int QV_STDCALL QVInitializeDecorate();
QV_EXTERN_C QV_API void QV_STDCALL QVDeinitializeDecorate();
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateCount(DecorateType type);
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateParamCount(DecorateType type, int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetDecorateParamName(DecorateType type, int index, int param);
// Banner and photo frame values are percent.
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateParamValue(DecorateType type, int index, int param);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateParamValue(int value, DecorateType type, int index, int param);
// 1 when the photo frame (type 1) or banner (type 2) was added and stored;
// 0, with nothing changed, when the file cannot be read or decoded, the
// list is full or the store cannot be written. rect may be null.
QV_EXTERN_C QV_API int QV_STDCALL QVAddDecorate(DecorateType type, const WCHAR* path, const OrvoClipRect* rect);
// 1 when the photo frame or banner was deleted and the store rewritten; 0,
// with nothing changed, otherwise.
QV_EXTERN_C QV_API int QV_STDCALL QVDeleteDecorate(DecorateType type, int index);
// The entry's still form drawn onto the frame; 1 or 0.
QV_EXTERN_C QV_API int QV_STDCALL QVDecorateFrame(tagVideoFrame* frame, DecorateType type, int index);
// A new copy of the entry, owned by the caller (QVFreeDecorateObject).
QV_EXTERN_C QV_API CDecorateObject* QV_STDCALL QVGetDecorateObject(DecorateType type, int index);
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateIndexByID(DecorateType type, unsigned id);

// ---- picker (a null handle does nothing) --------------------------------------
QV_EXTERN_C QV_API CDecorateInstance* QV_STDCALL QVCreateDecorateInstance(const tagDecorateInstanceInfo* info);
QV_EXTERN_C QV_API void QV_STDCALL QVDeleteDecorateInstance(CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVUpdateDecorateFrame(tagVideoFrame* sample, CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVEditDecorate(tagVideoFrame* sample, CDecorateObject* object,
                                                  CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVResizeView(int width, int height, CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateSize(int width, int height, CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateType(DecorateType type, CDecorateInstance* instance);
QV_EXTERN_C QV_API int QV_STDCALL QVGetSelectIndex(CDecorateInstance* instance);  // -1 for null
QV_EXTERN_C QV_API void QV_STDCALL QVSetSelectIndex(int index, CDecorateInstance* instance);
// A copy of the selected entry owned by the caller; null when none.
QV_EXTERN_C QV_API CDecorateObject* QV_STDCALL QVGetSelectDecorate(CDecorateInstance* instance);
QV_EXTERN_C QV_API DecorateType QV_STDCALL QVGetSelectType(CDecorateInstance* instance);  // 0 for null
QV_EXTERN_C QV_API void QV_STDCALL QVSetSelectParamValue(int value, int param, CDecorateInstance* instance);
QV_EXTERN_C QV_API void QV_STDCALL QVEnableView(BOOL enable, CDecorateInstance* instance);

// ---- decoration objects (a null object does nothing) ------------------------
QV_EXTERN_C QV_API void QV_STDCALL QVFreeDecorateObject(CDecorateObject* object);
QV_EXTERN_C QV_API DecorateType QV_STDCALL QVGetDecorateType(CDecorateObject* object);
QV_EXTERN_C QV_API unsigned QV_STDCALL QVGetDecorateID(CDecorateObject* object);
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateParamCountEx(CDecorateObject* object);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetDecorateParamNameEx(int param, CDecorateObject* object);
QV_EXTERN_C QV_API int QV_STDCALL QVGetDecorateParamValueEx(int param, CDecorateObject* object);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateParamValueEx(int param, int value, CDecorateObject* object);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateTrackStart(int64_t start, CDecorateObject* object);
QV_EXTERN_C QV_API void QV_STDCALL QVSetDecorateTrackLength(int64_t length, CDecorateObject* object);
