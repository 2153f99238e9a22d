#include "door/registry_wait.h"

#include "doorkit/output.h"
#include "doorkit/status_line.h"

namespace ky {

RegistryWait::RegistryWait(Kit& kit) : kit_(kit) { SetLockWait(this); }

RegistryWait::~RegistryWait() { SetLockWait(nullptr); }

void RegistryWait::Pause(int refusals) {
  if (refusals == 1) {
    started_ = kit_.clock.Ticks();
    told_ = false;
  }
  // Nothing is locked yet, so ending here leaves no change half made.
  if (!kit_.line.CarrierPresent()) EndDoor(kit_, false);
  if (!told_ && kit_.clock.Ticks() - started_ >= static_cast<uint32_t>(kTellAfterSeconds * kTicksPerSecond)) {
    SendLine(kit_, kGamesBeingUpdated);
    told_ = true;
  }
  if (kit_.refresh) kit_.refresh();
  if (kit_.delay) kit_.delay(kPauseMs);
}

}  // namespace ky
