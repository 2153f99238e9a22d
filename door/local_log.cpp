#include "door/local_log.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/files/descriptor.h"

namespace ky {

void LocalLog::Write(std::string_view bytes) {
  screen_.Write(bytes);
  if (kept_ == nullptr && copy_ == nullptr) return;
  const std::string text = plain_.Feed(bytes);
  if (kept_ != nullptr) kept_->append(text);
  if (copy_ == nullptr) return;
  // The copy is best effort: a closed or full standard output has nobody to tell, and must not stop the door.
  std::fwrite(text.data(), 1, text.size(), copy_);
  std::fflush(copy_);
}

std::FILE* LocalLinesCopy(const CallerPlace& place, bool has_terminal) {
  return has_terminal || place.standard_streams_taken ? nullptr : stdout;
}

void WriteKeptLines(int fd, std::string_view text, int patience_ms) {
  const Descriptor out = OpenForWritingWithoutWaiting(fd);
  if (!out.Valid()) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
  while (!text.empty()) {
    const ssize_t n = write(out.Get(), text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd room{out.Get(), POLLOUT, 0};
    if (n == 0 || errno != EAGAIN || left.count() <= 0 || poll(&room, 1, static_cast<int>(left.count())) != 1) return;
  }
}

std::FILE* RuntimeErrorStream(const CallerPlace& place) { return place.standard_streams_taken ? stderr : stdout; }

}  // namespace ky
