#pragma once
// The still-image editor of the image edit dialog. It shows one picture (a
// photo or a solid colour) in the host's canvas panel, fitted, zoomed and
// scrolled, and edits it: texts placed, selected, dragged and typed on the
// canvas; a crop rectangle dragged; bitmap effects chosen from tiles in the
// canvas; quarter turns and flips; undo and redo. The edits are a still
// edit of the element library (StillEdit.h), which clips draw the same way.
//
// Every call but OrvoInitImageProcessing, OrvoGetFontCount and
// OrvoGetFontName takes the editor handle last and does nothing (0) for a
// null handle. Notifications come on the GUI thread:
//   101  crop: INT64_MIN applied from the canvas, INT64_MAX area cleared,
//        else the area in pixels (left bits 48-63, top 32-47, width 16-31,
//        height 0-15)
//   120  effect: INT64_MIN applied from the canvas, else a pointer to a
//        tagImageEffectChoice (the chosen effect)
//   130  redo steps available (0: none); 140 undo steps likewise
//   150  text: INT64_MIN none selected, INT64_MAX added or changed, 0 the
//        text tool is wanted, else a pointer to the selected text's font
#include <cstdint>

#include "OrvoTypes.h"
#include "VideoEditContext.h"
#include "pixfx.h"
#include "win32/wintypes.h"

struct tagVideoFrame;
struct HWND__;
using HWND = HWND__*;

typedef void(QV_STDCALL* ImageNotifyCallback)(unsigned code, int64_t value, void* user);

enum ImageNotifyCode : unsigned {
  ImageNotifyCrop = 101,
  ImageNotifyEffect = 120,
  ImageNotifyRedo = 130,
  ImageNotifyUndo = 140,
  ImageNotifyText = 150,
};

// What notification 120 points to (pointer-sized fields): the chosen effect
// with its current values (null when none) and its parameter enumerator
// (null when it has no parameters). Valid until the next notification.
struct tagImageEffectChoice {
  const tagVideoEffectEntry* entry;
  EffectParamEnumerator enumerator;
};

// OrvoSetFont's mask bits.
enum ImageFontMask { ImageFontFace = 1, ImageFontSize = 2, ImageFontColor = 4, ImageFontAlpha = 8, ImageFontStyle = 16 };

using ImageHandle = void*;

// canvas null edits without showing anything (an 800 x 600 canvas).
QV_EXTERN_C QV_API ImageHandle QV_STDCALL OrvoInitImageProcessing(ImageNotifyCallback callback, void* user,
                                                                 HWND canvas, int reserved);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitImageProcessing(ImageHandle editor);
// editData: null, or still edit data (KTGetMediaEditData); the editor
// copies it, the caller keeps it. Other edit data is refused and logged, and
// the picture loads without edits. FALSE when the picture does not load.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoLoadFromData(const WCHAR* path, void* editData, ImageHandle editor);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoLoadFromDataColor(unsigned argb, int width, int height, void* editData,
                                                        ImageHandle editor);
// The edits as still edit data for KTSetMediaEditData. The editor owns it:
// valid until the next save, load or the editor's end; do not free it.
QV_EXTERN_C QV_API void* QV_STDCALL OrvoSaveDataToStream(ImageHandle editor);
// The edited picture's size in pixels (0 x 0 when nothing is loaded).
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetImageSize(int* width, int* height, ImageHandle editor);
// Zoom, 1.0 shows a picture pixel per screen pixel; kept within 0.08..32.
QV_EXTERN_C QV_API double QV_STDCALL OrvoScaleImage(double scale, ImageHandle editor);
QV_EXTERN_C QV_API double QV_STDCALL OrvoAutoSizeImage(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoResizeImageCanvas(int width, int height, ImageHandle editor);

QV_EXTERN_C QV_API int QV_STDCALL OrvoGetFontCount();
// Copies the name (at most 31 characters) into buffer (32 characters) and
// returns buffer; an empty text for an index out of range.
QV_EXTERN_C QV_API WCHAR* QV_STDCALL OrvoGetFontName(int index, WCHAR* buffer);

QV_EXTERN_C QV_API void QV_STDCALL OrvoBeginText(tagOrvoFont font, ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoNewText(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoSetFont(tagOrvoFont font, int mask, ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeleteSelText(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoEndText(ImageHandle editor);

QV_EXTERN_C QV_API void QV_STDCALL OrvoBeginCrop(ImageHandle editor);
// Proposes an area (fractions of the turned picture); out gets the area in
// use (inside the picture, at least a pixel).
QV_EXTERN_C QV_API void QV_STDCALL OrvoSetCrop(OrvoClipRect area, OrvoClipRect* out, ImageHandle editor);
// -1 applies the area, 0 discards it.
QV_EXTERN_C QV_API void QV_STDCALL OrvoEndCrop(int apply, ImageHandle editor);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoCanRestoreCrop(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoRestoreCrop(ImageHandle editor);

QV_EXTERN_C QV_API void QV_STDCALL OrvoBeginEffect(ImageHandle editor);
// Shows the effect with these values (null or count 0: its defaults).
QV_EXTERN_C QV_API void QV_STDCALL OrvoExcuteEffect(int id, const int32_t* values, int count, ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoEndEffect(int apply, ImageHandle editor);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoCanRestoreEffect(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoRestoreEffect(ImageHandle editor);

// 1 a quarter turn clockwise, 3 the other way.
QV_EXTERN_C QV_API void QV_STDCALL OrvoRotateImage(int quarterTurns, ImageHandle editor);
// 1 horizontal, 2 vertical.
QV_EXTERN_C QV_API void QV_STDCALL OrvoFlipImage(int direction, ImageHandle editor);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoCanRestoreRotate(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoRestoreRotate(ImageHandle editor);

QV_EXTERN_C QV_API void QV_STDCALL OrvoUndo(ImageHandle editor);
QV_EXTERN_C QV_API void QV_STDCALL OrvoRedo(ImageHandle editor);

// The edited picture as the output shows it, fitted into the frame (for
// previews and checks).
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoRenderEditedImage(tagVideoFrame* frame, ImageHandle editor);
// The canvas window the editor draws in (null without a canvas).
QV_EXTERN_C QV_API HWND QV_STDCALL OrvoGetImageCanvas(ImageHandle editor);
