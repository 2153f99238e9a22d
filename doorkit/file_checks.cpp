#include "doorkit/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/dos_path.h"

namespace ky {

namespace {

std::string PathOf(std::string_view name) { return LocatePath(name.substr(0, kMaxFileNameLength)); }

bool CanOpenWith(std::string_view name, int flags) {
  const Descriptor fd(open(PathOf(name).c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) return false;
  struct stat st{};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file without any write permission is read-only, also for root, who
  // may open it for writing anyway.
  return (flags & O_ACCMODE) != O_RDWR || (st.st_mode & 0222) != 0;
}

}  // namespace

bool CanOpenFile(std::string_view name) { return CanOpenWith(name, O_RDWR); }

bool CanReadFile(std::string_view name) { return CanOpenWith(name, O_RDONLY); }

bool CanCreateFile(std::string_view name) {
  if (CanOpenFile(name)) return true;
  const std::string path = PathOf(name);
  if (!Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)).Valid()) return false;
  return unlink(path.c_str()) == 0;
}

}  // namespace ky
