/*
 * Hands web addresses and existing absolute paths to xdg-open, the desktop's opener. OpenAddress
 * runs IsOpenableAddress first, then gives the UTF-8 text to the hook if one is set and spawns a
 * process only if none is. g_hookMutex stays held while the hook runs, so a hook must not set a
 * hook or open an address itself.
 */
#include "win32/shellopen.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "win32/wstring.h"

extern char** environ;

namespace win32 {
namespace {

std::mutex g_hookMutex;
std::function<bool(const std::string&)> g_hook;

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && StrCompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

bool IsOpenableAddress(std::u16string_view address) {
  if (address.empty()) return false;
  for (char16_t c : address)
    if (c < 0x20 || c == 0x7F) return false;
  if (StartsWithNoCase(address, u"http://") || StartsWithNoCase(address, u"https://"))
    return address.size() > (address[4] == u':' ? 7u : 8u);
  if (address[0] != u'/') return false;
  struct stat st {};
  return stat(ToUtf8(address).c_str(), &st) == 0;
}

bool OpenAddress(std::u16string_view address) {
  if (!IsOpenableAddress(address)) return false;
  const std::string target = ToUtf8(address);
  {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    if (g_hook) return g_hook(target);
  }
  char program[] = "xdg-open";
  std::string arg = target;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The handler runs on by itself; a thread reaps it so no zombie is left.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  // True means the opener was started, not that it managed to open the target.
  return true;
}

void SetOpenAddressHook(std::function<bool(const std::string&)> hook) {
  std::lock_guard<std::mutex> lk(g_hookMutex);
  g_hook = std::move(hook);
}

}  // namespace win32
