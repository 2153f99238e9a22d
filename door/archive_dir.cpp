#include "door/archive_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/text_helpers.h"
#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"

namespace ky {

namespace {

constexpr size_t kMaxLineLength = 255;

}  // namespace

std::string ReadArchiveDir(std::string_view name) {
  const int fd = open(LocatePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {};
  }
  std::string line;
  char byte = 0;
  for (;;) {
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = IoErrorFromErrno(errno);
      close(fd);
      throw RuntimeError(error, "ReadArchiveDir");
    }
    if (got == 0 || byte == '\n' || byte == '\r' || line.size() == kMaxLineLength) break;
    line.push_back(byte);
  }
  close(fd);
  TrimRight(line);
  return line;
}

}  // namespace ky
