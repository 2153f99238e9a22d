#include "doorkit/idle_release.h"

#include <vector>

namespace ky {

IdleRelease::IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll, MonitorServer* monitor)
    : line_(line), keyboard_(keyboard), poll_(std::move(poll)), monitor_(monitor) {}

void IdleRelease::operator()() const {
  // A negative descriptor is skipped by poll(); with none, it just sleeps the slice.
  std::vector<pollfd> descriptors = {
      {line_.WaitDescriptor(), POLLIN, 0},
      {keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1, POLLIN, 0},
  };
  if (monitor_ != nullptr) monitor_->AddWaits(descriptors);
  if (poll_(descriptors.data(), descriptors.size(), kSliceMs) > 0 && monitor_ != nullptr) {
    monitor_->HandleWaits(descriptors, 2);
  }
}

}  // namespace ky
