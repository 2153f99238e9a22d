#pragma once
// The sysop's keys from the local keyboard and from the monitor that typed
// last, as one keyboard. The local keyboard goes first; the two bytes of an
// extended key always come from the same source.
#include "platform/console/keyboard.h"
#include "monitor/monitor_server.h"

namespace ky {

class MonitorKeyboard final : public Keyboard {
 public:
  MonitorKeyboard(Keyboard& local, MonitorServer& monitor) : local_(local), monitor_(monitor) {}

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  // The local keyboard's; the monitor's sockets are waited on with the server's own.
  int WaitDescriptor() const override { return local_.WaitDescriptor(); }
  int ResizeWaitDescriptor() const override { return local_.ResizeWaitDescriptor(); }

 private:
  enum class Source { kAny, kLocal, kMonitor };
  Keyboard& local_;
  MonitorServer& monitor_;
  Source scan_code_from_ = Source::kAny;  // after a 0, where its scan code is
};

}  // namespace ky
