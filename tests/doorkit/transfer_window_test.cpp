#include "doorkit/transfer_window.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

// The characters of one row between two columns.
std::string Text(const ScreenModel& screen, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) text += static_cast<char>(screen.At(row, col).ch);
  return text;
}

class TransferWindowTest : public ::testing::Test {
 protected:
  TransferWindowTest() {
    // Something under the window to be put back: letters in many colours.
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        screen.WriteAt(row, col, static_cast<uint8_t>(row * 7 + col), std::string(1, static_cast<char>('A' + (row + col) % 26)));
      }
    }
    before = screen.SaveRect({1, 1, 80, 25});
    view.direction = 0;
    view.file_name = "player2.rst";
    view.line = {2400, 0, 8, 1};
    view.hardware_flow = true;
    progress.file_name = "player2.rst";
    progress.file_size = 2048;
    progress.block_size = 1024;
    progress.block_check = 4;
    view.status = 9909;
  }

  ScreenModel screen;
  SavedRect before;
  TransferWindow window;
  TransferView view;
  zmodem::Progress progress;
};

TEST_F(TransferWindowTest, StartCallDrawsFrameLabelsAndValues) {
  window.Show(screen, progress, view, true, false);
  // Frame, corners and title.
  EXPECT_EQ(Text(screen, 3, 10, 69), "\xD5" + std::string(20, '\xCD') + " User Download   " + std::string(21, '\xCD') + "\xB8");
  EXPECT_EQ(Text(screen, 21, 10, 69), "\xD4" + std::string(58, '\xCD') + "\xBE");
  EXPECT_EQ(Text(screen, 17, 10, 69), "\xC3" + std::string(58, '\xC4') + "\xB4");
  EXPECT_EQ(Text(screen, 10, 10, 69), "\xB3" + std::string(58, ' ') + "\xB3");
  EXPECT_EQ(screen.At(3, 10).attr, 0x1E);
  EXPECT_EQ(screen.At(10, 40).attr, 0x1E);
  // Labels in light cyan, values in white.
  EXPECT_EQ(Text(screen, 4, 12, 20), "Protocol:");
  EXPECT_EQ(screen.At(4, 12).attr, 0x1B);
  EXPECT_EQ(Text(screen, 4, 28, 33), "Zmodem");
  EXPECT_EQ(screen.At(4, 28).attr, 0x1F);
  EXPECT_EQ(Text(screen, 4, 43, 53), "Bytes sent:");
  EXPECT_EQ(Text(screen, 5, 28, 36), "Crc32    ");
  EXPECT_EQ(Text(screen, 6, 28, 39), "PLAYER2.RST ");
  EXPECT_EQ(Text(screen, 7, 28, 35), "    2048");
  EXPECT_EQ(Text(screen, 8, 28, 35), "    1024");
  EXPECT_EQ(Text(screen, 9, 28, 35), "       3");   // 2048 div 1024 + 1
  EXPECT_EQ(Text(screen, 7, 60, 67), "       2");   // blocks remaining
  EXPECT_EQ(Text(screen, 4, 60, 67), "       0");
  EXPECT_EQ(Text(screen, 5, 60, 67), "    2048");
  EXPECT_EQ(Text(screen, 11, 28, 31), "0:08");      // 2048 div 235
  EXPECT_EQ(Text(screen, 12, 28, 31), "0:00");
  EXPECT_EQ(Text(screen, 15, 28, 67), std::string(40, '\xB0'));
  EXPECT_EQ(Text(screen, 16, 28, 67), "Protocol handshake in progress          ");
  // A label, blanks up to its value's column, the value.
  auto field = [](std::string label, int label_col, int value_col, std::string value) {
    return label + std::string(value_col - label_col - label.size(), ' ') + value;
  };
  EXPECT_EQ(Text(screen, 11, 43, 67), field("Throughput:", 43, 59, "    0 CPS"));
  EXPECT_EQ(Text(screen, 12, 43, 67), field("Efficiency:", 43, 60, "      0%"));
  EXPECT_EQ(Text(screen, 18, 12, 35), field("Baud:", 12, 28, "    2400"));
  EXPECT_EQ(Text(screen, 19, 12, 35), field("DataBits:", 12, 28, "       8"));
  EXPECT_EQ(Text(screen, 20, 12, 35), field("Sfw Flow:", 12, 33, "Off"));
  EXPECT_EQ(Text(screen, 18, 43, 67), field("StopBits:", 43, 60, "       1"));
  EXPECT_EQ(Text(screen, 19, 43, 67), field("Parity:", 43, 60, "    None"));
  EXPECT_EQ(Text(screen, 20, 43, 68), field("Hdw Flow:", 43, 66, "On "));
  // Outside the box nothing changed.
  EXPECT_EQ(screen.At(2, 10), before.cells[1 * 80 + 9]);
  EXPECT_EQ(screen.At(3, 9), before.cells[2 * 80 + 8]);
}

TEST_F(TransferWindowTest, MiddleCallShowsProgressAndEndCallRestores) {
  view.direction = 1;
  window.Show(screen, progress, view, true, false);
  EXPECT_EQ(Text(screen, 3, 30, 48), " User Upload       ");
  EXPECT_EQ(Text(screen, 4, 43, 57), "Bytes received:");
  progress.bytes_transferred = 1024;
  view.elapsed_ticks = 91;  // five seconds
  view.status = 0;
  window.Show(screen, progress, view, false, false);
  EXPECT_EQ(Text(screen, 15, 28, 67), std::string(20, '\xB2') + std::string(20, '\xB0'));
  EXPECT_EQ(Text(screen, 16, 28, 31), "Ok  ");
  EXPECT_EQ(Text(screen, 11, 59, 67), "  204 CPS");  // 1024 / (91 / 18.2)
  EXPECT_EQ(Text(screen, 12, 60, 67), "     85%");   // 204.8 / 240
  EXPECT_EQ(Text(screen, 12, 28, 31), "0:05");
  EXPECT_EQ(Text(screen, 13, 28, 31), "0:04");
  EXPECT_EQ(Text(screen, 6, 60, 67), "       1");
  progress.bytes_transferred = 2048;
  window.Show(screen, progress, view, false, true);
  EXPECT_EQ(screen.SaveRect({1, 1, 80, 25}).cells, before.cells);
}

TEST(TransferFormatsTest, TimesAndEstimates) {
  EXPECT_EQ(MinutesSeconds(0), "0:00");
  EXPECT_EQ(MinutesSeconds(185), "3:05");
  EXPECT_EQ(EstimateSeconds(235 * 200, 2400), 200u);
  EXPECT_EQ(EstimateSeconds(0, 2400), 0u);
  EXPECT_EQ(EstimateSeconds(5000, 0), 0u);
  EXPECT_EQ(TicksToSeconds(182), 10u);
  EXPECT_EQ(TicksToSeconds(0), 0u);
}

}  // namespace
}  // namespace ky
