#pragma once
// Another program holding a file's flock, as NITEJOB holds a game's files:
// a child process takes the exclusive lock and keeps it until the test lets
// it go (or the holder is destroyed).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fakes/descriptor_pair.h"

namespace ky::testing {

class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    DescriptorPair ready = MakePipe();
    DescriptorPair release = MakePipe();
    if (!ready.first.Valid() || !release.first.Valid()) return;
    pid_ = fork();
    if (pid_ == 0) {
      release.second.Reset();  // so that the test's end going is the end of input here
      const Descriptor fd(open(path.c_str(), O_RDWR));
      const char held = fd.Valid() && flock(fd.Get(), LOCK_EX) == 0 ? 'y' : 'n';
      (void)!write(ready.second.Get(), &held, 1);
      char ignored;
      (void)!read(release.first.Get(), &ignored, 1);  // returns when the test lets go
      _exit(0);
    }
    ready.second.Reset();
    release_ = std::move(release.second);
    char held = 'n';
    holding_ = read(ready.first.Get(), &held, 1) == 1 && held == 'y';
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True while the child holds the lock.
  bool Holding() const { return holding_; }

  // Lets go of the lock and waits until the holder has ended.
  void Release() {
    release_.Reset();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  Descriptor release_;
  bool holding_ = false;
};

}  // namespace ky::testing
