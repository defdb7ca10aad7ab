#pragma once
// The bases every list item, track element and document stands on: the
// persistence base with its file envelope, the explorer interface the
// thumbnail views call, and the element with its track times, selection,
// extern and reserved data. Virtual operations are declared in slot order.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/wintypes.h"

class CQVMemoryStream;
struct tagVideoFrame;

// Version dwords of the documents being read; the element readers consult
// them. Both start at the current version.
QV_EXTERN_C QV_API std::atomic<DWORD> g_DocumentVersion;
QV_EXTERN_C QV_API std::atomic<DWORD> g_DvdDocumentVersion;
constexpr DWORD kMBCurrentDocumentVersion = 0x01000000;

// Stored times (100-ns units) are held to about three years either way on
// read, so sums over a full track stay far inside 64 bits.
constexpr int64_t kMaxStoredTime = 1000000000000000;
constexpr int64_t ClampStoredTime(int64_t t) {
  return t > kMaxStoredTime ? kMaxStoredTime : (t < -kMaxStoredTime ? -kMaxStoredTime : t);
}

enum CompareType {
  CompareTrackStart = 0,
  CompareTrackLength = 1,
  CompareFileName = 2,  // natural order
  CompareFileSize = 3,
  CompareModifyDate = 4,
  CompareTakeDate = 5,
};

enum ElementObjectType {
  ElementColor = 0,
  ElementImage = 1,
  ElementVideo = 2,
  ElementAudio = 3,
};

// A file holds one record inside an envelope: the 4 bytes "MBPF", a uint32
// envelope version (1) and the uint32 record length, then the record. A
// file whose magic, version or length does not match is refused whole.
class QV_API CMBPersistence {
 public:
  CMBPersistence() = default;
  virtual ~CMBPersistence();
  virtual bool ReadFromFile(const WCHAR* path);
  // Written through a temporary file: a failed write leaves an existing
  // file as it was.
  virtual bool WriteToFile(const WCHAR* path);
  virtual bool ReadFromStream(CQVMemoryStream* stream) = 0;
  virtual bool WriteToStream(CQVMemoryStream* stream) = 0;

 protected:
  CMBPersistence(const CMBPersistence&) = default;
  CMBPersistence& operator=(const CMBPersistence&) = default;
};

// What the explorer and timeline views ask of an item. Items are never
// deleted through this interface.
class QV_API CExplorerInterface {
 public:
  CExplorerInterface() = default;
  CExplorerInterface(const CExplorerInterface&) = default;
  // Copies the selection and focus flags.
  virtual CExplorerInterface& operator=(const CExplorerInterface& other);
  virtual bool GetThumbnailOK();
  virtual bool InitializeOK();
  virtual bool Initialize();
  virtual bool GetThumbnail(tagVideoFrame& frame, bool keepAspect, bool background);
  virtual bool GetThumbnail(tagVideoFrame& frame, int index, bool keepAspect, bool background);
  virtual const WCHAR* GetCaption();
  virtual bool UpdateCaption(WCHAR* caption);
  virtual const WCHAR* GetDescription();
  // Both return true only when the flag changed.
  virtual bool SetSelected(bool selected);
  virtual bool SetFocus(bool focus);
  virtual bool GetSelected();
  virtual bool GetFocus();

 protected:
  ~CExplorerInterface() = default;

 private:
  bool selected_ = false;
  bool focus_ = false;
};

class QV_API CElementObject : public CMBPersistence, public CExplorerInterface {
 public:
  CElementObject();
  CElementObject(const CElementObject& other);
  ~CElementObject() override;

  // The element record ("Element Object"): track start and length, path
  // and extern data. Every subclass record follows it.
  bool ReadFromStream(CQVMemoryStream* stream) override;
  bool WriteToStream(CQVMemoryStream* stream) override;
  // Copies the element part: track times, path, caption, extern and
  // reserved data, selection and focus.
  virtual CElementObject& operator=(const CElementObject& other);
  // Below 0, 0 or above 0 as this item sorts before, with or after other.
  virtual int ElementEqual(CElementObject* other, CompareType type);
  virtual ElementObjectType GetElementType();
  virtual bool GetFirstFrame(tagVideoFrame& frame);
  virtual int64_t GetTrackStart();
  virtual void SetTrackStart(int64_t start);
  virtual int64_t GetTrackLength();
  virtual void SetTrackLength(int64_t length);
  // Null when the element has no file.
  virtual const WCHAR* GetFilePath();
  // A copy of size bytes is kept; null or size <= 0 frees it.
  virtual void SetExternData(void* data, int size);
  // Copies min(size, stored) bytes and returns that count; with a null
  // buffer returns the stored size.
  virtual int GetExternData(void* buffer, int size);
  // Writes the id and pointer through the non-null arguments; returns 1.
  virtual int GetReservedData(unsigned* id, void** ptr);
  virtual void SetReservedData(unsigned id, void* ptr);
  virtual unsigned GetReserved1();
  virtual void* GetReserved2();

  // Not virtual: the part of GetFilePath after its last '/' (or '\'), null
  // when there is no path.
  const WCHAR* GetFileName();

  // The explorer interface as an element answers it.
  bool InitializeOK() override;
  bool Initialize() override;
  const WCHAR* GetCaption() override;
  bool UpdateCaption(WCHAR* caption) override;
  const WCHAR* GetDescription() override;

 protected:
  void SetFilePath(const WCHAR* path);
  void SetInitialized(bool ok) { initialized_ = ok; }

 private:
  int64_t trackStart_ = 0;
  int64_t trackLength_ = 0;
  std::u16string path_;
  bool hasPath_ = false;
  std::u16string caption_;
  bool hasCaption_ = false;
  std::vector<unsigned char> extern_;
  unsigned reservedId_ = 0;
  void* reservedPtr_ = nullptr;
  bool initialized_ = false;
};

// While a scope lives, picture decoding on its thread gives up (fails) as
// soon as cancelled(arg) turns true; a list's loader sets one so that a
// clear or a close need not wait for a photo being decoded.
class QV_API CDecodeCancelScope {
 public:
  CDecodeCancelScope(bool (*cancelled)(const void*), const void* arg);
  ~CDecodeCancelScope();
  CDecodeCancelScope(const CDecodeCancelScope&) = delete;
  CDecodeCancelScope& operator=(const CDecodeCancelScope&) = delete;
  // Whether decoding on the calling thread is to give up now.
  static bool Cancelled();

 private:
  bool (*previous_)(const void*);
  const void* previousArg_;
};

// File facts as comparable numbers; -1 when the file cannot be read.
// Dates are 100-ns units since 1970-01-01 UTC.
QV_EXTERN_C QV_API int64_t QV_STDCALL GetObjectSize(const WCHAR* path);
QV_EXTERN_C QV_API int64_t QV_STDCALL GetModifyDate(const WCHAR* path);
// The EXIF date the picture was taken (read as local time); the
// modification date when the file carries none.
QV_EXTERN_C QV_API int64_t QV_STDCALL GetTakeDateTime(const WCHAR* path);
