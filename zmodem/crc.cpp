/*
 * Computes the two Zmodem frame checks, each continuing from a passed-in value: CRC-16 a byte at a
 * time from a table built at compile time, CRC-32 by handing the bytes to zlib.
 */
#include "zmodem/crc.h"

#include <zlib.h>

#include <array>

namespace ky::zmodem {
namespace {

// Entry i is i placed in the top byte and run through eight shift steps, each xoring 0x1021 when
// the bit leaving the top was set.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

}  // namespace

uint16_t Crc16Byte(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) crc = Crc16Byte(crc, b);
  return crc;
}

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // zlib takes its length as uInt; a subpacket is far below that.
  return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace ky::zmodem
