#pragma once
// The two frame check sequences of the Zmodem protocol.
#include <cstdint>
#include <span>

namespace ky::zmodem {

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection); sent
// most significant byte first.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);
uint16_t Crc16Byte(uint16_t crc, uint8_t byte);

// The 32-bit CRC of zlib (reflected 0xEDB88320, inverted in and out); sent
// least significant byte first. Start with 0; continue with a previous result.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace ky::zmodem
