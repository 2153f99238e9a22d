#include "platform/line/line_stream.h"

namespace ky {

std::error_code LineEnded() { return std::make_error_code(std::errc::connection_aborted); }

std::error_code LineStream::DiscardInput() {
  std::vector<uint8_t> dropped(kReceiveBufferSize);
  for (size_t round = 0; round < kDiscardRounds; ++round) {
    const LineIo io = Read(dropped);
    if (io.error || io.count == 0) return io.error;
  }
  return {};
}

}  // namespace ky
