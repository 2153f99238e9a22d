#include "door/local_log.h"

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

std::FILE* RuntimeErrorStream(const CallerPlace& place) { return place.standard_streams_taken ? stderr : stdout; }

}  // namespace ky
