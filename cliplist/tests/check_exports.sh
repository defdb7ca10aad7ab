#!/usr/bin/env bash
# Every name the explorer library promises to its hosts is exported: the
# flat functions (matched whole) and the classes the other libraries call.
set -u
lib="$1"
syms=$(nm -D --defined-only -C "$lib" | cut -d' ' -f3-) || exit 1
missing=0
while read -r name; do
  [ -z "$name" ] && continue
  case "$name" in
    *::*) grep -qF -- "$name" <<<"$syms" ;;
    *) grep -qxF -- "$name" <<<"$syms" ;;
  esac || { echo "missing export: $name"; missing=1; }
done <<'NAMES'
OrvoCreateExplorer
OrvoDestroyExplorer
OrvoResizeExplorer
OrvoEnableExplorer
OrvoSetViewMode
OrvoSetThumbnailSize
OrvoSortExplorer
OrvoAddFile
OrvoAddFileEx
OrvoAddFiles
OrvoInsertFile
OrvoInsertFiles
OrvoUpdateFile
OrvoUpdateCaption
OrvoAddData
OrvoInsertData
OrvoAddColor
OrvoInsertColor
OrvoDeleteClip
OrvoDeleteSelClip
KEClearClip
OrvoGetReservedData
OrvoSetReservedData
OrvoGetSelectedIndex
OrvoGetSelectedReservedData
KESetSelectedIndex
KESelectedAll
KEGetExternData
KESetExternData
KEGetClipCount
KEGetClipFileName
OrvoAddClip
OrvoAddClips
OrvoInsertClip
OrvoInsertClips
CClipList::CClipList(int)
CListObserver::CListObserver()
CImageItem::CImageItem(char16_t const*, char16_t*)
CImageItem::CImageItem(ExplorerItemData const*)
CImageItem::MakeThumbnail()
CImageItemList::~CImageItemList()
CExplorerView::SetThumbnailSize(int, int)
CWin32ExplorerView::CWin32ExplorerView(tagExplorerInstanceInfo const&)
CWin32ExplorerView::EnsureVisible(int)
NAMES
exit $missing
