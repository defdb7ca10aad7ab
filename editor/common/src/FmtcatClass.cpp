/*
 * Gives bounds-checked read access to a format catalogue held in d_. A codec row is found first,
 * then one of its four lists, then an entry; a failure at any step passes on as null, and the
 * public getters turn it into an empty name or a fixed number. Video codecs keep resolutions,
 * frame rates and bitrates in lists A, B and C; audio codecs keep sample rates, channels and
 * bitrates in A, B and D.
 */
#include "kit/FmtcatClass.h"

namespace {

// A name may fill its whole field without a terminator, so the length is bounded by the field size
// too.
QString NameOf(const WCHAR* units) {
  qsizetype n = 0;
  while (n < kFmtcatNameUnits && units[n]) ++n;
  return QString::fromUtf16(units, n);
}

// The catalogue fills at most 32 rows; a larger count is read as 32.
int Bounded(int32_t count, int cap) { return count < 0 ? 0 : count > cap ? cap : count; }

// The index is checked against the bounded count before the array is read. The result can also be
// null for an empty slot within range.
const tagFmtcatCodec* Row(int32_t count, tagFmtcatCodec* const* rows, int k) {
  return k >= 0 && k < Bounded(count, kFmtcatCodecs) ? rows[k] : nullptr;
}

}  // namespace

// Without a catalogue there are no rows, so the getters built on this work before one is set.
const tagFmtcatCodec* TFmtcatClass::Video(int k) const {
  return d_ ? Row(d_->videoCodecCount, d_->videoCodecs, k) : nullptr;
}
const tagFmtcatCodec* TFmtcatClass::Audio(int k) const {
  return d_ ? Row(d_->audioCodecCount, d_->audioCodecs, k) : nullptr;
}

// A null codec gives a null list, which lets callers pass the result of Video or Audio straight
// in.
const tagFmtcatList* TFmtcatClass::ListOf(const tagFmtcatCodec* c, List l) {
  if (!c) return nullptr;
  switch (l) {
    case List::A: return &c->listA;
    case List::B: return &c->listB;
    case List::C: return &c->listC;
    default: return &c->listD;
  }
}

// The one place where list entries are reached; the getters for names and values rely on its
// checks.
const tagFmtcatEntry* TFmtcatClass::Entry(const tagFmtcatCodec* c, List l, int i) {
  const tagFmtcatList* list = ListOf(c, l);
  return list && i >= 0 && i < Bounded(list->count, kFmtcatListEntries) ? list->entries[i] : nullptr;
}

int TFmtcatClass::Count(const tagFmtcatCodec* c, List l) {
  const tagFmtcatList* list = ListOf(c, l);
  return list ? Bounded(list->count, kFmtcatListEntries) : 0;
}

// The stored index is returned unchecked against the list's count. Using it with the getters is
// still fine, as Entry turns an index out of range into null.
int TFmtcatClass::Default(const tagFmtcatCodec* c, List l) {
  const tagFmtcatList* list = ListOf(c, l);
  return list ? list->defaultIndex : 0;
}

QString TFmtcatClass::Name(const tagFmtcatCodec* c, List l, int i) {
  const tagFmtcatEntry* e = Entry(c, l, i);
  return e ? NameOf(e->name) : QString();
}

int TFmtcatClass::GetVideoCodecCount() const { return d_ ? Bounded(d_->videoCodecCount, kFmtcatCodecs) : 0; }
int TFmtcatClass::GetDefaultVideoCodec() const { return d_ ? d_->defaultVideoCodec : 0; }
QString TFmtcatClass::GetVideoCodecName(int k) const {
  const auto* c = Video(k);
  return c ? NameOf(c->name) : QString();
}
int TFmtcatClass::GetVideoCodecID(int k) const {
  const auto* c = Video(k);
  return c ? c->id : 0;
}

int TFmtcatClass::GetResolutionCount(int k) const { return Count(Video(k), List::A); }
int TFmtcatClass::GetDefaultResolution(int k) const { return Default(Video(k), List::A); }
QString TFmtcatClass::GetResolutionName(int k, int i) const { return Name(Video(k), List::A, i); }
// The output named second comes before first in the parameter list, so callers must mind the
// order.
void TFmtcatClass::GetResolution(int k, int i, int& second, int& first) const {
  const auto* e = Entry(Video(k), List::A, i);
  first = e ? e->first : 0;
  second = e ? e->second : 0;
}

int TFmtcatClass::GetFrameRateCount(int k) const { return Count(Video(k), List::B); }
int TFmtcatClass::GetDefaultFrameRate(int k) const { return Default(Video(k), List::B); }
QString TFmtcatClass::GetFrameRateName(int k, int i) const { return Name(Video(k), List::B, i); }
void TFmtcatClass::GetFrameRate(int k, int i, int& second, int& first) const {
  const auto* e = Entry(Video(k), List::B, i);
  // A missing entry gives 20 and 1 here, not the zeros GetResolution uses.
  first = e ? e->first : 20;
  second = e ? e->second : 1;
}

int TFmtcatClass::GetVideoBitrateCount(int k) const { return Count(Video(k), List::C); }
int TFmtcatClass::GetDefaultVideoBitrate(int k) const { return Default(Video(k), List::C); }
QString TFmtcatClass::GetVideoBitrateName(int k, int i) const { return Name(Video(k), List::C, i); }
int TFmtcatClass::GetVideoBitrate(int k, int i) const {
  const auto* e = Entry(Video(k), List::C, i);
  // The catalogue stores thousands: 1500 is returned as 1500000. Stored values above 2147483 would
  // not fit the int.
  return e ? e->first * 1000 : 0;
}

int TFmtcatClass::GetAudioCodecCount() const { return d_ ? Bounded(d_->audioCodecCount, kFmtcatCodecs) : 0; }
int TFmtcatClass::GetDefaultAudioCodec() const { return d_ ? d_->defaultAudioCodec : 0; }
QString TFmtcatClass::GetAudioCodecName(int k) const {
  const auto* c = Audio(k);
  return c ? NameOf(c->name) : QString();
}
int TFmtcatClass::GetAudioCodecID(int k) const {
  const auto* c = Audio(k);
  return c ? c->id : 0;
}

int TFmtcatClass::GetSampleRateCount(int k) const { return Count(Audio(k), List::A); }
int TFmtcatClass::GetDefaultSampleRate(int k) const { return Default(Audio(k), List::A); }
QString TFmtcatClass::GetSampleRateName(int k, int i) const { return Name(Audio(k), List::A, i); }
int TFmtcatClass::GetSampleRate(int k, int i) const {
  const auto* e = Entry(Audio(k), List::A, i);
  return e ? e->first : 0;
}

int TFmtcatClass::GetChannelCount(int k) const { return Count(Audio(k), List::B); }
int TFmtcatClass::GetDefaultChannel(int k) const { return Default(Audio(k), List::B); }
QString TFmtcatClass::GetChannelName(int k, int i) const { return Name(Audio(k), List::B, i); }
int TFmtcatClass::GetChannels(int k, int i) const {
  const auto* e = Entry(Audio(k), List::B, i);
  return e ? e->first : 0;
}

// Audio bitrates come from list D, while video bitrates use list C.
int TFmtcatClass::GetAudioBitrateCount(int k) const { return Count(Audio(k), List::D); }
int TFmtcatClass::GetDefaultAudioBitrate(int k) const { return Default(Audio(k), List::D); }
QString TFmtcatClass::GetAudioBitrateName(int k, int i) const { return Name(Audio(k), List::D, i); }
int TFmtcatClass::GetAudioBitrate(int k, int i) const {
  const auto* c = Audio(k);
  const auto* e = Entry(c, List::D, i);
  // This check covers a null codec as well, since Entry returns null for one; c can be read below.
  if (!e) return 0;
  // Codec IDs 4 and 5 hold the final number, the others thousands: a stored 128 gives 128 for ID 4
  // but 128000 for ID 1.
  return c->id == 4 || c->id == 5 ? e->first : e->first * 1000;
}
