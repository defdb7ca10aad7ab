// Drives through libburn and libisoburn. Optical drives come from libburn's
// scan; test pseudo-drives are regular files named by the start-up
// configuration only. libburn keeps one message queue and one drive table,
// so every call holds the kit's lock.
#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "internal.h"
#include "isoburn_glue.h"

using namespace burn;

namespace starburn {
namespace {

// Recursive because kit methods nest (Open calls Names and the drive's Acquire) and because
// progress callbacks run while it is held, so a callback may query the drive on the same thread.
// It is never destroyed, so drives released during static destruction can still take it.
std::recursive_mutex& BurnLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// No message reaches the severity NEVER, so this call discards the whole queue. Run before an
// operation, it keeps FailBurn from blaming an older message.
void DrainMessages() {
  int code = 0, err = 0;
  char text[BURN_MSGS_MESSAGE_LEN], sev[80];
  burn_msgs_obtain(const_cast<char*>("NEVER"), &code, text, &err, sev);
}

// Fails with libburn's latest complaint, or with fallback when it has none.
[[noreturn]] void FailBurn(EXCEPTION_NUMBER number, const std::string& fallback) {
  // The queue is read to its end and the last message kept. The status is the operating system's
  // error number when the message has one, otherwise libburn's message code; the fallback text
  // goes out with status 0.
  int code = 0, err = 0, lastCode = 0, lastErr = 0;
  char text[BURN_MSGS_MESSAGE_LEN], sev[80];
  std::string last;
  while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &err, sev) > 0) {
    last = text;
    lastCode = code;
    lastErr = err;
  }
  if (last.empty()) Fail(number, fallback);
  Fail(number, last, lastErr ? lastErr : lastCode);
}

// Waits for libburn's worker on the drive, reporting each look.
template <typename F>
void WaitIdle(burn_drive* d, F&& onLook) {
  burn_progress p{};
  // Polled ten times a second with BurnLock held by the callers, so other threads' drive calls
  // wait until the operation ends. A drive already idle at the first look gives no onLook.
  while (burn_drive_get_status(d, &p) != BURN_DRIVE_IDLE) {
    onLook(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Translates the profile number the drive reports for its medium. Variants such as 0x15 and 0x16
// or 0x41 and 0x42 share one type; a number without a case is unknown rather than an error.
LONG TypeOfProfile(int profile) {
  switch (profile) {
    case 0x08: return DISC_TYPE_CDROM;
    case 0x09: return DISC_TYPE_CDR;
    case 0x0A: return DISC_TYPE_CDRW;
    case 0x10: return DISC_TYPE_DVDROM;
    case 0x11: return DISC_TYPE_DVDR;
    case 0x12: return DISC_TYPE_DVDRAM;
    case 0x13: return DISC_TYPE_DVDRW_RO;
    case 0x14: return DISC_TYPE_DVDRW_SR;
    case 0x1A: return DISC_TYPE_DVDPLUSRW;
    case 0x1B: return DISC_TYPE_DVDPLUSR;
    case 0x2B: return DISC_TYPE_DVDPLUSR_DL;
    case 0x15: case 0x16: return DISC_TYPE_DVDR_DL;
    case 0x40: return DISC_TYPE_BDROM;
    case 0x41: case 0x42: return DISC_TYPE_BDR;
    case 0x43: return DISC_TYPE_BDRE;
    case 0x50: return DISC_TYPE_HDDVDROM;
    case 0x51: return DISC_TYPE_HDDVDR;
    case 0x52: return DISC_TYPE_HDDVDRW;
    default: return DISC_TYPE_UNKNOWN;
  }
}

// The volume id of a descriptor, trailing blanks cut.
std::u16string VolumeId(const unsigned char* d, bool joliet) {
  std::u16string out;
  // The field is 32 bytes from offset 40. Joliet stores 16 big-endian two-byte characters there,
  // so 0x00 0x41 becomes 'A'; the primary descriptor stores one byte each.
  if (joliet)
    for (int i = 0; i < 32; i += 2) out.push_back(static_cast<char16_t>((d[40 + i] << 8) | d[41 + i]));
  else
    for (int i = 0; i < 32; ++i) out.push_back(static_cast<char16_t>(d[40 + i]));
  while (!out.empty() && (out.back() == u' ' || out.back() == 0)) out.pop_back();
  return out;
}

// One drive, held from construction until Drop. info_ and d_ are set together and cleared
// together, and a null d_ means the drive was given up. Public methods that touch the drive start
// with Lock, which checks this; Status, Pseudo and CurrentIsCd rely on it. A constructor that
// cannot acquire throws, so no half-open object exists.
class LibburnDrive : public Drive {
 public:
  LibburnDrive(std::string adr, int flags) : adr_(std::move(adr)), flags_(flags) { Acquire(); }
  // Takes the mutex directly: Lock throws for an ejected drive, and an exception leaving a
  // destructor ends the process. Drop copes with a drive already released.
  ~LibburnDrive() override {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    Drop(false);
  }

  DeviceInfo Info() override {
    Lock hold(this);
    if (Pseudo()) return {"QVTEST", "PSEUDO DRIVE", "1.00"};
    return {info_[0].vendor, info_[0].product, info_[0].revision};
  }

  LONG DiscType() override {
    Lock hold(this);
    if (Status() == BURN_DISC_EMPTY) return DISC_TYPE_NO_MEDIA;
    // Tested before the profile query, so a test file counts as DVD-RAM whatever profile libburn
    // has for it.
    if (Pseudo()) return DISC_TYPE_DVDRAM;
    int profile = 0;
    char name[80];
    if (burn_disc_get_profile(d_, &profile, name) <= 0) return DISC_TYPE_UNKNOWN;
    return TypeOfProfile(profile);
  }

  bool IsBlank() override {
    Lock hold(this);
    return Status() == BURN_DISC_BLANK;
  }

  ULONGLONG FreeBytes() override {
    Lock hold(this);
    off_t n = isoburn::AvailableSpace(d_);
    // A file standing in for a disc holds no more than that disc would.
    if (Pseudo()) n = std::min<off_t>(n, kPseudoDiscBytes);
    return n > 0 ? static_cast<ULONGLONG>(n) : 0;
  }

  ULONGLONG RecordedBytes() override {
    Lock hold(this);
    burn_disc_status s = Status();
    if (s != BURN_DISC_APPENDABLE && s != BURN_DISC_FULL) return 0;
    int blocks = 0;
    // The size comes from the header of the ISO image at block 0, so a disc without such an image
    // counts as 0 bytes.
    if (isoburn::ReadIsoHead(d_, 0, &blocks) <= 0) return 0;
    return static_cast<ULONGLONG>(blocks) * 2048;
  }

  STARBURN_TRACK_INFORMATION TrackInformation() override {
    Lock hold(this);
    STARBURN_TRACK_INFORMATION t{};
    burn_disc_status s = Status();
    if (s == BURN_DISC_EMPTY) FailBurn(EN_NO_MEDIUM, "No disc in the drive.");
    t.isBlank = s == BURN_DISC_BLANK;
    int lba = 0, nwa = 0;
    t.isNextWritableAddressValid = isoburn::TrackLbaNwa(d_, &lba, &nwa) == 1;
    t.nextWritableAddress = t.isNextWritableAddressValid ? static_cast<ULONG>(nwa) : 0;
    off_t avail = isoburn::AvailableSpace(d_);
    // Whole blocks only, so 10000 bytes count as 4. A negative space becomes 0 and a huge one is
    // capped to what 32 bits hold.
    t.freeBlocks = avail > 0 ? static_cast<ULONG>(std::min<off_t>(avail / 2048, 0xFFFFFFFF)) : 0;
    t.trackNumber = 1;
    return t;
  }

  STARBURN_DISC_INFORMATION DiscInformation() override {
    Lock hold(this);
    STARBURN_DISC_INFORMATION i{};
    burn_disc_status s = Status();
    if (s == BURN_DISC_EMPTY) FailBurn(EN_NO_MEDIUM, "No disc in the drive.");
    if (s == BURN_DISC_UNREADY || s == BURN_DISC_UNSUITABLE) FailBurn(EN_DEVICE_FAILED, "The disc cannot be read.");
    i.isErasable = isoburn::Erasable(d_) != 0;
    // Empty, unready and unsuitable discs have failed above, so whatever is neither blank nor
    // appendable is reported as 2.
    i.discStatus = s == BURN_DISC_BLANK ? 0 : s == BURN_DISC_APPENDABLE ? 1 : 2;
    i.lastSessionStatus = s == BURN_DISC_BLANK ? 0 : 3;
    return i;
  }

  std::u16string VolumeLabel() override {
    Lock hold(this);
    burn_disc_status s = Status();
    if (s != BURN_DISC_APPENDABLE && s != BURN_DISC_FULL) return {};
    // Volume descriptors start at block 16; a handful is plenty.
    std::vector<char> buf(16 * 2048);
    off_t got = 0;
    // A failed read still counts when it delivered at least one whole descriptor. Otherwise the
    // label is empty and the messages are dropped, so an unreadable label is no error and does not
    // colour a later failure.
    if (burn_read_data(d_, 16 * 2048, buf.data(), buf.size(), &got, 2 | 4) <= 0 && got < 2048) {
      DrainMessages();
      return {};
    }
    std::u16string primary, joliet;
    for (off_t at = 0; at + 2048 <= got; at += 2048) {
      auto* v = reinterpret_cast<const unsigned char*>(buf.data() + at);
      // Each descriptor has its type in byte 0 and CD001 after it. A block without the mark, or
      // type 255 which closes the set, ends the search.
      if (std::memcmp(v + 1, "CD001", 5) != 0 || v[0] == 255) break;
      if (v[0] == 1 && primary.empty()) primary = VolumeId(v, false);
      // Type 2 alone is not proof of Joliet; the escape sequence in bytes 88 to 90 is, with @, C
      // or E for its three levels.
      if (v[0] == 2 && v[88] == '%' && v[89] == '/' && (v[90] == '@' || v[90] == 'C' || v[90] == 'E'))
        joliet = VolumeId(v, true);
    }
    return joliet.empty() ? primary : joliet;
  }

  STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS SupportedMedia() override {
    Lock hold(this);
    STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS m{};
    m.size = sizeof(m);
    if (Pseudo()) {
      // These flags satisfy StarBurn_WritesRecordableMedia, so test drives appear among the
      // writable ones.
      m.dvdMinusR = m.dvdRAM = 1;
      return m;
    }
    if (burn_drive_get_drive_role(d_) != 1) return m;
    int count = 0, profiles[64], current[64];
    if (burn_drive_get_all_profiles(d_, &count, profiles, reinterpret_cast<char*>(current)) <= 0) return m;
    for (int i = 0; i < count; ++i) switch (profiles[i]) {
        case 0x09: m.cdR = 1; break;
        case 0x0A: m.cdRW = 1; break;
        case 0x11: m.dvdMinusR = 1; break;
        case 0x12: m.dvdRAM = 1; break;
        case 0x13: case 0x14: m.dvdMinusRW = 1; break;
        case 0x15: case 0x16: m.dvdMinusRDL = 1; break;
        case 0x1A: m.dvdPlusRW = 1; break;
        case 0x1B: m.dvdPlusR = 1; break;
        case 0x2A: m.dvdPlusRWDL = 1; break;
        case 0x2B: m.dvdPlusRDL = 1; break;
        case 0x41: case 0x42: m.bdR = 1; break;
        case 0x43: m.bdRE = 1; break;
        case 0x51: m.hdDvdR = 1; break;
        case 0x52: m.hdDvdRW = 1; break;
        default: break;
      }
    return m;
  }

  WriteModes Modes() override {
    Lock hold(this);
    burn_multi_caps* caps = nullptr;
    WriteModes m{};
    // The call may return 0 and still fill caps, which is enough here; only a negative result or
    // missing caps fails. caps must be freed on each way out.
    if (burn_disc_get_multi_caps(d_, BURN_WRITE_NONE, &caps, 0) < 0 || !caps) {
      if (caps) burn_disc_free_multi_caps(&caps);
      FailBurn(EN_DEVICE_FAILED, "The drive does not tell its write modes.");
    }
    m.tao = caps->might_do_tao > 0;
    m.sao = m.daoPQ = caps->might_do_sao > 0;
    m.daoRawPW = caps->might_do_raw > 0 && caps->current_is_cd_profile;
    burn_disc_free_multi_caps(&caps);
    return m;
  }

  void SetSpeeds(ULONG readKBps, ULONG writeKBps) override {
    Lock hold(this);
    // Kept with 0 for maximum, because Reacquire sends the same values again after the drive was
    // released and GetSpeeds derives the current speeds from them.
    readRequest_ = readKBps == CDVD_SPEED_IS_KBPS_MAXIMUM ? 0 : readKBps;
    writeRequest_ = writeKBps == CDVD_SPEED_IS_KBPS_MAXIMUM ? 0 : writeKBps;
    burn_drive_set_speed(d_, static_cast<int>(readRequest_), static_cast<int>(writeRequest_));
  }

  Speeds GetSpeeds() override {
    Lock hold(this);
    Speeds s{};
    s.maximumWrite = static_cast<ULONG>(std::max(0, burn_drive_get_write_speed(d_)));
    s.maximumRead = static_cast<ULONG>(std::max(0, burn_drive_get_read_speed(d_)));
    std::vector<ULONG> writes, reads;
    burn_speed_descriptor* list = nullptr;
    if (burn_drive_get_speedlist(d_, &list) > 0) {
      for (auto* e = list; e; e = e->next) {
        if (e->write_speed > 0) writes.push_back(static_cast<ULONG>(e->write_speed));
        if (e->read_speed > 0) reads.push_back(static_cast<ULONG>(e->read_speed));
      }
      burn_drive_free_speedlist(&list);
    }
    s.currentWrite = Lowered(writeRequest_, s.maximumWrite, writes);
    s.currentRead = Lowered(readRequest_, s.maximumRead, reads);
    return s;
  }

  void TestUnitReady() override {
    Lock hold(this);
    burn_disc_status s = Status();
    if (s == BURN_DISC_EMPTY) FailBurn(EN_NO_MEDIUM, "No disc in the drive.");
    if (s == BURN_DISC_UNREADY) FailBurn(EN_DEVICE_FAILED, "The drive is not ready.");
  }

  void Blank(bool fast, const Progress&) override {
    Lock hold(this);
    // A disc that is already blank counts as success without erasing, even one that is not
    // erasable.
    if (Status() == BURN_DISC_BLANK) return;
    if (!isoburn::Erasable(d_)) FailBurn(EN_NOT_SUPPORTED, "The disc cannot be erased.");
    DrainMessages();
    isoburn::Erase(d_, fast ? 1 : 0);
    WaitIdle(d_, [](const burn_progress&) {});
    if (!burn_drive_wrote_well(d_)) FailBurn(EN_DEVICE_FAILED, "Erasing the disc failed.");
    // libisoburn keeps its view of an overwritable medium; take a fresh one.
    Reacquire(false);
    if (Status() != BURN_DISC_BLANK) FailBurn(EN_DEVICE_FAILED, "The disc is not blank after erasing.");
  }

  void Eject() override {
    Lock hold(this);
    if (Pseudo()) return;
    Drop(true);
  }

  void Load() override {
    Lock hold(this);
    if (d_) return;
    flags_ |= 1;
    Acquire();
  }

  bool BupSupported() override { return true; }
  // Only remembered here; Write hands it to libburn as underrun protection, so a change acts on
  // the next write.
  void SetBup(bool enable) override { bup_ = enable; }
  bool BupEnabled() override { return bup_; }

  // Builds the chain of source, fifo, track, session and disc, lets libburn check the plan, fills
  // the fifo, then starts the writer and waits for it. BurnLock is held all along, and the
  // callback runs on the calling thread.
  void Write(WriteKind kind, Track track, ULONG cacheMB, const Progress& progress) override {
    Lock hold(this);
    // Owns the track's source from here on, so later exits drop the reference. The fifo takes one
    // of its own, as the track does of the fifo.
    std::unique_ptr<burn_source, void (*)(burn_source*)> src(track.source, [](burn_source* s) { burn_source_free(s); });
    if (kind == WriteKind::RawPW && (Pseudo() || !CurrentIsCd()))
      Fail(EN_NOT_SUPPORTED, "Raw P-W writing is for CDs only.");
    const int chunk = 2048;
    // A cache of 0 MB means 4 MB, that is 4 * 1024 * 1024 / 2048 = 2048 chunks. For a track of 100
    // blocks the next step cuts this to 102.
    int chunks = static_cast<int>(std::max<ULONG>(cacheMB ? cacheMB : 4, 1) * 1024 * 1024 / chunk);
    // The cache never needs to be larger than the track.
    chunks = static_cast<int>(std::min<ULONGLONG>(chunks, track.size / chunk + 2));
    chunks = std::max(chunks, 2);
    burn_source* fifo = burn_fifo_source_new(src.get(), chunk, chunks, 0);
    if (!fifo) FailBurn(EN_OUT_OF_MEMORY, "No write cache.");
    std::unique_ptr<burn_source, void (*)(burn_source*)> fifoHold(fifo, [](burn_source* s) { burn_source_free(s); });

    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_track* t = burn_track_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    // The 1 asks libburn to pad the last block with zeros, the same padding HashingRead assumes
    // for its last hash. Changing one without the other would make Verify fail on images that do
    // not end on a block.
    burn_track_define_data(t, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(t, fifo);
    burn_session_add_track(session, t, BURN_POS_END);
    burn_write_opts* opts = burn_write_opts_new(d_);
    auto cleanup = [&] {
      burn_write_opts_free(opts);
      burn_track_free(t);
      burn_session_free(session);
      burn_disc_free(disc);
    };
    burn_write_opts_set_perform_opc(opts, 0);
    burn_write_opts_set_multi(opts, 0);
    burn_write_opts_set_underrun_proof(opts, bup_ ? 1 : 0);
    burn_write_opts_set_simulate(opts, 0);
    burn_write_opts_set_start_byte(opts, 0);
    // A file standing in for a disc is synced once at the end, not every 16 MB.
    if (Pseudo()) burn_write_opts_set_stdio_fsync(opts, 1);
    if (kind == WriteKind::TrackAtOnce)
      burn_write_opts_set_write_type(opts, BURN_WRITE_TAO, BURN_BLOCK_MODE1);
    else if (kind == WriteKind::RawPW)
      burn_write_opts_set_write_type(opts, BURN_WRITE_RAW, BURN_BLOCK_RAW96R);
    else
      burn_write_opts_set_write_type(opts, BURN_WRITE_SAO, BURN_BLOCK_SAO);
    char reasons[BURN_REASONS_LEN] = {};
    DrainMessages();
    if (burn_precheck_write(opts, disc, reasons, 0) <= 0) {
      // Fail throws and these libburn objects have no owner to free them, so they go first.
      cleanup();
      Fail(EN_NOT_SUPPORTED, std::string("The drive refuses this write: ") + reasons);
    }
    LONG patience = 10000;
    progress.Raise(CN_WAIT_CACHE_FULL_BEGIN, &patience);
    // Filled before the writer starts, so it begins with data in hand. The 16 MiB limit also keeps
    // the count within int.
    burn_fifo_fill(fifo, static_cast<int>(std::min<ULONGLONG>(track.size, 16u << 20)), 0);
    progress.Raise(CN_WAIT_CACHE_FULL_END, &patience);
    const ULONGLONG total = track.size;
    progress.Raise(CN_CDVD_WRITE_BEGIN);
    progress.Write(total, 0);
    burn_disc_write(opts, disc);
    WaitIdle(d_, [&](const burn_progress& p) {
      // Capped at total, since padding can take the sectors past the image size; until libburn
      // knows the sector count the figure is 0. Sector 100 gives 204,800 bytes.
      ULONGLONG done = p.sectors > 0 ? std::min<ULONGLONG>(static_cast<ULONGLONG>(p.sector) * 2048, total) : 0;
      progress.Write(total, done);
    });
    bool good = burn_drive_wrote_well(d_) != 0;
    cleanup();
    progress.Raise(CN_CDVD_WRITE_END);
    if (!good) FailBurn(EN_WRITE_FAILED, "Writing the disc failed.");
    // Full progress is sent only for a good write, and after CN_CDVD_WRITE_END.
    progress.Write(total, total);
  }

  void CloseSession() override {
    // Every write closes its session (multi-session is off).
    Lock hold(this);
    if (!d_) Fail(EN_DEVICE_FAILED, "The drive is ejected.");
  }

  std::optional<LONG> Verify(const std::vector<uint64_t>& hashes, const Progress& progress) override {
    Lock hold(this);
    // A fresh look at the medium after writing, without moving the tray.
    Reacquire(false);
    const size_t perRead = 32;
    std::vector<char> buf(perRead * 2048);
    LONG lastPercent = -1;
    for (size_t block = 0; block < hashes.size(); block += perRead) {
      size_t n = std::min(perRead, hashes.size() - block);
      off_t got = 0;
      int r = burn_read_data(d_, static_cast<off_t>(block) * 2048, buf.data(), static_cast<off_t>(n) * 2048, &got, 2);
      size_t whole = static_cast<size_t>(std::max<off_t>(got, 0)) / 2048;
      for (size_t i = 0; i < n; ++i) {
        // A block that was not read in full counts as different, so a read error and wrong data
        // give the same answer: the first bad block.
        if (i >= whole || BlockHash(reinterpret_cast<unsigned char*>(buf.data()) + i * 2048, 2048) != hashes[block + i])
          return static_cast<LONG>(block + i);
      }
      if (r <= 0 && whole < n) return static_cast<LONG>(block + whole);
      LONG percent = static_cast<LONG>((block + n) * 100 / hashes.size());
      // Starting from -1 ensures a first report. With 10,000 hashes the first step is 32 * 100 /
      // 10000 = 0 percent and is reported; the second, 64 blocks, is 0 again and is not.
      if (percent != lastPercent) {
        lastPercent = percent;
        progress.Raise(CN_CDVD_VERIFY_PROGRESS, &percent);
      }
    }
    return std::nullopt;
  }

 private:
  // The mutex is taken before d_ is read, so another thread cannot eject in between. If Fail
  // throws here, hold is already built and unlocks on the way out.
  struct Lock {
    explicit Lock(LibburnDrive* d) : hold(BurnLock()) {
      if (!d->d_) Fail(EN_DEVICE_FAILED, "The drive is ejected.");
    }
    std::lock_guard<std::recursive_mutex> hold;
  };

  bool Pseudo() const { return burn_drive_get_drive_role(d_) == 2; }

  bool CurrentIsCd() {
    int profile = 0;
    char name[80];
    burn_disc_get_profile(d_, &profile, name);
    return profile >= 0x08 && profile <= 0x0A;
  }

  burn_disc_status Status() { return static_cast<burn_disc_status>(isoburn::DiscStatus(d_)); }

  // Picks the fastest listed speed not above the request. With 2770, 5540 and 11080 listed, 6000
  // gives 5540, and 1000, below them all, gives the slowest, 2770. Request 0 means the maximum.
  // With no list, the request is limited to the maximum if that is known.
  static ULONG Lowered(ULONG request, ULONG maximum, const std::vector<ULONG>& listed) {
    if (request == 0) return maximum ? maximum : (listed.empty() ? 0 : *std::max_element(listed.begin(), listed.end()));
    ULONG best = 0;
    for (ULONG s : listed)
      if (s <= request) best = std::max(best, s);
    if (best) return best;
    if (!listed.empty()) return *std::min_element(listed.begin(), listed.end());
    return maximum ? std::min(request, maximum) : request;
  }

  void Acquire() {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    DrainMessages();
    void* infos = nullptr;
    void* unused = nullptr;
    if (isoburn::Acquire(&infos, &unused, adr_.c_str(), flags_) != 1)
      FailBurn(EN_DEVICE_OPEN_FAILED, "Cannot open the drive '" + adr_ + "'.");
    info_ = static_cast<burn_drive_info*>(infos);
    // The drive is read from the info array, as the glue leaves its own drive result null. When
    // acquiring fails above, both members stay null.
    d_ = info_[0].drive;
  }

  void Drop(bool eject) {
    if (!d_) return;
    // The release comes before the array is freed, since d_ was taken from it. Nulling both makes
    // a second Drop do nothing.
    isoburn::Release(d_, eject ? 1 : 0);
    burn_drive_info_free(info_);
    d_ = nullptr;
    info_ = nullptr;
  }

  // Acquire can throw after Drop; the object then stays without a drive, and Lock turns later
  // calls away. The requested speeds are sent again to the newly acquired drive.
  void Reacquire(bool eject) {
    Drop(eject);
    Acquire();
    burn_drive_set_speed(d_, static_cast<int>(readRequest_), static_cast<int>(writeRequest_));
  }

  std::string adr_;
  int flags_;
  burn_drive_info* info_ = nullptr;
  burn_drive* d_ = nullptr;
  ULONG readRequest_ = 0, writeRequest_ = 0;
  bool bup_ = false;
};

// pseudo_ is fixed at construction; realDrives_ is what the last successful scan found. Open
// accepts only names from these two lists.
class LibburnBackend : public Backend {
 public:
  explicit LibburnBackend(std::vector<std::string> pseudo) : pseudo_(std::move(pseudo)) {}

  void Start() override {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    char msg[1024] = {};
    if (!isoburn::Initialize(msg)) Fail(EN_NOT_STARTED, std::string("Cannot start the burning libraries: ") + msg);
    burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"), const_cast<char*>("starburn"));
    // False because libisoburn has already started libisofs, so this must follow Initialize.
    TreeLibraryStart(false);
    burn_set_signal_handling(nullptr, nullptr, 1);  // the system's default reactions
    started_ = true;
  }

  void Stop() override {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    if (!started_) return;
    isoburn::Finish();
    started_ = false;
  }

  std::vector<std::string> Names() override {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    int r;
    while ((r = burn_drive_scan(&infos, &count)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A scan refused while a drive is held keeps the drives found before.
    if (r > 0) {
      realDrives_.clear();
      for (unsigned int i = 0; i < count; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_get_adr(&infos[i], adr) > 0) realDrives_.push_back(adr);
      }
      burn_drive_info_free(infos);
    }
    DrainMessages();
    std::vector<std::string> names = realDrives_;
    // Test drives come after the real ones, so they do not shift a real drive's index in NameAt.
    names.insert(names.end(), pseudo_.begin(), pseudo_.end());
    return names;
  }

  std::unique_ptr<Drive> Open(const std::string& name, bool load) override {
    std::lock_guard<std::recursive_mutex> hold(BurnLock());
    // Bit 2 truncates a regular-file drive to what is written; bits 5 and 6
    // leave ACLs and extended attributes out of images.
    const int flags = (load ? 1 : 0) | 4 | 32 | 64;
    if (std::find(pseudo_.begin(), pseudo_.end(), name) != pseudo_.end())
      return std::make_unique<LibburnDrive>("stdio:" + name, flags);
    // An unknown name gets one new scan, for a drive plugged in since the last one or a kit that
    // has not scanned yet.
    if (std::find(realDrives_.begin(), realDrives_.end(), name) == realDrives_.end()) Names();
    if (std::find(realDrives_.begin(), realDrives_.end(), name) == realDrives_.end())
      Fail(EN_DEVICE_OPEN_FAILED, "'" + name + "' is not a disc drive.");
    return std::make_unique<LibburnDrive>(name, flags);
  }

 private:
  std::vector<std::string> pseudo_;
  std::vector<std::string> realDrives_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Backend> NewLibburnBackend(std::vector<std::string> pseudoDrives) {
  return std::make_unique<LibburnBackend>(std::move(pseudoDrives));
}

}  // namespace starburn
