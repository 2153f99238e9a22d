#pragma once
// A node's side of the sysop's monitor: the listening socket in the board's
// monitor folder and the monitors connected to it. It never blocks: every
// socket is non-blocking, and what a monitor has not taken yet waits in a
// bounded queue; when that is full the changes are dropped and the monitor
// gets a fresh snapshot once it has caught up, so a stalled monitor costs
// the door nothing but the bytes already queued. With no monitor attached
// nothing is done at all but waiting on the listening socket with the
// door's other descriptors.
#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/screen_model.h"
#include "platform/files/descriptor.h"
#include "monitor/monitor_access.h"
#include "monitor/monitor_protocol.h"

namespace ky {

class MonitorServer {
 public:
  // What one monitor may have waiting before changes are dropped.
  static constexpr size_t kMaxQueuedBytes = 32 * 1024;
  // Keys waiting for the door beyond this are dropped.
  static constexpr size_t kMaxPendingKeys = 256;

  explicit MonitorServer(const ScreenModel& screen);
  ~MonitorServer();
  MonitorServer(const MonitorServer&) = delete;
  MonitorServer& operator=(const MonitorServer&) = delete;

  // Serves as `node` in the monitor folder of the working directory: a live
  // node's socket of that name makes it serve under "pPID" instead, a dead
  // one's is replaced. Returns an empty string, or why nothing is served.
  std::string Open(const std::string& node);
  bool Serving() const { return listen_.Valid(); }
  // The name the node is served under (the socket's, less ".sock").
  const std::string& Name() const { return name_; }
  // Removes the socket and drops every monitor; idempotent, also at destruction.
  void Close();

  // What a list shows; asked for whenever a monitor connects.
  void SetInfo(std::function<NodeInfo()> info) { info_ = std::move(info); }

  // The descriptors to wait on, appended to `waits`.
  void AddWaits(std::vector<pollfd>& waits) const;
  // Handles what the wait found on the descriptors AddWaits added, which
  // start at `waits[first]`.
  void HandleWaits(const std::vector<pollfd>& waits, size_t first);
  // Sends attached monitors what changed on the screen since last time.
  void Publish();

  // Keys from the monitor that typed last.
  bool KeyWaiting() const { return !keys_.empty(); }
  uint8_t ReadKey();

  size_t Attached() const;

 private:
  struct Connection;
  void Accept();
  void Receive(Connection& connection);
  void HandleFrame(Connection& connection, const Frame& frame);
  void Queue(Connection& connection, FrameType type, const std::string& payload);
  void Flush(Connection& connection);
  // Brings `shown_` up to the screen, queueing the changes for those in step.
  void Sync();
  // Writes what is queued, snapshots to those that fell behind; drops the ended.
  void Deliver();
  void Drop(size_t index);

  const ScreenModel& screen_;
  std::function<NodeInfo()> info_;
  Descriptor listen_;
  std::string name_;
  std::string socket_path_;  // absolute, for the removal
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  MonitorAccess access_;
  std::vector<std::unique_ptr<Connection>> connections_;
  ScreenImage shown_;  // what the attached monitors in step have
  uint64_t shown_generation_ = 0;
  std::deque<uint8_t> keys_;
  const Connection* typist_ = nullptr;
};

}  // namespace ky
