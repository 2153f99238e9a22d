#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace ky {
namespace {

// Without `offset`, at the file offset.
int WriteBytes(int fd, const char* data, size_t size, std::optional<off_t> offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = offset ? pwrite(fd, data + done, size - done, *offset + static_cast<off_t>(done))
                             : write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

ssize_t ReadBytes(int fd, char* data, size_t size, std::optional<off_t> offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = offset ? pread(fd, data + done, size - done, *offset + static_cast<off_t>(done))
                             : read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int Descriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Descriptor::Reset(int fd) {
  // Only the errno of a written file's close says anything; Close() is for that.
  if (fd_ >= 0 && fd_ != fd) static_cast<void>(close(fd_));
  fd_ = fd < 0 ? -1 : fd;
}

int Descriptor::Close() {
  if (fd_ < 0) return 0;
  // Linux frees the descriptor even when close() fails, so it is never retried.
  const int result = close(Release());
  return result == 0 ? 0 : errno;
}

Descriptor OpenForWritingWithoutWaiting(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return Descriptor(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

int WriteAll(int fd, std::string_view bytes) { return WriteBytes(fd, bytes.data(), bytes.size(), std::nullopt); }

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  return WriteBytes(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size(), std::nullopt);
}

int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  return WriteBytes(fd, bytes.data(), bytes.size(), offset);
}

ssize_t ReadUpTo(int fd, std::span<char> out) { return ReadBytes(fd, out.data(), out.size(), std::nullopt); }

ssize_t ReadUpToAt(int fd, std::span<char> out, off_t offset) {
  return ReadBytes(fd, out.data(), out.size(), offset);
}

ssize_t ReadUpToAt(int fd, std::span<uint8_t> out, off_t offset) {
  return ReadBytes(fd, reinterpret_cast<char*>(out.data()), out.size(), offset);
}

}  // namespace ky
