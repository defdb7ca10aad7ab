// Burner discovery, the burner records and the readiness checks.
#include "DeviceFinder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qvlog.h"
#include "win32/sync.h"
#include "win32/wstring.h"

namespace {

// Drive openings that only look: their kit events are not wanted.
void NullCallback(LONG, void*, void*, void*) {}

// Indexed by the kit's disc type number, so the order of the rows is fixed and a new row can only
// go at the end, with the upper limit 22 in MediaTypeOf and Query raised to match. Row 0 also
// serves numbers outside the table. The first three flags become cdMedia, dvdMedia and bdMedia in
// the record.
const MediaTypeInfo kMediaTypes[] = {
    {"Unknown disc type", u"UNKNOWN", false, false, false, false},
    {"CD-ROM", u"CD-ROM", true, false, false, true},
    {"CD-R", u"CD-R", true, false, false, false},
    {"CD-RW", u"CD-RW", true, false, false, false},
    {"DVD-ROM", u"DVD-ROM", false, true, false, true},
    {"DVD-R", u"DVD-R", false, true, false, false},
    {"DVD-RAM", u"DVD-RAM", false, true, false, false},
    {"DVD-RW RO (Restricted Overwrite)", u"DVD-RW", false, true, false, false},
    {"DVD-RW SR (Sequential Recording)", u"DVD-RW", false, true, false, false},
    {"DVD+RW", u"DVD+RW", false, true, false, false},
    {"DD (Double Density) CD-ROM", u"CD-ROM", false, false, false, false},
    {"DD (Double Density) CD-R", u"CD-R", false, false, false, false},
    {"DD (Double Density) CD-RW", u"CD-RW", false, false, false, false},
    {"DVD+R", u"DVD+R", false, true, false, false},
    {"No media is inserted to the disc drive", u"IDS_EMPTY", false, false, false, false},
    {"DVD+R DL (Double Layer)", u"DVD+R DL", false, true, false, false},
    {"DVD-R DL (Dual Layer)", u"DVD-R DL", false, true, false, false},
    {"BD-ROM (Blu-Ray ROM)", u"BD-ROM", false, false, true, true},
    {"BD-R (Blu-Ray Disc Recordable)", u"BD-R", false, false, true, false},
    {"BD-RE (Blu-Ray Disc Recordable Erasable)", u"BD-RE", false, false, true, false},
    {"HD-DVD ROM", u"HD-DVD-ROM", false, false, false, true},
    {"HD-DVD Recordable", u"HD-DVD-R", false, false, false, false},
    {"HD-DVD ReWritable", u"HD-DVD-RW", false, false, false, false},
};

// One step of a speed table. Entries must be in ascending order, because SpeedLabel looks for
// neighbours around a speed and SpeedList skips entries at or below the last speed read back.
struct SpeedEntry {
  ULONG kbps;
  const char* label;
};
const SpeedEntry kCdSpeeds[] = {{176, "1.0x"},   {353, "2.0x"},   {387, "2.2x"},   {528, "3.0x"},
                                {706, "4.0x"},   {1400, "8.0x"},  {1760, "10.0x"}, {2112, "12.0x"},
                                {2800, "16.0x"}, {3250, "20.0x"}, {4224, "24.0x"}, {5632, "32.0x"},
                                {7040, "40.0x"}, {7744, "44.0x"}, {8448, "48.0x"}, {9152, "52.0x"}};
const SpeedEntry kDvdSpeeds[] = {{1385, "1.0x"}, {2770, "2.0x"}, {3324, "2.4x"},   {4155, "3.0x"},
                                 {5540, "4.0x"}, {6925, "5.0x"}, {8310, "6.0x"},   {11080, "8.0x"},
                                 {16620, "12.0x"}, {22160, "16.0x"}};
const SpeedEntry kBdSpeeds[] = {{4495, "1.0x"}, {8991, "2.0x"}, {17980, "4.0x"}, {26970, "6.0x"}};

// A table with its length, so that SpeedList can pick one by disc type. Null with count 0 stands
// for a disc type without speeds and makes the loops do nothing.
struct SpeedTable {
  const SpeedEntry* entries;
  size_t count;
};

// The label of the nearer of two neighbouring entries that enclose the
// speed, the lower one on a tie; none outside the table.
const char* SpeedLabel(const SpeedTable& t, ULONG speed) {
  // Written as i + 1 < count because count - 1 would wrap for an empty table.
  for (size_t i = 0; i + 1 < t.count; ++i) {
    ULONG lo = t.entries[i].kbps, hi = t.entries[i + 1].kbps;
    // In the CD table 1580 lies 180 from both 1400 and 1760, and the tie gives 8.0x; 1600 gives
    // 10.0x. A speed equal to an inner entry is found as the upper end of the earlier pair and
    // still gets its own label.
    if (speed >= lo && speed <= hi) return speed - lo <= hi - speed ? t.entries[i].label : t.entries[i + 1].label;
  }
  return nullptr;
}

// Indexed by transport - 1 for the failure log, so the order must follow the cases in OpenDrive.
const char* const kOpenNames[] = {"StarBurn_CdvdBurnerGrabber_Create", "StarBurn_CdvdBurnerGrabber_CreateEx",
                                   "StarBurn_CdvdBurnerGrabber_CreateExEx"};

// Whether the supported-media record says the drive writes a disc type.
bool WritesType(const STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS& m, LONG type) {
  switch (type) {
    case DISC_TYPE_CDR: case DISC_TYPE_DDCDR: return m.cdR;
    case DISC_TYPE_CDRW: case DISC_TYPE_DDCDRW: return m.cdRW;
    case DISC_TYPE_DVDR: case DISC_TYPE_DVDR_DL: return m.dvdMinusR;
    case DISC_TYPE_DVDRAM: return m.dvdRAM;
    case DISC_TYPE_DVDRW_RO: case DISC_TYPE_DVDRW_SR: return m.dvdMinusRW;
    case DISC_TYPE_DVDPLUSRW: return m.dvdPlusRW;
    case DISC_TYPE_DVDPLUSR: case DISC_TYPE_DVDPLUSR_DL: return m.dvdPlusR;
    case DISC_TYPE_BDR: return m.bdR;
    case DISC_TYPE_BDRE: return m.bdRE;
    case DISC_TYPE_HDDVDR: return m.hdDvdR;
    case DISC_TYPE_HDDVDRW: return m.hdDvdRW;
    // Read-only, empty and unknown types end here; CheckReady sorts out the empty drive and most
    // ROM types before it asks.
    default: return false;
  }
}

// A plain function for CreateThread that passes control to the finder. The finder must live until
// the thread ends, which the destructor ensures by waiting.
DWORD DiscoveryThread(void* finder) {
  static_cast<CDeviceFinder*>(finder)->Discover();
  return 0;
}

}  // namespace

// Takes any number the kit reports: outside 1 to 22 the result is the unknown row, so callers need
// no range check before reading the names.
const MediaTypeInfo& MediaTypeOf(LONG type) {
  return type >= 1 && type <= 22 ? kMediaTypes[type] : kMediaTypes[0];
}

// The prefix must end in a space, since "failed" follows it directly.
void LogKitFailure(const char* prefix, EXCEPTION_NUMBER number, const STARBURN_ERROR& error) {
  OrvoPrintfTextA("%sfailed, exception %ld, status %ld, text '%s'\n", prefix, static_cast<long>(number),
                  static_cast<long>(error.status), error.text);
}

// Only stores the settings and allocates the image buffer; no drive is touched until
// StartDiscovery. The transport decides how Discover looks for drives, and writableOnly which of
// them it keeps.
CDeviceFinder::CDeviceFinder(NotifyCallback callback, void* user, int32_t transport, bool writableOnly)
    : hostCallback_(callback), hostUser_(user), transport_(transport), writableOnly_(writableOnly),
      imageBuffer_(kImageBufferSize) {}

// The discovery thread uses this object, so it must have ended before the members go away.
CDeviceFinder::~CDeviceFinder() { WaitDiscovery(); }

// False means that no thread runs and no list-complete notice will come. Call WaitDiscovery before
// starting again, because the handle is overwritten here.
bool CDeviceFinder::StartDiscovery() {
  thread_ = CreateThread(nullptr, 2 * 1024 * 1024, DiscoveryThread, this, 0, nullptr);
  return thread_ != nullptr;
}

// May be called repeatedly: once the handle is cleared it returns at once. It must not run on the
// discovery thread, and so not from the host's list-complete callback, where it would wait for
// itself.
void CDeviceFinder::WaitDiscovery() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

// Called from DeviceCallback while StarBurn_FindDevice runs. It needs no lock because Discover
// reads found_ only after that search has returned.
void CDeviceFinder::AppendProbed(const STARBURN_DEVICE_ADDRESS& a) {
  tagBurnerRecord r;
  r.transport = 1;
  r.address = a;
  found_.push_back(std::move(r));
}

// Works in two passes: first collect candidates in found_, then query each and publish the good
// ones in burners_. Transport 1 gets its candidates through probe events, 2 and 3 by trying each
// device name. Another transport finds nothing, but the host still gets its completion notice with
// an empty list.
void CDeviceFinder::Discover() {
  STARBURN_ERROR e;
  if (transport_ == 1) {
    EXCEPTION_NUMBER n = StarBurn_FindDevice(&e, DeviceCallback, this);
    // A failed search is logged only; drives probed before the failure are still queried below.
    if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_FindDevice() ", n, e);
  } else if (transport_ == 2 || transport_ == 3) {
    for (const std::string& name : starburn::DeviceNames()) {
      void* g = nullptr;
      EXCEPTION_NUMBER n = transport_ == 2
                               ? StarBurn_CdvdBurnerGrabber_CreateEx(&g, &e, NullCallback, nullptr, name.c_str(), 0, 1)
                               : StarBurn_CdvdBurnerGrabber_CreateExEx(&g, &e, NullCallback, nullptr,
                                                                       win32::FromUtf8(name).c_str(), 0, 1);
      // A name that does not open is skipped without a log line. The opening is just a test, so
      // the handle is released at once and Query opens the drive again.
      if (n != EN_SUCCESS) continue;
      StarBurn_CdvdBurnerGrabber_Release(g);
      OrvoPrintfTextA("Found device: <%s>\n", name.c_str());
      tagBurnerRecord r;
      r.transport = transport_;
      r.deviceName = name;
      if (transport_ == 3) r.wideDeviceName = win32::FromUtf8(name);
      found_.push_back(std::move(r));
    }
  }
  // A burner enters the list once queried, so a caller reading the list
  // while discovery runs sees complete records at their final indexes.
  for (tagBurnerRecord& r : found_) {
    // Query runs before the lock is taken, so readers of the list do not wait while a drive
    // answers.
    if (!Query(r) || (writableOnly_ && !StarBurn_WritesRecordableMedia(r.media))) continue;
    std::lock_guard<std::mutex> hold(listLock_);
    burners_.push_back(std::move(r));
  }
  // The records kept were moved out, so what is left here has no further use.
  found_.clear();
  // Count takes listLock_ itself, so it must be called after the loop's lock has been released.
  int count = Count();
  OrvoPrintfTextA("Find %d Writable Burner.", count);
  // Runs on the discovery thread with no lock held, so the host may read the burner list from
  // inside its callback.
  if (hostCallback_) hostCallback_(BURNER_NOTIFY_LIST_COMPLETE, 0, 0, hostUser_);
}

// Opens the drive in the way its record was found. The caller owns the handle returned and must
// release it on each path; null means the failure is already logged. The prefix and suffix only
// shape that log line.
void* CDeviceFinder::OpenDrive(const tagBurnerRecord& r, PCALLBACK callback, void* context, BOOL load,
                               const char* prefix, const char* suffix, bool* unknownTransport) {
  void* g = nullptr;
  STARBURN_ERROR e;
  EXCEPTION_NUMBER n;
  if (unknownTransport) *unknownTransport = false;
  switch (r.transport) {
    case 1:
      n = StarBurn_CdvdBurnerGrabber_Create(&g, &e, callback, context, r.address.port, r.address.bus,
                                            r.address.targetId, r.address.lun, 160, load);
      break;
    case 2:
      n = StarBurn_CdvdBurnerGrabber_CreateEx(&g, &e, callback, context, r.deviceName.c_str(), 160, load);
      break;
    case 3:
      n = StarBurn_CdvdBurnerGrabber_CreateExEx(&g, &e, callback, context, r.wideDeviceName.c_str(), 160, load);
      break;
    default:
      OrvoPrintfTextA("ERROR: Unknown Transport.");
      if (unknownTransport) *unknownTransport = true;
      return nullptr;
  }
  if (n != EN_SUCCESS) {
    // Only transports 1 to 3 get here, so the index stays in range. For transport 2 with prefix
    // "IsDiscBlank(): " and suffix "() " the line starts "IsDiscBlank():
    // StarBurn_CdvdBurnerGrabber_CreateEx() failed".
    std::string line = std::string(prefix) + kOpenNames[r.transport - 1] + suffix;
    LogKitFailure(line.c_str(), n, e);
    return nullptr;
  }
  return g;
}

// Fills a record from the drive and the disc in it. Only a drive that does not open gives false; a
// later failing call is logged and the rest still runs, so a record in the list can have gaps.
bool CDeviceFinder::Query(tagBurnerRecord& r) {
  void* g = OpenDrive(r, NullCallback, nullptr, 1, "\n\nDeviceInfoThread: ", "() ");
  if (!g) return false;
  STARBURN_ERROR e;
  EXCEPTION_NUMBER n;
  // Zeroed so that the strings read as empty if the call below fails without writing them.
  char vendor[MAX_PATH] = {}, product[MAX_PATH] = {}, revision[MAX_PATH] = {};
  n = StarBurn_CdvdBurnerGrabber_GetDeviceInformation(g, &e, vendor, product, revision);
  if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetDeviceInformation() ", n, e);
  r.vendorId = vendor;
  r.productId = product;
  r.revision = revision;

  if (r.transport == 1) {
    char name[MAX_PATH] = {};
    n = StarBurn_GetDeviceNameByDeviceAddress(&e, r.address.port, r.address.bus, r.address.targetId, r.address.lun,
                                              name, MAX_PATH);
    // The first four characters are dropped, so \\.\E: becomes E:. A name of four characters or
    // fewer leaves drive unset.
    if (n != EN_SUCCESS)
      OrvoPrintfTextA("\n\nDeviceInfoThread(): StarBurn_GetDeviceNameByDeviceAddress() failed, exception %d \n",
                      static_cast<int>(n));
    else if (std::strlen(name) > 4)
      r.drive = name + 4;
  } else {
    r.drive = r.deviceName;
  }

  WCHAR label[MAX_PATH] = {};
  if (StarBurn_CdvdBurnerGrabber_GetVolumeLabel(g, &e, label, MAX_PATH) == EN_SUCCESS)
    r.volumeLabel = label;
  else
    r.volumeLabel.clear();

  // Stays at no media when the type cannot be read, which skips the disc queries below.
  r.mediaType = DISC_TYPE_NO_MEDIA;
  LONG type = DISC_TYPE_NO_MEDIA;
  n = StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(g, &e, &type);
  if (n != EN_SUCCESS)
    LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetInsertedDiscType() ", n, e);
  else
    r.mediaType = type;
  const MediaTypeInfo& mt = MediaTypeOf(r.mediaType);
  // The range test is needed because MediaTypeOf turns bad numbers into the unknown row: type 0 is
  // named UNKNOWN, while 23 leaves the name empty.
  r.mediaName = r.mediaType >= 0 && r.mediaType <= 22 ? mt.recordName : u"";
  r.cdMedia = mt.cd;
  r.dvdMedia = mt.dvd;
  r.bdMedia = mt.bd;

  if (r.mediaType != DISC_TYPE_NO_MEDIA) {
    BOOL blank = FALSE;
    n = StarBurn_CdvdBurnerGrabber_IsDiscBlank(g, &e, &blank);
    if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_IsDiscBlank() ", n, e);
    r.blank = blank != 0;
    ULONGLONG bytes = 0;
    n = StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace(g, &e, &bytes);
    if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace() ", n, e);
    r.freeBytes = static_cast<int64_t>(bytes);
    // Cleared so that a failing call does not leave the free space standing as the recorded size.
    bytes = 0;
    n = StarBurn_CdvdBurnerGrabber_GetRecordedSize(g, &e, &bytes);
    if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetRecordedSize() ", n, e);
    r.recordedBytes = static_cast<int64_t>(bytes);
    STARBURN_TRACK_INFORMATION ti{};
    n = StarBurn_CdvdBurnerGrabber_GetTrackInformation(g, &e, &ti);
    if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetTrackInformation() ", n, e);
    r.nwaValid = ti.isNextWritableAddressValid != 0;
    // A blank disc gets a text identifier, other discs the recorded size: 734003200 bytes give
    // "700.00 MB".
    if (r.blank) {
      r.freeSpaceText = u"IDS_BLANK";
    } else {
      char text[64];
      std::snprintf(text, sizeof(text), "%.2f MB", static_cast<double>(r.recordedBytes) / 1048576.0);
      r.freeSpaceText = win32::FromUtf8(text);
    }
  } else {
    r.freeSpaceText.clear();
  }

  n = StarBurn_CdvdBurnerGrabber_GetAdvancedSupportedMediaFormats(g, &e, &r.media);
  if (n != EN_SUCCESS) {
    LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_GetAdvancedSupportedMediaFormats() ", n, e);
    // With the flags at zero, WritesType answers false for each disc type, so CheckReady never
    // takes this drive for a writer on half-filled data.
    std::memset(&r.media, 0, sizeof(r.media));
  }
  BOOL t = 0, s = 0, p = 0, raw = 0;
  n = StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes(g, &e, &t, &s, &p, &raw);
  if (n != EN_SUCCESS) LogKitFailure("DeviceInfoThread: StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes() ", n, e);
  r.tao = t;
  r.sao = s;
  r.daoPQ = p;
  r.daoRawPW = raw;
  // Released before the speed lists are made, because SpeedList opens the drive for itself.
  StarBurn_CdvdBurnerGrabber_Release(g);

  // Must come after mediaType and nwaValid are set, since SpeedList chooses its table and method
  // by them.
  r.writeSpeeds = SpeedList(r, true);
  r.readSpeeds = SpeedList(r, false);
  return true;
}

// Finds the speeds by trial: it sets each table speed in turn, reads back what the drive took and
// labels that. Without a disc it lists CD speeds up to the maximum instead. The result is empty
// when the drive does not open, its speeds cannot be read or the disc type has no table.
std::vector<std::string> CDeviceFinder::SpeedList(const tagBurnerRecord& r, bool write) {
  std::vector<std::string> labels;
  void* g = OpenDrive(r, NullCallback, nullptr, 1, write ? "GetWriteSpeeds(): " : "GetReadSpeeds(): ", "() ");
  if (!g) return labels;
  STARBURN_ERROR e;
  ULONG curRead = 0, maxRead = 0, curWrite = 0, maxWrite = 0;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_GetSpeeds(g, &e, &curRead, &maxRead, &curWrite, &maxWrite);
  if (n != EN_SUCCESS) {
    LogKitFailure(write ? "\n\nGetWriteSpeeds(): StarBurn_CdvdBurnerGrabber_GeCDDVDSpeedss() "
                        : "\n\nGetReadSpeeds(): StarBurn_CdvdBurnerGrabber_GeCDDVDSpeedss() ",
                  n, e);
    StarBurn_CdvdBurnerGrabber_Release(g);
    return labels;
  }
  const ULONG maximum = write ? maxWrite : maxRead;
  const LONG type = r.mediaType;
  SpeedTable table{nullptr, 0};
  bool cd = false;
  if (type == DISC_TYPE_CDR || type == DISC_TYPE_CDRW || type == DISC_TYPE_DDCDR || type == DISC_TYPE_DDCDRW) {
    table = {kCdSpeeds, std::size(kCdSpeeds)};
    cd = true;
  } else if (type == DISC_TYPE_NO_MEDIA) {
    // Nothing can be tried without a disc, so the table is cut at the drive's maximum: 4224 gives
    // the 11 labels from 1.0x to 24.0x.
    for (const auto& s : kCdSpeeds)
      if (s.kbps <= maximum) labels.push_back(s.label);
    StarBurn_CdvdBurnerGrabber_Release(g);
    return labels;
  } else if ((type >= DISC_TYPE_DVDR && type <= DISC_TYPE_DVDPLUSRW) || type == DISC_TYPE_DVDPLUSR ||
             type == DISC_TYPE_DVDPLUSR_DL || type == DISC_TYPE_DVDR_DL) {
    table = {kDvdSpeeds, std::size(kDvdSpeeds)};
  } else if (type >= DISC_TYPE_BDROM && type <= DISC_TYPE_BDRE) {
    // Other types, CD-ROM and DVD-ROM among them, keep the empty table and so give no labels.
    table = {kBdSpeeds, std::size(kBdSpeeds)};
  }
  // A BD-RE without a valid next writable address is not stepped through. One pass labels the
  // reported maximum, so 8991 gives just 2.0x.
  const bool firstOnly = type == DISC_TYPE_BDRE && !r.nwaValid;
  ULONG last = 0;
  for (size_t i = 0; i < table.count && !(firstOnly && i > 0); ++i) {
    const SpeedEntry& entry = table.entries[i];
    // Skips speeds the drive has already passed. If setting 1385 reads back as 5540, the DVD
    // entries up to 5540 are not tried and the next is 6925.
    if (entry.kbps > last) {
      ULONG got = 0;
      if (firstOnly) {
        got = maximum;
      } else {
        // Only the direction being listed is varied; the other is set to the maximum.
        n = write ? StarBurn_CdvdBurnerGrabber_SetSpeeds(g, &e, CDVD_SPEED_IS_KBPS_MAXIMUM, entry.kbps)
                  : StarBurn_CdvdBurnerGrabber_SetSpeeds(g, &e, entry.kbps, CDVD_SPEED_IS_KBPS_MAXIMUM);
        if (n != EN_SUCCESS) {
          last = entry.kbps;
          if (cd && entry.kbps == maximum) break;
          continue;
        }
        if (StarBurn_CdvdBurnerGrabber_GetSpeeds(g, &e, &curRead, &maxRead, &curWrite, &maxWrite) != EN_SUCCESS) {
          if (cd && entry.kbps == maximum) break;
          continue;
        }
        got = write ? curWrite : curRead;
      }
      // A drive that rounds a request down reads back the same speed again, which adds nothing.
      if (got != last) {
        const char* label = SpeedLabel(table, got);
        // Different readings can round to one label: 2100 and 2112 both give 12.0x, so the list is
        // searched first. A reading outside the table has no label and is left out.
        if (label && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
        last = got;
      }
    }
    // A CD table stops at the entry that equals the maximum. When no entry equals it, the loop
    // runs through the table.
    if (cd && entry.kbps == maximum) break;
  }
  StarBurn_CdvdBurnerGrabber_Release(g);
  return labels;
}

int CDeviceFinder::Count() {
  std::lock_guard<std::mutex> hold(listLock_);
  return static_cast<int>(burners_.size());
}

// Hands out a copy, so the caller can work with the drive without the lock while discovery adds to
// the vector and may move its elements. False leaves out untouched.
bool CDeviceFinder::Record(int index, tagBurnerRecord& out) {
  std::lock_guard<std::mutex> hold(listLock_);
  if (index < 0 || index >= static_cast<int>(burners_.size())) return false;
  out = burners_[static_cast<size_t>(index)];
  return true;
}

// The lock covers the list, but the pointer returned refers to a buffer shared by all calls, so
// copy the text before asking for another name.
const WCHAR* CDeviceFinder::Name(int index) {
  std::lock_guard<std::mutex> hold(listLock_);
  if (index < 0 || index >= static_cast<int>(burners_.size())) return nullptr;
  const tagBurnerRecord& r = burners_[static_cast<size_t>(index)];
  // A drive E: without a label gives "New Volume (E:)", with the label PHOTOS "PHOTOS (E:)".
  std::u16string name = r.volumeLabel.empty() ? u"New Volume (" + win32::FromUtf8(r.drive) + u")"
                                               : r.volumeLabel + u" (" + win32::FromUtf8(r.drive) + u")";
  win32::StrCopy(nameBuffer_, MAX_PATH, name);
  return nameBuffer_;
}

// Logs the record as discovery left it; the drive is not asked again, so a disc changed since then
// does not show.
void CDeviceFinder::LogDetails(const tagBurnerRecord& r) {
  OrvoPrintfTextA("Burner Name: %s, Label: %ls, Letter: %s", r.productId.c_str(), r.volumeLabel.c_str(),
                  r.drive.c_str());
  OrvoPrintfTextA("Burner Vendor ID: %s, Product ID: %s, Revision: %s", r.vendorId.c_str(), r.productId.c_str(),
                  r.revision.c_str());
  // Taken from the disc that was in the drive, not from what the drive can write. An empty drive
  // logs Unknown.
  OrvoPrintfTextA("Burner Type: %s", r.cdMedia ? "CD Burner" : r.dvdMedia ? "DVD" : r.bdMedia ? "Bluray" : "Unknown");
  OrvoPrintfTextA("Burner Can Writable: %s", r.nwaValid ? "YES" : "NO");
  const auto& m = r.media;
  std::string kinds;
  const std::pair<BYTE, const char*> media[] = {
      {m.cdR, "CD-R,"},          {m.cdRW, "CD-RW,"},     {m.dvdPlusRWDL, "DVD+RW DL,"}, {m.dvdPlusRDL, "DVD+R DL,"},
      {m.dvdPlusR, "DVD+R,"},    {m.dvdPlusRW, "DVD+RW,"}, {m.dvdMinusR, "DVD-R,"},     {m.dvdMinusRW, "DVD-RW,"},
      {m.dvdMinusRDL, "DVD-R DL,"}, {m.dvdMinusRWDL, "DVD-RW DL,"}, {m.dvdRAM, "DVD-RAM,"}, {m.bdRDL, "BD-R DL,"},
      {m.bdREDL, "BD-RE DL,"},   {m.bdRE, "BD-RE,"},     {m.bdR, "BD-R,"}};
  for (const auto& [on, text] : media)
    if (on) kinds += text;
  OrvoPrintfTextA("Burner Supported Write Disc Type: %s", kinds.c_str());
  std::string modes;
  if (r.daoPQ) modes += "Disc At Once PQ,";
  if (r.daoRawPW) modes += "Disc At Once Raw PW,";
  if (r.sao) modes += "Session at once,";
  if (r.tao) modes += "Track At Once";
  OrvoPrintfTextA("Burner Supported Write Mode: %s", modes.c_str());
}

// Joins two sources: what the drive can write comes from the record made at discovery, while the
// disc is read afresh, so a disc put in later is judged correctly. The tests run from no disc
// through read-only and unsupported discs to blank or not, and the first that fits decides.
int CDeviceFinder::CheckReady(int index) {
  tagBurnerRecord r;
  if (!Record(index, r)) {
    OrvoPrintfTextA("Error burner index.");
    return BURNER_NO_SUCH_BURNER;
  }
  LogDetails(r);
  bool unknown = false;
  // Opened with DeviceCallback and this, so kit events during the check reach the shared log,
  // unlike the silent openings in Query.
  void* g = OpenDrive(r, DeviceCallback, this, 1, "", "() ", &unknown);
  if (!g) return BURNER_OPEN_FAILED;
  STARBURN_ERROR e;
  LONG type = DISC_TYPE_NO_MEDIA;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(g, &e, &type);
  if (n != EN_SUCCESS) {
    LogKitFailure("StarBurn_CdvdBurnerGrabber_GetInsertedDiscType() ", n, e);
    StarBurn_CdvdBurnerGrabber_Release(g);
    return BURNER_OPEN_FAILED;
  }
  OrvoPrintfTextA("Disc Type: %s", MediaTypeOf(type).logName);
  int state;
  if (type == DISC_TYPE_NO_MEDIA) {
    state = BURNER_NO_DISC;
  } else if (type == DISC_TYPE_CDROM || type == DISC_TYPE_DVDROM || type == DISC_TYPE_BDROM ||
             type == DISC_TYPE_HDDVDROM) {
    state = BURNER_READ_ONLY_DISC;
  } else if (WritesType(r.media, type)) {
    STARBURN_DISC_INFORMATION di{};
    BOOL blank = FALSE;
    // Read before the blank test because isErasable decides the answer for a disc that is not
    // blank. If either call fails the state is unknown and reported as an open failure.
    n = StarBurn_CdvdBurnerGrabber_GetDiscInformation(g, &e, &di);
    if (n != EN_SUCCESS) {
      LogKitFailure("StarBurn_CdvdBurnerGrabber_GetDiscInformation() ", n, e);
      state = BURNER_OPEN_FAILED;
    } else if ((n = StarBurn_CdvdBurnerGrabber_IsDiscBlank(g, &e, &blank)) != EN_SUCCESS) {
      LogKitFailure("StarBurn_CdvdBurnerGrabber_IsDiscBlank() ", n, e);
      state = BURNER_OPEN_FAILED;
    } else if (blank) {
      state = BURNER_READY;
    } else {
      // A written CD-RW normally reports erasable and gives 8, a written CD-R gives 16.
      state = di.isErasable ? BURNER_DISC_NEEDS_ERASE : BURNER_DISC_NOT_BLANK;
    }
  } else {
    OrvoPrintfTextA("DVD burner can't supported write disc type(%s)", MediaTypeOf(type).logName);
    state = BURNER_CANNOT_WRITE_DISC;
  }
  // The paths after the type was read meet here, so the handle is released once whatever the
  // state.
  StarBurn_CdvdBurnerGrabber_Release(g);
  return state;
}

// Reads the disc afresh and does not use the blank flag in the record, which may be out of date.
int CDeviceFinder::NeedErase(int index) {
  tagBurnerRecord r;
  if (!Record(index, r)) {
    OrvoPrintfTextA("IsDiscBlank(): Error burner index.");
    return 1;
  }
  void* g = OpenDrive(r, DeviceCallback, this, 1, "IsDiscBlank(): ", "() ");
  if (!g) return 1;
  STARBURN_ERROR e;
  BOOL blank = FALSE;
  EXCEPTION_NUMBER n = StarBurn_CdvdBurnerGrabber_IsDiscBlank(g, &e, &blank);
  if (n != EN_SUCCESS) LogKitFailure("IsDiscBlank(): StarBurn_CdvdBurnerGrabber_IsDiscBlank() ", n, e);
  StarBurn_CdvdBurnerGrabber_Release(g);
  // The blank flag counts only when the call succeeded; a failed query is treated as a disc that
  // is not blank.
  return n == EN_SUCCESS && blank ? 0 : 1;
}

// Chooses where Notify sends a job's events. Callback and user are replaced as a pair under the
// lock, so Notify cannot see one job's function with another's data. With a null callback the user
// passed along is ignored and the host's pair is used.
void CDeviceFinder::SetJobCallback(NotifyCallback callback, void* user) {
  std::lock_guard<std::mutex> hold(callbackLock_);
  if (callback) {
    jobCallback_ = callback;
    jobUser_ = user;
  } else {
    jobCallback_ = hostCallback_;
    jobUser_ = hostUser_;
  }
}

void CDeviceFinder::Notify(unsigned code, intptr_t param) {
  NotifyCallback cb;
  void* user;
  {
    std::lock_guard<std::mutex> hold(callbackLock_);
    cb = jobCallback_;
    user = jobUser_;
  }
  // Called after the lock is released, so a callback may itself lead to SetJobCallback without a
  // deadlock.
  if (cb) cb(code, param, 0, user);
}

// Turns the kit's two amounts into whole percent, rounded down: 2 of 3 gives 66. An amount done
// above the total is capped, so the host never sees more than 100.
void CDeviceFinder::Progress(ULONGLONG total, ULONGLONG done) {
  // An empty job is a finished one.
  intptr_t percent = total == 0 ? 100 : static_cast<intptr_t>(std::min<ULONGLONG>(done, total) * 100 / total);
  Notify(BURNER_NOTIFY_PROGRESS, percent);
}
