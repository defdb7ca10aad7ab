#pragma once
// The foundation library's flat exports: the heap shared by all modules,
// per-thread random numbers, natural string order and library start.
#include "win32/wintypes.h"

// Blocks that change hands between modules come from this heap only.
QV_EXTERN_C QV_API void* QV_STDCALL GetLocalMemory(int size);
QV_EXTERN_C QV_API void* QV_STDCALL ReallocLocalMemory(void* block, int size);
QV_EXTERN_C QV_API void QV_STDCALL FreeLocalMemory(void* block);

// The C runtime's linear congruential generator, one state per thread,
// each starting from seed 1.
QV_EXTERN_C QV_API void QV_STDCALL SetRandomSeed(int seed);
QV_EXTERN_C QV_API int QV_STDCALL GetRandomNumber();

// Natural order: digit runs compare as numbers (img2 < img10, file007 ==
// file7); null sorts before everything. Returns -1, 0 or 1.
QV_EXTERN_C QV_API int QV_STDCALL BKCompareString(const WCHAR* a, const WCHAR* b);

QV_EXTERN_C QV_API double QV_STDCALL ConvertPosByDpi(double position, int fromDpi, int toDpi);

// Starts the 2D graphics layer for the library; 0 is success.
QV_EXTERN_C QV_API int QV_STDCALL InitializeBasekit();
QV_EXTERN_C QV_API void QV_STDCALL DeinitializeBasekit();
