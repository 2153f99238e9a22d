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

#include "platform/clock/clock.h"
#include "platform/console/screen_model.h"
#include "platform/files/descriptor.h"
#include "monitor/deadline.h"
#include "monitor/monitor_access.h"
#include "monitor/monitor_protocol.h"

namespace ky {

class MonitorServer {
 public:
  // What one monitor may have waiting before changes are dropped.
  static constexpr size_t kMaxQueuedBytes = 32 * 1024;
  // Keys waiting for the door beyond this are dropped.
  static constexpr size_t kMaxPendingKeys = 256;

  // The longest a starting node waits for the folder's lock, which every
  // node of the board takes to claim its name.
  static constexpr int kLockTimeLimitMs = 2000;

  // `clock` and `poll` time the waits for the folder's lock.
  MonitorServer(const ScreenModel& screen, const Clock& clock, PollFunction poll = ::poll);
  ~MonitorServer();
  MonitorServer(const MonitorServer&) = delete;
  MonitorServer& operator=(const MonitorServer&) = delete;

  // Serves as `node` in the monitor folder of the working directory: a live
  // node's socket of that name makes it serve under "pPID" instead, a dead
  // one's is replaced. Returns an empty string, or why nothing is served
  // (among others: the folder's lock held past kLockTimeLimitMs). What
  // went wrong without stopping the node is in Warnings().
  std::string Open(const std::string& node);
  // What the last Open could not do as it should, one line each (the lock
  // that could not be taken, the group's rights on the socket, ...).
  const std::vector<std::string>& Warnings() const { return warnings_; }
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
  // One pass without waiting: accepts, reads and answers what is there,
  // then publishes; for work that cannot wait on the sockets itself (a
  // transfer waits on the line alone).
  void Serve();

  // Keys from the monitor that typed last.
  bool KeyWaiting() const { return !keys_.empty(); }
  uint8_t ReadKey();

  size_t Attached() const;

 private:
  struct Connection;
  // Takes the folder's lock within kLockTimeLimitMs: false when another
  // holds it longer (a lock that cannot be had at all is only a warning).
  bool LockFolder(Descriptor& lock);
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
  const Clock& clock_;
  PollFunction poll_;
  std::vector<std::string> warnings_;
  std::function<NodeInfo()> info_;
  Descriptor listen_;
  std::string name_;
  std::string socket_path_;  // absolute, for the removal
  // The socket's identity, to remove only our own at Close; unknown when
  // stat() failed, and then the path is removed as it is.
  bool socket_known_ = false;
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
