#pragma once
// The burning kit: drives, discs, ISO 9660/Joliet image trees and the
// writers, as flat calls over libburn, libisofs and libisoburn.
//
// Every call that can fail returns an EXCEPTION_NUMBER (EN_SUCCESS when it
// worked) and fills the caller's STARBURN_ERROR with a status (the system
// error or the library's message code) and the library's message text.
//
// Drives. A drive is named by its device path ("/dev/sr0"). The kit lists
// drives in one fixed order: the optical drives the system reports, in the
// order libburn scans them, then the test pseudo-drives. Test pseudo-drives
// are regular files whose absolute paths are taken, ':' between them, from
// the environment variable QVBURNER_TEST_DRIVES when the kit starts; no
// other path is ever opened as a drive. A regular-file pseudo-drive holds a
// DVD-RAM (disc type 6) of kPseudoDiscBytes and writes DVD-R and DVD-RAM.
//
// The burner library drops drives that do not open or that write none of
// the recordable media (StarBurn_WritesRecordableMedia); what remains, in
// the kit's order, is its burner list. starburn::WritableDeviceNames gives
// the same list, so a burner index names one drive to every caller.
//
// Writing an image file to the drive at a burner index (for callers that
// already have an ISO image):
//   names = starburn::WritableDeviceNames(); name = names[index];
//   StarBurn_CdvdBurnerGrabber_CreateEx(&g, &e, cb, ctx, name, 160, 0);
//   StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromFile(g, &e, "/path/image.iso");
//   ... or TrackAtOnceFromFile; progress comes as event CN_CDVD_WRITE_PROGRESS;
//   StarBurn_CdvdBurnerGrabber_Eject(g, &e); StarBurn_CdvdBurnerGrabber_Release(g);
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "win32/wintypes.h"

using EXCEPTION_NUMBER = LONG;
// The capacity of a pseudo-drive's disc: a single-sided DVD-RAM.
constexpr ULONGLONG kPseudoDiscBytes = 2236704ULL * 2048;

constexpr EXCEPTION_NUMBER EN_SUCCESS = 0;
constexpr EXCEPTION_NUMBER EN_INVALID_PARAMETER = 1;
constexpr EXCEPTION_NUMBER EN_NOT_STARTED = 2;
constexpr EXCEPTION_NUMBER EN_DEVICE_OPEN_FAILED = 3;
constexpr EXCEPTION_NUMBER EN_DEVICE_FAILED = 4;  // a drive command failed
constexpr EXCEPTION_NUMBER EN_NO_MEDIUM = 5;
constexpr EXCEPTION_NUMBER EN_NOT_SUPPORTED = 6;
constexpr EXCEPTION_NUMBER EN_TREE_FAILED = 7;
constexpr EXCEPTION_NUMBER EN_FILE_FAILED = 8;
constexpr EXCEPTION_NUMBER EN_VERIFY_MISMATCH = 9;
constexpr EXCEPTION_NUMBER EN_WRITE_FAILED = 10;
constexpr EXCEPTION_NUMBER EN_OUT_OF_MEMORY = 11;

struct STARBURN_ERROR {
  LONG status = 0;
  char text[1024] = {};
};

// The one event callback: event number, the caller's context and two
// event-specific pointers.
typedef void (*PCALLBACK)(LONG event, void* context, void* special1, void* special2);

// Events. Tree events pass the node's name (const char*, UTF-8) in special1
// and the tree's node count (const LONG*) in special2.
constexpr LONG CN_ISO9660_TREE_NODE_ADD = 0;
constexpr LONG CN_ISO9660_TREE_NODE_REMOVE = 1;
constexpr LONG CN_ISO9660_TREE_NODE_IGNORE = 2;  // a file type an image cannot hold
// special1: STARBURN_NAME_COLLISION*; the callback may rewrite the name
// and answers in it.
constexpr LONG CN_ISO9660_NAME_COLLISION = 3;
// Around reading an image file's size; special1: const ULONGLONG* size.
constexpr LONG CN_TARGET_FILE_ANALYZE_BEGIN = 4;
constexpr LONG CN_TARGET_FILE_ANALYZE_END = 5;
// Around filling the write cache; special1: const LONG* milliseconds at most.
constexpr LONG CN_WAIT_CACHE_FULL_BEGIN = 6;
constexpr LONG CN_WAIT_CACHE_FULL_END = 7;
constexpr LONG CN_CDVD_WRITE_BEGIN = 8;
constexpr LONG CN_CDVD_WRITE_END = 9;
// The device scan found a drive; special1: const STARBURN_DEVICE_ADDRESS*.
constexpr LONG CN_DEVICE_PROBE = 10;
// special1: const ULONGLONG* total bytes, special2: const ULONGLONG* done.
// The last event of a successful write has done == total.
constexpr LONG CN_CDVD_WRITE_PROGRESS = 12;
constexpr LONG CN_BLANK_BEGIN = 21;
constexpr LONG CN_BLANK_END = 22;
constexpr LONG CN_CLOSE_SESSION_BEGIN = 23;
constexpr LONG CN_CLOSE_SESSION_END = 24;
constexpr LONG CN_VERIFY_BEGIN = 30;
constexpr LONG CN_VERIFY_END = 31;
// special1: const LONG* percent.
constexpr LONG CN_CDVD_VERIFY_PROGRESS = 36;
constexpr LONG CN_BUILD_IMAGE_BEGIN = 44;
constexpr LONG CN_BUILD_IMAGE_END = 45;

// Answers to a name collision.
constexpr LONG NAME_COLLISION_SKIP = 0;
constexpr LONG NAME_COLLISION_FAIL = 1;
constexpr LONG NAME_COLLISION_USE_NEW_NAME = 2;

struct STARBURN_NAME_COLLISION {
  BOOL isJoliet;
  char name[MAX_PATH];      // the ISO 9660 name (narrow), when !isJoliet
  WCHAR wname[MAX_PATH];    // the Joliet name, when isJoliet
  LONG answer;              // NAME_COLLISION_FAIL unless the callback answers
};

// A drive's place in the kit's list, in SCSI address form.
struct STARBURN_DEVICE_ADDRESS {
  BYTE port, bus, targetId, lun;
};

// Which media a drive writes. Exactly 46 bytes: the size, then one byte per
// medium, then reserved bytes (zero).
#pragma pack(push, 1)
struct STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS {
  ULONG size;  // 46
  BYTE cdR, cdRW, dvdMinusR, dvdMinusRDL, dvdMinusRW, dvdMinusRWDL, dvdRAM, dvdPlusRW, dvdPlusRWDL, dvdPlusR,
      dvdPlusRDL, bdR, bdRDL, bdRE, bdREDL, hdDvdR, hdDvdRW;
  BYTE reserved[25];
};
#pragma pack(pop)
static_assert(sizeof(STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS) == 46);

// True when the drive writes any medium a disc can be recorded on.
QV_API bool StarBurn_WritesRecordableMedia(const STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS& media);

// Disc types (StarBurn_CdvdBurnerGrabber_GetInsertedDiscType).
enum STARBURN_DISC_TYPE : LONG {
  DISC_TYPE_UNKNOWN = 0, DISC_TYPE_CDROM = 1, DISC_TYPE_CDR = 2, DISC_TYPE_CDRW = 3, DISC_TYPE_DVDROM = 4,
  DISC_TYPE_DVDR = 5, DISC_TYPE_DVDRAM = 6, DISC_TYPE_DVDRW_RO = 7, DISC_TYPE_DVDRW_SR = 8, DISC_TYPE_DVDPLUSRW = 9,
  DISC_TYPE_DDCDROM = 10, DISC_TYPE_DDCDR = 11, DISC_TYPE_DDCDRW = 12, DISC_TYPE_DVDPLUSR = 13,
  DISC_TYPE_NO_MEDIA = 14, DISC_TYPE_DVDPLUSR_DL = 15, DISC_TYPE_DVDR_DL = 16, DISC_TYPE_BDROM = 17,
  DISC_TYPE_BDR = 18, DISC_TYPE_BDRE = 19, DISC_TYPE_HDDVDROM = 20, DISC_TYPE_HDDVDR = 21, DISC_TYPE_HDDVDRW = 22,
};

struct STARBURN_TRACK_INFORMATION {
  BOOL isBlank;
  BOOL isNextWritableAddressValid;
  ULONG freeBlocks;
  ULONG nextWritableAddress;
  ULONG trackNumber;
};

struct STARBURN_DISC_INFORMATION {
  BOOL isErasable;
  BYTE discStatus;         // 0 empty, 1 appendable, 2 complete
  BYTE lastSessionStatus;  // 0 empty, 1 incomplete, 3 complete
};

// Speeds are in kB/s as libburn counts them; this value asks for the maximum.
constexpr ULONG CDVD_SPEED_IS_KBPS_MAXIMUM = 0xFFFF;

// Start-up reads QVBURNER_TEST_DRIVES and sets libburn's signal handling to
// the system default. Shut-down releases everything the kit holds.
QV_API EXCEPTION_NUMBER StarBurn_UpStartEx(STARBURN_ERROR* error);
QV_API void StarBurn_DownShut();

// The device scan: one CN_DEVICE_PROBE per drive, in the kit's order.
QV_API EXCEPTION_NUMBER StarBurn_FindDevice(STARBURN_ERROR* error, PCALLBACK callback, void* context);
// "\\.\" followed by the device path of the drive at that address.
QV_API EXCEPTION_NUMBER StarBurn_GetDeviceNameByDeviceAddress(STARBURN_ERROR* error, BYTE port, BYTE bus,
                                                             BYTE targetId, BYTE lun, char* name, ULONG cap);

// Opening a drive: by scan address, by device path, by wide device path.
// cacheSizeInMB sizes the write cache; load 1 closes an open tray.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Create(void** grabber, STARBURN_ERROR* error, PCALLBACK callback,
                                                          void* context, BYTE port, BYTE bus, BYTE targetId,
                                                          BYTE lun, ULONG cacheSizeInMB, BOOL load);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CreateEx(void** grabber, STARBURN_ERROR* error, PCALLBACK callback,
                                                            void* context, const char* deviceName,
                                                            ULONG cacheSizeInMB, BOOL load);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CreateExEx(void** grabber, STARBURN_ERROR* error,
                                                              PCALLBACK callback, void* context,
                                                              const WCHAR* deviceName, ULONG cacheSizeInMB, BOOL load);
QV_API void StarBurn_CdvdBurnerGrabber_Release(void* grabber);

// Vendor id, product id and revision, each into a buffer of MAX_PATH.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDeviceInformation(void* grabber, STARBURN_ERROR* error,
                                                                        char* vendorId, char* productId,
                                                                        char* revision);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(void* grabber, STARBURN_ERROR* error,
                                                                       LONG* discType);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_IsDiscBlank(void* grabber, STARBURN_ERROR* error, BOOL* blank);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace(void* grabber, STARBURN_ERROR* error,
                                                                    ULONGLONG* freeBytes);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetRecordedSize(void* grabber, STARBURN_ERROR* error,
                                                                   ULONGLONG* recordedBytes);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetTrackInformation(void* grabber, STARBURN_ERROR* error,
                                                                       STARBURN_TRACK_INFORMATION* info);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDiscInformation(void* grabber, STARBURN_ERROR* error,
                                                                      STARBURN_DISC_INFORMATION* info);
// The volume label of the disc's image, the Joliet one first; empty (and
// EN_SUCCESS) when the disc holds no image.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetVolumeLabel(void* grabber, STARBURN_ERROR* error, WCHAR* label,
                                                                  ULONG cap);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetAdvancedSupportedMediaFormats(
    void* grabber, STARBURN_ERROR* error, STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS* media);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes(void* grabber, STARBURN_ERROR* error,
                                                                            BOOL* trackAtOnce, BOOL* sessionAtOnce,
                                                                            BOOL* discAtOncePQ,
                                                                            BOOL* discAtOnceRawPW);
// kB/s; CDVD_SPEED_IS_KBPS_MAXIMUM for the fastest. The current write
// speed GetSpeeds reports is the last request lowered to the nearest speed
// the drive lists for the medium.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SetSpeeds(void* grabber, STARBURN_ERROR* error, ULONG readKBps,
                                                             ULONG writeKBps);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetSpeeds(void* grabber, STARBURN_ERROR* error, ULONG* currentRead,
                                                             ULONG* maximumRead, ULONG* currentWrite,
                                                             ULONG* maximumWrite);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TestUnitReady(void* grabber, STARBURN_ERROR* error);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Blank(void* grabber, STARBURN_ERROR* error, BOOL fast);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Eject(void* grabber, STARBURN_ERROR* error);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Load(void* grabber, STARBURN_ERROR* error);
// Buffer-underrun protection.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetBUP(void* grabber, STARBURN_ERROR* error, BOOL* enabled,
                                                          BOOL* supported);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SetBUP(void* grabber, STARBURN_ERROR* error, BOOL enable);

// Image trees. The callback gets the tree events; names collide when two
// paths added under the root have one name (CN_ISO9660_NAME_COLLISION).
QV_API EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Create(void** tree, STARBURN_ERROR* error, PCALLBACK callback,
                                                        void* context, BOOL joliet);
// A file or a folder (with everything in it, keeping its name) under the
// root; a relative path is taken from the current folder.
QV_API EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Add(void* tree, STARBURN_ERROR* error, const char* path);
// Levels of folders, the root counting as one.
QV_API ULONG StarBurn_ISO9660FileTree_GetDepth(void* tree);
// Lays out the image: volume label, publisher and application texts (in
// both descriptors when the tree is Joliet). Times come from starburn::Now.
QV_API EXCEPTION_NUMBER StarBurn_ISO9660FileTree_BuildImage(void* tree, STARBURN_ERROR* error, ULONG depth,
                                                            const char* volumeLabel, const char* publisher,
                                                            const char* application);
QV_API ULONGLONG StarBurn_ISO9660FileTree_GetSizeInUCHARs(void* tree);
QV_API EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Read(void* tree, STARBURN_ERROR* error, void* buffer, ULONG size,
                                                      ULONG* read);
QV_API EXCEPTION_NUMBER StarBurn_ISO9660FileTree_SeekToBegin(void* tree, STARBURN_ERROR* error);
QV_API void StarBurn_ISO9660FileTree_Destroy(void* tree);

// Writers. Each blocks until the drive is done, raising CN_CDVD_WRITE_PROGRESS.
// Disc- and session-at-once write as libburn's SAO, track-at-once as TAO,
// raw P-W (CD only) as RAW. A tree must have been built.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromTree(void* grabber, STARBURN_ERROR* error,
                                                                        void* tree);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(void* grabber, STARBURN_ERROR* error,
                                                                           void* tree);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree(void* grabber, STARBURN_ERROR* error,
                                                                       void* tree);
// The same writers from an image file (a finished ISO image).
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromFile(void* grabber, STARBURN_ERROR* error,
                                                                        const char* imagePath);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(void* grabber, STARBURN_ERROR* error,
                                                                       const char* imagePath);
// A session of one track: a tree, or an image file when tree is null.
struct STARBURN_SESSION {
  void* tree;
  const char* imagePath;
};
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SessionAtOnce(void* grabber, STARBURN_ERROR* error,
                                                                 const STARBURN_SESSION* session);
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CloseSession(void* grabber, STARBURN_ERROR* error);
// Reads the written blocks back and compares them with the hashes the tree
// took as they went out; a mismatch gives EN_VERIFY_MISMATCH with the first
// bad block in failedLba. The drive is re-acquired, not ejected.
QV_API EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_VerifyTree(void* grabber, STARBURN_ERROR* error, void* tree,
                                                              LONG* failedLba);

namespace starburn {

// The kit's drives in its order (needs a started kit).
QV_API std::vector<std::string> DeviceNames();
// The drives that open and write a recordable medium, in the same order:
// the burner list.
QV_API std::vector<std::string> WritableDeviceNames();

// The kit's clock: image times and the texts of renamed names. Tests fix it.
QV_API time_t Now();
QV_API void SetFixedTime(std::optional<time_t> t);

}  // namespace starburn
