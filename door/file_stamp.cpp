#include "door/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/text_helpers.h"
#include "platform/files/dos_path.h"

namespace ky {

namespace {

std::string Two(int number) { return TwoDigits(static_cast<int16_t>(number)); }

}  // namespace

std::string StampText(const LocalTime& time) {
  return Two(time.year) + "/" + Two(time.month) + "/" + Two(time.day) + "   " + Two(time.hour) + ":" +
         Two(time.minute) + ":" + Two(time.second);
}

std::optional<std::string> FileStamp(std::string_view name) {
  const int fd = open(LocatePath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  const bool is_file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!is_file) return std::nullopt;
  return StampText(LocalTimeAt(st.st_mtime));
}

}  // namespace ky
