#pragma once
// Readers of the drop files a board leaves for the door: pure functions from
// the file's bytes to what the file says about the call. A file that cannot
// be read as its kind gives no fields (the start-up reports it as corrupt).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ky {

enum class DropFileKind { kDoorSys, kDorInfo, kChainTxt, kPCBoardSys, kDoor32Sys };

struct DropFileFields {
  std::string CallerName;           // at most 39 characters
  int16_t TimeLimit = 0;            // minutes, adjusted and capped
  std::optional<uint16_t> ComPort;  // 0 = COM1 .. 3 = COM4, when the file names a port
  bool LocalSeen = false;           // a field says the caller is local; wins over a port
  uint8_t NodeNumber = 0;           // PCBOARD.SYS and DOOR32.SYS
  std::string ConnectText;          // PCBOARD.SYS only: 5 bytes, or empty
  std::optional<int> LineDescriptor;  // DOOR32.SYS: line 2, the board's handle of the line (negative: none of its own)
  bool TelnetLine = false;          // DOOR32.SYS: that line is a telnet connection
  bool operator==(const DropFileFields&) const = default;
};

inline constexpr size_t kMaxCallerName = 39;
inline constexpr int16_t kTextTimeLimitCap = 50;
inline constexpr int16_t kPCBoardTimeLimitCap = 200;

// The board's minutes left as the door grants them: below 10 gives 8, any
// other value loses 2 (time to get back to the board); then the cap.
int16_t AdjustedTimeLimit(int16_t minutes, int16_t cap);

// DOOR.SYS, DORINFOn.DEF and CHAIN.TXT: text read by line number, lines
// ended by CR LF or LF alone, the text ending at a Ctrl-Z as on DOS. A
// DORINFO name loses its trailing blanks.
std::optional<DropFileFields> ParseTextDropFile(DropFileKind kind, std::string_view bytes);

// DOOR32.SYS, eleven text lines as the others: 1 line type (0 local,
// 1 serial, 2 telnet), 2 the descriptor of the line (any whole number, a
// negative one too), 6 the real name (7 the alias, taken when 6 is empty),
// 9 minutes left (more than 16 bits hold count as the most they hold), 11
// the node number (1 when it names none of 1..255). A
// line type that is no number or unknown, or a serial or telnet line without
// a descriptor, makes the file corrupt.
std::optional<DropFileFields> ParseDoor32Sys(std::string_view bytes);

// PCBOARD.SYS as the door reads it (pcboard_sys.h).
std::optional<DropFileFields> ParsePCBoardSys(std::string_view bytes);

std::optional<DropFileFields> ParseDropFile(DropFileKind kind, std::string_view bytes);

}  // namespace ky
