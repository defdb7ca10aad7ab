// The kit callback the whole library shares, and the new names it gives
// colliding image entries.
#include <atomic>
#include <cstring>

#include "BurnerNames.h"
#include "DeviceFinder.h"
#include "qvlog.h"
#include "win32/wstring.h"

namespace {

// Where the name part ends: before a version suffix ";n" and a dot found
// at the end or up to 4 places before it.
template <typename Str>
size_t NamePartEnd(Str& name) {
  while (name.size() < 2) name.push_back('0');
  // The padding above guarantees two characters, so end - 2 cannot wrap. For REPORT.TXT;1 the size
  // is 12, the semicolon at 10 moves end to 10, and the dot is found four places back at 6.
  size_t end = name.size();
  if (name[end - 2] == ';') end -= 2;
  for (size_t back = 0; back <= 4 && back <= end; ++back) {
    size_t p = end - back;
    if (p < name.size() && name[p] == '.') return p;
  }
  // Without a dot in reach the whole name before the version suffix is the name part.
  return end;
}

// Shared by all finders and not reset between jobs, so each ISO 9660 collision in the process gets
// the next number.
std::atomic<int> g_isoRenames{0};

}  // namespace

namespace burner {

std::string RenameIso9660(std::string name, int counter) {
  size_t cut = NamePartEnd(name);
  std::string part = name.substr(0, cut), tail = name.substr(cut);
  // Cutting to 7 leaves room for a one-digit counter within 8 characters: LONGFILENAME.TXT and 3
  // give LONGFIL3.TXT.
  if (part.size() > 8) part.resize(7);
  return part + std::to_string(counter) + tail;
}

std::u16string RenameJoliet(std::u16string name, time_t when) {
  size_t cut = NamePartEnd(name);
  std::u16string part = name.substr(0, cut), tail = name.substr(cut);
  struct tm local {};
  localtime_r(&when, &local);
  char text[64] = {};
  asctime_r(&local, text);  // ctime's text, newline included
  std::u16string out = part + u"_" + win32::FromUtf8(text) + tail;
  // The trim that follows removes asctime's newline when the name has no extension. With an
  // extension the newline sits before the dot and becomes the last underscore instead.
  if (out.size() > MAX_PATH) out.resize(MAX_PATH);
  while (!out.empty() && out.back() <= 32) out.pop_back();
  // Starts after the original name part, so blanks the user put there stay. A one-digit day, which
  // asctime pads with a blank, gives two underscores.
  for (size_t i = part.size(); i < out.size(); ++i)
    if (out[i] <= 32 || out[i] == u':') out[i] = u'_';
  return out;
}

}  // namespace burner

// The kit calls this during discovery and during drive work; context is the CDeviceFinder passed
// when the drive was opened or the search begun. Most events are only logged. Probe events add a
// record, write progress goes on to the host, and collisions are answered through the structure in
// special1.
void DeviceCallback(LONG event, void* context, void* special1, void* special2) {
  auto* finder = static_cast<CDeviceFinder*>(context);
  // Without a finder there is nothing to count or report to, so the event is dropped.
  if (!finder) return;
  switch (event) {
    case CN_ISO9660_TREE_NODE_ADD:
      OrvoPrintfTextA("Adding name '%s', tree node(s) %ld\n", static_cast<const char*>(special1),
                      static_cast<long>(finder->AddTreeNode(1)));
      break;
    case CN_ISO9660_TREE_NODE_REMOVE:
      OrvoPrintfTextA("Removing name '%s', tree node(s) %ld\n", static_cast<const char*>(special1),
                      static_cast<long>(finder->AddTreeNode(-1)));
      break;
    case CN_ISO9660_TREE_NODE_IGNORE:
      OrvoPrintfTextA("Ignoring name '%s', tree node(s) %ld\n", static_cast<const char*>(special1),
                      static_cast<long>(finder->AddTreeNode(0)));
      break;
    case CN_ISO9660_NAME_COLLISION: {
      auto* c = static_cast<STARBURN_NAME_COLLISION*>(special1);
      OrvoPrintfTextA("Callback(): Name collision for ");
      if (c->isJoliet) {
        OrvoPrintfTextA("Joliet: <%ls> ->", c->wname);
        std::u16string renamed = burner::RenameJoliet(c->wname, starburn::Now());
        win32::StrCopy(c->wname, MAX_PATH, renamed);
        OrvoPrintfTextA("<%ls>\n", c->wname);
      } else {
        OrvoPrintfTextA("ISO9660: <%s> -> ", c->name);
        // Incremented before use, so the first collision gets 1.
        std::string renamed = burner::RenameIso9660(c->name, ++g_isoRenames);
        std::snprintf(c->name, sizeof(c->name), "%s", renamed.c_str());
        OrvoPrintfTextA("<%s>\n", c->name);
      }
      // Tells the kit to take the name just written into the structure; it must be set after
      // either branch.
      c->answer = NAME_COLLISION_USE_NEW_NAME;
      break;
    }
    case CN_TARGET_FILE_ANALYZE_BEGIN:
      OrvoPrintfTextA("TARGET_FILE_ANALYZE_BEGIN");
      break;
    case CN_TARGET_FILE_ANALYZE_END:
      OrvoPrintfTextA("Size %I64d", special1 ? static_cast<long long>(*static_cast<ULONGLONG*>(special1)) : 0LL);
      OrvoPrintfTextA("TARGET_FILE_ANALYZE_END\n");
      break;
    case CN_WAIT_CACHE_FULL_BEGIN:
      OrvoPrintfTextA("Callback(): WAIT_CACHE_FULL_BEGIN\n");
      OrvoPrintfTextA("Waiting for cache full not more then %ld ms... ",
                      special1 ? static_cast<long>(*static_cast<LONG*>(special1)) : 0L);
      break;
    case CN_WAIT_CACHE_FULL_END:
      OrvoPrintfTextA("OK!WAIT_CACHE_FULL_END");
      break;
    // These events are logged by number only. Each number here has its successor in the End group
    // below, such as 8 and 9.
    case 8: case 21: case 23: case 30: case 44:
      OrvoPrintfTextA("Operate Type: %d Begin.", static_cast<int>(event));
      break;
    case 9: case 22: case 24: case 31: case 45:
      OrvoPrintfTextA("Operate Type: %d End.", static_cast<int>(event));
      break;
    case CN_DEVICE_PROBE: {
      auto* a = static_cast<const STARBURN_DEVICE_ADDRESS*>(special1);
      OrvoPrintfTextA("\nDeviceCallback: Probing SCSI address %ld:%ld:%ld:%ld for CD/DVD device... ",
                      static_cast<long>(a->port), static_cast<long>(a->bus), static_cast<long>(a->targetId),
                      static_cast<long>(a->lun));
      // Arrives inside StarBurn_FindDevice on the discovery thread. The address is only collected
      // here; Discover queries the drive later.
      finder->AppendProbed(*a);
      break;
    }
    case CN_CDVD_WRITE_PROGRESS:
      // special1 is the total and special2 the amount done. Both are read without a null test, so
      // the event must carry both.
      finder->Progress(*static_cast<const ULONGLONG*>(special1), *static_cast<const ULONGLONG*>(special2));
      break;
    case 26: case 27: case 28: case 39:
      OrvoPrintfTextA("Operate Type: %d Padding.", static_cast<int>(event));
      break;
    case CN_CDVD_VERIFY_PROGRESS:
      // Verify progress goes to the log only; the host gets no notification for it.
      OrvoPrintfTextA("Verify Percent: %ld", special1 ? static_cast<long>(*static_cast<LONG*>(special1)) : 0L);
      break;
    default:
      OrvoPrintfTextA("Operate Type: %d Default.", static_cast<int>(event));
      break;
  }
}
