#pragma once
// One NITEJOB at a time on a board: two runs at once would count the night
// twice. A run holds the lock file "NITEJOB.LCK" in the board directory
// (flock) from its start to its end; the file itself stays.
#include <optional>

#include "platform/files/descriptor.h"

namespace ky {

inline constexpr const char* kRunLockFileName = "NITEJOB.LCK";
inline constexpr const char* kAlreadyRunningLine =
    "NITEJOB is already running in this directory: this run stops and changes nothing.";
inline constexpr int kAlreadyRunningExitCode = 1;

class RunLock {
 public:
  // The board's run lock, taken without waiting; nothing when another run
  // holds it. A lock file that cannot be opened or created is a RuntimeError.
  static std::optional<RunLock> Take();
  RunLock(RunLock&& other) noexcept = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  RunLock& operator=(RunLock&&) = delete;

  // The locked file. The programs of the night keep a copy of it, so that the
  // lock stays held while any of them runs, even after a killed NITEJOB.
  int Fd() const { return fd_.Get(); }

 private:
  explicit RunLock(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;  // closing it lets go of the lock
};

}  // namespace ky
