// Another program for the store tests, run as a child process:
//   store_child update <store> <first id> <count>
//     adds records first id .. first id + count - 1, each by its own
//     read-modify-rename of the store;
//   store_child config <file> <first n> <count>
//     writes keys K<n> = <n> for n = first .. first + count - 1 into the
//     configuration file, one write each;
//   store_child save <file> <bytes>
//     saves the file over and over, writing one '.' to standard output
//     after each save, until it is killed.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win32/profile.h"
#include "win32/resources.h"
#include "win32/wstring.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const std::string job = argv[1], path = argv[2];
  if (job == "update" && argc == 5) {
    const std::u16string store = win32::FromUtf8(path);
    const unsigned first = unsigned(std::atoi(argv[3])), count = unsigned(std::atoi(argv[4]));
    for (unsigned id = first; id < first + count; ++id) {
      HANDLE u = BeginUpdateResourceW(store.c_str(), FALSE);
      if (!u || !UpdateResourceW(u, RT_RCDATA, MAKEINTRESOURCEW(id), GetUserDefaultLangID(), &id, sizeof id) ||
          !EndUpdateResourceW(u, FALSE))
        return 1;
    }
    return 0;
  }
  if (job == "config" && argc == 5) {
    win32::IniFile ini(path);
    const int first = std::atoi(argv[3]), count = std::atoi(argv[4]);
    for (int n = first; n < first + count; ++n) {
      const std::u16string number = win32::FromUtf8(std::to_string(n));
      if (!ini.WriteString(u"Keys", u"K" + number, number)) return 1;
    }
    return 0;
  }
  if (job == "save") {
    const std::vector<unsigned char> bytes(size_t(std::atol(argv[3])), 0x5A);
    for (;;) {
      if (!win32::WriteFileAtomically(path, bytes.data(), bytes.size())) return 1;
      if (write(STDOUT_FILENO, ".", 1) != 1) return 1;
    }
  }
  return 2;
}
