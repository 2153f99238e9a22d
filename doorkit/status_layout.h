#pragma once
// What the status line in rows 24 and 25 of the local screen shows and
// where: pure texts, columns and colours, drawn by status_line.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/caller_info.h"
#include "platform/clock/clock.h"

namespace ky {

inline constexpr int kStatusFirstRow = 24;
inline constexpr int kStatusLastRow = 25;
inline constexpr int kMainWindowLastRow = 23;
inline constexpr int kScreenColumns = 80;

// PC text attributes: background colour in the high nibble.
inline constexpr uint8_t kYellowOnRed = 0x4E;
inline constexpr uint8_t kBlackOnGrey = 0x70;
inline constexpr uint8_t kBlueOnGrey = 0x71;

inline constexpr std::string_view kStatusTitle = " KYRAN STARS DOOR INTERFACE V1.40 ";
inline constexpr std::string_view kStatusKeys = "F10=Chat F8=EXIT DOOR    ";

// One run of text at a fixed place; nothing is ever written past column 80.
struct StatusWrite {
  int row = 0;
  int column = 0;
  uint8_t attribute = 0;
  std::string text;
};

// Both rows in full, each cleared to its end.
// The node number the door goes by: PCBOARD.SYS's, "1" for the other drop files.
std::string NodeText(const CallerInfo& caller);

std::vector<StatusWrite> StatusLineLayout(const CallerInfo& caller, const KitValues& values, int16_t minutes_left,
                                          const LocalTime& now);

// Only the minutes left (row 24 from column 76, cleared to its end) and the
// clock (row 25 from column 74).
std::vector<StatusWrite> StatusRefreshLayout(int16_t minutes_left, const LocalTime& now);

}  // namespace ky
