#pragma once
// Hooks a door run's kit up to the sysop's monitor: every refresh of the
// screen goes to the attached monitors too, and the waits include the
// monitor's sockets. The kit's keyboard should be a MonitorKeyboard over
// the same server, so that the monitor's keys act as the local ones.
#include "doorkit/kit.h"
#include "monitor/monitor_server.h"

namespace ky {

void AttachMonitor(Kit& kit, MonitorServer& monitor);

// What a monitor's list shows of the run (the game is the door's to add).
NodeInfo KitNodeInfo(const Kit& kit);

}  // namespace ky
