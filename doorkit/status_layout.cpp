#include "doorkit/status_layout.h"

#include "doorkit/door_settings.h"
#include "platform/text/text_helpers.h"

namespace ky {

namespace {

static_assert(kStatusBanner.size() == 33);
static_assert(kStatusTitle.size() == 34);
static_assert(kStatusKeys.size() == 25);

constexpr size_t kConnectionWidth = 8;
constexpr size_t kNameWidth = 30;
constexpr size_t kStatusNameCapacity = 25;
constexpr int kRefreshMinutesColumn = 76;
constexpr int kRefreshClockColumn = 74;

// Exactly `width` characters: cut, or filled with blanks.
std::string FittedToWidth(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string ClockText(const LocalTime& now) {
  return TwoDigits(static_cast<int16_t>(now.hour)) + ":" + TwoDigits(static_cast<int16_t>(now.minute));
}

// Adds the runs of one row from column 1 on, cutting what would pass column
// 80 and filling the rest of the row with blanks in the last run's colours.
std::vector<StatusWrite> Row(int row, const std::vector<std::pair<uint8_t, std::string>>& runs) {
  std::vector<StatusWrite> writes;
  int column = 1;
  for (const auto& [attribute, text] : runs) {
    const int room = kScreenColumns + 1 - column;
    if (room <= 0) break;
    writes.push_back({row, column, attribute, text.substr(0, room)});
    column += static_cast<int>(writes.back().text.size());
  }
  if (column <= kScreenColumns) writes.back().text.append(kScreenColumns + 1 - column, ' ');
  return writes;
}

}  // namespace

std::string NodeText(const CallerInfo& caller) {
  return caller.PCBoardFile || caller.Door32File ? std::to_string(caller.NodeNumber) : "1";
}

std::vector<StatusWrite> StatusLineLayout(const CallerInfo& caller, const KitValues& values, int16_t minutes_left,
                                          const LocalTime& now) {
  const std::string node = NodeText(caller);
  std::string connection;
  if (caller.PCBoardFile) {
    connection = "(" + caller.ConnectText + ") ";
  } else if (caller.LocalMode) {
    connection = "(Local) ";
  }
  // A node number of more than one digit takes its extra columns from the
  // name field, so "Time Left : " stays where the refresh expects it.
  const size_t name_width = kNameWidth - (node.size() - 1);
  const std::string name = values.StatusName.substr(0, kStatusNameCapacity);

  std::vector<StatusWrite> writes = Row(kStatusFirstRow, {
                                                             {kYellowOnRed, node},
                                                             {kBlackOnGrey, FittedToWidth(connection, kConnectionWidth)},
                                                             {kBlackOnGrey, FittedToWidth(name, name_width)},
                                                             {kBlackOnGrey, std::string(kStatusKeys)},
                                                             {kBlackOnGrey, "Time Left : " + TwoDigits(minutes_left)},
                                                         });
  std::vector<StatusWrite> row25 = Row(kStatusLastRow, {
                                                           {kBlackOnGrey, std::string(kStatusBanner)},
                                                           {kBlueOnGrey, std::string(kStatusTitle)},
                                                           {kBlackOnGrey, "       " + ClockText(now)},
                                                       });
  writes.insert(writes.end(), row25.begin(), row25.end());
  return writes;
}

std::vector<StatusWrite> StatusRefreshLayout(int16_t minutes_left, const LocalTime& now) {
  std::string minutes = " " + TwoDigits(minutes_left);
  minutes.resize(kScreenColumns + 1 - kRefreshMinutesColumn, ' ');
  return {
      {kStatusFirstRow, kRefreshMinutesColumn, kBlackOnGrey, minutes},
      {kStatusLastRow, kRefreshClockColumn, kBlackOnGrey, " " + ClockText(now)},
  };
}

}  // namespace ky
