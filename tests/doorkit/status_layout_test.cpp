#include "doorkit/status_layout.h"

#include <gtest/gtest.h>

#include <array>

#include "doorkit/door_settings.h"

namespace ky {
namespace {

// Rows 24 and 25 as text and as attribute letters: R yellow on red, G black
// on grey, B blue on grey, '.' untouched.
struct Rows {
  std::array<std::string, 2> text{std::string(80, '.'), std::string(80, '.')};
  std::array<std::string, 2> colour{std::string(80, '.'), std::string(80, '.')};
};

Rows Render(const std::vector<StatusWrite>& writes) {
  Rows rows;
  for (const StatusWrite& w : writes) {
    EXPECT_GE(w.column, 1);
    EXPECT_LE(w.column - 1 + static_cast<int>(w.text.size()), 80);
    const char letter = w.attribute == kYellowOnRed ? 'R' : w.attribute == kBlueOnGrey ? 'B' : 'G';
    rows.text[w.row - 24].replace(w.column - 1, w.text.size(), w.text);
    rows.colour[w.row - 24].replace(w.column - 1, w.text.size(), w.text.size(), letter);
  }
  return rows;
}

LocalTime At(int hour, int minute) {
  LocalTime now;
  now.hour = hour;
  now.minute = minute;
  return now;
}

std::string Cols(const std::string& row, int from, int to) { return row.substr(from - 1, to - from + 1); }

TEST(StatusLineLayout, RowsByDropFileKind) {
  CallerInfo local;
  CallerInfo pcboard;
  pcboard.LocalMode = false;
  pcboard.PCBoardFile = true;
  pcboard.NodeNumber = 3;
  pcboard.ConnectText = "14400";
  CallerInfo remote;
  remote.LocalMode = false;
  struct {
    const char* name;
    const CallerInfo& caller;
    const char* node;
    const char* connection;
  } cases[] = {
      {"local", local, "1", "(Local) "},
      {"PCBOARD.SYS", pcboard, "3", "(14400) "},
      {"other drop file, remote", remote, "1", "        "},
  };
  KitValues values;
  values.StatusName = "Jo Caller";
  for (const auto& c : cases) {
    const Rows rows = Render(StatusLineLayout(c.caller, values, 45, At(9, 5)));
    const std::string& r24 = rows.text[0];
    EXPECT_EQ(Cols(r24, 1, 1), c.node) << c.name;
    EXPECT_EQ(Cols(r24, 2, 9), c.connection) << c.name;
    EXPECT_EQ(Cols(r24, 10, 39), "Jo Caller" + std::string(21, ' ')) << c.name;
    EXPECT_EQ(Cols(r24, 40, 64), "F10=Chat F8=EXIT DOOR    ") << c.name;
    EXPECT_EQ(Cols(r24, 65, 80), "Time Left : 45  ") << c.name;
    EXPECT_EQ(rows.colour[0], "R" + std::string(79, 'G')) << c.name;
    EXPECT_EQ(Cols(rows.text[1], 1, 33), kStatusBanner) << c.name;
    EXPECT_EQ(Cols(rows.text[1], 34, 67), " KYRAN STARS DOOR INTERFACE V1.40 ") << c.name;
    EXPECT_EQ(Cols(rows.text[1], 68, 80), "       09:05 ") << c.name;
    EXPECT_EQ(rows.colour[1], std::string(33, 'G') + std::string(34, 'B') + std::string(13, 'G')) << c.name;
  }
}

TEST(StatusLineLayout, NameAndMinutesFields) {
  CallerInfo caller;
  KitValues values;
  values.StatusName = std::string(25, 'N');
  struct {
    int16_t minutes;
    const char* shown;
  } cases[] = {{120, "120 "}, {5, "05  "}, {-3, "-3  "}, {-870, "-870"}};
  for (const auto& c : cases) {
    const Rows rows = Render(StatusLineLayout(caller, values, c.minutes, At(23, 59)));
    EXPECT_EQ(Cols(rows.text[0], 10, 39), std::string(25, 'N') + "     ");
    EXPECT_EQ(Cols(rows.text[0], 77, 80), c.shown);
  }
  // A longer name is cut to the 25 characters of the field's capacity.
  values.StatusName = std::string(39, 'L');
  EXPECT_EQ(Cols(Render(StatusLineLayout(caller, values, 5, At(1, 2))).text[0], 10, 39),
            std::string(25, 'L') + "     ");
}

TEST(StatusLineLayout, LongNodeNumbersKeepTheTimeColumns) {
  CallerInfo caller;
  caller.PCBoardFile = true;
  caller.NodeNumber = 255;
  caller.ConnectText = "Local";
  KitValues values;
  values.StatusName = std::string(25, 'N');
  const Rows rows = Render(StatusLineLayout(caller, values, 60, At(12, 0)));
  EXPECT_EQ(Cols(rows.text[0], 1, 11), "255(Local) ");
  EXPECT_EQ(Cols(rows.colour[0], 1, 4), "RRRG");
  EXPECT_EQ(Cols(rows.text[0], 65, 78), "Time Left : 60");
}

TEST(StatusRefreshLayout, WritesOnlyMinutesAndClock) {
  const Rows rows = Render(StatusRefreshLayout(7, At(0, 10)));
  EXPECT_EQ(rows.text[0], std::string(75, '.') + " 07  ");
  EXPECT_EQ(rows.text[1], std::string(73, '.') + " 00:10.");
  EXPECT_EQ(rows.colour[0], std::string(75, '.') + "GGGGG");
  EXPECT_EQ(Cols(Render(StatusRefreshLayout(-1000, At(0, 10))).text[0], 76, 80), " -100");
}

}  // namespace
}  // namespace ky
