#pragma once
// The single-clip player of the clip edit dialogs. Mode 1 shows the clip in
// the host's panel twice, side by side: "Original Preview" (the source as it
// is) and "Output Preview" (as the produced video will show it: crop and
// deinterlace, the host's frame callback at the source size, the scaling,
// then the watermark). The user drags a crop rectangle or the watermark in
// the output view. Mode 0 plays the sound only. Decoding, the clock and the
// sound come from the element library.
//
// Every call takes the player handle last and does nothing (0) for a null
// handle. Events 100 and 101, and the frame callback, come on the player's
// thread; 102 and 103 on the GUI thread while the user drags. Once
// OrvoDestroyPlayerInstance returns, no callback runs any more.
#include <cstddef>
#include <cstdint>

#include "OrvoTypes.h"
#include "VideoEditContext.h"
#include "win32/wintypes.h"

struct tagVideoFrame;
struct HWND__;
using HWND = HWND__*;

// The frame about to be shown, at the (cropped) source size; the host
// changes it in place. The return value is not used.
typedef int(QV_STDCALL* PlayerFrameCallback)(tagVideoFrame* frame, void* user);
// 100 position (100 ns), 101 end, 102 crop area, 103 watermark area. Areas
// are packed in pixels of the source (102) or of the cropped source (103):
// left in bits 48-63, top 32-47, width 16-31, height 0-15.
typedef void(QV_STDCALL* PlayerEventCallback)(unsigned code, int64_t value, void* user);

enum PlayerEvent : unsigned {
  PlayerEventPosition = 100,
  PlayerEventEnd = 101,
  PlayerEventCrop = 102,
  PlayerEventWatermark = 103,
};

// Every field pointer-sized.
struct tagPlayerCreateInfo {
  HWND window;  // the panel drawn into (mode 1; null plays headless)
  PlayerFrameCallback frameProc;
  void* frameUser;
  PlayerEventCallback eventProc;
  void* eventUser;
  UINT_PTR background;  // ARGB in the low 32 bits
};

// One stream of the media information: kind at byte 0, width at 156 and
// height at 160.
#pragma pack(push, 4)
struct tagPlayerStreamInfo {
  int32_t kind;  // 0 video, 1 audio
  int32_t reserved0;
  int64_t length;          // 100 ns
  WCHAR codecName[64];     // bytes 16..143
  int32_t sampleRate;      // 144
  int32_t channels;        // 148
  int32_t bitsPerSample;   // 152
  int32_t width;           // 156
  int32_t height;          // 160
  int32_t frameRateMilli;  // 164: frames per 1000 s
};
#pragma pack(pop)
static_assert(sizeof(tagPlayerStreamInfo) == 168);

constexpr int kPlayerMaxStreams = 8;
// The count at byte 0 and the stream pointers from byte 8. The streams
// belong to the player and stay valid until the next OrvoInitFile or the
// player's end.
struct tagPlayerMediaInfo {
  int32_t count;
  int32_t reserved0;
  tagPlayerStreamInfo* streams[kPlayerMaxStreams];
  int64_t duration;  // 100 ns, the longer stream
};
static_assert(offsetof(tagPlayerMediaInfo, streams) == 8);

// Aspects OrvoForceClipAspect takes (0 lets the crop take any shape).
enum PlayerClipAspect { PlayerAspectFree = 0, PlayerAspect16x9 = 1, PlayerAspect4x3 = 2, PlayerAspectSource = 3 };

using PlayerHandle = void*;

// mode 1 shows pictures, mode 0 plays sound only. Null when the record is
// missing.
QV_EXTERN_C QV_API PlayerHandle QV_STDCALL OrvoCreatePlayerInstance(const tagPlayerCreateInfo* info, int mode);
QV_EXTERN_C QV_API void QV_STDCALL OrvoDestroyPlayerInstance(PlayerHandle player);
// Opens the clip and shows its first picture; FALSE (and a log line) when
// it cannot be played.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoInitFile(const WCHAR* path, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoPlay(PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoPause(PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoStop(PlayerHandle player);
// One frame on from the last shown (reported with event 100).
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoNextFrame(PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSeek(int64_t position, PlayerHandle player);
// Percent of the clip's sound, 0 (silent) to 200.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetPlayerVolume(int volume, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetMediaInfo(tagPlayerMediaInfo* info, PlayerHandle player);

// Picture settings of the output view; areas in fractions of the source
// (crop) or of the cropped source (watermark region).
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoEnableCrop(BOOL enable, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetCrop(const OrvoClipRect* area, PlayerHandle player);
// The crop in effect: the area set, kept inside the picture, at least one
// pixel, and shaped to the forced aspect.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetCrop(OrvoClipRect* area, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoForceClipAspect(int aspect, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoEnableDeinterlaced(BOOL enable, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetDeinterlaced(int64_t start, int64_t end, PlayerHandle player);
// Null removes the watermark.
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetWatermark(const tagWatermarkInfo* info, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetWatermark(tagWatermarkInfo* info, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetWatermarkRegion(const OrvoClipRect* area, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoGetWatermarkRegion(OrvoClipRect* area, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetWatermarkTransparent(int transparency, PlayerHandle player);
QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoSetWatermarkFont(const tagOrvoFont* font, PlayerHandle player);

// Packs an area in pixels as events 102 and 103 carry it (each part cut to
// 0..65535), and unpacks it.
inline int64_t PackPlayerArea(int left, int top, int width, int height) {
  const auto part = [](int v) { return uint64_t(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
  return int64_t(part(left) << 48 | part(top) << 32 | part(width) << 16 | part(height));
}
inline void UnpackPlayerArea(int64_t value, int& left, int& top, int& width, int& height) {
  const uint64_t v = uint64_t(value);
  left = int(v >> 48 & 0xFFFF);
  top = int(v >> 32 & 0xFFFF);
  width = int(v >> 16 & 0xFFFF);
  height = int(v & 0xFFFF);
}
