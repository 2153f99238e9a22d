#include "doorkit/monitor_kit.h"

#include "doorkit/idle_release.h"
#include "doorkit/time_left.h"
#include "platform/console/utf8.h"

namespace ky {

void AttachMonitor(Kit& kit, MonitorServer& monitor, PollFunction poll) {
  kit.refresh = [shown = std::move(kit.refresh), &monitor] {
    if (shown) shown();
    monitor.Publish();
  };
  const IdleRelease release(kit.line, &kit.keyboard, std::move(poll), &monitor);
  kit.idle_release = release;
  kit.delay = [release, &clock = kit.clock](int milliseconds) { release.Sleep(clock, milliseconds); };
  kit.serve_monitor = [&monitor] { monitor.Serve(); };
  kit.line.SetRoomWaitHook(kit.serve_monitor);
}

NodeInfo KitNodeInfo(const Kit& kit) {
  NodeInfo info;
  info.caller = Cp437ToUtf8(kit.caller.CallerName);
  info.minutes_left = TimeLeft(kit.caller, kit.clock.Now());
  info.activity = Cp437ToUtf8(kit.activity);
  info.idle_seconds = static_cast<uint32_t>((kit.clock.Ticks() - kit.input_tick) / kTicksPerSecond);
  return info;
}

}  // namespace ky
