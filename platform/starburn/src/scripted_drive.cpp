// The scripted kit: drives whose answers come from a script the tests
// write, behind the same calls as the libburn drives.
#include <libburn/libburn.h>

#include "internal.h"
#include "starburn/ScriptedKit.h"
#include "win32/wstring.h"

using namespace burn;

namespace starburn {
namespace {

// Answers drive calls from the kit's script entry for one drive name. Calls that consult the
// script go through With, or through WithDisc when they also need a disc. The state of the disc
// lives in the script, so two handles on one name see the same disc, while the chosen speeds and
// the BUP flag belong to the handle.
class ScriptedDriveHandle : public Drive {
 private:
  // The entry is looked up again on each call instead of being kept as a pointer, so a drive taken
  // out of the script gives EN_DEVICE_FAILED. f runs with the lock held, and std::mutex is not
  // recursive, so f must not call With again.
  template <typename F>
  auto With(const char* call, F&& f) {
    std::lock_guard<std::mutex> hold(kit_->lock);
    ScriptedDrive* d = kit_->Find(name_);
    if (!d) Fail(EN_DEVICE_FAILED, "The drive went away.");
    if (d->failing.count(call)) Fail(EN_DEVICE_FAILED, std::string("Scripted failure of ") + call + ".", 5);
    return f(*d);
  }
  // A scripted failure wins over a missing disc, because With tests the failing set before this
  // lambda runs.
  template <typename F>
  auto WithDisc(const char* call, F&& f) {
    return With(call, [&](ScriptedDrive& d) {
      if (d.discType == DISC_TYPE_NO_MEDIA) Fail(EN_NO_MEDIUM, "No disc in the drive.", 2);
      return f(d);
    });
  }

 public:
  ScriptedDriveHandle(std::shared_ptr<ScriptedKit> kit, std::string name) : kit_(std::move(kit)), name_(std::move(name)) {}

  DeviceInfo Info() override {
    return With("GetDeviceInformation", [](ScriptedDrive& d) { return DeviceInfo{d.vendor, d.product, d.revision}; });
  }
  LONG DiscType() override {
    return With("GetInsertedDiscType", [](ScriptedDrive& d) { return d.discType; });
  }
  bool IsBlank() override {
    return WithDisc("IsDiscBlank", [](ScriptedDrive& d) { return d.blank; });
  }
  ULONGLONG FreeBytes() override {
    return WithDisc("GetDiscFreeSpace", [](ScriptedDrive& d) { return d.freeBytes; });
  }
  ULONGLONG RecordedBytes() override {
    return WithDisc("GetRecordedSize", [](ScriptedDrive& d) { return d.recordedBytes; });
  }
  STARBURN_TRACK_INFORMATION TrackInformation() override {
    return WithDisc("GetTrackInformation", [](ScriptedDrive& d) {
      // Sizes become whole 2048-byte blocks, rounded down: 5000 recorded bytes count as 2.
      return STARBURN_TRACK_INFORMATION{d.blank, d.blank, static_cast<ULONG>(d.freeBytes / 2048),
                                        static_cast<ULONG>(d.recordedBytes / 2048), 1};
    });
  }
  STARBURN_DISC_INFORMATION DiscInformation() override {
    return WithDisc("GetDiscInformation", [](ScriptedDrive& d) {
      return STARBURN_DISC_INFORMATION{d.erasable, static_cast<BYTE>(d.blank ? 0 : 2), static_cast<BYTE>(d.blank ? 0 : 3)};
    });
  }
  // Uses With rather than WithDisc, so an empty drive does not raise EN_NO_MEDIUM here.
  std::u16string VolumeLabel() override {
    return With("GetVolumeLabel", [](ScriptedDrive& d) { return d.blank ? std::u16string() : d.volumeLabel; });
  }
  STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS SupportedMedia() override {
    return With("GetAdvancedSupportedMediaFormats", [](ScriptedDrive& d) { return d.media; });
  }
  WriteModes Modes() override {
    return With("ProbeSupportedWriteModes",
                [](ScriptedDrive& d) { return WriteModes{d.tao, d.sao, d.daoPQ, d.daoRawPW}; });
  }
  // Requests above the drive's maximum are cut down to it: 10000 on a drive with maxReadKBps of
  // 8000 stores 8000. A writeSpeedAfter hook replaces that cut for writing, and it runs under the
  // kit's lock.
  void SetSpeeds(ULONG readKBps, ULONG writeKBps) override {
    With("SetSpeeds", [&](ScriptedDrive& d) {
      readSpeed_ = readKBps == CDVD_SPEED_IS_KBPS_MAXIMUM ? d.maxReadKBps : std::min(readKBps, d.maxReadKBps);
      if (writeKBps == CDVD_SPEED_IS_KBPS_MAXIMUM)
        writeSpeed_ = d.maxWriteKBps;
      else
        writeSpeed_ = d.writeSpeedAfter ? d.writeSpeedAfter(writeKBps) : std::min(writeKBps, d.maxWriteKBps);
      return 0;
    });
  }
  Speeds GetSpeeds() override {
    return With("GetSpeeds", [&](ScriptedDrive& d) {
      // A stored speed of 0 counts as not set, and the drive's maximum is reported in its place.
      return Speeds{readSpeed_ ? readSpeed_ : d.maxReadKBps, d.maxReadKBps, writeSpeed_ ? writeSpeed_ : d.maxWriteKBps,
                    d.maxWriteKBps};
    });
  }
  void TestUnitReady() override {
    WithDisc("TestUnitReady", [](ScriptedDrive&) { return 0; });
  }
  // Finishes at once without raising progress. Erasing a disc that is already blank succeeds too
  // and is counted in blanks.
  void Blank(bool, const Progress&) override {
    WithDisc("Blank", [](ScriptedDrive& d) {
      if (!d.erasable) Fail(EN_NOT_SUPPORTED, "The disc cannot be erased.");
      d.blank = true;
      d.recordedBytes = 0;
      ++d.blanks;
      return 0;
    });
  }
  void Eject() override {
    With("Eject", [](ScriptedDrive& d) { return ++d.ejects; });
  }
  void Load() override {
    With("Load", [](ScriptedDrive& d) { return ++d.loads; });
  }
  bool BupSupported() override {
    return With("GetBUP", [](ScriptedDrive&) { return true; });
  }
  // The flag changes inside With, so a scripted failure leaves the old value in place.
  void SetBup(bool enable) override {
    With("SetBUP", [&](ScriptedDrive&) { return bup_ = enable; });
  }
  // Reads the handle's own flag without the lock or the script, so neither a scripted failure nor
  // a lost drive affects it.
  bool BupEnabled() override { return bup_; }

  void Write(WriteKind kind, Track track, ULONG, const Progress& progress) override {
    // Takes ownership of the track's source before anything can fail, so it is freed on each way
    // out, including the failures below.
    std::unique_ptr<burn_source, void (*)(burn_source*)> src(track.source, [](burn_source* s) { burn_source_free(s); });
    WithDisc("Write", [&](ScriptedDrive& d) {
      if (!d.blank) Fail(EN_WRITE_FAILED, "The disc is not blank.");
      // The mode is noted before any data is read, so a write that breaks off later is still
      // listed while the disc stays blank.
      d.writes.push_back(kind == WriteKind::TrackAtOnce ? "TAO" : kind == WriteKind::RawPW ? "RAW" : "SAO");
      return 0;
    });
    // Reads the whole track, as a drive would take it, outside the script's lock.
    std::vector<unsigned char> buf(64 * 1024);
    ULONGLONG done = 0;
    progress.Write(track.size, 0);
    while (done < track.size) {
      // Limits each request to the buffer and to what is left: a track of 150000 bytes is asked
      // for as 65536, 65536 and 18928. A short read just leads to another round.
      int want = static_cast<int>(std::min<ULONGLONG>(buf.size(), track.size - done));
      int n = ReadSource(src.get(), buf.data(), want);
      if (n <= 0) Fail(EN_WRITE_FAILED, "The track ended early.");
      done += static_cast<ULONGLONG>(n);
      progress.Write(track.size, done);
    }
    // The lock was released during the reading, so the drive is looked up again; one removed
    // meanwhile fails here. The disc changes only once the whole track has arrived.
    With("Write", [&](ScriptedDrive& d) {
      d.blank = false;
      d.recordedBytes = done;
      d.bytesWritten += done;
      return 0;
    });
  }
  void CloseSession() override {
    WithDisc("CloseSession", [](ScriptedDrive&) { return 0; });
  }
  std::optional<LONG> Verify(const std::vector<uint64_t>& hashes, const Progress& progress) override {
    auto bad = WithDisc("VerifyTree", [](ScriptedDrive& d) { return d.verifyBadLba; });
    LONG percent = 100;
    // The scripted block counts as bad only when it lies within the hashes: with 100 of them, 99
    // is returned, while -1 or 100 passes. Only the number of hashes matters, not their values.
    if (bad >= 0 && static_cast<size_t>(bad) < hashes.size()) return bad;
    progress.Raise(CN_CDVD_VERIFY_PROGRESS, &percent);
    return std::nullopt;
  }

 private:
  std::shared_ptr<ScriptedKit> kit_;
  std::string name_;
  // Zero until SetSpeeds stores a value.
  ULONG readSpeed_ = 0, writeSpeed_ = 0;
  bool bup_ = false;
};

// Lists and opens the kit's drives, and starts and stops the image library along with itself. The
// kit is shared with the opened handles, so they keep it alive after the backend is gone.
class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(std::shared_ptr<ScriptedKit> kit) : kit_(std::move(kit)) {}
  void Start() override {
    std::lock_guard<std::mutex> hold(kit_->lock);
    // Fails before the image library is touched.
    if (kit_->startFails) Fail(EN_NOT_STARTED, "Scripted start-up failure.");
    TreeLibraryStart(true);
  }
  void Stop() override { TreeLibraryStop(); }
  std::vector<std::string> Names() override {
    std::lock_guard<std::mutex> hold(kit_->lock);
    std::vector<std::string> names;
    for (const auto& d : kit_->drives) names.push_back(d.name);
    return names;
  }
  std::unique_ptr<Drive> Open(const std::string& name, bool) override {
    std::lock_guard<std::mutex> hold(kit_->lock);
    ScriptedDrive* d = kit_->Find(name);
    // An unknown name and a drive scripted not to open give the same error. The opens flag is
    // tested here and not in later calls on the handle.
    if (!d || !d->opens) Fail(EN_DEVICE_OPEN_FAILED, "Cannot open the drive '" + name + "'.", 2);
    return std::make_unique<ScriptedDriveHandle>(kit_, name);
  }

 private:
  std::shared_ptr<ScriptedKit> kit_;
};

}  // namespace

std::unique_ptr<Backend> NewScriptedBackend(std::shared_ptr<ScriptedKit> kit) {
  return std::make_unique<ScriptedBackend>(std::move(kit));
}

}  // namespace starburn
