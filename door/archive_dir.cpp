#include "door/archive_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/text/text_helpers.h"
#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"

namespace ky {

namespace {

constexpr size_t kMaxLineLength = 255;

}  // namespace

std::string ReadArchiveDir(std::string_view name) {
  const Descriptor fd(open(LocatePath(name).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return {};
  struct stat st{};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::string line(kMaxLineLength, '\0');
  const ssize_t got = ReadUpTo(fd.Get(), line);
  if (got < 0) throw RuntimeError(IoErrorFromErrno(errno), "ReadArchiveDir");
  line.resize(static_cast<size_t>(got));
  line.resize(std::min(line.find_first_of("\r\n"), line.size()));
  TrimRight(line);
  return line;
}

}  // namespace ky
