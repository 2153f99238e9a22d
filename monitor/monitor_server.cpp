#include "monitor/monitor_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "monitor/monitor_folder.h"

namespace ky {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr int kListenBacklog = 8;

bool Bind(int fd, const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// How often a held lock is tried again.
constexpr int kLockRetryMs = 50;

// True when a process listens on the socket at `node`: it takes the
// connection, or its queue of connections is full. Never waits on it.
bool NodeAnswers(const std::string& node, const Clock& clock) {
  const Deadline now(clock, 0);
  return ConnectToNode(node, now).Valid() || errno == ETIMEDOUT;
}

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

struct MonitorServer::Connection {
  Descriptor fd;  // closed, and so holding nothing, once the monitor is to go
  FrameReader reader;
  bool greeted = false;
  bool attached = false;
  bool closing = false;       // ends once everything queued has gone
  bool needs_snapshot = false;
  std::deque<std::string> out;
  size_t head_sent = 0;       // bytes of out.front() already written
  size_t queued = 0;          // bytes in out not yet written
};

MonitorServer::MonitorServer(const ScreenModel& screen, const Clock& clock, PollFunction poll)
    : screen_(screen), clock_(clock), poll_(std::move(poll)) {}

MonitorServer::~MonitorServer() { Close(); }

std::string MonitorServer::Open(const std::string& node) {
  Close();
  warnings_.clear();
  const MonitorFolder folder = PrepareMonitorFolder();
  if (!folder.problem.empty()) return folder.problem;
  access_ = folder.access;
  Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return Failed("socket");
  // Nodes of one board claim their names one at a time, so that two doors
  // never both take a dead node's name.
  Descriptor lock;
  if (!LockFolder(lock)) {
    return std::string(kMonitorFolder) + "/.lock is held by another process for more than " +
           std::to_string(kLockTimeLimitMs / 1000) + " seconds";
  }
  std::string name = node.empty() ? "p" + std::to_string(getpid()) : node;
  if (NodeAnswers(name, clock_)) name = "p" + std::to_string(getpid());
  std::string path = NodeSocketPath(name);
  unlink(path.c_str());  // a dead node's, or ours from a process of the same id
  const bool bound = Bind(fd.Get(), path);
  const int bind_error = errno;
  if (bound && access_.group_mode && chmod(path.c_str(), 0770) != 0) {
    warnings_.push_back(Failed(path) + " (the sysops' group cannot connect)");
  }
  lock.Reset();
  if (!bound || listen(fd.Get(), kListenBacklog) != 0) {
    const std::string problem = path + ": " + std::strerror(bound ? errno : bind_error);
    fd.Reset();
    if (bound) unlink(path.c_str());
    return problem;
  }
  struct stat socket_stat {};
  socket_known_ = stat(path.c_str(), &socket_stat) == 0;
  if (!socket_known_) warnings_.push_back(Failed(path) + " (removed at the end whoever holds it then)");
  socket_device_ = socket_stat.st_dev;
  socket_inode_ = socket_stat.st_ino;
  char here[PATH_MAX];
  socket_path_ = getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
  listen_ = std::move(fd);
  name_ = name;
  return "";
}

bool MonitorServer::LockFolder(Descriptor& lock) {
  const std::string lock_path = std::string(kMonitorFolder) + "/.lock";
  lock.Reset(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, access_.group_mode ? 0660 : 0600));
  if (!lock.Valid()) {
    warnings_.push_back(Failed(lock_path) + " (the node's name is claimed without the lock)");
    return true;
  }
  // Whoever can open the lock can hold it: a starting node waits a short
  // while only, then goes on without a monitor rather than keep its caller.
  const Deadline deadline(clock_, kLockTimeLimitMs, poll_);
  for (;;) {
    if (flock(lock.Get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      warnings_.push_back(Failed(lock_path) + " (the node's name is claimed without the lock)");
      return true;
    }
    if (deadline.LeftMs() == 0) return false;
    deadline.Sleep(kLockRetryMs);
  }
}

void MonitorServer::Close() {
  while (!connections_.empty()) Drop(connections_.size() - 1);
  if (!listen_.Valid()) return;
  listen_.Reset();
  // Only our own socket: a node that took the name over meanwhile keeps its.
  struct stat socket_stat {};
  if (!socket_known_ || (stat(socket_path_.c_str(), &socket_stat) == 0 && socket_stat.st_dev == socket_device_ &&
                         socket_stat.st_ino == socket_inode_)) {
    unlink(socket_path_.c_str());
  }
}

void MonitorServer::AddWaits(std::vector<pollfd>& waits) const {
  if (!listen_.Valid()) return;
  waits.push_back({listen_.Get(), POLLIN, 0});
  for (const auto& connection : connections_) {
    waits.push_back({connection->fd.Get(), static_cast<short>(POLLIN | (connection->queued > 0 ? POLLOUT : 0)), 0});
  }
}

void MonitorServer::HandleWaits(const std::vector<pollfd>& waits, size_t first) {
  if (!listen_.Valid() || first >= waits.size()) return;
  // The connections as they were when the waits were made; handling one may drop it.
  std::vector<int> ready;
  for (size_t i = first + 1; i < waits.size(); ++i) {
    if (waits[i].revents != 0) ready.push_back(waits[i].fd);
  }
  for (int fd : ready) {
    for (auto& connection : connections_) {
      if (connection->fd.Get() != fd) continue;
      Receive(*connection);
      break;
    }
  }
  if (waits[first].revents & POLLIN) Accept();
  Deliver();
}

void MonitorServer::Accept() {
  for (;;) {
    Descriptor fd(accept4(listen_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.Valid()) return;
    PeerCredentials peer;
    if (!ReadPeerCredentials(fd.Get(), peer) || !MayWatch(peer, access_)) continue;
    auto connection = std::make_unique<Connection>();
    connection->fd = std::move(fd);
    connections_.push_back(std::move(connection));
    Receive(*connections_.back());  // a monitor's hello is usually there already
  }
}

void MonitorServer::Receive(Connection& connection) {
  char buffer[kReadChunk];
  const ssize_t n = recv(connection.fd.Get(), buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  std::vector<Frame> frames;
  if (n <= 0 || !connection.reader.Feed(std::string_view(buffer, static_cast<size_t>(n)), frames)) {
    connection.fd.Reset();
    return;
  }
  for (const Frame& frame : frames) {
    if (!connection.fd.Valid() || connection.closing) break;
    HandleFrame(connection, frame);
  }
}

void MonitorServer::HandleFrame(Connection& connection, const Frame& frame) {
  const auto refuse = [&connection] { connection.fd.Reset(); };
  if (!connection.greeted) {
    const auto hello = frame.type == FrameType::kHello ? DecodeMonitorHello(frame.payload) : std::nullopt;
    if (!hello) return refuse();
    connection.greeted = true;
    // A monitor of another version learns ours, then the connection ends.
    Queue(connection, FrameType::kHello, EncodeNodeHello());
    if (hello->version != kMonitorProtocolVersion) {
      connection.closing = true;
      return;
    }
    NodeInfo info = info_ ? info_() : NodeInfo{};
    info.node = name_;
    Queue(connection, FrameType::kNodeInfo, EncodeNodeInfo(info));
    if (hello->role == MonitorRole::kList) {
      connection.closing = true;
      return;
    }
    Sync();  // those already watching get what changed, so the snapshot starts in step
    connection.attached = true;
    Queue(connection, FrameType::kSnapshot, EncodeSnapshot(shown_));
    return;
  }
  if (frame.type != FrameType::kKeys || !connection.attached) return refuse();
  // The latest to type has the keyboard: what an earlier typist left unread goes.
  if (typist_ != &connection) {
    keys_.clear();
    typist_ = &connection;
  }
  for (char key : frame.payload) {
    if (keys_.size() < kMaxPendingKeys) keys_.push_back(static_cast<uint8_t>(key));
  }
}

void MonitorServer::Queue(Connection& connection, FrameType type, const std::string& payload) {
  std::string frame = EncodeFrame(type, payload);
  if (connection.queued + frame.size() > kMaxQueuedBytes) {
    // The frame being written stays whole; the rest goes, and the screen
    // is sent anew once there is room.
    while (connection.out.size() > (connection.head_sent > 0 ? 1u : 0u)) {
      connection.queued -= connection.out.back().size();
      connection.out.pop_back();
    }
    if (connection.head_sent > 0) connection.queued = connection.out.front().size() - connection.head_sent;
    connection.needs_snapshot = connection.attached;
    return;
  }
  connection.queued += frame.size();
  connection.out.push_back(std::move(frame));
}

void MonitorServer::Flush(Connection& connection) {
  while (!connection.out.empty()) {
    const std::string& head = connection.out.front();
    const ssize_t n = send(connection.fd.Get(), head.data() + connection.head_sent, head.size() - connection.head_sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      connection.fd.Reset();
      return;
    }
    connection.head_sent += static_cast<size_t>(n);
    connection.queued -= static_cast<size_t>(n);
    if (connection.head_sent == head.size()) {
      connection.out.pop_front();
      connection.head_sent = 0;
    }
  }
}

void MonitorServer::Sync() {
  if (screen_.Generation() == shown_generation_) return;
  const ScreenImage now = ImageOf(screen_);
  if (!(now == shown_)) {
    const std::string changes = EncodeChanges(shown_, now);
    for (auto& connection : connections_) {
      if (connection->attached && !connection->needs_snapshot) Queue(*connection, FrameType::kChanges, changes);
    }
    shown_ = now;
  }
  shown_generation_ = screen_.Generation();
}

void MonitorServer::Deliver() {
  for (size_t i = connections_.size(); i-- > 0;) {
    Connection& connection = *connections_[i];
    // Monitors that fell behind get the whole screen once it fits.
    if (connection.fd.Valid() && connection.needs_snapshot &&
        connection.queued + kFrameHeaderSize + kSnapshotPayloadSize <= kMaxQueuedBytes) {
      connection.needs_snapshot = false;
      Queue(connection, FrameType::kSnapshot, EncodeSnapshot(shown_));
    }
    if (connection.fd.Valid() && connection.queued > 0) Flush(connection);
    if (!connection.fd.Valid() || (connection.closing && connection.queued == 0)) Drop(i);
  }
}

void MonitorServer::Publish() {
  if (connections_.empty()) return;
  Sync();
  Deliver();
}

void MonitorServer::Serve() {
  if (!listen_.Valid()) return;
  std::vector<pollfd> waits;
  AddWaits(waits);
  if (poll_(waits.data(), waits.size(), 0) > 0) HandleWaits(waits, 0);
  Publish();
}

uint8_t MonitorServer::ReadKey() {
  if (keys_.empty()) return 0;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

size_t MonitorServer::Attached() const {
  size_t count = 0;
  for (const auto& connection : connections_) count += connection->attached ? 1 : 0;
  return count;
}

void MonitorServer::Drop(size_t index) {
  if (typist_ == connections_[index].get()) typist_ = nullptr;
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace ky
