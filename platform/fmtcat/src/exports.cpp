// The catalogue's flat calls: argument checks and lookups only.
#include <cstdlib>
#include <mutex>

#include "Catalogue.h"
#include "Fmtcat.h"
#include "qvlog.h"
#include "win32/module.h"

namespace {

using fmtcat::Catalogue;
using fmtcat::Format;
using fmtcat::Profile;

// Loaded and released by the programs' main threads; the queries run on
// their GUI threads and the output engine's create call.
std::mutex gLock;
// Null until a load succeeds and again after release or a failed load. The names, icon bytes and
// descriptions handed out point into this object, so a caller's pointers end with the next
// InitializeFrom or OrvoDeInitializeProfile; gLock covers only the call itself.
std::unique_ptr<Catalogue> gCatalogue;

// The wildcard counts only on the query side; a stored half is compared as it stands.
bool HalfMatches(unsigned query, unsigned value) { return query == kFmtcatAnyHalf || query == value; }
// The two halves match independently. Query 0x0002FFFF takes 0x00020000 because the high halves
// are equal and the low one is the wildcard, while 0xFFFF0001 refuses it because 1 differs from 0.
bool SubIdMatches(unsigned query, uint32_t subId) {
  return HalfMatches(query >> 16, subId >> 16) && HalfMatches(query & 0xFFFF, subId & 0xFFFF);
}

// The lookup helpers take no lock themselves: every caller already holds gLock, and std::mutex
// must not be locked twice by one thread. With no catalogue each index counts as out of range.
Profile* ProfileAt(int i) {
  if (!gCatalogue || i < 0 || i >= static_cast<int>(gCatalogue->profiles.size())) return nullptr;
  return gCatalogue->profiles[i].get();
}
Format* FormatAt(int profileIndex, int formatIndex) {
  Profile* p = ProfileAt(profileIndex);
  if (!p || formatIndex < 0 || formatIndex >= static_cast<int>(p->formats.size())) return nullptr;
  return p->formats[formatIndex].get();
}
// Gives the position of the first profile with this id, or -1, which ProfileAt in turn answers
// with null.
int ProfileIndexOf(int xmlId) {
  if (!gCatalogue) return -1;
  for (size_t i = 0; i < gCatalogue->profiles.size(); ++i)
    if (gCatalogue->profiles[i]->xmlId == xmlId) return static_cast<int>(i);
  return -1;
}
int FormatIndexOf(const Profile* p, int xmlId) {
  if (!p) return -1;
  for (size_t i = 0; i < p->formats.size(); ++i)
    if (p->formats[i]->xmlId == xmlId) return static_cast<int>(i);
  return -1;
}
// Needs no checks of its own, since a miss passes down the chain: an unknown profile gives -1,
// then a null profile, then format index -1, then null.
Format* FormatByXmlID(int profileXmlId, int formatXmlId) {
  const int pi = ProfileIndexOf(profileXmlId);
  return FormatAt(pi, FormatIndexOf(ProfileAt(pi), formatXmlId));
}

// Either out pointer may be null. Those given are written on failure too, as null and 0, so a
// caller never keeps the values of an earlier icon. The bytes stay owned by the catalogue.
BOOL GiveIcon(const std::vector<uint8_t>* icon, const BYTE** data, int* length) {
  const bool has = icon && !icon->empty();
  if (data) *data = has ? icon->data() : nullptr;
  if (length) *length = has ? static_cast<int>(icon->size()) : 0;
  return has;
}

// Lets the text calls return an empty string instead of null, so callers can read the result
// without a check.
const WCHAR* Text(const std::u16string* s) { return s ? s->c_str() : u""; }

// The level (2 .. -2) whose value lies nearest; ties go to the higher one.
template <typename Value>
int NearestLevel(const Format& f, int64_t bitrate, Value value) {
  int best = 0;
  // A negative distance means that nothing has been compared yet, so the first level is taken
  // whatever its distance.
  int64_t bestDistance = -1;
  for (int i = 0; i < 5; ++i) {
    // Levels are in kbps and the block in bits per second; widening before the multiplication
    // keeps it from overflowing int. With levels of 5, 4, 3, 2 and 1 kbps, a bitrate of 3500 is
    // 500 away from both 4 and 3; the strict comparison below keeps the earlier one, index 1,
    // which is level 1.
    const int64_t distance = std::llabs(static_cast<int64_t>(value(f.levels[i])) * 1000 - bitrate);
    if (bestDistance < 0 || distance < bestDistance) best = 2 - i, bestDistance = distance;
  }
  return best;
}

}  // namespace

namespace fmtcat {

bool InitializeFrom(const std::string& xmlPath) {
  // Reading and checking happen before the lock is taken, so queries go on answering from the old
  // catalogue meanwhile. A failed load still replaces the old one with null.
  auto loaded = LoadCatalogue(xmlPath);
  std::lock_guard lock(gLock);
  gCatalogue = std::move(loaded);
  return gCatalogue != nullptr;
}

// Returns a copy, so the result outlives the catalogue, unlike the pointers of the flat calls.
// Empty means either no catalogue or an unknown type.
std::string MuxerOf(int containerType) {
  std::lock_guard lock(gLock);
  if (!gCatalogue) return {};
  const auto it = gCatalogue->muxers.find(containerType);
  return it == gCatalogue->muxers.end() ? std::string() : it->second;
}

std::string VideoEncoderOf(int codecId) {
  std::lock_guard lock(gLock);
  if (!gCatalogue) return {};
  const auto it = gCatalogue->videoCodecs.find(codecId);
  return it == gCatalogue->videoCodecs.end() ? std::string() : it->second.encoder;
}

std::string AudioEncoderOf(int codecId) {
  std::lock_guard lock(gLock);
  if (!gCatalogue) return {};
  const auto it = gCatalogue->audioCodecs.find(codecId);
  return it == gCatalogue->audioCodecs.end() ? std::string() : it->second.encoder;
}

}  // namespace fmtcat

FMTCAT_API int QV_STDCALL OrvoInitializeProfile(int) {
  {
    // This scope must close before InitializeFrom, which locks the same mutex. A catalogue already
    // in memory is kept and not read again.
    std::lock_guard lock(gLock);
    if (gCatalogue) return 1;
  }
  return fmtcat::InitializeFrom(win32::ModuleFolder(QV_THIS_MODULE()) + "Fmtcat.xml") ? 1 : 0;
}

FMTCAT_API void QV_STDCALL OrvoDeInitializeProfile() {
  std::lock_guard lock(gLock);
  gCatalogue.reset();
}

FMTCAT_API int QV_STDCALL KFGetProfileCountBySubID(unsigned subId) {
  std::lock_guard lock(gLock);
  if (!gCatalogue) return 0;
  int n = 0;
  // Profiles are counted whatever their property, so leaving out the hidden ones is up to the
  // caller.
  for (const auto& p : gCatalogue->profiles) n += SubIdMatches(subId, p->subId);
  return n;
}

FMTCAT_API int QV_STDCALL KFGetProfileIndexBySubID(unsigned subId, int i) {
  std::lock_guard lock(gLock);
  if (!gCatalogue || i < 0) return -1;
  // The counter i drops only on a matching profile, because && skips the decrement otherwise. With
  // matches at 0 and 3 and i = 1, position 0 lowers it to 0 and position 3 is returned. The result
  // indexes the whole catalogue, as the other calls expect.
  for (size_t k = 0; k < gCatalogue->profiles.size(); ++k)
    if (SubIdMatches(subId, gCatalogue->profiles[k]->subId) && i-- == 0) return static_cast<int>(k);
  return -1;
}

FMTCAT_API int QV_STDCALL KFGetFormatCountBySubID(unsigned subId, int profileIndex) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  // Formats have no sub-id of their own, so a profile offers either all of them or none.
  return p && SubIdMatches(subId, p->subId) ? static_cast<int>(p->formats.size()) : 0;
}

FMTCAT_API int QV_STDCALL KFGetFormatIndexBySubID(unsigned subId, int profileIndex, int j) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  // For the same reason a valid j is already the format index and comes back unchanged.
  return p && SubIdMatches(subId, p->subId) && j >= 0 && j < static_cast<int>(p->formats.size()) ? j : -1;
}

FMTCAT_API int QV_STDCALL OrvoGetProfileProperty(int profileIndex) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  // A bad index gives 0, which is also the field's default; only the XML id calls tell the two
  // apart, with -1.
  return p ? p->property : 0;
}

FMTCAT_API int QV_STDCALL OrvoGetProfileXmlID(int profileIndex) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  return p ? p->xmlId : -1;
}

FMTCAT_API const WCHAR* QV_STDCALL OrvoGetDefaultProfileDes(int profileIndex) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  return Text(p ? &p->name : nullptr);
}

FMTCAT_API BOOL QV_STDCALL OrvoGetDefaultProfileIcon(int profileIndex, const BYTE** data, int* byteLength) {
  std::lock_guard lock(gLock);
  const Profile* p = ProfileAt(profileIndex);
  return GiveIcon(p ? &p->icon : nullptr, data, byteLength);
}

FMTCAT_API int QV_STDCALL OrvoGetFormatProperty(int profileIndex, int formatIndex) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  return f ? f->property : 0;
}

FMTCAT_API int QV_STDCALL OrvoGetFormatXmlID(int profileIndex, int formatIndex) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  return f ? f->xmlId : -1;
}

FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFileFormatName(int profileIndex, int formatIndex) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  return Text(f ? &f->name : nullptr);
}

FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFmtcat(int profileIndex, int formatIndex) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  return Text(f ? &f->description : nullptr);
}

FMTCAT_API BOOL QV_STDCALL OrvoGetFileFormatIcon(int profileIndex, int formatIndex, const BYTE** data,
                                                 int* byteLength) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  return GiveIcon(f ? &f->icon : nullptr, data, byteLength);
}

FMTCAT_API int QV_STDCALL OrvoGetProfileIndexByXmlID(int profileXmlId) {
  std::lock_guard lock(gLock);
  return ProfileIndexOf(profileXmlId);
}

FMTCAT_API int QV_STDCALL OrvoGetFormatIndexByXmlID(int profileIndex, int formatXmlId) {
  std::lock_guard lock(gLock);
  return FormatIndexOf(ProfileAt(profileIndex), formatXmlId);
}

FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFileFormatNameByXmlID(int profileXmlId, int formatXmlId) {
  std::lock_guard lock(gLock);
  const Format* f = FormatByXmlID(profileXmlId, formatXmlId);
  return Text(f ? &f->name : nullptr);
}

FMTCAT_API BOOL QV_STDCALL OrvoGetFileFormatDefaultByXmlID(int profileXmlId, int formatXmlId,
                                                           tagFileFormatContext* block) {
  std::lock_guard lock(gLock);
  const Format* f = FormatByXmlID(profileXmlId, formatXmlId);
  // On FALSE the block is left untouched.
  if (!f || !block) return FALSE;
  fmtcat::FillDefaultBlock(*f, *block);
  return TRUE;
}

FMTCAT_API BOOL QV_STDCALL OrvoGetFmtcatExByXmlID(int profileXmlId, int formatXmlId,
                                                  const tagFmtcatDescription** description) {
  std::lock_guard lock(gLock);
  const Format* f = FormatByXmlID(profileXmlId, formatXmlId);
  // The description may be null when only the existence of the format matters. Otherwise it is set
  // to null on a miss, or to the structure held inside the Format.
  if (description) *description = f ? &f->details : nullptr;
  return f != nullptr;
}

FMTCAT_API int QV_STDCALL KFGetCurrentVideoQuality(int profileIndex, int formatIndex,
                                                   const tagFileFormatContext* block) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  // The answer for a missing format or block is 0, the same as the middle level, so it can't serve
  // as an error sign.
  if (!f || !block) return 0;
  return NearestLevel(*f, block->videoBitrate, [](const fmtcat::QualityLevel& l) { return l.videoKbps; });
}

FMTCAT_API int QV_STDCALL KFGetCurrentAudioQuality(int profileIndex, int formatIndex,
                                                   const tagFileFormatContext* block) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  // Codecs whose bitrate is listed in bits per second take no part in the quality levels and read
  // as the middle one.
  if (!f || !block || fmtcat::AudioBitrateIsBits(block->audioCodecId)) return 0;
  return NearestLevel(*f, block->audioBitrate, [](const fmtcat::QualityLevel& l) { return l.audioKbps; });
}

FMTCAT_API BOOL QV_STDCALL KFEstimateFileQuality(int profileIndex, int formatIndex, tagFileFormatContext* block,
                                                 int level, int part) {
  std::lock_guard lock(gLock);
  const Format* f = FormatAt(profileIndex, formatIndex);
  if (!f || !block || level < -2 || level > 2) return FALSE;
  // Levels are stored from best to worst: 2 becomes index 0, 0 becomes 2 and -2 becomes 4, which
  // is why the range is checked first.
  const fmtcat::QualityLevel& l = f->levels[2 - level];
  // The part argument is a bit mask, and a bitrate whose bit is not set keeps its value. For
  // codecs counted in bits the audio step is skipped and the call still returns TRUE.
  if (part & kFmtcatQualityPartVideo) block->videoBitrate = l.videoKbps * 1000;
  if ((part & kFmtcatQualityPartAudio) && !fmtcat::AudioBitrateIsBits(block->audioCodecId))
    block->audioBitrate = l.audioKbps * 1000;
  return TRUE;
}
