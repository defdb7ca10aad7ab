// Plays the DVD program in the hand-over tests. It records its arguments,
// publishes a main window under the DVD program's class and caption and
// records what that window receives. Lines are appended to the file named by
// QV_STANDIN_LOG, each with one write, so a reader never sees half a line:
//   PID <pid>
//   ARG <argument>                      one line per argument
//   READY                               the window is reachable
//   COPYDATA <tag> <bytes> <text>       text up to the first NUL
// It ends after one message, or after QV_STANDIN_MS milliseconds (default
// 60000), so a test that fails early leaves nothing running for long.
#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "win32/copydata.h"
#include "win32/wstring.h"

namespace {

int g_log = -1;

void Record(const std::string& line) {
  const std::string text = line + "\n";
  if (g_log >= 0 && write(g_log, text.data(), text.size()) < 0) std::_Exit(5);
}

LRESULT StandInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPYDATA) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  const auto* text = static_cast<const char16_t*>(cds->lpData);
  std::u16string s;
  for (DWORD i = 0; text && i < cds->cbData / 2 && text[i]; ++i) s += text[i];
  Record("COPYDATA " + std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " " + win32::ToUtf8(s));
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* logPath = std::getenv("QV_STANDIN_LOG");
  if (!logPath) return 2;
  g_log = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (g_log < 0) return 2;
  Record("PID " + std::to_string(getpid()));
  for (int i = 1; i < argc; ++i) Record(std::string("ARG ") + argv[i]);

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  WNDCLASSW wc{};
  wc.lpfnWndProc = StandInProc;
  wc.lpszClassName = u"TfrmDiscwright";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"TfrmDiscwright", u"Brentiax Discwright Tessaly Edition", WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr, nullptr, nullptr);
  if (!hwnd || !win32::PublishWindow(hwnd)) {
    Record("NOPUBLISH");
    return 4;
  }
  Record("READY");
  const char* ms = std::getenv("QV_STANDIN_MS");
  QTimer::singleShot(ms ? std::atoi(ms) : 60000, &app, &QCoreApplication::quit);
  app.exec();
  DestroyWindow(hwnd);
  return 0;
}
