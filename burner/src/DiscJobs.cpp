// The disc jobs. Each logs its steps and every failing kit call, releases
// what it holds and returns 1 on success, 0 on failure.
#include "DiscJobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "qvlog.h"
#include "win32/freespace.h"
#include "win32/wstring.h"

namespace {

// Used only when the caller passes a null volume label; an empty label is a value of its own and
// goes to the kit as it is.
const char kDefaultLabel[] = "Brentiax DVD";
const char kPublisher[] = "Brentiax Discwright Studio";
const char kApplication[] = "Brentiax Discwright";

// Owns a kit tree or drive for the length of a job.
struct TreeHold {
  // Stays null until the kit fills it through its address, so a failed create leaves nothing to
  // destroy.
  void* tree = nullptr;
  ~TreeHold() {
    if (tree) StarBurn_ISO9660FileTree_Destroy(tree);
  }
};
// In BurnData this is declared after the TreeHold. Locals die in reverse order, so an early return
// releases the drive before the tree it may have been given.
struct DriveHold {
  void* drive = nullptr;
  ~DriveHold() {
    if (drive) StarBurn_CdvdBurnerGrabber_Release(drive);
  }
};

// The image texts, in the kit's narrow form (UTF-8 here).
std::string Narrow(const WCHAR* s, size_t cap = MAX_PATH - 1) {
  // The cap counts UTF-8 bytes, not characters, so a label in accented or Asian script reaches it
  // with fewer letters.
  std::string out = win32::ToUtf8(s);
  if (out.size() > cap) out.resize(cap);
  return out;
}

std::string CTimeText() {
  // ctime_r needs room for at least 26 bytes and ends its text with a newline, so the log lines
  // that print it get a line break before their own.
  time_t now = std::time(nullptr);
  char text[64] = {};
  ctime_r(&now, text);
  return text;
}

// Adds every path under the root; false after logging the failure.
bool AddPaths(void* tree, const WCHAR* const* paths, int count, bool burnJob) {
  // Paths go in by order of the array and the first failure stops the loop. The paths already
  // added stay in the tree, which the caller's TreeHold then destroys.
  for (int i = 0; i < count; ++i) {
    // A path is never cut: a shortened path would name another file.
    std::string path = win32::ToUtf8(paths[i]);
    STARBURN_ERROR e;
    EXCEPTION_NUMBER n = StarBurn_ISO9660FileTree_Add(tree, &e, path.c_str());
    if (n != EN_SUCCESS) {
      // burnJob changes the wording of the log and nothing else; both jobs add paths in the same
      // way.
      if (burnJob) {
        LogKitFailure("Burn Data: StarBurn_ISO9660FileTree_Add() ", n, e);
      } else {
        std::string prefix = "StarBurn_ISO9660FileTree_Add(" + path + ") #1 ";
        LogKitFailure(prefix.c_str(), n, e);
      }
      return false;
    }
    if (burnJob)
      OrvoPrintfTextA("Burn Data: Succeed to Add file Tree(%s)", path.c_str());
    else
      OrvoPrintfTextA("StarBurn_ISO9660FileTree_Add(%s) #1 succeed.", path.c_str());
  }
  return true;
}

void LogDepthWarning(ULONG depth) {
  // The limit itself is allowed: with kMaxTreeLevel at 8, depth 8 is silent and depth 9 warns. The
  // warning stops nothing, and the callers go on to build with the depth they measured.
  if (depth > static_cast<ULONG>(kMaxTreeLevel))
    OrvoPrintfTextA("Warning: Tree level exceeds allowed %d, image may be unusable!!!", kMaxTreeLevel);
}

EXCEPTION_NUMBER BuildImage(void* tree, ULONG depth, const WCHAR* volumeLabel, STARBURN_ERROR& e) {
  // The error record belongs to the caller, because each job logs a failed build in its own words.
  // The depth has to be measured after the last path was added.
  std::string label = volumeLabel ? Narrow(volumeLabel) : kDefaultLabel;
  return StarBurn_ISO9660FileTree_BuildImage(tree, &e, depth, label.c_str(), kPublisher, kApplication);
}

// The image file: written under a temporary name beside the target and
// renamed over it only when complete.
class ImageFile {
 public:
  // Only stores the name; the disk is not touched before Create.
  explicit ImageFile(std::string target) : target_(std::move(target)) {}
  // An image that was not committed disappears here, on whichever return the job takes, and a file
  // that already stood at the target keeps its content. After a successful Commit both conditions
  // are false and nothing is done.
  ~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  bool Create() {
    // The temporary file sits in the target's own folder, so that the later rename stays within
    // one file system; rename cannot move a file across two. For "/data/a.iso" the pattern is
    // "/data/a.iso.partXXXXXX", and mkstemp replaces the six X's to get an unused name.
    std::string pattern = target_ + ".partXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the chosen name into its argument, so it needs a modifiable array with a
    // terminating zero, not the string's constant text.
    name.push_back(0);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return false;
    // Recorded only once the file exists, so that after a failed Create the destructor has nothing
    // to unlink. mkstemp opens the file for its owner alone, and the mode set next lets others
    // read the finished image.
    temp_ = name.data();
    ::fchmod(fd_, 0644);
    return true;
  }
  bool Write(const unsigned char* data, size_t size) {
    // write may accept less than it was given, so the loop continues from where it stopped: if
    // 40000 of 65536 bytes are taken, the next round offers the other 25536.
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      // A signal that arrives before any byte is written is no error, and the same piece is
      // offered again.
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as failure too; otherwise a descriptor that takes nothing would keep the loop
      // running for ever.
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
      written_ += static_cast<off_t>(n);
    }
    // Start writing back what is done while the image is still being made,
    // so that the final sync has little left to wait for.
    if (written_ - flushed_ >= kWriteBackStep) {
      ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
      // Moves on whatever sync_file_range returned, since that call is just a head start. Whether
      // the data reached the disk is decided by fsync in Commit.
      flushed_ = written_;
    }
    return true;
  }
  // Flushes, closes and puts the file in place.
  bool Commit() {
    // The sync comes before the rename, so that the target name is not given to an image whose
    // data is still unwritten.
    bool ok = ::fsync(fd_) == 0;
    // close stands left of the && so that it runs even after a failed fsync; swapping the operands
    // would leave the descriptor open.
    ok = ::close(fd_) == 0 && ok;
    // Cleared whatever close returned, because a second close in the destructor could hit a
    // descriptor number that has been reused meanwhile.
    fd_ = -1;
    // rename replaces an existing target in one step. On failure temp_ keeps its name, and the
    // destructor removes the file.
    if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    return true;
  }

 private:
  // 8 MiB, or 128 full chunks of 64 KiB, between two write-back requests.
  static constexpr off_t kWriteBackStep = 8 << 20;
  std::string target_, temp_;
  int fd_ = -1;
  // Total bytes written, and the offset up to which write-back was requested. flushed_ never
  // passes written_, and their difference is the range handed over next.
  off_t written_ = 0, flushed_ = 0;
};

// False, with the disk-full line on the standard output, when an image of
// size bytes cannot fit into free bytes at where (a folder or a drive).
bool ImageFits(ULONGLONG size, ULONGLONG free, const std::string& where) {
  // An exact fit passes: size 1000 into 1000 free bytes is accepted, 1001 is not.
  if (size <= free) return true;
  std::printf("ERROR: Disk Full, %lld UCHARs of ISO9660/Joliet image will not fit into %lld UCHARs of free "
              "space in '%s'!!!\n",
              static_cast<long long>(size), static_cast<long long>(free), where.c_str());
  std::fflush(stdout);
  return false;
}

// The folder whose free space an image path uses.
std::u16string ImageFolder(const std::u16string& path) {
  // Only a forward slash separates folders here. "a.iso" gives ".", "/a.iso" gives "/", and
  // "/data/img/a.iso" gives "/data/img"; without the middle case the root would come out as an
  // empty name.
  size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return u".";
  return slash == 0 ? u"/" : path.substr(0, slash);
}

}  // namespace

// Returns 1 both after an erase and for a disc that was blank already. The checks run from the
// cheapest to the one that changes the disc, so a failure before the Blank call leaves the content
// as it was.
int EraseDisc(CDeviceFinder& finder, int index, NotifyCallback callback, void* user) {
  tagBurnerRecord r;
  if (!finder.Record(index, r)) {
    OrvoPrintfTextA("Error burner index.");
    return 0;
  }
  OrvoPrintfTextA("Begin to Start Erase Disc.");
  OrvoPrintfTextA("Erasing the disc in fast mode...");
  finder.LogDetails(r);
  // Set before the drive is opened, because from then on the kit may call DeviceCallback, which
  // gets the finder as its context and finds the host's callback there.
  finder.SetJobCallback(callback, user);
  DriveHold drive;
  // The load argument is 1 here, while BurnData passes 0. OpenDrive logs its own failures, so a
  // null drive needs no further line.
  drive.drive = finder.OpenDrive(r, DeviceCallback, &finder, 1, "Erase Disc: ", "() ");
  if (!drive.drive) return 0;
  STARBURN_ERROR e;
  BOOL blank = FALSE;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_IsDiscBlank(drive.drive, &e, &blank);
  if (n != EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_IsDiscBlank() ", n, e);
    return 0;
  }
  // Counts as success and leaves early: no erase is spent on the disc, and it is not ejected
  // either.
  if (blank) {
    OrvoPrintfTextA("Disc is allready blank.");
    return 1;
  }
  if ((n = StarBurn_CdvdBurnerGrabber_TestUnitReady(drive.drive, &e)) != EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_TestUnitReady() ", n, e);
    return 0;
  }
  // A refused speed is only a warning, as the erase can run at the speed the drive already has. A
  // failure to read the speeds back, just below, does end the job.
  n = StarBurn_CdvdBurnerGrabber_SetSpeeds(drive.drive, &e, CDVD_SPEED_IS_KBPS_MAXIMUM, CDVD_SPEED_IS_KBPS_MAXIMUM);
  if (n != EN_SUCCESS) LogKitFailure("WARNING! StarBurn_CdvdBurnerGrabber_SetSpeeds() ", n, e);
  ULONG curRead = 0, maxRead = 0, curWrite = 0, maxWrite = 0;
  if ((n = StarBurn_CdvdBurnerGrabber_GetSpeeds(drive.drive, &e, &curRead, &maxRead, &curWrite, &maxWrite)) !=
      EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_GetSpeeds() ", n, e);
    return 0;
  }
  OrvoPrintfTextA("OK! Current read speed %ld KBps (%ld maximum)\n", static_cast<long>(curRead),
                  static_cast<long>(maxRead));
  OrvoPrintfTextA("Current write speed %ld KBps (%ld maximum)\n", static_cast<long>(curWrite),
                  static_cast<long>(maxWrite));
  // TRUE selects the fast erase announced in the log at the start.
  if ((n = StarBurn_CdvdBurnerGrabber_Blank(drive.drive, &e, TRUE)) != EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_Blank() ", n, e);
    return 0;
  }
  // The disc is already erased at this point, so a result of 0 from here means that it did not
  // come out, not that its content is still there.
  if ((n = StarBurn_CdvdBurnerGrabber_Eject(drive.drive, &e)) != EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_Eject() ", n, e);
    return 0;
  }
  OrvoPrintfTextA("End Erase Disc.");
  return 1;
}

int CreateIsoImage(CDeviceFinder& finder, const WCHAR* isoPath, const WCHAR* const* paths, int count,
                   NotifyCallback callback, void* user, int joliet, const WCHAR* volumeLabel) {
  // Checked before the callback is stored and before any file is made. A null volumeLabel is
  // allowed and leads to the default label; a null callback is not refused here.
  if (!isoPath || !paths || count <= 0) {
    OrvoPrintfTextA("Create ISO Image Error Parameter.");
    return 0;
  }
  finder.SetJobCallback(callback, user);
  const std::u16string target = isoPath;
  // Declared before the tree, so on an early return the tree is destroyed first and the temporary
  // file is removed after it.
  ImageFile file(win32::ToUtf8(target));
  // Creating the file first brings out a missing or unwritable folder before any time goes into
  // reading the paths.
  if (!file.Create()) {
    OrvoPrintfTextA("Failed to Create Image File(%ls), may be dir not exist.", isoPath);
    return 0;
  }
  OrvoPrintfTextA("Succeed to Create Image File(%ls)", isoPath);
  OrvoPrintfTextA(joliet ? "Create JOLIET Standard Image file." : "Create ISO9660 Standard Image file.");

  TreeHold tree;
  STARBURN_ERROR e;
  EXCEPTION_NUMBER n = StarBurn_ISO9660FileTree_Create(&tree.tree, &e, DeviceCallback, &finder, joliet ? TRUE : FALSE);
  if (n != EN_SUCCESS) {
    LogKitFailure("StarBurn_ISO9660FileTree_Create() ", n, e);
    OrvoPrintfTextA("Failed to Create ISO9660Joliet File Tree.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to Create ISO9660Joliet File Tree.");
  if (!AddPaths(tree.tree, paths, count, false)) return 0;

  // Measured after the last path, since each added path can make the tree deeper.
  ULONG depth = StarBurn_ISO9660FileTree_GetDepth(tree.tree);
  OrvoPrintfTextA("Tree Level: %ld", static_cast<long>(depth));
  LogDepthWarning(depth);
  if ((n = BuildImage(tree.tree, depth, volumeLabel, e)) != EN_SUCCESS) {
    OrvoPrintfTextA("StarBurn_ISO9660JolietFileTree_BuildImage() Failed. exception(%ld), Text(%s), status(%ld)",
                    static_cast<long>(n), e.text, static_cast<long>(e.status));
    return 0;
  }
  // The size is taken once the image is built. It drives the free-space check, the progress
  // figures and the end of the copy loop.
  const ULONGLONG size = StarBurn_ISO9660FileTree_GetSizeInUCHARs(tree.tree);

  // The question goes to the folder because the temporary file is written there as well.
  const std::u16string folder = ImageFolder(target);
  ULARGE_INTEGER freeToCaller{}, total{};
  // A failed query only warns. The copy then goes ahead, and a disk that is really full shows up
  // as a failing Write or Commit.
  if (GetDiskFreeSpaceExW(folder.c_str(), &freeToCaller, &total, nullptr)) {
    OrvoPrintfTextA("Free %I64d UCHARs of %I64d UCHARs in directory '%ls'",
                    static_cast<long long>(freeToCaller.QuadPart), static_cast<long long>(total.QuadPart),
                    folder.c_str());
    if (!ImageFits(size, freeToCaller.QuadPart, win32::ToUtf8(folder))) return 0;
  } else {
    OrvoPrintfTextA("Warning: GetDiskFreeSpaceEx( '%ls' ) failed, status %ld!!!", folder.c_str(),
                    static_cast<long>(errno));
  }

  OrvoPrintfTextA("Storing %I64d UCHARs of ISO9660/Joliet image to file '%ls'", static_cast<long long>(size), isoPath);
  // One buffer belongs to the finder and is shared by its jobs, so this function must run under
  // the finder's job lock, as the exports arrange.
  unsigned char* buffer = finder.ImageBuffer();
  const ULONG chunk = static_cast<ULONG>(CDeviceFinder::kImageBufferSize);
  ULONG got = 0;
  // A trial read of the first chunk, whose data is dropped. It brings out an unreadable tree
  // before the copy starts, and it moves the read position, which the next call has to set back;
  // without that rewind the file would lack its first chunk.
  n = StarBurn_ISO9660FileTree_Read(tree.tree, &e, buffer, static_cast<ULONG>(std::min<ULONGLONG>(size, chunk)), &got);
  if (n != EN_SUCCESS) {
    LogKitFailure("StarBurn_ISO9660FileTree_Read() ", n, e);
    return 0;
  }
  if ((n = StarBurn_ISO9660FileTree_SeekToBegin(tree.tree, &e)) != EN_SUCCESS) {
    LogKitFailure("StarBurn_ISO9660FileTree_SeekToBegin() ", n, e);
    return 0;
  }
  OrvoPrintfTextA(">>> Time before image content is started to be stored on the disk is %s\n", CTimeText().c_str());
  // Counts down to zero. An image of 150000 bytes is read as 65536, 65536 and 18928 bytes, with
  // progress reported at 0, 65536, 131072 and 150000.
  ULONGLONG remaining = size;
  for (;;) {
    finder.Progress(size, size - remaining);
    // Tested after the progress call, so that the host also hears of the full size once the last
    // chunk is stored.
    if (remaining == 0) break;
    ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(remaining, chunk));
    n = StarBurn_ISO9660FileTree_Read(tree.tree, &e, buffer, want, &got);
    // A successful read of zero bytes would leave remaining unchanged and the loop endless, so it
    // is logged as EN_TREE_FAILED. A short read is fine, because only the bytes received are
    // written and subtracted.
    if (n != EN_SUCCESS || got == 0) {
      LogKitFailure("StarBurn_ISO9660FileTree_Read( loop ) ", n == EN_SUCCESS ? EN_TREE_FAILED : n, e);
      return 0;
    }
    if (!file.Write(buffer, got)) {
      OrvoPrintfTextA("WriteFile( %I64d ) failed, status %ld!!!", static_cast<long long>(got), static_cast<long>(errno));
      return 0;
    }
    remaining -= got;
  }
  OrvoPrintfTextA(">>> Time after image content was to be stored on the disk is %s\n", CTimeText().c_str());
  // Until this succeeds the target path holds whatever it held before. On failure the destructor
  // of file clears the temporary one away.
  if (!file.Commit()) {
    OrvoPrintfTextA("Failed to store the image file '%ls', status %ld!!!", isoPath, static_cast<long>(errno));
    return 0;
  }
  return 1;
}

namespace {

// The choice made by ChooseWriteMode and carried out by Write. The two kinds of disc-at-once share
// one value and are told apart by the separate rawPW flag.
enum class Writer { DiscAtOnce, TrackAtOnce, SessionAtOnce };

// The writer when the requested one is missing: next when the drive has
// it, else track-at-once, else session-at-once after a warning.
Writer Fallback(bool hasNext, Writer next, BOOL tao) {
  // The caller names its own second choice and whether the drive has it. Disc-at-once requested on
  // a drive with only track-at-once arrives as (false, SessionAtOnce, true) and gives TrackAtOnce.
  if (hasNext) return next;
  if (tao) return Writer::TrackAtOnce;
  OrvoPrintfTextA("Warning: Can't supported Track At Once Burn Mode.");
  return Writer::SessionAtOnce;
}

// Picks the writer for the requested mode from what the drive supports;
// false (logged) when the drive cannot tell or supports nothing.
bool ChooseWriteMode(void* drive, int mode, Writer& writer, bool& rawPW) {
  // Only asks the drive and sets the two outputs; the caller must not use them when the result is
  // false.
  STARBURN_ERROR e;
  BOOL t = 0, s = 0, p = 0, r = 0;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes(drive, &e, &t, &s, &p, &r);
  if (n != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes() ", n, e);
    return false;
  }
  auto yn = [](BOOL b) { return b ? "Yes" : "No"; };
  OrvoPrintfTextA(
      "OK!\nDiscAtOnceFromTree:main(): Track-At-Once: %s, Session-At-Once: %s, Disc-At-Once PQ: %s, Disc-At-Once raw "
      "P-W: %s\n",
      yn(t), yn(s), yn(p), yn(r));
  // Set whichever writer is picked, but Write looks at it only for disc-at-once. A drive that
  // offers both PQ and raw P-W is therefore written in raw P-W.
  rawPW = r != 0;
  const bool dao = p || r;
  switch (mode) {
    case BURN_MODE_DEFAULT:
      OrvoPrintfTextA("Use Default Burn Mode.");
      if (!t && !s && !dao) {
        OrvoPrintfTextA("None Burn Mode Supported.");
        return false;
      }
      // The default prefers disc-at-once, then session-at-once, then track-at-once. A drive
      // reporting track and session but neither disc-at-once kind gets session-at-once.
      writer = dao ? Writer::DiscAtOnce : s ? Writer::SessionAtOnce : Writer::TrackAtOnce;
      return true;
    case BURN_MODE_DISC_AT_ONCE:
      if (dao) {
        writer = Writer::DiscAtOnce;
        return true;
      }
      OrvoPrintfTextA("Warning: Can't supported Disc At Once Burn Mode.");
      // Session-at-once is tried before track-at-once here, the same order as in the default mode.
      writer = Fallback(s, Writer::SessionAtOnce, t);
      return true;
    case BURN_MODE_SESSION_AT_ONCE:
      if (s) {
        writer = Writer::SessionAtOnce;
        return true;
      }
      OrvoPrintfTextA("Warning: Can't supported Session At Once Burn Mode.");
      // Disc-at-once of either kind comes first: with s at 0 and r at 1 the result is
      // disc-at-once, even when t is 1 as well.
      writer = Fallback(dao, Writer::DiscAtOnce, t);
      return true;
    // BurnData has already refused modes outside its range, so this label is not a catch-all for
    // bad input.
    default:  // BURN_MODE_TRACK_AT_ONCE
      if (t) {
        writer = Writer::TrackAtOnce;
        return true;
      }
      OrvoPrintfTextA("Warning: Can't supported Track At Once Burn Mode.");
      // Track-at-once is known to be missing here, so the choice is made directly and not through
      // Fallback, which would test it again.
      writer = dao ? Writer::DiscAtOnce : Writer::SessionAtOnce;
      return true;
  }
}

// Reads the written disc back against what went out; false (logged) on a
// mismatch or a failure.
bool Verify(void* drive, void* tree) {
  STARBURN_ERROR e;
  // Starts at -1, which no block of the tree's data has, so a failure that sets no address can be
  // told apart in the log.
  LONG lba = -1;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_VerifyTree(drive, &e, tree, &lba);
  if (n == EN_SUCCESS) return true;
  OrvoPrintfTextA("StarBurn_CdvdBurnerGrabber_VerifyTree() failed at LBA %d, exception %ld, status %ld, text '%s'\n",
                  static_cast<int>(lba), static_cast<long>(n), static_cast<long>(e.status), e.text);
  return false;
}

// Only a drive that cannot report its protection state ends the burn. The supported flag is just
// logged: switching on is tried regardless, and a refusal is a warning that still returns true.
bool SetBup(void* drive) {
  OrvoPrintfTextA("Begin to Set BUP(Buffer under run protected)");
  STARBURN_ERROR e;
  BOOL enabled = FALSE, supported = FALSE;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_GetBUP(drive, &e, &enabled, &supported);
  if (n != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_GetBUP() ", n, e);
    OrvoPrintfTextA("Failed to Set BUP.");
    return false;
  }
  OrvoPrintfTextA("Burn Data: BUP (Buffer Underrun Protection) Enabled: %s, Supported: %s\n", enabled ? "Yes" : "No",
                  supported ? "Yes" : "No");
  if ((n = StarBurn_CdvdBurnerGrabber_SetBUP(drive, &e, TRUE)) != EN_SUCCESS)
    LogKitFailure("Failed! WARNING! StarBurn_CdvdBurnerGrabber_SetBUP() ", n, e);
  else
    OrvoPrintfTextA("StarBurn_CdvdBurnerGrabber_SetBUP() OK!");
  OrvoPrintfTextA("Succeed to Set BUP.");
  return true;
}

bool SetMaximumSpeeds(void* drive) {
  OrvoPrintfTextA("Begin to Set Burner Speeds...");
  STARBURN_ERROR e;
  // As in SetBup, a refused setting is a warning, while the read-back further down decides the
  // result. The burn then runs at the speed the drive has.
  EXCEPTION_NUMBER n =
      StarBurn_CdvdBurnerGrabber_SetSpeeds(drive, &e, CDVD_SPEED_IS_KBPS_MAXIMUM, CDVD_SPEED_IS_KBPS_MAXIMUM);
  if (n != EN_SUCCESS)
    LogKitFailure("Failed!: WARNING! StarBurn_CdvdBurnerGrabber_SetSpeeds() ", n, e);
  else
    OrvoPrintfTextA("StarBurn_CdvdBurnerGrabber_SetSpeeds() Set Burn Speed OK!");
  std::printf("OK!\nDiscAtOnceFromTree:main(): Getting current CD/DVD/Blu-Ray/HD-DVD speeds... ");
  std::fflush(stdout);
  ULONG curRead = 0, maxRead = 0, curWrite = 0, maxWrite = 0;
  if ((n = StarBurn_CdvdBurnerGrabber_GetSpeeds(drive, &e, &curRead, &maxRead, &curWrite, &maxWrite)) != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_GetSpeeds() ", n, e);
    OrvoPrintfTextA("Failed to Set Burner At Max Speeds.");
    return false;
  }
  OrvoPrintfTextA("OK! Current read speed %ld KBps (%ld maximum)\n", static_cast<long>(curRead),
                  static_cast<long>(maxRead));
  OrvoPrintfTextA("Current write speed %ld KBps (%ld maximum)\n", static_cast<long>(curWrite),
                  static_cast<long>(maxWrite));
  OrvoPrintfTextA("Succeed to Set Burner At Max Speeds.");
  return true;
}

// Keeps nothing of what it reads; its use is the log and the result. A disc whose track or state
// cannot be read stops the burn here, before the image is built and before anything is written.
bool TrackAndDiscInformation(void* drive) {
  OrvoPrintfTextA("Begin To Get Track/Disc Information.");
  STARBURN_ERROR e;
  STARBURN_TRACK_INFORMATION ti{};
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_GetTrackInformation(drive, &e, &ti);
  if (n != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_GetTrackInformation() ", n, e);
    OrvoPrintfTextA("Failed to Get Track/Disc Information.");
    return false;
  }
  OrvoPrintfTextA("OK!Track blank: %s, NWA valid: %s, free LBs %ld, NWA %ld, track number %ld\n",
                  ti.isBlank ? "Yes" : "No", ti.isNextWritableAddressValid ? "Yes" : "No",
                  static_cast<long>(ti.freeBlocks), static_cast<long>(ti.nextWritableAddress),
                  static_cast<long>(ti.trackNumber));
  OrvoPrintfTextA("Getting disc information... ");
  STARBURN_DISC_INFORMATION di{};
  LONG type = DISC_TYPE_UNKNOWN;
  n = StarBurn_CdvdBurnerGrabber_GetDiscInformation(drive, &e, &di);
  // Asked only when the call before succeeded, so n holds the first failure and one branch serves
  // both calls.
  if (n == EN_SUCCESS) n = StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(drive, &e, &type);
  if (n != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_GetDiscInformation() ", n, e);
    OrvoPrintfTextA("Failed to Get Track/Disc Information.");
    return false;
  }
  OrvoPrintfTextA("OK!Disc erasable: %s, Disc status: 0x%02X, Last session status: 0x%02X, Disc type: %s\n",
                  di.isErasable ? "Yes" : "No", di.discStatus, di.lastSessionStatus, MediaTypeOf(type).logName);
  OrvoPrintfTextA("Succeed to Get Track/Disc Information.");
  return true;
}

// Disc-at-once and track-at-once succeed only after the disc was read back; session-at-once relies
// on the result of the kit call. Each path logs its own failure, so BurnData just returns 0.
bool Write(void* drive, void* tree, Writer writer, bool rawPW) {
  STARBURN_ERROR e;
  EXCEPTION_NUMBER n;
  switch (writer) {
    case Writer::DiscAtOnce:
      n = rawPW ? StarBurn_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(drive, &e, tree)
                : StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromTree(drive, &e, tree);
      if (n != EN_SUCCESS) {
        LogKitFailure(rawPW ? "StarBurn_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree() "
                            : "StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromTree() ",
                      n, e);
        OrvoPrintfTextA("Failed to Burn Disc At Once");
        return false;
      }
      // The drive is looked at afresh by the verifier; ejecting and loading
      // would fail on drives that cannot pull a disc back in.
      OrvoPrintfTextA("OK!Begin To Verifying data >>>");
      // A mismatch fails the job although the disc is written, and BurnData then returns without
      // ejecting it.
      if (!Verify(drive, tree)) {
        OrvoPrintfTextA("Failed to Burn Disc At Once");
        return false;
      }
      OrvoPrintfTextA("Succeed to Burn Disc At Once.");
      return true;
    case Writer::TrackAtOnce:
      n = StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree(drive, &e, tree);
      if (n != EN_SUCCESS) {
        LogKitFailure("StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree() ", n, e);
        OrvoPrintfTextA("Failed to Burn Track At Once");
        return false;
      }
      OrvoPrintfTextA("Closing session... ");
      // Track-at-once leaves the session open, so it is closed before the read-back. A failed
      // close is only a warning, and the verification decides whether the disc counts as burned.
      if ((n = StarBurn_CdvdBurnerGrabber_CloseSession(drive, &e)) != EN_SUCCESS)
        LogKitFailure("Warning: StarBurn_CdvdBurnerGrabber_CloseSession() ", n, e);
      OrvoPrintfTextA("OK!\nTrackAtOnceFromTree:main(): Verifying data >>>\n");
      // A disc that does not read back as written is not a burned disc.
      if (!Verify(drive, tree)) {
        OrvoPrintfTextA("Failed to Burn Track At Once");
        return false;
      }
      OrvoPrintfTextA("Succeed to Burn Track At Once.");
      return true;
    case Writer::SessionAtOnce: {
      STARBURN_SESSION session{tree, nullptr};
      n = StarBurn_CdvdBurnerGrabber_SessionAtOnce(drive, &e, &session);
      if (n != EN_SUCCESS) {
        LogKitFailure("StarBurn_CdvdBurnerGrabber_SessionAtOnce() ", n, e);
        OrvoPrintfTextA("Failed to Burn Session At Once");
        return false;
      }
      OrvoPrintfTextA("Succeed to Burn Session At Once.");
      return true;
    }
  }
  // All three writers return inside the switch; only a value outside the enum would get here.
  return false;
}

}  // namespace

// The tree is filled before the drive is opened, so a bad path never involves the drive.
// Everything up to Write only queries or sets up the drive, so an earlier failure does not use up
// a disc.
int BurnData(CDeviceFinder& finder, int index, const WCHAR* const* paths, int count, NotifyCallback callback,
             void* user, int mode, const WCHAR* volumeLabel) {
  tagBurnerRecord r;
  // A mode no writer matches is refused before anything is opened.
  if (!paths || count <= 0 || mode < BURN_MODE_DISC_AT_ONCE || mode > BURN_MODE_DEFAULT || !finder.Record(index, r)) {
    OrvoPrintfTextA("Burn Data: Error Parameter.");
    return 0;
  }
  finder.SetJobCallback(callback, user);
  OrvoPrintfTextA("Begin to Burn Data to Disc.");
  finder.LogDetails(r);

  TreeHold tree;
  STARBURN_ERROR e;
  // The last argument is fixed at TRUE, where CreateIsoImage passes the caller's joliet choice.
  EXCEPTION_NUMBER n = StarBurn_ISO9660FileTree_Create(&tree.tree, &e, DeviceCallback, &finder, TRUE);
  if (n != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_ISO9660FileTree_Create() ", n, e);
    return 0;
  }
  if (!AddPaths(tree.tree, paths, count, true)) return 0;
  ULONG depth = StarBurn_ISO9660FileTree_GetDepth(tree.tree);
  OrvoPrintfTextA("Burn Data: Tree level %ld", static_cast<long>(depth));
  LogDepthWarning(depth);
  OrvoPrintfTextA("Burn Data: %ld MBs of cache will be used during burn process", 160L);

  DriveHold drive;
  drive.drive = finder.OpenDrive(r, DeviceCallback, &finder, 0, "Burn Data: ", "() ");
  if (!drive.drive) return 0;

  Writer writer = Writer::DiscAtOnce;
  bool rawPW = false;
  // Settled before the image is built, so a drive with no usable mode is turned away without that
  // work.
  if (!ChooseWriteMode(drive.drive, mode, writer, rawPW)) {
    OrvoPrintfTextA("Failed to check Burner Writer mode.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to check Burner Writer mode.");
  OrvoPrintfTextA(writer == Writer::DiscAtOnce    ? "Use Disc At Once Burn Mode."
                  : writer == Writer::TrackAtOnce ? "Use Track At Once Burn Mode."
                                                  : "Use Session At Once Burn Mode.");

  if ((n = StarBurn_CdvdBurnerGrabber_TestUnitReady(drive.drive, &e)) != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_TestUnitReady() ", n, e);
    return 0;
  }
  // Runs left to right and stops at the first false. Each helper has logged its reason by then.
  if (!SetBup(drive.drive) || !SetMaximumSpeeds(drive.drive) || !TrackAndDiscInformation(drive.drive)) return 0;

  OrvoPrintfTextA("Burn Data: Begin to Build Image.");
  // The depth measured above still holds, because no path was added in between.
  if ((n = BuildImage(tree.tree, depth, volumeLabel, e)) != EN_SUCCESS) {
    LogKitFailure("StarBurn_ISO9660FileTree_BuildImage() ", n, e);
    OrvoPrintfTextA("Failed to Build Image.");
    return 0;
  }
  OrvoPrintfTextA("Succeed to Build Image.");
  const ULONGLONG size = StarBurn_ISO9660FileTree_GetSizeInUCHARs(tree.tree);
  // An image larger than the disc would fail only when the disc is full,
  // after the whole disc was spent on it.
  ULONGLONG free = 0;
  // Unlike in CreateIsoImage, an unknown free space ends the job, since a disc cannot be given
  // back the way a temporary file can.
  if ((n = StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace(drive.drive, &e, &free)) != EN_SUCCESS) {
    LogKitFailure("Burn Data: StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace() ", n, e);
    return 0;
  }
  if (!ImageFits(size, free, r.drive)) return 0;
  OrvoPrintfTextA("OK! Burning %I64d UCHARs of ISO9660/Joliet image from", static_cast<long long>(size));

  if (!Write(drive.drive, tree.tree, writer, rawPW)) return 0;

  // The data is written by now, so a tray that stays shut is logged but does not turn the result
  // into 0. n is kept for the closing log line.
  n = StarBurn_CdvdBurnerGrabber_Eject(drive.drive, &e);
  if (n != EN_SUCCESS) LogKitFailure("StarBurn_CdvdBurnerGrabber_Eject() ", n, e);
  // Tree and drive are released on the way out.
  StarBurn_CdvdBurnerGrabber_Release(drive.drive);
  // Cleared so that the DriveHold does not release the same drive a second time; the tree pointer
  // below is cleared for the same reason.
  drive.drive = nullptr;
  StarBurn_ISO9660FileTree_Destroy(tree.tree);
  tree.tree = nullptr;
  // Missing from the log after a failed eject, though the function still returns 1.
  if (n == EN_SUCCESS) OrvoPrintfTextA("End Burn Data....");
  return 1;
}
