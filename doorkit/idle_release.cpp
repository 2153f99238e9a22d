#include "doorkit/idle_release.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/line/hangup_signal.h"

namespace ky {

IdleRelease::IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll, MonitorServer* monitor)
    : line_(line), keyboard_(keyboard), poll_(std::move(poll)), monitor_(monitor) {}

bool IdleRelease::operator()(int timeout_ms) const {
  // What waits to go out goes before the sleep: only a full line is waited on for room.
  line_.HandOn();
  // Input already taken off the descriptors would not wake poll().
  if (line_.InputAtHand() || (monitor_ != nullptr && monitor_->KeyWaiting())) return true;
  // A negative descriptor is skipped by poll(); with none, it just sleeps.
  std::vector<pollfd> descriptors = {
      {line_.WaitDescriptor(), POLLIN, 0},
      {line_.OutputWaitDescriptor(), POLLOUT, 0},
      {keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1, POLLIN, 0},
      {keyboard_ != nullptr ? keyboard_->ResizeWaitDescriptor() : -1, POLLIN, 0},
      {HangupWaitDescriptor(), POLLIN, 0},
  };
  const size_t own = descriptors.size();
  if (monitor_ != nullptr) monitor_->AddWaits(descriptors);
  const int ready = Poll(descriptors, timeout_ms);
  // An interrupted or failed wait is for the loop to look into.
  if (ready < 0) return true;
  if (ready == 0) return false;
  if (monitor_ != nullptr) monitor_->HandleWaits(descriptors, own);
  for (size_t i = 0; i < own; ++i) {
    if (descriptors[i].fd >= 0 && descriptors[i].revents != 0) return true;
  }
  return monitor_ != nullptr && monitor_->KeyWaiting();
}

void IdleRelease::Sleep(const Clock& clock, int timeout_ms) const {
  const Deadline deadline(clock, timeout_ms);
  for (int left = deadline.LeftMs(); left > 0; left = deadline.LeftMs()) {
    std::vector<pollfd> descriptors = {{HangupWaitDescriptor(), POLLIN, 0}};
    if (monitor_ != nullptr) monitor_->AddWaits(descriptors);
    if (Poll(descriptors, left) <= 0) continue;
    if (descriptors[0].fd >= 0 && descriptors[0].revents != 0) return;
    if (monitor_ != nullptr) monitor_->HandleWaits(descriptors, 1);
  }
}

int IdleRelease::Poll(std::vector<pollfd>& descriptors, int timeout_ms) const {
  const int ready = poll_(descriptors.data(), descriptors.size(), timeout_ms);
  if (ready >= 0 || errno == EINTR) return ready;
  // Without a working poll() nothing wakes us: the time passes on no descriptor.
  poll_(nullptr, 0, timeout_ms < 0 ? kFailedPollSleepMs : std::min(timeout_ms, kFailedPollSleepMs));
  return -1;
}

}  // namespace ky
