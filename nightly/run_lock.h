#pragma once
// One NITEJOB at a time on a board: two runs at once would count the night
// twice. A run holds the lock file "NITEJOB.LCK" in the board directory
// (flock) from its start to its end; the file itself stays.
#include <optional>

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
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  RunLock& operator=(RunLock&&) = delete;

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace ky
