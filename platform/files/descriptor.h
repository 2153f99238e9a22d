#pragma once
// One way to hold a file descriptor and move bytes through it. A
// `Descriptor` owns its descriptor and closes it when it goes; the read and
// write helpers go on after a signal interrupts them and report errors as
// errno values.
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace ky {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes ownership; a negative value holds nothing (an open() that failed).
  explicit Descriptor(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller, who closes it.
  int Release();
  // Closes what is held (a close error is of no use to anyone here) and
  // holds `fd` instead.
  void Reset(int fd = -1);
  // Closes what is held: 0, or the errno of a failed close, which for a
  // written file can be the first word of a lost write.
  int Close();

 private:
  int fd_ = -1;
};

// `fd`'s file opened anew for writing that never waits (a terminal, a pipe):
// a file description of its own, so that the descriptors shared with others
// keep their modes. Holds nothing where the file cannot be opened again (a
// socket).
Descriptor OpenForWritingWithoutWaiting(int fd);

// Writes all of `bytes`: 0, or the errno of the failure (ENOSPC when the
// system takes nothing without saying why).
int WriteAll(int fd, std::string_view bytes);
int WriteAll(int fd, std::span<const uint8_t> bytes);
// The same at a position of the file, leaving the file offset alone.
int WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Reads until `out` is full or the file ends: the number of bytes read, or
// -1 with errno set.
ssize_t ReadUpTo(int fd, std::span<char> out);
// The same from a position of the file, leaving the file offset alone.
ssize_t ReadUpToAt(int fd, std::span<char> out, off_t offset);
ssize_t ReadUpToAt(int fd, std::span<uint8_t> out, off_t offset);

}  // namespace ky
