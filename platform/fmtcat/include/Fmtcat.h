#pragma once
// The output format catalogue: profiles (device groups) holding formats,
// read from Fmtcat.xml beside the library. Profiles and formats are reached
// by position (profile index, format index) or by their stable XML ids,
// which the projects store. Strings and descriptions stay valid until the
// catalogue is shut down. Without a catalogue every query gives 0, -1 or "".
#include <string>

#include "FmtcatTypes.h"
#include "win32/wintypes.h"

#define FMTCAT_API QV_EXTERN_C QV_API

// Loads the catalogue beside the library (flags are unused); 1 on success,
// 0 when it is missing or damaged (nothing is loaded then). Loading again
// while loaded changes nothing.
FMTCAT_API int QV_STDCALL OrvoInitializeProfile(int flags);
FMTCAT_API void QV_STDCALL OrvoDeInitializeProfile();

// Sub-ids are family << 16 | kind (kind 0: video); a half of 0xFFFF in a
// query matches any value. Indices past the end give -1.
FMTCAT_API int QV_STDCALL KFGetProfileCountBySubID(unsigned subId);
FMTCAT_API int QV_STDCALL KFGetProfileIndexBySubID(unsigned subId, int i);
FMTCAT_API int QV_STDCALL KFGetFormatCountBySubID(unsigned subId, int profileIndex);
FMTCAT_API int QV_STDCALL KFGetFormatIndexBySubID(unsigned subId, int profileIndex, int j);

// Property 1 or 3 hides an entry from the lists the user sees.
FMTCAT_API int QV_STDCALL OrvoGetProfileProperty(int profileIndex);
FMTCAT_API int QV_STDCALL OrvoGetProfileXmlID(int profileIndex);
FMTCAT_API const WCHAR* QV_STDCALL OrvoGetDefaultProfileDes(int profileIndex);
// PNG bytes owned by the catalogue; false (null, 0) without an icon.
FMTCAT_API BOOL QV_STDCALL OrvoGetDefaultProfileIcon(int profileIndex, const BYTE** data, int* byteLength);

FMTCAT_API int QV_STDCALL OrvoGetFormatProperty(int profileIndex, int formatIndex);
FMTCAT_API int QV_STDCALL OrvoGetFormatXmlID(int profileIndex, int formatIndex);
FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFileFormatName(int profileIndex, int formatIndex);
// The longer text shown under the name.
FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFmtcat(int profileIndex, int formatIndex);
FMTCAT_API BOOL QV_STDCALL OrvoGetFileFormatIcon(int profileIndex, int formatIndex, const BYTE** data,
                                                 int* byteLength);

FMTCAT_API int QV_STDCALL OrvoGetProfileIndexByXmlID(int profileXmlId);
FMTCAT_API int QV_STDCALL OrvoGetFormatIndexByXmlID(int profileIndex, int formatXmlId);
FMTCAT_API const WCHAR* QV_STDCALL OrvoGetFileFormatNameByXmlID(int profileXmlId, int formatXmlId);
// Fills the whole block with the format's defaults (path and the
// catalogue's own bytes zeroed); false, block untouched, for an unknown
// format.
FMTCAT_API BOOL QV_STDCALL OrvoGetFileFormatDefaultByXmlID(int profileXmlId, int formatXmlId,
                                                           tagFileFormatContext* block);
FMTCAT_API BOOL QV_STDCALL OrvoGetFmtcatExByXmlID(int profileXmlId, int formatXmlId,
                                                  const tagFmtcatDescription** description);

// Quality levels run from 2 (highest) to -2 (lowest); the current level is
// the one whose bitrate lies nearest the block's (0 when unknown).
FMTCAT_API int QV_STDCALL KFGetCurrentVideoQuality(int profileIndex, int formatIndex,
                                                   const tagFileFormatContext* block);
FMTCAT_API int QV_STDCALL KFGetCurrentAudioQuality(int profileIndex, int formatIndex,
                                                   const tagFileFormatContext* block);
// part 3 sets the video bitrate for the level, part 12 the audio bitrate
// (audio codecs 4 and 5 keep theirs); false for an unknown format or level.
FMTCAT_API BOOL QV_STDCALL KFEstimateFileQuality(int profileIndex, int formatIndex, tagFileFormatContext* block,
                                                 int level, int part);

constexpr unsigned kFmtcatAnyHalf = 0xFFFF;
constexpr int kFmtcatQualityPartVideo = 3;
constexpr int kFmtcatQualityPartAudio = 12;

namespace fmtcat {
// Loads a catalogue from another file (tests, tools); as
// OrvoInitializeProfile, but replaces what is loaded.
QV_API bool InitializeFrom(const std::string& xmlPath);
// What the output engine needs to write a block: the FFmpeg muxer of a
// container type and the encoders of codec ids ("" when the catalogue does
// not know them or this FFmpeg cannot write them).
QV_API std::string MuxerOf(int containerType);
QV_API std::string VideoEncoderOf(int codecId);
QV_API std::string AudioEncoderOf(int codecId);
// Audio codecs whose bitrate entries are bits per second (lossless ones).
constexpr bool AudioBitrateIsBits(int codecId) { return codecId == 4 || codecId == 5; }
}  // namespace fmtcat
