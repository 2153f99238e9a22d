#include "doorkit/kit.h"

namespace ky {

bool IdlePass(Kit& kit, int timeout_ms) {
  if (kit.refresh) kit.refresh();
  return kit.idle_release ? kit.idle_release(timeout_ms) : true;
}

void LogEvent(Kit& kit, const std::string& event) {
  if (kit.log_event) kit.log_event(event);
}

}  // namespace ky
