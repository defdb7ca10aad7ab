#pragma once
// Export markers. Libraries are built with hidden visibility, so only what
// carries QV_API is visible to other modules. The calling convention marker
// the interfaces were designed with means nothing on x86-64.
#define QV_API __attribute__((visibility("default")))
#define QV_STDCALL
#define QV_EXTERN_C extern "C"
