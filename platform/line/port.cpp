#include "platform/line/port.h"

namespace ky {

size_t Port::Send(std::span<const uint8_t> bytes) {
  size_t taken = 0;
  while (taken < bytes.size() && Put(bytes[taken])) ++taken;
  Pump(0);
  return taken;
}

size_t Port::Take(std::span<uint8_t> into) {
  size_t taken = 0;
  while (taken < into.size() && Ready()) into[taken++] = Get();
  return taken;
}

void Port::Await(int wait_ms, bool for_room) {
  // With room in the queue more can be sent at once; a wait would only
  // delay it.
  const bool at_hand = Ready() || (for_room && TransmitRoom() > 0);
  Pump(at_hand ? 0 : wait_ms);
}

}  // namespace ky
