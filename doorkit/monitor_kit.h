#pragma once
// Hooks a door run's kit up to the sysop's monitor: every refresh of the
// screen goes to the attached monitors too, and every wait serves them:
// the key waits and pauses sleep on the monitor's sockets with their own,
// and work that sleeps on the line alone (a transfer, sending to a caller
// who takes nothing) serves them on its passes. The kit's keyboard should be a MonitorKeyboard over the same
// server, so that the monitor's keys act as the local ones.
#include "doorkit/kit.h"
#include "monitor/monitor_server.h"

namespace ky {

// `poll` is poll(2) or a test's stand-in.
void AttachMonitor(Kit& kit, MonitorServer& monitor, PollFunction poll = ::poll);

// What a monitor's list shows of the run (the game is the door's to add).
NodeInfo KitNodeInfo(const Kit& kit);

}  // namespace ky
