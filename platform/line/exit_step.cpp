#include "platform/line/exit_step.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ky {
namespace {

// A plain table without a destructor, so that it outlives every atexit step.
constexpr size_t kMaxOpenPorts = 8;
std::array<Port*, kMaxOpenPorts> open_ports{};
bool exit_step_installed = false;

}  // namespace

void RegisterOpenPort(Port& port) {
  if (!exit_step_installed) {
    std::atexit(CloseOpenPorts);
    exit_step_installed = true;
  }
  auto slot = std::find(open_ports.begin(), open_ports.end(), nullptr);
  if (slot != open_ports.end()) *slot = &port;
}

void UnregisterOpenPort(Port& port) { std::replace(open_ports.begin(), open_ports.end(), &port, static_cast<Port*>(nullptr)); }

void CloseOpenPorts() {
  for (Port*& slot : open_ports) {
    Port* port = slot;
    slot = nullptr;
    if (port != nullptr) port->Close();
  }
}

}  // namespace ky
