#pragma once
// The explorer's flat exports. OrvoCreateExplorer returns a handle that
// every other call takes as its last argument; a null handle does nothing
// and gives 0 (OrvoGetSelectedIndex gives -1). Call them on the thread
// that owns the parent window. Adds and inserts return at once: the items
// appear, and the host hears 10005-10008 from the decode thread, later.
#include "ExplorerView.h"
#include "ImageItem.h"

struct ExplorerInstance;

#define QV_EXPLORER_API QV_EXTERN_C QV_API

// The first call starts the drawing layer. Without a list in info (or
// without info) the explorer makes and owns a picture list.
QV_EXPLORER_API ExplorerInstance* QV_STDCALL OrvoCreateExplorer(const tagExplorerInstanceInfo* info);
// Stops the explorer's own list loading, frees the view and its window,
// then the own list; a list the caller gave stays as it is.
QV_EXPLORER_API void QV_STDCALL OrvoDestroyExplorer(ExplorerInstance* h);

QV_EXPLORER_API void QV_STDCALL OrvoResizeExplorer(int width, int height, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoEnableExplorer(BOOL enable, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoSetViewMode(int mode, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoSetThumbnailSize(int width, int height, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoSortExplorer(CompareType type, SortDirection direction, ExplorerInstance* h);

// The count before the add, or -1 when no item could be made.
QV_EXPLORER_API int QV_STDCALL OrvoAddFile(const WCHAR* path, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoAddFileEx(const WCHAR* path, INT_PTR unused, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoAddFiles(WCHAR** paths, int n, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertFile(int index, WCHAR* path, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertFiles(int index, WCHAR** paths, int n, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoUpdateFile(int index, WCHAR* path, WCHAR* caption, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoUpdateCaption(int index, WCHAR* caption, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoAddData(ExplorerItemData* data, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertData(int index, ExplorerItemData* data, ExplorerInstance* h);
// -1 on the explorer's own picture list, which makes no colour items.
QV_EXPLORER_API int QV_STDCALL OrvoAddColor(unsigned argb, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertColor(int index, unsigned argb, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoDeleteClip(int index, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoDeleteSelClip(ExplorerInstance* h);
// Drops pending loads, deletes every item and sends notice 110.
QV_EXPLORER_API void QV_STDCALL KEClearClip(ExplorerInstance* h);

// *id = 0xFFFFFFFF and *ptr = null first; 0 when there is no such item.
QV_EXPLORER_API BOOL QV_STDCALL OrvoGetReservedData(int index, unsigned* id, void** ptr, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL OrvoSetReservedData(int index, unsigned id, void* ptr, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoGetSelectedIndex(ExplorerInstance* h);
QV_EXPLORER_API BOOL QV_STDCALL OrvoGetSelectedReservedData(unsigned* id, void** ptr, ExplorerInstance* h);
// Adds index to the selection and brings it into view.
QV_EXPLORER_API void QV_STDCALL KESetSelectedIndex(int index, ExplorerInstance* h);
QV_EXPLORER_API void QV_STDCALL KESelectedAll(BOOL select, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL KEGetExternData(int index, void* buffer, int size, ExplorerInstance* h);
QV_EXPLORER_API BOOL QV_STDCALL KESetExternData(int index, void* data, int size, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL KEGetClipCount(ExplorerInstance* h);
QV_EXPLORER_API const WCHAR* QV_STDCALL KEGetClipFileName(int index, ExplorerInstance* h);

// Kept for old callers: they do nothing and return 0.
QV_EXPLORER_API int QV_STDCALL OrvoAddClip(INT_PTR a, INT_PTR b, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoAddClips(INT_PTR a, INT_PTR b, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertClip(INT_PTR a, INT_PTR b, INT_PTR c, ExplorerInstance* h);
QV_EXPLORER_API int QV_STDCALL OrvoInsertClips(INT_PTR a, INT_PTR b, INT_PTR c, ExplorerInstance* h);
