#include "registry/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"
#include "registry/lock_wait.h"

namespace ky {

namespace {

[[noreturn]] void FailWithErrno(int err, std::string_view place, std::string_view name) {
  throw RuntimeError(IoErrorFromErrno(err), PlaceOn(place, name));
}

}  // namespace

std::string PlaceOn(std::string_view place, std::string_view name) {
  return std::string(place) + ", " + std::string(name);
}

LockedFile::LockedFile(std::string_view name, Lock lock, std::string_view place) : name_(name) {
  fd_ = open(LocatePath(name).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) FailWithErrno(errno, place, name_);
  struct stat st{};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    throw RuntimeError(kAccessDenied, PlaceOn(place, name_));
  }
  int err = 0;
  try {
    err = TakeLock(fd_, lock == Lock::kShared ? LOCK_SH : LOCK_EX);
  } catch (...) {
    close(fd_);  // the wait ended the program's work
    throw;
  }
  if (err != 0) {
    close(fd_);
    FailWithErrno(err, place, name_);
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) close(fd_);  // closing lets go of the lock
}

LockedFile::LockedFile(LockedFile&& other) noexcept : name_(std::move(other.name_)), fd_(other.fd_) {
  other.fd_ = -1;
}

std::string LockedFile::ReadRecord(size_t size, std::string_view place) const {
  struct stat st{};
  if (fstat(fd_, &st) != 0) FailWithErrno(errno, place, name_);
  if (static_cast<size_t>(st.st_size) != size) throw RuntimeError(kReadBeyondEnd, PlaceOn(place, name_));
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd_, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno(errno, place, name_);
    if (n == 0) throw RuntimeError(kReadBeyondEnd, PlaceOn(place, name_));
    done += static_cast<size_t>(n);
  }
  return bytes;
}

void LockedFile::WriteRecord(std::string_view bytes, std::string_view place) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno(errno, place, name_);
    if (n == 0) throw RuntimeError(kDiskWriteError, PlaceOn(place, name_));
    done += static_cast<size_t>(n);
  }
}

namespace {

// Writes all of `bytes` to a new private file beside `path`; errno on failure.
int WriteTempFile(const std::string& temp_template, std::string& temp, std::string_view bytes) {
  temp = temp_template;
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const mode_t mask = umask(0);
  umask(mask);
  int err = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  size_t done = 0;
  while (err == 0 && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else if (n == 0) err = ENOSPC;
    else done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(temp.c_str());
  return err;
}

}  // namespace

bool CreateFileIfMissing(std::string_view name, std::string_view bytes, std::string_view place) {
  const std::string path = LocatePath(name);
  // The record is written to a private file first and then given its name
  // in one step; link() refuses to replace a file another node made meanwhile.
  std::string temp;
  if (const int err = WriteTempFile(path + ".XXXXXX", temp, bytes); err != 0) FailWithErrno(err, place, name);
  int err = link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    // A file system without hard links: rename() is still all or nothing.
    err = rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  }
  unlink(temp.c_str());
  if (err == 0) return true;
  if (err == EEXIST) return false;
  FailWithErrno(err, place, name);
}

}  // namespace ky
