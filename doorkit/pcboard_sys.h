#pragma once
// PCBOARD.SYS, the binary drop file, as far as the door reads it. Offsets
// from 0, integers little-endian; the bytes between and after these fields
// are not read:
//
//   offset size  field
//       18    5  connect-speed text; a first byte 'L' marks a local call
//       84   25  caller name, blank-padded or ended by a NUL byte
//      109    2  minutes left, signed
//      111    1  node number
//      125    1  serial port: 0, '0' or 'L' local; 1..4 or '1'..'4' COM1..COM4
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ky {

inline constexpr size_t kPCBoardSysSize = 126;      // up to the port byte
inline constexpr size_t kPCBoardSysReadLimit = 4096;  // bytes read of a longer file

struct PCBoardSysRecord {
  std::string ConnectText;  // 5 bytes
  std::string NameField;    // 25 bytes as stored
  int16_t MinutesLeft = 0;
  uint8_t NodeNumber = 0;
  uint8_t Port = 0;
};

// Nothing for a file shorter than kPCBoardSysSize bytes.
std::optional<PCBoardSysRecord> DecodePCBoardSys(std::string_view bytes);

// The caller's name in the name field: the bytes before the first NUL, or
// without a NUL the field without its trailing blanks.
std::string PCBoardCallerName(std::string_view name_field);

}  // namespace ky
