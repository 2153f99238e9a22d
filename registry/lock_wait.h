#pragma once
// Waiting for a registry file that another program holds locked: NITEJOB
// holds a game's files while the game's own programs run, which can take
// minutes. With a wait set, the lock is tried without blocking and the
// program's own pause runs between the tries, so that a door keeps watching
// its caller (hang-up, SIGTERM) and can tell them why nothing happens.
namespace ky {

class LockWait {
 public:
  virtual ~LockWait() = default;
  // Runs after every refused try; `refusals` counts the refused tries of
  // this wait from 1, so 1 starts a new wait. Pauses a short while before
  // the next try, or ends the wait by throwing (the program ends).
  virtual void Pause(int refusals) = 0;
};

// Sets the wait of this program; null (the start): flock waits until the
// lock is free.
void SetLockWait(LockWait* wait);

// Takes the flock `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting as set.
// 0, or the errno of a failure other than a refused try.
int TakeLock(int fd, int operation);

}  // namespace ky
