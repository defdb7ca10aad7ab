#include "autohalt.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "qvlog.h"

namespace {

// Appends one line to the record file instead of acting; FALSE when the
// record cannot be written, since then nothing proves the call happened.
BOOL Record(const char* path, int flags) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  FILE* f = std::fopen(path, "a");
  if (!f) return FALSE;
  const bool ok = std::fprintf(f, "OrvoShutDown %d\n", flags) > 0;
  return std::fclose(f) == 0 && ok ? TRUE : FALSE;
}

BOOL AskLoginManager() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    OrvoPrintfTextA("Autohalt: no system bus, shutdown not requested");
    return FALSE;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff");
  call << true;  // interactive: let the policy agent ask when it must
  call.setInteractiveAuthorizationAllowed(true);
  const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    OrvoPrintfTextA("Autohalt: shutdown refused: %s", reply.errorMessage().toUtf8().constData());
    return FALSE;
  }
  return TRUE;
}

}  // namespace

QV_EXTERN_C QV_API BOOL QV_STDCALL OrvoShutDown(int flags) {
  try {
    const char* record = std::getenv("QV_AUTOHALT_LOG");
    if (record && *record) return Record(record, flags);
    if (flags != 0) return FALSE;
    return AskLoginManager();
  } catch (...) {
    return FALSE;
  }
}
