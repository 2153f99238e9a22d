#include "doorkit/kit.h"

namespace ky {

void IdlePass(Kit& kit) {
  if (kit.refresh) kit.refresh();
  if (kit.idle_release) kit.idle_release();
}

void LogEvent(Kit& kit, const std::string& event) {
  if (kit.log_event) kit.log_event(event);
}

}  // namespace ky
