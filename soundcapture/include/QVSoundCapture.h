#pragma once
// The sound capture library's flat exports. Every call but
// QVDeinitializeSoundDevice creates the capture object when there is none.
// Formats are numbered among the current device's supported formats.
#include "win32/wintypes.h"

QV_EXTERN_C QV_API int QV_STDCALL QVInitializeSoundDevice();
// Ends a running recording and releases the capture object.
QV_EXTERN_C QV_API int QV_STDCALL QVDeinitializeSoundDevice();

QV_EXTERN_C QV_API int QV_STDCALL QVGetSoundCaptureDeviceCount();
// Library-owned strings; null for a bad index or a name the device lacks.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetSoundCaptureDeviceName(int index);
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetSoundCaptureDeviceDesc(int index);
// Opens the device, probes its formats and picks the default format.
QV_EXTERN_C QV_API void QV_STDCALL QVSetSoundCaptureDevice(int index);
QV_EXTERN_C QV_API int QV_STDCALL QVGetCurSoundCaptureDevice();

QV_EXTERN_C QV_API int QV_STDCALL QVGetSoundCaptureDeviceCapsCount();
QV_EXTERN_C QV_API int QV_STDCALL QVGetCurSoundCaptureDeviceCaps();
// "48000 Hz, 16-bit Stereo"; valid until the next call; null for a bad index.
QV_EXTERN_C QV_API const WCHAR* QV_STDCALL QVGetSoundCaptureDeviceCapsDes(int index);
QV_EXTERN_C QV_API void QV_STDCALL QVSetSoundCaptureDeviceCaps(int index);

// Records into wavPath until QVEndSoundCapture; 1 on success, 0 on failure
// (then no file is made). A running recording is ended first.
QV_EXTERN_C QV_API int QV_STDCALL QVStartSoundCapture(const WCHAR* wavPath);
// When it returns, the file is complete. Nothing when no recording runs.
QV_EXTERN_C QV_API void QV_STDCALL QVEndSoundCapture();
