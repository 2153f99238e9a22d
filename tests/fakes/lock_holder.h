#pragma once
// Another program holding a file's flock, as NITEJOB holds a game's files:
// a child process takes the exclusive lock and keeps it until the test lets
// it go (or the holder is destroyed).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ky::testing {

class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &held, 1);
      char ignored;
      (void)!read(release[0], &ignored, 1);  // returns when the test lets go
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char held = 'n';
    holding_ = read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True while the child holds the lock.
  bool Holding() const { return holding_; }

  // Lets go of the lock and waits until the holder has ended.
  void Release() {
    if (release_fd_ >= 0) close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool holding_ = false;
};

}  // namespace ky::testing
