// The flat calls: argument checks, the started kit, and failures turned
// into exception numbers with their status and text.
#include <libburn/libburn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "internal.h"
#include "starburn/ScriptedKit.h"
#include "win32/wstring.h"

using namespace burn;

namespace starburn {

// KitFailure is not a std::exception, so Run catches it in a branch of its own and keeps number,
// status and text apart.
void Fail(EXCEPTION_NUMBER number, std::string text, LONG status) {
  throw KitFailure{number, status, std::move(text)};
}

namespace {

// The whole kit shares this one state. lock guards backend and scripted; clockLock is separate so
// that Now need not wait for a start, which holds lock while the backend comes up.
struct KitState {
  std::mutex lock;  // start, stop and the backend pointer
  std::shared_ptr<Backend> backend;
  std::shared_ptr<ScriptedKit> scripted;
  std::mutex clockLock;
  std::optional<time_t> fixedTime;
};

KitState& State() {
  static KitState* state = new KitState;  // outlives every caller's static objects
  return *state;
}

// Hands out a shared copy, so a backend taken here outlives a StarBurn_DownShut on another thread
// until the caller lets go of it, though it may be stopped by then. The lock is released on
// return, so Names and Open run without it.
std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard<std::mutex> hold(State().lock);
  if (!State().backend) Fail(EN_NOT_STARTED, "The kit is not started.");
  return State().backend;
}

// Test pseudo-drives: absolute paths only, ':' between them.
std::vector<std::string> PseudoDrivesFromEnvironment() {
  std::vector<std::string> out;
  const char* env = std::getenv("QVBURNER_TEST_DRIVES");
  if (!env) return out;
  std::string all(env);
  size_t start = 0;
  // The last piece has no colon after it, so end becomes the text's size and start = end + 1 ends
  // the loop. For example "/a::b:/c" yields /a and /c: the empty piece and the relative b are
  // dropped.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string path = all.substr(start, end - start);
    if (!path.empty() && path[0] == '/') out.push_back(path);
    start = end + 1;
  }
  return out;
}

void Clear(STARBURN_ERROR* error) {
  if (!error) return;
  error->status = 0;
  error->text[0] = 0;
}

// Runs one kit operation, turning its failure into the flat result.
template <typename F>
EXCEPTION_NUMBER Run(STARBURN_ERROR* error, F&& body) {
  // Cleared first, so success leaves status 0 and empty text even when the caller reuses the
  // struct from an earlier failure.
  Clear(error);
  try {
    body();
    return EN_SUCCESS;
  } catch (const KitFailure& f) {
    if (error) {
      error->status = f.status;
      std::snprintf(error->text, sizeof(error->text), "%s", f.text.c_str());
    }
    return f.number;
  } catch (const std::bad_alloc&) {
    if (error) std::snprintf(error->text, sizeof(error->text), "Out of memory.");
    return EN_OUT_OF_MEMORY;
  } catch (const std::exception& e) {
    if (error) std::snprintf(error->text, sizeof(error->text), "%s", e.what());
    return EN_DEVICE_FAILED;
  }
}

// What a caller's opaque device handle points to. It owns the drive, so deleting it releases the
// drive; callback, context and cacheMB are fixed at opening and reused by later operations.
struct Grabber {
  std::unique_ptr<Drive> drive;
  PCALLBACK callback;
  void* context;
  ULONG cacheMB;
  Progress progress() const { return Progress{callback, context}; }
};

// Device operations reach the drive through here, which turns a null handle into
// EN_INVALID_PARAMETER. A non-null pointer cannot be checked, so it must be one from Open that has
// not been released.
Drive& DriveOf(void* grabber) {
  if (!grabber) Fail(EN_INVALID_PARAMETER, "No device.");
  return *static_cast<Grabber*>(grabber)->drive;
}

EXCEPTION_NUMBER Open(void** grabber, STARBURN_ERROR* error, PCALLBACK callback, void* context,
                      const std::string& name, ULONG cacheMB, BOOL load) {
  return Run(error, [&] {
    if (!grabber) Fail(EN_INVALID_PARAMETER, "No place for the device.");
    *grabber = nullptr;
    auto backend = CurrentBackend();
    // The handle is given out only once everything succeeded: until release() the unique_ptr owns
    // the new object, so a throw leaves null behind and nothing to free. The initialisers follow
    // the field order of Grabber.
    auto g = std::make_unique<Grabber>(Grabber{backend->Open(name, load != 0), callback, context, cacheMB});
    *grabber = g.release();
  });
}

// targetId is an index into the current Names(), and the other address parts must be 0. With two
// drives, 0 and 1 resolve and 2 fails. The list is fetched anew on each lookup, so an index means
// the same drive only while the list stays the same.
std::string NameAt(BYTE port, BYTE bus, BYTE targetId, BYTE lun) {
  auto names = CurrentBackend()->Names();
  if (port != 0 || bus != 0 || lun != 0 || targetId >= names.size()) Fail(EN_DEVICE_OPEN_FAILED, "No device at that address.");
  return names[targetId];
}

// The destination's size is not passed in, so a caller's buffer must hold MAX_PATH characters;
// longer text is cut. Null skips that output.
void CopyOut(char* dst, const std::string& src) {
  if (dst) std::snprintf(dst, MAX_PATH, "%s", src.c_str());
}

EXCEPTION_NUMBER WriteTree(void* grabber, STARBURN_ERROR* error, void* tree, WriteKind kind) {
  return Run(error, [&] {
    if (!tree) Fail(EN_INVALID_PARAMETER, "No tree.");
    // The cast alone does not touch a null handle; DriveOf rejects it before g is read. It also
    // runs before TreeTrack, so no source reference is created for a call that has no drive.
    auto* g = static_cast<Grabber*>(grabber);
    Drive& d = DriveOf(grabber);
    d.Write(kind, TreeTrack(static_cast<Tree*>(tree)), g->cacheMB, g->progress());
  });
}

EXCEPTION_NUMBER WriteFile(void* grabber, STARBURN_ERROR* error, const char* path, WriteKind kind) {
  return Run(error, [&] {
    if (!path) Fail(EN_INVALID_PARAMETER, "No image file.");
    auto* g = static_cast<Grabber*>(grabber);
    Drive& d = DriveOf(grabber);
    Track t = FileTrack(path);
    // The events get a pointer to this copy, so a callback that writes through it cannot change
    // the size handed to the drive.
    ULONGLONG size = t.size;
    g->progress().Raise(CN_TARGET_FILE_ANALYZE_BEGIN, &size);
    g->progress().Raise(CN_TARGET_FILE_ANALYZE_END, &size);
    d.Write(kind, t, g->cacheMB, g->progress());
  });
}

}  // namespace

// Takes effect at the next start: a running kit keeps its backend, since scripted is read in
// StarBurn_UpStartEx. Passing null goes back to libburn.
void UseScriptedKit(std::shared_ptr<ScriptedKit> kit) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().scripted = std::move(kit);
}

std::vector<std::string> DeviceNames() {
  try {
    return CurrentBackend()->Names();
  } catch (...) {
    return {};
  }
}

// Opens the drives one at a time through the flat calls, with load set, and releases each before
// the next. One that cannot be opened is skipped; g is still null then, so there is nothing to
// release.
std::vector<std::string> WritableDeviceNames() {
  std::vector<std::string> out;
  for (const auto& name : DeviceNames()) {
    void* g = nullptr;
    STARBURN_ERROR e;
    if (StarBurn_CdvdBurnerGrabber_CreateEx(&g, &e, nullptr, nullptr, name.c_str(), 0, 1) != EN_SUCCESS) continue;
    STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS media{};
    if (StarBurn_CdvdBurnerGrabber_GetAdvancedSupportedMediaFormats(g, &e, &media) == EN_SUCCESS &&
        StarBurn_WritesRecordableMedia(media))
      out.push_back(name);
    StarBurn_CdvdBurnerGrabber_Release(g);
  }
  return out;
}

// SetFixedTime with a value freezes this clock; std::nullopt brings the system time back. The lock
// spans the test and the read of the optional.
time_t Now() {
  std::lock_guard<std::mutex> hold(State().clockLock);
  return State().fixedTime ? *State().fixedTime : std::time(nullptr);
}

void SetFixedTime(std::optional<time_t> t) {
  std::lock_guard<std::mutex> hold(State().clockLock);
  State().fixedTime = t;
}

// 64-bit FNV-1a over 8-byte words: cheap enough to run beside the writer.
uint64_t BlockHash(const unsigned char* block, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    // memcpy reads the word without an alignment demand and in the host's byte order, so hashes
    // are comparable only between hosts of the same order. A 2048-byte block takes 256 rounds and
    // leaves nothing for the tail loop.
    std::memcpy(&w, block + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ block[i]) * 0x100000001b3ull;
  return h;
}

int ReadSource(burn_source* src, unsigned char* buffer, int size) {
  // A libburn source carries either the older read or read_xt, with read left null to mark the
  // latter. NewHashingSource makes the second kind and may wrap either.
  if (src->read) return src->read(src, buffer, size);
  return src->read_xt(src, buffer, size);
}

namespace {

// State behind one hashing source. inner is an owned reference; hashes belongs to the caller and
// must outlive the source. partial keeps the start of a block that reads have not completed, and
// partialLen stays below 2048 between reads.
struct HashingData {
  burn_source* inner;
  std::vector<uint64_t>* hashes;
  unsigned char partial[2048];
  size_t partialLen = 0;
};

// Passes the inner source's bytes through unchanged and hashes them on the way. Reads need not
// line up with blocks: with two reads of 3000 bytes, the first hashes 2048 and keeps 952, the
// second takes 1096 to finish that block and keeps the remaining 1904.
int HashingRead(burn_source* bs, unsigned char* buffer, int size) {
  auto* d = static_cast<HashingData*>(bs->data);
  int n = ReadSource(d->inner, buffer, size);
  if (n <= 0) {
    // Only a real end flushes; on an error the partial block is left out. Resetting partialLen
    // stops a further read at the end from adding the block twice.
    if (n == 0 && d->partialLen > 0) {  // a last short block counts as zero-padded
      std::memset(d->partial + d->partialLen, 0, 2048 - d->partialLen);
      d->hashes->push_back(BlockHash(d->partial, 2048));
      d->partialLen = 0;
    }
    return n;
  }
  const unsigned char* p = buffer;
  size_t left = static_cast<size_t>(n);
  if (d->partialLen > 0) {
    size_t take = std::min(left, 2048 - d->partialLen);
    std::memcpy(d->partial + d->partialLen, p, take);
    d->partialLen += take;
    p += take;
    left -= take;
    if (d->partialLen == 2048) {
      d->hashes->push_back(BlockHash(d->partial, 2048));
      d->partialLen = 0;
    }
  }
  // When bytes are left at this point, partial is empty: the step above either used all of them or
  // completed its block. So whole blocks can be hashed straight from the buffer, and the rest may
  // overwrite partial.
  for (; left >= 2048; left -= 2048, p += 2048) d->hashes->push_back(BlockHash(p, 2048));
  if (left > 0) {
    std::memcpy(d->partial, p, left);
    d->partialLen = left;
  }
  return n;
}

off_t HashingSize(burn_source* bs) {
  auto* d = static_cast<HashingData*>(bs->data);
  return d->inner->get_size(d->inner);
}

int HashingSetSize(burn_source* bs, off_t size) {
  auto* d = static_cast<HashingData*>(bs->data);
  return d->inner->set_size(d->inner, size);
}

// libburn calls this when the last reference goes and then frees bs itself, so only the inner
// reference and the state are dropped here.
void HashingFree(burn_source* bs) {
  auto* d = static_cast<HashingData*>(bs->data);
  burn_source_free(d->inner);
  delete d;
}

int HashingCancel(burn_source* bs) {
  auto* d = static_cast<HashingData*>(bs->data);
  // Sources of version 0 have no cancel member, so version must be tested before cancel is read.
  // With nothing to cancel, 1 reports success.
  if (d->inner->version > 0 && d->inner->cancel) return d->inner->cancel(d->inner);
  return 1;
}

}  // namespace

burn_source* NewHashingSource(burn_source* src, std::vector<uint64_t>* hashes) {
  // Emptied first, so writing the same tree again does not append to the blocks of the earlier
  // write.
  hashes->clear();
  // Allocated with calloc because burn_source_free releases the struct with free; the zeroes also
  // leave unset members null. If it fails, src is dropped here, since the caller has already given
  // its reference away.
  auto* bs = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
  if (!bs) {
    burn_source_free(src);
    throw std::bad_alloc();
  }
  bs->refcount = 1;
  bs->read = nullptr;
  bs->read_xt = HashingRead;
  bs->get_size = HashingSize;
  bs->set_size = HashingSetSize;
  bs->free_data = HashingFree;
  bs->cancel = HashingCancel;
  bs->version = 1;
  bs->data = new HashingData{src, hashes, {}, 0};
  return bs;
}

}  // namespace starburn

using namespace starburn;

bool StarBurn_WritesRecordableMedia(const STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS& m) {
  return m.cdR || m.cdRW || m.dvdPlusR || m.dvdPlusRW || m.dvdRAM || m.dvdMinusRDL || m.dvdMinusR || m.dvdMinusRW ||
         m.bdRDL || m.bdREDL || m.bdRE || m.bdR;
}

// A second start succeeds and keeps the running backend. lock is held throughout and is not
// recursive, so nothing called from here may come back to CurrentBackend.
EXCEPTION_NUMBER StarBurn_UpStartEx(STARBURN_ERROR* error) {
  return Run(error, [&] {
    std::lock_guard<std::mutex> hold(State().lock);
    if (State().backend) return;
    std::unique_ptr<Backend> b = State().scripted ? NewScriptedBackend(State().scripted)
                                                  : NewLibburnBackend(PseudoDrivesFromEnvironment());
    b->Start();
    // Published only after Start returned, so a failed start leaves the kit not started and b
    // destroys the backend.
    State().backend = std::move(b);
  });
}

// The pointer is moved out under the lock and stopped outside it. From that moment CurrentBackend
// fails, and a second call finds null and does nothing. A failing stop is swallowed, because there
// is no result to report it in.
void StarBurn_DownShut() {
  std::shared_ptr<Backend> b;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    b = std::move(State().backend);
  }
  if (b) try {
      b->Stop();
    } catch (...) {
    }
}

EXCEPTION_NUMBER StarBurn_FindDevice(STARBURN_ERROR* error, PCALLBACK callback, void* context) {
  return Run(error, [&] {
    auto names = CurrentBackend()->Names();
    // targetId is one byte, so the list is cut at 256: index 256 would wrap to 0 and name the
    // first drive again. The index is what NameAt expects back.
    for (size_t i = 0; i < names.size() && i < 256; ++i) {
      STARBURN_DEVICE_ADDRESS a{0, 0, static_cast<BYTE>(i), 0};
      if (callback) callback(CN_DEVICE_PROBE, context, &a, nullptr);
    }
  });
}

EXCEPTION_NUMBER StarBurn_GetDeviceNameByDeviceAddress(STARBURN_ERROR* error, BYTE port, BYTE bus, BYTE targetId,
                                                       BYTE lun, char* name, ULONG cap) {
  return Run(error, [&] {
    if (!name || cap == 0) Fail(EN_INVALID_PARAMETER, "No place for the name.");
    // The prefix goes before the backend's name: /dev/sr0 comes out as \\.\/dev/sr0. snprintf cuts
    // to cap - 1 characters and terminates.
    std::snprintf(name, cap, "\\\\.\\%s", NameAt(port, bus, targetId, lun).c_str());
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Create(void** grabber, STARBURN_ERROR* error, PCALLBACK callback,
                                                   void* context, BYTE port, BYTE bus, BYTE targetId, BYTE lun,
                                                   ULONG cacheSizeInMB, BOOL load) {
  std::string name;
  EXCEPTION_NUMBER n = Run(error, [&] { name = NameAt(port, bus, targetId, lun); });
  if (n != EN_SUCCESS) return n;
  return Open(grabber, error, callback, context, name, cacheSizeInMB, load);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CreateEx(void** grabber, STARBURN_ERROR* error, PCALLBACK callback,
                                                     void* context, const char* deviceName, ULONG cacheSizeInMB,
                                                     BOOL load) {
  // A null name becomes empty text, since std::string cannot be built from null.
  return Open(grabber, error, callback, context, deviceName ? deviceName : "", cacheSizeInMB, load);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CreateExEx(void** grabber, STARBURN_ERROR* error, PCALLBACK callback,
                                                       void* context, const WCHAR* deviceName, ULONG cacheSizeInMB,
                                                       BOOL load) {
  return Open(grabber, error, callback, context, win32::ToUtf8(deviceName), cacheSizeInMB, load);
}

void StarBurn_CdvdBurnerGrabber_Release(void* grabber) {
  try {
    delete static_cast<Grabber*>(grabber);
  } catch (...) {
  }
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDeviceInformation(void* grabber, STARBURN_ERROR* error, char* vendorId,
                                                                 char* productId, char* revision) {
  return Run(error, [&] {
    DeviceInfo info = DriveOf(grabber).Info();
    CopyOut(vendorId, info.vendor);
    CopyOut(productId, info.product);
    CopyOut(revision, info.revision);
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(void* grabber, STARBURN_ERROR* error,
                                                                LONG* discType) {
  return Run(error, [&] {
    // The value is read into a local before it is stored, so a failure leaves the caller's
    // variable as it was. The device queries below work the same way; a null output is skipped
    // while the query still runs.
    LONG t = DriveOf(grabber).DiscType();
    if (discType) *discType = t;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_IsDiscBlank(void* grabber, STARBURN_ERROR* error, BOOL* blank) {
  return Run(error, [&] {
    bool b = DriveOf(grabber).IsBlank();
    if (blank) *blank = b;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace(void* grabber, STARBURN_ERROR* error,
                                                             ULONGLONG* freeBytes) {
  return Run(error, [&] {
    ULONGLONG v = DriveOf(grabber).FreeBytes();
    if (freeBytes) *freeBytes = v;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetRecordedSize(void* grabber, STARBURN_ERROR* error,
                                                            ULONGLONG* recordedBytes) {
  return Run(error, [&] {
    ULONGLONG v = DriveOf(grabber).RecordedBytes();
    if (recordedBytes) *recordedBytes = v;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetTrackInformation(void* grabber, STARBURN_ERROR* error,
                                                                STARBURN_TRACK_INFORMATION* info) {
  return Run(error, [&] {
    auto v = DriveOf(grabber).TrackInformation();
    if (info) *info = v;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetDiscInformation(void* grabber, STARBURN_ERROR* error,
                                                               STARBURN_DISC_INFORMATION* info) {
  return Run(error, [&] {
    auto v = DriveOf(grabber).DiscInformation();
    if (info) *info = v;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetVolumeLabel(void* grabber, STARBURN_ERROR* error, WCHAR* label,
                                                           ULONG cap) {
  return Run(error, [&] {
    auto v = DriveOf(grabber).VolumeLabel();
    if (label) win32::StrCopy(label, cap, v);
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetAdvancedSupportedMediaFormats(
    void* grabber, STARBURN_ERROR* error, STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS* media) {
  return Run(error, [&] {
    auto v = DriveOf(grabber).SupportedMedia();
    // Set here so that it holds for whichever backend answered. The caller's own size is not
    // consulted, so media must point to a whole struct.
    v.size = sizeof(v);
    if (media) *media = v;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes(void* grabber, STARBURN_ERROR* error,
                                                                     BOOL* trackAtOnce, BOOL* sessionAtOnce,
                                                                     BOOL* discAtOncePQ, BOOL* discAtOnceRawPW) {
  return Run(error, [&] {
    WriteModes m = DriveOf(grabber).Modes();
    if (trackAtOnce) *trackAtOnce = m.tao;
    if (sessionAtOnce) *sessionAtOnce = m.sao;
    if (discAtOncePQ) *discAtOncePQ = m.daoPQ;
    if (discAtOnceRawPW) *discAtOnceRawPW = m.daoRawPW;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SetSpeeds(void* grabber, STARBURN_ERROR* error, ULONG readKBps,
                                                      ULONG writeKBps) {
  return Run(error, [&] { DriveOf(grabber).SetSpeeds(readKBps, writeKBps); });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetSpeeds(void* grabber, STARBURN_ERROR* error, ULONG* currentRead,
                                                      ULONG* maximumRead, ULONG* currentWrite, ULONG* maximumWrite) {
  return Run(error, [&] {
    Speeds s = DriveOf(grabber).GetSpeeds();
    if (currentRead) *currentRead = s.currentRead;
    if (maximumRead) *maximumRead = s.maximumRead;
    if (currentWrite) *currentWrite = s.currentWrite;
    if (maximumWrite) *maximumWrite = s.maximumWrite;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TestUnitReady(void* grabber, STARBURN_ERROR* error) {
  return Run(error, [&] { DriveOf(grabber).TestUnitReady(); });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Blank(void* grabber, STARBURN_ERROR* error, BOOL fast) {
  return Run(error, [&] {
    Drive& d = DriveOf(grabber);
    Progress p = static_cast<Grabber*>(grabber)->progress();
    // A throw from Blank skips the end event, so a callback cannot count on CN_BLANK_END; the
    // returned number tells how it ended. StarBurn_CdvdBurnerGrabber_CloseSession behaves alike.
    p.Raise(CN_BLANK_BEGIN);
    d.Blank(fast != 0, p);
    p.Raise(CN_BLANK_END);
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Eject(void* grabber, STARBURN_ERROR* error) {
  return Run(error, [&] { DriveOf(grabber).Eject(); });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_Load(void* grabber, STARBURN_ERROR* error) {
  return Run(error, [&] { DriveOf(grabber).Load(); });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_GetBUP(void* grabber, STARBURN_ERROR* error, BOOL* enabled,
                                                   BOOL* supported) {
  return Run(error, [&] {
    Drive& d = DriveOf(grabber);
    bool s = d.BupSupported(), e = d.BupEnabled();
    if (enabled) *enabled = e;
    if (supported) *supported = s;
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SetBUP(void* grabber, STARBURN_ERROR* error, BOOL enable) {
  return Run(error, [&] { DriveOf(grabber).SetBup(enable != 0); });
}

EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Create(void** tree, STARBURN_ERROR* error, PCALLBACK callback,
                                                 void* context, BOOL joliet) {
  return Run(error, [&] {
    if (!tree) Fail(EN_INVALID_PARAMETER, "No place for the tree.");
    *tree = nullptr;
    CurrentBackend();  // libisofs is ready only in a started kit
    *tree = NewTree(callback, context, joliet != 0);
  });
}

EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Add(void* tree, STARBURN_ERROR* error, const char* path) {
  return Run(error, [&] {
    if (!tree || !path || !*path) Fail(EN_INVALID_PARAMETER, "No tree or no path.");
    TreeAdd(static_cast<Tree*>(tree), path);
  });
}

// There is no error slot, so a null tree and a failure both come back as 0, as in
// StarBurn_ISO9660FileTree_GetSizeInUCHARs.
ULONG StarBurn_ISO9660FileTree_GetDepth(void* tree) {
  try {
    return tree ? TreeDepth(static_cast<Tree*>(tree)) : 0;
  } catch (...) {
    return 0;
  }
}

EXCEPTION_NUMBER StarBurn_ISO9660FileTree_BuildImage(void* tree, STARBURN_ERROR* error, ULONG depth,
                                                     const char* volumeLabel, const char* publisher,
                                                     const char* application) {
  return Run(error, [&] {
    if (!tree) Fail(EN_INVALID_PARAMETER, "No tree.");
    TreeBuild(static_cast<Tree*>(tree), volumeLabel ? volumeLabel : "", publisher ? publisher : "",
              application ? application : "");
  });
}

ULONGLONG StarBurn_ISO9660FileTree_GetSizeInUCHARs(void* tree) {
  try {
    return tree ? TreeSize(static_cast<Tree*>(tree)) : 0;
  } catch (...) {
    return 0;
  }
}

EXCEPTION_NUMBER StarBurn_ISO9660FileTree_Read(void* tree, STARBURN_ERROR* error, void* buffer, ULONG size,
                                               ULONG* read) {
  return Run(error, [&] {
    // Zeroed first, so that a caller looping on the count sees 0 after a failure. A null buffer is
    // accepted only with size 0.
    if (read) *read = 0;
    if (!tree || (!buffer && size)) Fail(EN_INVALID_PARAMETER, "No tree or no buffer.");
    ULONG n = TreeRead(static_cast<Tree*>(tree), buffer, size);
    if (read) *read = n;
  });
}

EXCEPTION_NUMBER StarBurn_ISO9660FileTree_SeekToBegin(void* tree, STARBURN_ERROR* error) {
  return Run(error, [&] {
    if (!tree) Fail(EN_INVALID_PARAMETER, "No tree.");
    TreeSeekToBegin(static_cast<Tree*>(tree));
  });
}

void StarBurn_ISO9660FileTree_Destroy(void* tree) {
  try {
    DeleteTree(static_cast<Tree*>(tree));
  } catch (...) {
  }
}

// Uses the same kind as StarBurn_CdvdBurnerGrabber_SessionAtOnce: WriteKind has no separate
// disc-at-once value, so for the drive both are the same write.
EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromTree(void* grabber, STARBURN_ERROR* error, void* tree) {
  return WriteTree(grabber, error, tree, WriteKind::SessionAtOnce);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(void* grabber, STARBURN_ERROR* error,
                                                                    void* tree) {
  return WriteTree(grabber, error, tree, WriteKind::RawPW);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree(void* grabber, STARBURN_ERROR* error, void* tree) {
  return WriteTree(grabber, error, tree, WriteKind::TrackAtOnce);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromFile(void* grabber, STARBURN_ERROR* error,
                                                                 const char* imagePath) {
  return WriteFile(grabber, error, imagePath, WriteKind::SessionAtOnce);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(void* grabber, STARBURN_ERROR* error,
                                                                const char* imagePath) {
  return WriteFile(grabber, error, imagePath, WriteKind::TrackAtOnce);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_SessionAtOnce(void* grabber, STARBURN_ERROR* error,
                                                          const STARBURN_SESSION* session) {
  // Failing inside Run fills error in the usual way. After this check a tree takes precedence over
  // imagePath, and with both null WriteFile reports the missing file.
  if (!session) return Run(error, [] { Fail(EN_INVALID_PARAMETER, "No session."); });
  if (session->tree) return WriteTree(grabber, error, session->tree, WriteKind::SessionAtOnce);
  return WriteFile(grabber, error, session->imagePath, WriteKind::SessionAtOnce);
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_CloseSession(void* grabber, STARBURN_ERROR* error) {
  return Run(error, [&] {
    Drive& d = DriveOf(grabber);
    Progress p = static_cast<Grabber*>(grabber)->progress();
    p.Raise(CN_CLOSE_SESSION_BEGIN);
    d.CloseSession();
    p.Raise(CN_CLOSE_SESSION_END);
  });
}

EXCEPTION_NUMBER StarBurn_CdvdBurnerGrabber_VerifyTree(void* grabber, STARBURN_ERROR* error, void* tree,
                                                       LONG* failedLba) {
  // Set outside Run so that it also holds for rejected arguments: -1 with a failing number means
  // that no differing block was found.
  if (failedLba) *failedLba = -1;
  return Run(error, [&] {
    if (!tree) Fail(EN_INVALID_PARAMETER, "No tree.");
    Drive& d = DriveOf(grabber);
    // A reference into the tree, not a copy, so the tree must not be written or destroyed while
    // the verification runs.
    const auto& hashes = TreeHashes(static_cast<Tree*>(tree));
    if (hashes.empty()) Fail(EN_INVALID_PARAMETER, "The tree was not written.");
    Progress p = static_cast<Grabber*>(grabber)->progress();
    p.Raise(CN_VERIFY_BEGIN);
    auto bad = d.Verify(hashes, p);
    // Raised for a mismatch too, since Verify returns the block rather than throwing; the failure
    // follows afterwards.
    p.Raise(CN_VERIFY_END);
    if (bad) {
      if (failedLba) *failedLba = *bad;
      Fail(EN_VERIFY_MISMATCH, "Block " + std::to_string(*bad) + " differs from what was written.");
    }
  });
}
