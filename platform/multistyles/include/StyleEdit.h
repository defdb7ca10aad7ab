#pragma once
// The style edit session of the styles dialog: the storyboard shows the
// element's objects, the chosen one is the active object whose file,
// synchronous type and sound the WY calls change; drags on the preview move,
// zoom and turn the active object as a whole. The motion library's calls
// (OrvoPlayMotion, OrvoStopMotion, OrvoResizeStoryBoard,
// OrvoGetMotionSynchronousType, QVCopyFromTemplateEx with a style template)
// take its handle too.
#include "MotionEdit.h"
#include "MultiClipObject.h"

// Opens a style session on element (reserved: 0); null without one.
QV_EXTERN_C QV_API void* QV_STDCALL OrvoInitEditMultiObjectEx(const tagMotionEditHost* host, CMultiClipObject* element,
                                                           int reserved);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDeinitEditMultiObject(void* edit);
// Puts the element back as it was when the session was opened.
QV_EXTERN_C QV_API BOOL QV_STDCALL WYRestoreMultiStyles(void* edit);
// The object chosen in the storyboard; -1 while the preview plays.
QV_EXTERN_C QV_API int QV_STDCALL WYGetActiveObjectIndex(void* edit);
QV_EXTERN_C QV_API int QV_STDCALL WYGetStyleObjectCount(void* edit);
QV_EXTERN_C QV_API int QV_STDCALL WYGetStyleSynchronizeType(int object, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL WYSetStyleSynchronizeType(int type, int object, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL WYObjectAudioExist(int object, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL WYObjectAudioValidate(int object, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL WYSetObjectAudioValidate(BOOL on, int object, void* edit);
QV_EXTERN_C QV_API int QV_STDCALL WYGetObjectAudioVolume(int object, void* edit);
QV_EXTERN_C QV_API BOOL QV_STDCALL WYSetObjectAudioVolume(int volume, int object, void* edit);
// Gives an object above 0 another file; nonzero on success.
QV_EXTERN_C QV_API int QV_STDCALL OrvoUpdateMotionClipFile(int object, const WCHAR* path, void* edit);
