// WM_COPYDATA between programs over local sockets in the user's runtime
// folder: the published window's listener, and the sending side.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include "copydata_wire.h"
#include "win32/instance.h"
#include "winui_internal.h"

namespace winui {
namespace {

// Reaches windows of other programs through a socket path derived from class name and caption.
// PublishWindow starts a Listener on that path; a Connection per accepted socket reads one
// request, hands it to the window with SendMessageW and writes the result back. On the other side
// FindRemoteWindow probes the path and returns a proxy record that stores it, while
// SendRemoteCopyData makes one blocking round trip. The two maps tie handles to listeners and
// paths to proxies.
constexpr int kConnectMs = 2000;
constexpr int kProbeMs = 500;
constexpr int kAnswerMs = 10000;  // the receiver's handler runs in between
constexpr int kReceiveMs = 5000;  // a sender that stalls is dropped

// The newline keeps the two parts apart, so class "ab" with caption "c" and class "a" with caption
// "bc" give different keys. An empty result means there is no runtime folder; both callers then
// give up.
std::string SocketPath(std::u16string_view className, std::u16string_view caption) {
  const std::string folder = win32::UserRuntimeFolder();
  if (folder.empty()) return {};
  std::u16string key(className);
  key += u'\n';
  key += caption;
  return folder + "w-" + NameHash(key, true);
}

// The kernel supplies the peer's credentials, so they do not depend on anything the peer sends. A
// failed query counts as a foreign user.
bool PeerIsSameUser(qintptr fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

// Tells a live listener from a leftover socket file by really connecting. The listener sees a
// connection that closes without sending a byte.
bool SomeoneListens(const std::string& path) {
  QLocalSocket probe;
  probe.connectToServer(QString::fromStdString(path));
  const bool up = probe.waitForConnected(kProbeMs);
  probe.abort();
  return up;
}

// One incoming message: header, bytes, then the window's answer.
class Connection : public QObject {
 public:
  Connection(QLocalSocket* socket, HWND target, QObject* parent) : QObject(parent), socket_(socket), target_(target) {
    // Ownership runs from listener to connection to socket, so deleting the listener frees them
    // all.
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, [this] { OnData(); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] { deleteLater(); });
    QTimer::singleShot(kReceiveMs, this, [this] { Drop(); });
  }

 private:
  void Drop() {
    if (done_) return;  // delivered: the answer follows when the handler returns
    socket_->abort();
    deleteLater();
  }
  void OnData() {
    if (done_) return;
    buffer_ += socket_->readAll();
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.constData());
    if (static_cast<size_t>(buffer_.size()) < wire::kRequestHeaderSize) return;
    const uint32_t size = wire::Get32(p + 16);
    // Checked before the payload has arrived, so an oversized request is dropped without buffering
    // all of it.
    if (wire::Get32(p) != wire::kRequestMagic || wire::Get32(p + 4) != wire::kVersion ||
        size > win32::kCopyDataMaxBytes) {
      Drop();
      return;
    }
    // Data may come in pieces: with size 10 nothing is delivered until 24 + 10 = 34 bytes are
    // here.
    if (static_cast<size_t>(buffer_.size()) < wire::kRequestHeaderSize + size) return;
    // Set before the handler runs, so that neither more data nor the receive timer acts on this
    // connection during a nested event loop.
    done_ = true;
    // The handler may run a nested event loop in which this connection goes
    // away: it reads a copy, and only the guarded socket is used afterwards.
    QByteArray payload = buffer_.mid(static_cast<int>(wire::kRequestHeaderSize), static_cast<int>(size));
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(wire::Get64(p + 8)), size, size ? payload.data() : nullptr};
    QPointer<QLocalSocket> socket = socket_;
    const LRESULT result = SendMessageW(target_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    if (!socket) return;
    unsigned char answer[wire::kAnswerSize];
    wire::Put32(answer, wire::kAnswerMagic);
    wire::Put32(answer + 4, 0);
    wire::Put64(answer + 8, static_cast<uint64_t>(result));
    socket->write(reinterpret_cast<const char*>(answer), sizeof(answer));
    socket->flush();
    // Closes after pending bytes are written; the disconnected signal then deletes this object.
    socket->disconnectFromServer();
  }

  QLocalSocket* socket_;
  HWND target_;
  QByteArray buffer_;
  bool done_ = false;
};

class Listener : public QObject {
 public:
  explicit Listener(HWND hwnd) : QObject(QCoreApplication::instance()), hwnd_(hwnd) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
  }
  bool Listen(const std::string& path) {
    path_ = path;
    return server_.listen(QString::fromStdString(path));
  }
  void Close() { server_.close(); }
  const std::string& path() const { return path_; }

 private:
  void Accept() {
    // Several clients may be waiting behind one signal, so the queue is drained.
    while (QLocalSocket* s = server_.nextPendingConnection()) {
      if (!PeerIsSameUser(s->socketDescriptor())) {
        s->abort();
        s->deleteLater();
        continue;
      }
      new Connection(s, hwnd_, this);
    }
  }
  QLocalServer server_;
  HWND hwnd_;
  std::string path_;
};

// Listeners are children of the application object and can die with it; the guarded pointer then
// reads as null.
std::map<HWND, QPointer<Listener>> g_listeners;  // GUI thread
std::map<std::string, HWND> g_proxies;            // GUI thread

}  // namespace

void Unpublish(HWND hwnd) {
  auto it = g_listeners.find(hwnd);
  if (it == g_listeners.end()) return;
  // Closed at once (the socket file goes); freed later, since a handler
  // running inside one of its connections may be what destroys the window.
  if (it->second) {
    it->second->Close();
    it->second->deleteLater();
  }
  g_listeners.erase(it);
}

// Blocks the calling thread. Returns 0 for bad arguments, a failed connection, a timeout or a
// refusal, so callers cannot tell these from a handler that answered 0.
LRESULT SendRemoteCopyData(const std::string& path, const COPYDATASTRUCT* cds) {
  if (!cds || cds->cbData > win32::kCopyDataMaxBytes || (cds->cbData && !cds->lpData)) return 0;
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(path));
  if (!s.waitForConnected(kConnectMs)) return 0;
  QByteArray request(static_cast<int>(wire::kRequestHeaderSize + cds->cbData), '\0');
  auto* p = reinterpret_cast<unsigned char*>(request.data());
  wire::PutRequestHeader(p, cds->dwData, cds->cbData);
  if (cds->cbData) std::memcpy(p + wire::kRequestHeaderSize, cds->lpData, cds->cbData);
  s.write(request);
  // Started before the write, so time spent sending counts against the answer: after 3000 ms of
  // writing, 7000 ms are left.
  QElapsedTimer clock;
  clock.start();
  while (s.bytesToWrite() > 0)
    if (!s.waitForBytesWritten(kAnswerMs)) return 0;
  QByteArray answer;
  while (static_cast<size_t>(answer.size()) < wire::kAnswerSize) {
    const qint64 left = kAnswerMs - clock.elapsed();
    // Bytes already received are still read when the time is up. A receiver that closes without
    // answering ends the wait early.
    if (s.bytesAvailable() == 0 && (left <= 0 || !s.waitForReadyRead(static_cast<int>(left)))) return 0;
    answer += s.readAll();
  }
  const auto* a = reinterpret_cast<const unsigned char*>(answer.constData());
  if (wire::Get32(a) != wire::kAnswerMagic) return 0;
  return static_cast<LRESULT>(wire::Get64(a + 8));
}

HWND FindRemoteWindow(std::u16string_view className, std::u16string_view caption) {
  const std::string path = SocketPath(className, caption);
  if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) return nullptr;
  // Must come before the probe, which our own listener would satisfy: a proxy to ourselves would
  // leave a sender on the GUI thread waiting for an answer that same thread has to give.
  for (auto& [hwnd, listener] : g_listeners)
    if (listener && listener->path() == path) return hwnd;  // our own, under another spelling
  if (!SomeoneListens(path)) return nullptr;
  auto it = g_proxies.find(path);
  // Repeated lookups give the same handle while the proxy lives; a dead one is replaced below.
  if (it != g_proxies.end() && Alive(it->second)) return it->second;
  auto rec = std::make_unique<Record>();
  rec->kind = Kind::Remote;
  rec->className = className;
  rec->caption = caption;
  rec->remotePath = path;
  HWND hwnd = AddRecord(std::move(rec));
  if (hwnd) g_proxies[path] = hwnd;
  return hwnd;
}

}  // namespace winui

namespace win32 {

// Needs the GUI thread and a local top-level window with a caption. The path is fixed from the
// caption at this moment; a repeated call returns true without computing it again.
bool PublishWindow(HWND hwnd) {
  using namespace winui;
  if (!OnGuiThread()) return false;
  Record* r = Find(hwnd);
  if (!r || r->kind == Kind::Remote || !r->widget || !r->widget->isWindow()) return false;
  if (g_listeners.count(hwnd)) return true;
  const std::u16string caption = CaptionOf(*r);
  if (caption.empty()) return false;
  const std::string path = SocketPath(r->className, caption);
  if (path.empty()) return false;
  // An existing file would make listen fail. If a program answers on it the name is taken;
  // otherwise the file is removed first.
  if (QFileInfo::exists(QString::fromStdString(path))) {
    if (SomeoneListens(path)) return false;
    QLocalServer::removeServer(QString::fromStdString(path));  // left by a program that ended abruptly
  }
  auto* listener = new Listener(hwnd);
  if (!listener->Listen(path)) {
    delete listener;
    return false;
  }
  g_listeners[hwnd] = listener;
  return true;
}

}  // namespace win32
