#pragma once
// The kit's inside: one drive interface with a libburn and a scripted
// implementation, the image tree, and failures carried as exceptions
// until a flat call turns them into an exception number.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "starburn/StarBurn.h"

namespace burn {
struct burn_source;
}

namespace starburn {

struct KitFailure {
  EXCEPTION_NUMBER number;
  LONG status;
  std::string text;
};

[[noreturn]] void Fail(EXCEPTION_NUMBER number, std::string text, LONG status = 0);

// A track to write: a libburn byte source of a known size, and where the
// per-block hashes of what went out are kept (may be null).
struct Track {
  burn::burn_source* source = nullptr;  // one reference, owned
  ULONGLONG size = 0;
  std::vector<uint64_t>* hashes = nullptr;
};
// Wraps src (taking its reference) so that every 2048-byte block read
// through it is hashed into *hashes.
burn::burn_source* NewHashingSource(burn::burn_source* src, std::vector<uint64_t>* hashes);
uint64_t BlockHash(const unsigned char* block, size_t size);
// Reads one chunk through a source, whatever its version; <0 on failure.
int ReadSource(burn::burn_source* src, unsigned char* buffer, int size);

enum class WriteKind { SessionAtOnce, TrackAtOnce, RawPW };

struct Progress {
  PCALLBACK callback = nullptr;
  void* context = nullptr;
  void Raise(LONG event, void* special1 = nullptr, void* special2 = nullptr) const {
    if (callback) callback(event, context, special1, special2);
  }
  void Write(ULONGLONG total, ULONGLONG done) const { Raise(CN_CDVD_WRITE_PROGRESS, &total, &done); }
};

struct Speeds {
  ULONG currentRead, maximumRead, currentWrite, maximumWrite;
};
struct WriteModes {
  bool tao, sao, daoPQ, daoRawPW;
};
struct DeviceInfo {
  std::string vendor, product, revision;
};

class Drive {
 public:
  virtual ~Drive() = default;
  virtual DeviceInfo Info() = 0;
  virtual LONG DiscType() = 0;
  virtual bool IsBlank() = 0;
  virtual ULONGLONG FreeBytes() = 0;
  virtual ULONGLONG RecordedBytes() = 0;
  virtual STARBURN_TRACK_INFORMATION TrackInformation() = 0;
  virtual STARBURN_DISC_INFORMATION DiscInformation() = 0;
  virtual std::u16string VolumeLabel() = 0;
  virtual STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS SupportedMedia() = 0;
  virtual WriteModes Modes() = 0;
  virtual void SetSpeeds(ULONG readKBps, ULONG writeKBps) = 0;
  virtual Speeds GetSpeeds() = 0;
  virtual void TestUnitReady() = 0;
  virtual void Blank(bool fast, const Progress& progress) = 0;
  virtual void Eject() = 0;
  virtual void Load() = 0;
  virtual bool BupSupported() = 0;
  virtual void SetBup(bool enable) = 0;
  virtual bool BupEnabled() = 0;
  // Takes the track's source reference.
  virtual void Write(WriteKind kind, Track track, ULONG cacheMB, const Progress& progress) = 0;
  virtual void CloseSession() = 0;
  // The first block whose hash differs, or none.
  virtual std::optional<LONG> Verify(const std::vector<uint64_t>& hashes, const Progress& progress) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual std::vector<std::string> Names() = 0;
  virtual std::unique_ptr<Drive> Open(const std::string& name, bool load) = 0;
};

std::unique_ptr<Backend> NewLibburnBackend(std::vector<std::string> pseudoDrives);
std::unique_ptr<Backend> NewScriptedBackend(std::shared_ptr<struct ScriptedKit> kit);

// Image trees.
class Tree;
Tree* NewTree(PCALLBACK callback, void* context, bool joliet);
void DeleteTree(Tree* tree);
void TreeAdd(Tree* tree, const std::string& path);
ULONG TreeDepth(Tree* tree);
void TreeBuild(Tree* tree, const std::string& label, const std::string& publisher, const std::string& application);
ULONGLONG TreeSize(Tree* tree);
ULONG TreeRead(Tree* tree, void* buffer, ULONG size);
void TreeSeekToBegin(Tree* tree);
// A fresh source of the whole image that records its block hashes in the tree.
Track TreeTrack(Tree* tree);
const std::vector<uint64_t>& TreeHashes(Tree* tree);

// The image file writer's track (hashes not kept).
Track FileTrack(const std::string& path);

// libisofs settings the kit relies on (messages kept quiet, UTF-8 names);
// init starts libisofs itself, for a kit without libisoburn.
void TreeLibraryStart(bool init);
void TreeLibraryStop();

}  // namespace starburn
