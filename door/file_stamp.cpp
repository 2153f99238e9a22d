#include "door/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/text/text_helpers.h"
#include "platform/files/descriptor.h"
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
  const Descriptor fd(open(LocatePath(name).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st{};
  if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return StampText(LocalTimeAt(st.st_mtime));
}

}  // namespace ky
