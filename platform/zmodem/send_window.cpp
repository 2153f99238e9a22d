#include "platform/zmodem/send_window.h"

#include <algorithm>

namespace ky::zmodem {

void SendWindow::Measure(uint64_t confirmed, uint32_t ticks, uint16_t block) {
  // 18.2 ticks a second.
  const uint64_t rate = confirmed * 182 / (10 * uint64_t{ticks});
  average_rate_ = (3 * average_rate_ + rate) / 4;
  bytes_ = static_cast<uint32_t>(std::clamp<uint64_t>(std::max(rate, average_rate_) / 8, 2u * block, kLargestBytes));
}

}  // namespace ky::zmodem
