#pragma once
// Reads the catalogue's detailed description of one format: its video and
// audio codecs and each codec's lists (resolutions, frame rates, bitrates,
// sample rates, channels). k is a codec index, i an entry index. Every read
// gives 0 or "" without a description or for an index outside its list,
// except the noted fallbacks.
#include <QString>

#include "FmtcatTypes.h"

class TFmtcatClass {
 public:
  // Keeps the pointer; the catalogue owns the description.
  explicit TFmtcatClass(const tagFmtcatDescription* description) : d_(description) {}

  int GetVideoCodecCount() const;
  int GetDefaultVideoCodec() const;
  QString GetVideoCodecName(int k) const;
  int GetVideoCodecID(int k) const;

  int GetResolutionCount(int k) const;
  int GetDefaultResolution(int k) const;
  QString GetResolutionName(int k, int i) const;
  void GetResolution(int k, int i, int& second, int& first) const;  // 0 and 0 without an entry

  int GetFrameRateCount(int k) const;
  int GetDefaultFrameRate(int k) const;
  QString GetFrameRateName(int k, int i) const;
  void GetFrameRate(int k, int i, int& second, int& first) const;  // first 20, second 1 without an entry

  int GetVideoBitrateCount(int k) const;
  int GetDefaultVideoBitrate(int k) const;
  QString GetVideoBitrateName(int k, int i) const;
  int GetVideoBitrate(int k, int i) const;  // bits per second

  int GetAudioCodecCount() const;
  int GetDefaultAudioCodec() const;
  QString GetAudioCodecName(int k) const;
  int GetAudioCodecID(int k) const;

  int GetSampleRateCount(int k) const;
  int GetDefaultSampleRate(int k) const;
  QString GetSampleRateName(int k, int i) const;
  int GetSampleRate(int k, int i) const;

  int GetChannelCount(int k) const;
  int GetDefaultChannel(int k) const;
  QString GetChannelName(int k, int i) const;
  int GetChannels(int k, int i) const;

  int GetAudioBitrateCount(int k) const;
  int GetDefaultAudioBitrate(int k) const;
  QString GetAudioBitrateName(int k, int i) const;
  // Bits per second: the entry's kbit/s times 1000, except for codec ids 4
  // and 5, whose entries are already in bits per second.
  int GetAudioBitrate(int k, int i) const;

 private:
  enum class List { A, B, C, D };
  const tagFmtcatCodec* Video(int k) const;
  const tagFmtcatCodec* Audio(int k) const;
  static const tagFmtcatList* ListOf(const tagFmtcatCodec* c, List l);
  static const tagFmtcatEntry* Entry(const tagFmtcatCodec* c, List l, int i);
  static int Count(const tagFmtcatCodec* c, List l);
  static int Default(const tagFmtcatCodec* c, List l);
  static QString Name(const tagFmtcatCodec* c, List l, int i);

  const tagFmtcatDescription* d_;
};
