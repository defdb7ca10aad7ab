#pragma once
// A scripted kit behind the same calls as the libburn one, for tests: it
// gives what pseudo-drives cannot (media states, failing calls, write modes,
// speeds, verify mismatches) and records what the callers did.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "starburn/StarBurn.h"

namespace starburn {

struct ScriptedDrive {
  std::string name;  // the device path it is listed under
  bool opens = true;
  std::string vendor = "QVTEST", product = "SCRIPTED", revision = "1.00";
  LONG discType = DISC_TYPE_NO_MEDIA;
  bool blank = true;
  bool erasable = false;
  ULONGLONG freeBytes = 0, recordedBytes = 0;
  std::u16string volumeLabel;
  STARBURN_ADVANCED_SUPPORTED_MEDIA_FORMATS media{46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  bool tao = false, sao = false, daoPQ = false, daoRawPW = false;
  ULONG maxReadKBps = 0, maxWriteKBps = 0;
  // The write speed the drive uses after a request; unset: the request,
  // capped at the maximum.
  std::function<ULONG(ULONG requested)> writeSpeedAfter;
  // Kit calls that fail, by name without prefix ("TestUnitReady",
  // "GetSpeeds", "SetSpeeds", "GetBUP", "SetBUP", "Blank", "Eject",
  // "GetDiscInformation", "GetTrackInformation", "ProbeSupportedWriteModes",
  // "GetAdvancedSupportedMediaFormats", "Write", "CloseSession", "VerifyTree").
  std::set<std::string> failing;
  LONG verifyBadLba = -1;  // VerifyTree reports this block as bad when >= 0

  // What the callers did.
  std::vector<std::string> writes;  // "SAO", "TAO" or "RAW" per writer call
  int blanks = 0, ejects = 0, loads = 0;
  ULONGLONG bytesWritten = 0;
};

struct ScriptedKit {
  bool startFails = false;
  std::vector<ScriptedDrive> drives;
  // Held by the kit whenever it reads or changes the script; tests take it
  // to read what happened.
  std::mutex lock;

  ScriptedDrive* Find(const std::string& name) {
    for (auto& d : drives)
      if (d.name == name) return &d;
    return nullptr;
  }
};

// Puts the scripted kit behind the calls from the next StarBurn_UpStartEx
// on; null goes back to libburn.
QV_API void UseScriptedKit(std::shared_ptr<ScriptedKit> kit);

}  // namespace starburn
