#pragma once
// The library's single device finder: the burner list that discovery
// fills on its own thread, the readiness checks, and the state the jobs
// share with the kit callback.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "QVBurner.h"
#include "starburn/StarBurn.h"
#include "win32/notify.h"
#include "win32/wintypes.h"

constexpr int kMaxTreeLevel = 8;

struct tagBurnerRecord {
  int32_t transport = 0;  // 1 SCSI address, 2 device name, 3 wide device name
  STARBURN_DEVICE_ADDRESS address{};
  std::string deviceName;
  std::u16string wideDeviceName;
  std::string productId, vendorId, revision;
  int32_t mediaType = DISC_TYPE_NO_MEDIA;
  std::u16string mediaName;
  std::u16string freeSpaceText;
  bool blank = false;
  int64_t freeBytes = 0;
  int64_t recordedBytes = 0;
  std::u16string volumeLabel;
  std::string drive;  // the device path the drive is known by
  STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS media{};
  bool daoPQ = false, daoRawPW = false, tao = false, sao = false;
  std::vector<std::string> writeSpeeds, readSpeeds;
  bool nwaValid = false;
  bool cdMedia = false, dvdMedia = false, bdMedia = false;
};

// The log name, record name and class of a disc type.
struct MediaTypeInfo {
  const char* logName;
  const char16_t* recordName;
  bool cd, dvd, bd, readOnly;
};
const MediaTypeInfo& MediaTypeOf(LONG type);

// The one kit callback of the library.
void DeviceCallback(LONG event, void* context, void* special1, void* special2);
// Logs a failing kit call: prefix, then "failed, exception %ld, status %ld, text '%s'\n".
void LogKitFailure(const char* prefix, EXCEPTION_NUMBER number, const STARBURN_ERROR& error);

class CDeviceFinder {
 public:
  CDeviceFinder(NotifyCallback callback, void* user, int32_t transport, bool writableOnly);
  ~CDeviceFinder();

  // Discovery, on its own thread.
  bool StartDiscovery();
  void WaitDiscovery();
  void Discover();

  int Count();
  // A copy of record index; false for an index outside the list.
  bool Record(int index, tagBurnerRecord& out);
  const WCHAR* Name(int index);

  int CheckReady(int index);
  int NeedErase(int index);

  // Opens a record's drive by its transport, logging failures with prefix
  // ("StarBurn_CdvdBurnerGrabber_Create" variant names follow it).
  void* OpenDrive(const tagBurnerRecord& r, PCALLBACK callback, void* context, BOOL load, const char* prefix,
                  const char* suffix, bool* unknownTransport = nullptr);
  void LogDetails(const tagBurnerRecord& r);

  // Jobs: one at a time; their callback goes where the kit callback finds it.
  std::mutex& JobLock() { return jobLock_; }
  void SetJobCallback(NotifyCallback callback, void* user);
  void Notify(unsigned code, intptr_t param);
  void Progress(ULONGLONG total, ULONGLONG done);
  unsigned char* ImageBuffer() { return imageBuffer_.data(); }
  static constexpr size_t kImageBufferSize = 64 * 1024;

  // Tree node count of the event log lines.
  LONG AddTreeNode(LONG delta) { return treeNodes_ += delta; }
  void AppendProbed(const STARBURN_DEVICE_ADDRESS& a);

 private:
  bool Query(tagBurnerRecord& r);
  std::vector<std::string> SpeedList(const tagBurnerRecord& r, bool write);

  NotifyCallback hostCallback_;
  void* hostUser_;
  int32_t transport_;
  bool writableOnly_;
  HANDLE thread_ = nullptr;

  std::vector<tagBurnerRecord> found_;  // drives found, not yet queried (discovery thread only)
  std::mutex listLock_;                  // the list and the name buffer
  std::vector<tagBurnerRecord> burners_; // queried and kept, in discovery's order
  WCHAR nameBuffer_[MAX_PATH] = {};

  std::mutex jobLock_;
  std::mutex callbackLock_;
  NotifyCallback jobCallback_ = nullptr;
  void* jobUser_ = nullptr;
  std::vector<unsigned char> imageBuffer_;
  std::atomic<LONG> treeNodes_{0};
};
