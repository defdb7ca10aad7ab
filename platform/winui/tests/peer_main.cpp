// The other program in the two-process tests. Modes:
//   lock <name>                       take the single-instance lock, print
//                                     HELD, BUSY or FAILED; when held, keep it
//                                     until standard input closes
//   serve <class> <caption> <ms>      publish a window, print READY, print
//                                     COPYDATA <tag> <bytes> <text> for each
//                                     message, end after one message or ms;
//                                     prints DONE <count> at the end
//   send <class> <caption> <tag> <text>  find the window and send the text as
//                                     UTF-16 with its NUL; print RESULT <n> or
//                                     NOTFOUND
//   connect <socket path>             try to connect; print CONNECTED or
//                                     REFUSED
// "--as-user <uid> <runtime dir>" first runs the mode as that user with that
// runtime folder (the caller must be root).
#include <QApplication>
#include <QLocalSocket>
#include <QTimer>

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "win32/copydata.h"
#include "win32/instance.h"
#include "win32/wstring.h"

namespace {

int g_received = 0;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::u16string text(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    std::printf("COPYDATA %llu %u %s\n", static_cast<unsigned long long>(cds->dwData), cds->cbData,
                win32::ToUtf8(text).c_str());
    std::fflush(stdout);
    ++g_received;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool BecomeUser(uid_t uid, const char* runtimeDir) {
  setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
  return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  uid_t asUser = static_cast<uid_t>(-1);
  const char* runtimeDir = nullptr;
  if (argc > i + 2 && std::string(argv[i]) == "--as-user") {
    asUser = static_cast<uid_t>(std::atoi(argv[i + 1]));
    runtimeDir = argv[i + 2];
    i += 3;
  }
  if (argc <= i) return 2;
  const std::string mode = argv[i];
  auto arg16 = [&](int k) { return win32::FromUtf8(argc > i + k ? argv[i + k] : ""); };

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // made first: it loads its plugins as the starting user
  if (runtimeDir && !BecomeUser(asUser, runtimeDir)) {
    std::printf("NOUSER\n");
    return 3;
  }

  if (mode == "lock") {
    win32::SingleInstanceLock lock(arg16(1));
    const auto s = lock.state();
    std::printf("%s\n", s == win32::SingleInstanceLock::State::Held   ? "HELD"
                        : s == win32::SingleInstanceLock::State::Busy ? "BUSY"
                                                                      : "FAILED");
    std::fflush(stdout);
    if (s == win32::SingleInstanceLock::State::Held) {
      std::string line;
      while (std::getline(std::cin, line)) {
      }
    }
    return 0;
  }

  if (mode == "serve") {
    const std::u16string cls = arg16(1);
    const std::u16string caption = arg16(2);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, cls.c_str(), caption.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    if (!hwnd || !win32::PublishWindow(hwnd)) {
      std::printf("NOPUBLISH\n");
      return 4;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    QTimer::singleShot(argc > i + 3 ? std::atoi(argv[i + 3]) : 10000, &app, &QCoreApplication::quit);
    app.exec();
    DestroyWindow(hwnd);
    std::printf("DONE %d\n", g_received);
    return 0;
  }

  if (mode == "send") {
    HWND hwnd = FindWindowW(arg16(1).c_str(), arg16(2).c_str());
    if (!hwnd) {
      std::printf("NOTFOUND\n");
      std::fflush(stdout);  // a leak-checked run ends without flushing
      return 0;
    }
    const std::u16string text = arg16(4);
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(std::atoll(argv[i + 3])), static_cast<DWORD>((text.size() + 1) * 2),
                       const_cast<char16_t*>(text.c_str())};
    std::printf("RESULT %lld\n", static_cast<long long>(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds))));
    std::fflush(stdout);
    return 0;
  }

  if (mode == "connect") {
    QLocalSocket s;
    s.connectToServer(QString::fromLocal8Bit(argv[i + 1]));
    std::printf("%s\n", s.waitForConnected(2000) ? "CONNECTED" : "REFUSED");
    std::fflush(stdout);
    return 0;
  }
  return 2;
}
