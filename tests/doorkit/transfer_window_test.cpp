#include "doorkit/transfer_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>


namespace ky {
namespace {

// Rows 3 to 21, columns 10 to 69, as readable text: the CP437 frame and
// shade characters become { } ( ) = | [ ] - ~ @.
std::string Readable(uint8_t ch) {
  static const std::map<uint8_t, char> kStandIns = {
      {0xD5, '{'}, {0xB8, '}'}, {0xD4, '('}, {0xBE, ')'}, {0xCD, '='}, {0xB3, '|'},
      {0xC3, '['}, {0xB4, ']'}, {0xC4, '-'}, {0xB0, '~'}, {0xB2, '@'}};
  const auto found = kStandIns.find(ch);
  return std::string(1, found != kStandIns.end() ? found->second : static_cast<char>(ch));
}

std::vector<std::string> BoxText(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (int row = 3; row <= 21; ++row) {
    std::string text;
    for (int col = 10; col <= 69; ++col) text += Readable(screen.At(row, col).ch);
    rows.push_back(text);
  }
  return rows;
}

// Attributes as letters: Y frame (1E), C label (1B), W value (1F).
std::vector<std::string> BoxColours(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (int row = 3; row <= 21; ++row) {
    std::string text;
    for (int col = 10; col <= 69; ++col) {
      const uint8_t attr = screen.At(row, col).attr;
      text += attr == 0x1E ? 'Y' : attr == 0x1B ? 'C' : attr == 0x1F ? 'W' : '?';
    }
    rows.push_back(text);
  }
  return rows;
}

// A screen where every cell differs from its neighbours in glyph and colour.
void FillWithPattern(ScreenModel& screen) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const auto ch = static_cast<char>('!' + (row * 7 + col) % 90);
      screen.WriteAt(row, col, static_cast<uint8_t>((row * 3 + col) % 256), std::string(1, ch));
    }
  }
}

std::vector<ScreenCell> AllCells(const ScreenModel& screen) {
  std::vector<ScreenCell> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) cells.push_back(screen.At(row, col));
  }
  return cells;
}

TransferFigures Handshake() {
  TransferFigures f;
  f.protocol_name = "Zmodem";
  f.block_check = 4;
  f.block_size = 1024;
  f.status_text = "Protocol handshake in progress";
  f.line = {19200, 0, 8, 1};
  f.software_flow = false;
  f.hardware_flow = true;
  return f;
}

// The upload window at the handshake, and after 40000 of 100000 bytes in 20
// seconds at 19200 bps; its colours (as BoxColours spells them) stay those of
// the start.
const std::vector<std::string> kUploadAtTheStart = {
    // 3456789012345678901234567890123456789012345678901234567890 (columns 10..69)
    "{=================== User Upload       ====================}",  // 3
    "| Protocol:       Zmodem         Bytes received:         0 |",  // 4
    "| Block check:    Crc32          Bytes remaining:          |",  // 5
    "| File name:                     Blocks received:        0 |",  // 6
    "| File size:                     Blocks remaining:         |",  // 7
    "| Block size:         1024       Block errors:           0 |",  // 8
    "| Total blocks:                  Total errors:           0 |",  // 9
    "|                                                          |",  // 10
    "| Est. time:      0:00           Throughput:         0 CPS |",  // 11
    "| Elapsed time:   0:00           Efficiency:            0% |",  // 12
    "| Remaining time: 0:00                                     |",  // 13
    "|                                                          |",  // 14
    "| Progress:       ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ |",  // 15
    "| Status:         Protocol handshake in progress           |",  // 16
    "[----------------------------------------------------------]",  // 17
    "| Baud:              19200       StopBits:               1 |",  // 18
    "| DataBits:              8       Parity:              None |",  // 19
    "| Sfw Flow:            Off       Hdw Flow:              On |",  // 20
    "(==========================================================)",  // 21
};

const std::vector<std::string> kUploadColours = {
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 3
    "YYCCCCCCCCCYYYYYYYWWWWWWYYYYYYYYYCCCCCCCCCCCCCCCYYWWWWWWWWYY",  // 4
    "YYCCCCCCCCCCCCYYYYWWWWWWWWWYYYYYYCCCCCCCCCCCCCCCCYWWWWWWWWYY",  // 5
    "YYCCCCCCCCCCYYYYYYWWWWWWWWWWWWYYYCCCCCCCCCCCCCCCCYWWWWWWWWYY",  // 6
    "YYCCCCCCCCCCYYYYYYWWWWWWWWYYYYYYYCCCCCCCCCCCCCCCCCWWWWWWWWYY",  // 7
    "YYCCCCCCCCCCCYYYYYWWWWWWWWYYYYYYYCCCCCCCCCCCCCYYYYWWWWWWWWYY",  // 8
    "YYCCCCCCCCCCCCCYYYWWWWWWWWYYYYYYYCCCCCCCCCCCCCYYYYWWWWWWWWYY",  // 9
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 10
    "YYCCCCCCCCCCYYYYYYWWWWWWWWYYYYYYYCCCCCCCCCCCYYYYYWWWWWWWWWYY",  // 11
    "YYCCCCCCCCCCCCCYYYWWWWWWWWYYYYYYYCCCCCCCCCCCYYYYYYWWWWWWWWYY",  // 12
    "YYCCCCCCCCCCCCCCCYWWWWWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 13
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 14
    "YYCCCCCCCCCYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYY",  // 15
    "YYCCCCCCCYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYY",  // 16
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 17
    "YYCCCCCYYYYYYYYYYYWWWWWWWWYYYYYYYCCCCCCCCCYYYYYYYYWWWWWWWWYY",  // 18
    "YYCCCCCCCCCYYYYYYYWWWWWWWWYYYYYYYCCCCCCCYYYYYYYYYYWWWWWWWWYY",  // 19
    "YYCCCCCCCCCYYYYYYYYYYYYWWWYYYYYYYCCCCCCCCCYYYYYYYYYYYYYYWWWY",  // 20
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",  // 21
};

const std::vector<std::string> kUploadInTheMiddle = {
    // 3456789012345678901234567890123456789012345678901234567890 (columns 10..69)
    "{=================== User Upload       ====================}",  // 3
    "| Protocol:       Zmodem         Bytes received:     40000 |",  // 4
    "| Block check:    Crc32          Bytes remaining:    60000 |",  // 5
    "| File name:      PLAYER5.TRN    Blocks received:       39 |",  // 6
    "| File size:        100000       Blocks remaining:      59 |",  // 7
    "| Block size:         1024       Block errors:           1 |",  // 8
    "| Total blocks:         98       Total errors:           3 |",  // 9
    "|                                                          |",  // 10
    "| Est. time:      0:53           Throughput:      2000 CPS |",  // 11
    "| Elapsed time:   0:20           Efficiency:          104% |",  // 12
    "| Remaining time: 0:31                                     |",  // 13
    "|                                                          |",  // 14
    "| Progress:       @@@@@@@@@@@@@@@@~~~~~~~~~~~~~~~~~~~~~~~~ |",  // 15
    "| Status:         Zmodem - got CrcG DataSubpacket          |",  // 16
    "[----------------------------------------------------------]",  // 17
    "| Baud:              19200       StopBits:               1 |",  // 18
    "| DataBits:              8       Parity:              None |",  // 19
    "| Sfw Flow:            Off       Hdw Flow:              On |",  // 20
    "(==========================================================)",  // 21
};

struct WindowTest : ::testing::Test {
  ScreenModel screen;
  TransferWindow window{screen};
};

TEST_F(WindowTest, UploadStartMiddleAndEnd) {
  FillWithPattern(screen);
  screen.GotoXY(5, 7);
  const std::vector<ScreenCell> before = AllCells(screen);
  const int cursor_row = screen.CursorRow();
  const int cursor_col = screen.CursorColumn();

  window.transfer_direction = kDoorReceives;
  window.ShowTransferStatus(Handshake(), true, false);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(BoxText(screen), kUploadAtTheStart);
  EXPECT_EQ(BoxColours(screen), kUploadColours);

  // 40000 of 100000 bytes after 20 seconds at 19200 bps.
  TransferFigures middle = Handshake();
  middle.file_name = "GAME2\\player5.trn";
  middle.file_size = 100000;
  middle.bytes_transferred = 40000;
  middle.elapsed_ticks = 364;
  middle.block_errors = 1;
  middle.total_errors = 3;
  middle.status_text = "Zmodem - got CrcG DataSubpacket";
  middle.software_flow = true;  // flow and line settings are drawn at the start only
  window.ShowTransferStatus(middle, false, false);
  EXPECT_EQ(BoxText(screen), kUploadInTheMiddle);
  EXPECT_EQ(BoxColours(screen), kUploadColours);

  TransferFigures end = middle;
  end.bytes_transferred = 100000;
  end.elapsed_ticks = 910;
  end.status_text = "Ok";
  window.ShowTransferStatus(end, false, true);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(AllCells(screen), before);
  EXPECT_EQ(screen.CursorRow(), cursor_row);
  EXPECT_EQ(screen.CursorColumn(), cursor_col);
}

// On a socket or a pseudo-terminal: the Baud field shows the rate measured
// so far and follows it, the estimates go by it, the efficiency is blank.
TEST_F(WindowTest, LineWithoutSpeedShowsTheMeasuredRateAndNoEfficiency) {
  TransferFigures f = Handshake();
  f.line_has_speed = false;
  window.transfer_direction = kDoorReceives;
  window.ShowTransferStatus(f, true, false);
  std::vector<std::string> text = BoxText(screen);
  EXPECT_EQ(text[15], "| Baud:                          StopBits:               1 |");
  EXPECT_EQ(text[9], "| Elapsed time:   0:00           Efficiency:               |");

  f.file_size = 100000;
  f.bytes_transferred = 40000;
  f.elapsed_ticks = 364;  // 2000 characters a second: 20000 bits
  window.ShowTransferStatus(f, false, false);
  text = BoxText(screen);
  EXPECT_EQ(text[15], "| Baud:              20000       StopBits:               1 |");
  EXPECT_EQ(text[8], "| Est. time:      0:51           Throughput:      2000 CPS |");
  EXPECT_EQ(text[9], "| Elapsed time:   0:20           Efficiency:               |");
  EXPECT_EQ(text[10], "| Remaining time: 0:30                                     |");
  EXPECT_EQ(text[16], "| DataBits:              8       Parity:              None |");
}

TEST_F(WindowTest, DownloadTitleAndLabels) {
  window.transfer_direction = kDoorSends;
  TransferFigures f = Handshake();
  f.file_name = "GAME1/PLAYER10.RST";
  f.file_size = 2048;
  window.ShowTransferStatus(f, true, false);
  const std::vector<std::string> text = BoxText(screen);
  EXPECT_EQ(text[0], "{==================== User Download   =====================}");
  EXPECT_EQ(text[1].substr(33, 11), "Bytes sent:");
  EXPECT_EQ(text[3].substr(33, 12), "Blocks sent:");
  EXPECT_EQ(text[3].substr(18, 12), "PLAYER10.RST");
  EXPECT_EQ(text[6].substr(18, 8), "       3");   // total blocks of 2048 bytes
  EXPECT_EQ(text[4].substr(50, 8), "       2");  // blocks remaining
}

TEST_F(WindowTest, ProgressBarStartsEmptyForEachTransfer) {
  TransferFigures f = Handshake();
  f.file_size = 1000;
  f.bytes_transferred = 500;
  window.ShowTransferStatus(f, true, false);
  // Half done, but the counter only grew: the light cells are not laid.
  EXPECT_EQ(BoxText(screen)[12].substr(18, 40), std::string(20, '@') + std::string(20, ' '));
  f.bytes_transferred = 250;  // went back (a repeat from an earlier position)
  window.ShowTransferStatus(f, false, false);
  EXPECT_EQ(BoxText(screen)[12].substr(18, 40), std::string(10, '@') + std::string(30, '~'));
  window.ShowTransferStatus(f, false, true);

  // The next transfer starts at 0: an empty bar again.
  f.bytes_transferred = 0;
  window.ShowTransferStatus(f, true, false);
  EXPECT_EQ(BoxText(screen)[12].substr(18, 40), std::string(40, '~'));
}

TEST_F(WindowTest, WideValuesStayInsideTheBox) {
  FillWithPattern(screen);
  const ScreenCell outside = screen.At(16, 70);
  TransferFigures f = Handshake();
  f.status_text = "Modem returned error (or other misc errors)";  // 43 characters
  f.file_size = 4000000000u;
  f.bytes_transferred = 3999999999u;
  f.elapsed_ticks = 1;  // far more characters a second than fit the field
  window.ShowTransferStatus(f, true, false);
  const std::vector<std::string> text = BoxText(screen);
  EXPECT_EQ(text[13].substr(18, 42), "Modem returned error (or other misc error|");
  EXPECT_EQ(text[8].substr(49, 11), "7279999998|");  // throughput cut at the inner edge
  EXPECT_EQ(screen.At(16, 70), outside);
  for (const std::string& row : text) EXPECT_TRUE(row.back() == '|' || row.back() == '}' || row.back() == ']' || row.back() == ')') << row;
}

}  // namespace
}  // namespace ky
