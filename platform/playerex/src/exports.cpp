// The flat calls of the clip player: argument checks and forwarding.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Player.h"
#include "qvlog.h"

using playerex::Player;
using playerex::Settings;

namespace {
Player* Of(PlayerHandle h) { return static_cast<Player*>(h); }

// Runs f on the player's settings; FALSE for a null handle.
template <typename F>
BOOL Change(PlayerHandle h, F&& f) {
  if (!h) return FALSE;
  // The inner function returns a dummy 0 because Player::Change keeps the result in a variable,
  // which cannot be void.
  Of(h)->Change([&](Settings& s) {
    f(s);
    return 0;
  });
  return TRUE;
}

// Refuses NaN and infinities. Finite values outside 0 to 1 pass.
bool Finite(const OrvoClipRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
}  // namespace

PlayerHandle OrvoCreatePlayerInstance(const tagPlayerCreateInfo* info, int mode) {
  if (!info) return nullptr;
  // Exceptions stop here, so the host sees a null handle instead of one crossing the flat
  // interface.
  try {
    return new Player(*info, mode);
  } catch (...) {
    OrvoPrintfTextA("Player: cannot be created.");
    return nullptr;
  }
}

// A null handle is fine, as deleting null does nothing.
void OrvoDestroyPlayerInstance(PlayerHandle player) { delete Of(player); }

BOOL OrvoInitFile(const WCHAR* path, PlayerHandle player) {
  return player && Of(player)->InitFile(path) ? TRUE : FALSE;
}

// For calls without arguments or a result: TRUE means that the handle was not null, not that the
// action had an effect. OrvoNextFrame at the last frame also returns TRUE.
#define QV_PLAYER_CALL(name, call)       \
  BOOL name(PlayerHandle player) {       \
    if (!player) return FALSE;           \
    Of(player)->call();                  \
    return TRUE;                         \
  }
QV_PLAYER_CALL(OrvoPlay, Play)
QV_PLAYER_CALL(OrvoPause, Pause)
QV_PLAYER_CALL(OrvoStop, Stop)
QV_PLAYER_CALL(OrvoNextFrame, NextFrame)
#undef QV_PLAYER_CALL

BOOL OrvoSeek(int64_t position, PlayerHandle player) {
  if (!player) return FALSE;
  Of(player)->Seek(position);
  return TRUE;
}

BOOL OrvoSetPlayerVolume(int volume, PlayerHandle player) {
  if (!player) return FALSE;
  Of(player)->SetVolume(volume);
  return TRUE;
}

BOOL OrvoGetMediaInfo(tagPlayerMediaInfo* info, PlayerHandle player) {
  if (!info) return FALSE;
  // The record is cleared even without a player, so a caller that ignores the result finds a count
  // of 0.
  if (!player) {
    *info = tagPlayerMediaInfo{};
    return FALSE;
  }
  return Of(player)->GetMediaInfo(*info) ? TRUE : FALSE;
}

BOOL OrvoEnableCrop(BOOL enable, PlayerHandle player) {
  // The stored rectangle stays as it is, so switching the crop off and on again brings it back.
  return Change(player, [&](Settings& s) { s.cropOn = enable != 0; });
}

BOOL OrvoSetCrop(const OrvoClipRect* area, PlayerHandle player) {
  // A bad rectangle leaves the old one in force. One that is finite but out of range is stored as
  // given and clamped when EffectiveCrop uses it.
  if (!area || !Finite(*area)) return FALSE;
  return Change(player, [&](Settings& s) { s.crop = *area; });
}

BOOL OrvoGetCrop(OrvoClipRect* area, PlayerHandle player) {
  // Gives the crop in effect, not the one set: for a clip with video and the crop off, that is the
  // whole picture, {0, 0, 1, 1}.
  if (!area || !player) return FALSE;
  *area = Of(player)->CropInEffect();
  return TRUE;
}

BOOL OrvoForceClipAspect(int aspect, PlayerHandle player) {
  // The test relies on PlayerAspectFree being the lowest value and PlayerAspectSource the highest;
  // a new aspect has to lie between them.
  if (aspect < PlayerAspectFree || aspect > PlayerAspectSource) return FALSE;
  return Change(player, [&](Settings& s) { s.aspect = aspect; });
}

BOOL OrvoEnableDeinterlaced(BOOL enable, PlayerHandle player) {
  return Change(player, [&](Settings& s) { s.deinterlaceOn = enable != 0; });
}

BOOL OrvoSetDeinterlaced(int64_t start, int64_t end, PlayerHandle player) {
  // Both ends change under one lock, so the player's thread cannot pair a new start with an old
  // end. They are stored even while deinterlacing is off.
  return Change(player, [&](Settings& s) {
    s.deinterlaceStart = start;
    s.deinterlaceEnd = end;
  });
}

BOOL OrvoSetWatermark(const tagWatermarkInfo* info, PlayerHandle player) {
  return Change(player, [&](Settings& s) {
    // Null removes the watermark, and its font, region and transparency go with it.
    if (!info) {
      s.watermark = tagWatermarkInfo{};
      return;
    }
    // Replaces the whole record, including a region or font set earlier through the separate
    // calls.
    std::memcpy(&s.watermark, info, sizeof s.watermark);
    // The last unit is forced to zero for text marks alone; for other kinds those bytes stay as
    // the caller gave them.
    if (s.watermark.kind == WatermarkText) s.watermark.text[255] = 0;
    s.watermark.font.face[31] = 0;
  });
}

BOOL OrvoGetWatermark(tagWatermarkInfo* info, PlayerHandle player) {
  if (!info || !player) return FALSE;
  Of(player)->Read([&](const Settings& s) {
    // Copied under the settings lock, so a drag in progress cannot leave the caller a half-changed
    // record.
    std::memcpy(info, &s.watermark, sizeof *info);
    return 0;
  });
  return TRUE;
}

BOOL OrvoSetWatermarkRegion(const OrvoClipRect* area, PlayerHandle player) {
  if (!area || !Finite(*area)) return FALSE;
  // Stored without a range check. It survives a later font or transparency change, but not a new
  // OrvoSetWatermark.
  return Change(player, [&](Settings& s) { playerex::SetRegion(s.watermark, *area); });
}

BOOL OrvoGetWatermarkRegion(OrvoClipRect* area, PlayerHandle player) {
  if (!area || !player) return FALSE;
  *area = Of(player)->Read([](const Settings& s) { return playerex::RegionOf(s.watermark); });
  return TRUE;
}

BOOL OrvoSetWatermarkTransparent(int transparency, PlayerHandle player) {
  // Out-of-range values are pulled to the nearest end and not refused: 300 is stored as 255.
  return Change(player, [&](Settings& s) { s.watermark.transparency = std::clamp(transparency, 0, 255); });
}

BOOL OrvoSetWatermarkFont(const tagOrvoFont* font, PlayerHandle player) {
  if (!font) return FALSE;
  return Change(player, [&](Settings& s) {
    s.watermark.font = *font;
    // A name that fills all 32 units loses its last one, so readers of the record find a
    // terminator.
    s.watermark.font.face[31] = 0;
  });
}
