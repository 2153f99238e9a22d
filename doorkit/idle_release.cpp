#include "doorkit/idle_release.h"

namespace ky {

IdleRelease::IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll)
    : line_(line), keyboard_(keyboard), poll_(std::move(poll)) {}

void IdleRelease::operator()() const {
  // A negative descriptor is skipped by poll(); with neither, it just sleeps the slice.
  pollfd descriptors[2] = {
      {line_.WaitDescriptor(), POLLIN, 0},
      {keyboard_ != nullptr ? keyboard_->WaitDescriptor() : -1, POLLIN, 0},
  };
  poll_(descriptors, 2, kSliceMs);
}

}  // namespace ky
