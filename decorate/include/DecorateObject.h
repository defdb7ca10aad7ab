#pragma once
// Decorations: items of the timeline's decoration track that change every
// video frame while they are active. A filter runs one bitmap effect over
// the frame, a banner draws a picture into a rectangle of the frame, and a
// photo frame puts the video inside a rectangle of a picture. Pictures are
// not part of the stream records: they live in the library's store file
// under the decoration id.
//
// Virtual operations are declared in slot order, after the element's.
#include <cstdint>

#include "ElementObject.h"
#include "OrvoTypes.h"
#include "VideoFrame.h"
#include "win32/wintypes.h"

class CQVMemoryStream;
class CMBImageDecorder;

// Int-sized on purpose: callers pass any int through the exports, which refuse
// values outside the three types.
enum DecorateType : int { DecorateFilter = 0, DecoratePhotoFrame = 1, DecorateBanner = 2 };

class QV_API CDecorateObject : public CElementObject {
 public:
  CDecorateObject();
  explicit CDecorateObject(unsigned id);
  // Type and id of other (0 and 0 from null).
  explicit CDecorateObject(const CDecorateObject* other);
  CDecorateObject(const CDecorateObject& other);
  CDecorateObject& operator=(const CDecorateObject& other);
  ~CDecorateObject() override;

  // The element record, "Decorate Object" and the id. A tag that does not
  // match steps the stream back over it; a record that fails leaves the
  // object as it was.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;

  // Draws at a time since the item's track start (playback).
  virtual bool DecorateFrame(const tagVideoFrame& frame, int64_t time) = 0;
  // Draws the still form (thumbnails).
  virtual bool DecorateFrame(const tagVideoFrame& frame) = 0;
  virtual int GetParamCount();
  virtual const WCHAR* GetParamName(int param);
  virtual void AddParam(const WCHAR* name, int value);
  virtual int GetParamValue(int param);
  virtual void SetParamValue(int value, int param);
  virtual DecorateType GetDecorateType();
  virtual unsigned GetDecorateID();

 protected:
  virtual void SetDecorateType(DecorateType type);

  // The element part and id as they were before a read, to undo a record
  // that fails half-way.
  struct Snapshot {
    CElementObject element;
    unsigned id;
  };
  Snapshot TakeSnapshot() const;
  void Restore(const Snapshot& snapshot);
  // A subclass record opens with the decoration part and its own tag:
  // reads both. On a failure the object is as it was and the stream where
  // the tags leave it; before keeps what undoes a later failure.
  bool ReadPartHeader(CQVMemoryStream* stream, const WCHAR* tag, Snapshot& before);
  // Refuses a record whose body failed: the object as it was, the stream
  // back where the record began. Always false.
  bool Refuse(CQVMemoryStream* stream, int start, const Snapshot& before);

 private:
  DecorateType type_ = DecorateFilter;
  unsigned id_ = 0;
};

// One bitmap effect of the effect library with up to three parameters.
class QV_API CFilterDecorate : public CDecorateObject {
 public:
  CFilterDecorate();
  CFilterDecorate(unsigned effectId, unsigned decorationId);
  // A deep copy (all zero from null).
  explicit CFilterDecorate(const CFilterDecorate* other);
  CFilterDecorate(const CFilterDecorate& other);
  CFilterDecorate& operator=(const CFilterDecorate& other);
  ~CFilterDecorate() override;

  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // Both forms run the effect over the frame in place.
  bool DecorateFrame(const tagVideoFrame& frame, int64_t time) override;
  bool DecorateFrame(const tagVideoFrame& frame) override;
  int GetParamCount() override;
  const WCHAR* GetParamName(int param) override;
  // Ignored once three parameters are there.
  void AddParam(const WCHAR* name, int value) override;
  int GetParamValue(int param) override;
  void SetParamValue(int value, int param) override;

  unsigned GetEffectID() const { return effectId_; }

 private:
  void CopyFrom(const CFilterDecorate& other);
  void FreeNames();

  WCHAR* names_[3] = {};
  int values_[3] = {};
  int count_ = 0;
  unsigned effectId_ = 0;
};

// A picture drawn into a rectangle of the frame (fractions of the frame).
// Its four parameters "x", "y", "width" and "height" are that rectangle in
// percent.
class QV_API CBannerDecorate : public CDecorateObject {
 public:
  CBannerDecorate();
  // Decodes the picture file; an unreadable file leaves the picture empty.
  CBannerDecorate(const WCHAR* path, OrvoClipRect rect, unsigned id);
  // Type, id, rect and a copy of the picture; no decoder.
  explicit CBannerDecorate(const CBannerDecorate* other);
  CBannerDecorate(const CBannerDecorate& other);
  CBannerDecorate& operator=(const CBannerDecorate& other);
  ~CBannerDecorate() override;

  // The banner record; a rectangle that is not a number or lies beyond
  // 100 times the frame refuses the record. The picture comes from the store.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  bool DecorateFrame(const tagVideoFrame& frame, int64_t time) override;
  // The picture fitted into the frame with its aspect kept, centred.
  bool DecorateFrame(const tagVideoFrame& frame) override;
  int GetParamCount() override;
  const WCHAR* GetParamName(int param) override;
  int GetParamValue(int param) override;
  // Percent; kept within -10000..10000 so that a saved record reads back.
  void SetParamValue(int value, int param) override;

  const OrvoClipRect& GetRect() const { return rect_; }
  // The decoded picture (empty when there is none).
  const tagVideoFrame& GetPicture() const { return picture_; }

 protected:
  // The store's picture of this id, decoded on first use.
  CMBImageDecorder* Decoder();
  // Frees the decoder and its frame, so the next drawing starts afresh.
  void DropDecoder();

  tagVideoFrame picture_{};
  OrvoClipRect rect_{};
  CMBImageDecorder* decoder_ = nullptr;
  tagVideoFrame decoded_{};

 private:
  void CopyFrom(const CBannerDecorate& other);
};

// A picture over the whole frame with the video shown in its rectangle
// (fractions of the picture). Reading, writing and parameters are the
// banner's.
class QV_API CPhotoFrameDecorate : public CBannerDecorate {
 public:
  CPhotoFrameDecorate();
  CPhotoFrameDecorate(const WCHAR* path, OrvoClipRect rect, unsigned id);
  explicit CPhotoFrameDecorate(const CPhotoFrameDecorate* other);
  CPhotoFrameDecorate(const CPhotoFrameDecorate& other);
  CPhotoFrameDecorate& operator=(const CPhotoFrameDecorate& other);
  ~CPhotoFrameDecorate() override;

  bool DecorateFrame(const tagVideoFrame& frame, int64_t time) override;
  bool DecorateFrame(const tagVideoFrame& frame) override;
};

class QV_API CDecorateFactory {
 public:
  // A new empty object of the type (null for another value), owned by the
  // caller and deleted through its virtual destructor.
  static CDecorateObject* GetDecorateObject(DecorateType type);
};
