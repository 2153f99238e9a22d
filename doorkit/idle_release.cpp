#include "doorkit/idle_release.h"

#include <vector>

#include "platform/line/hangup_signal.h"

namespace ky {

IdleRelease::IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll, MonitorServer* monitor)
    : line_(line), keyboard_(keyboard), poll_(std::move(poll)), monitor_(monitor) {}

bool IdleRelease::operator()(int timeout_ms) const {
  // Input already taken off the descriptors would not wake poll().
  Port* port = line_.PortHandle();
  if ((port != nullptr && port->Ready()) || (monitor_ != nullptr && monitor_->KeyWaiting())) return true;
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
  const int ready = poll_(descriptors.data(), descriptors.size(), timeout_ms);
  // An interrupted wait (a signal) is for the loop to look into.
  if (ready < 0) return true;
  if (ready == 0) return false;
  if (monitor_ != nullptr) monitor_->HandleWaits(descriptors, own);
  for (size_t i = 0; i < own; ++i) {
    if (descriptors[i].fd >= 0 && descriptors[i].revents != 0) return true;
  }
  return monitor_ != nullptr && monitor_->KeyWaiting();
}

}  // namespace ky
