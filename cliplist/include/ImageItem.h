#pragma once
// Still pictures for an explorer that was given no list: an item decodes
// its picture (a file or bytes in memory) on the list's decode thread,
// keeps a thumbnail of at most 400 x 300 (not the picture) and fits it into
// any frame the view asks for.
#include <memory>
#include <string>

#include "ClipList.h"
#include "VideoFrame.h"

namespace Gdiplus {
class Bitmap;
}

class QV_API CImageItem : public CElementObject {
 public:
  static constexpr int kMaxThumbnailWidth = 400;
  static constexpr int kMaxThumbnailHeight = 300;

  // A picture file. Without a caption the file name is shown. A null path
  // gives an item with no path, caption or description.
  CImageItem(const WCHAR* path, WCHAR* caption);
  // A picture in memory: the stream's whole content, the texts and the
  // reserved id and pointer are copied; the caller keeps the record.
  explicit CImageItem(const ExplorerItemData* data);
  ~CImageItem() override;
  CImageItem(const CImageItem&) = delete;
  CImageItem& operator=(const CImageItem&) = delete;

  bool GetFirstFrame(tagVideoFrame& frame) override;
  // Sizes the thumbnail to the picture (at most 400 x 300) and draws the
  // picture into it, fitted and centred; the picture is decoded again when
  // it was let go.
  virtual bool MakeThumbnail();

  bool GetThumbnailOK() override;
  bool InitializeOK() override;
  // Decodes the picture (slow: runs on the decode thread).
  bool Initialize() override;
  // Fits the thumbnail into frame, over its current pixels; the flags are
  // not used.
  bool GetThumbnail(tagVideoFrame& frame, bool keepAspect, bool background) override;
  bool GetThumbnail(tagVideoFrame& frame, int index, bool keepAspect, bool background) override;
  const WCHAR* GetCaption() override;
  bool UpdateCaption(WCHAR* caption) override;
  const WCHAR* GetDescription() override;

  // The thumbnail as made (empty until the picture is decoded).
  const tagVideoFrame& Thumbnail() const { return thumbnail_; }

 private:
  unsigned char* bytes_ = nullptr;  // from GetLocalMemory
  int byteCount_ = 0;
  std::u16string caption_;
  bool hasCaption_ = false;
  std::u16string description_;  // items from memory only
  bool hasDescription_ = false;
  // Decodes the picture; null when it cannot be read.
  std::unique_ptr<Gdiplus::Bitmap> Decode();

  tagVideoFrame thumbnail_{};
  bool decoded_ = false;  // the picture read; it is let go once drawn
};

// The explorer's own list of pictures; it makes no colour items.
class QV_API CImageItemList : public CClipList {
 public:
  CImageItemList() : CClipList(512) { PrepareSideBySide(); }
  ~CImageItemList() override;
  int GetListType() override { return ClipListImageItems; }

 protected:
  CElementObject* GetElementObject(ExplorerItemData* data) override;
  CElementObject* GetElementObject(const WCHAR* path, WCHAR* caption) override;
  using CClipList::GetElementObject;
};
