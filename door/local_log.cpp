#include "door/local_log.h"

#include <cstdlib>

#include "doorkit/door_init.h"
#include "platform/line/line_address.h"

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

bool LineOnStandardStreams(const std::vector<std::string>& parameters) {
  const char* line = std::getenv("KYDOOR_LINE");
  const auto address = ParseLineAddress(line == nullptr ? "" : line);
  return LineHandedOver(parameters) && address && address->kind == LineAddress::Kind::kStandardStreams;
}

}  // namespace ky
