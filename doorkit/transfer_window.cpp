#include "doorkit/transfer_window.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/zmodem/status.h"

namespace ky {
namespace {

constexpr int kLeft = 10, kTop = 3, kRight = 69, kBottom = 21;
constexpr uint8_t kFrameAttr = 0x1E, kLabelAttr = 0x1B, kValueAttr = 0x1F;
constexpr int kLabelLeft = 12, kLabelRight = 43, kValueLeft = 28, kValueRight = 60;
constexpr int kBarCells = 40;
constexpr uint16_t kEstimateBlock = 1024;   // the data block length set up for Zmodem
constexpr uint32_t kEstimateOverhead = 20;  // framing bytes per block in the estimate

std::string RightAligned(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string BlankWhenZero(uint32_t value) { return value == 0 ? std::string() : std::to_string(value); }

std::string BlockCheckText(uint8_t check) {
  static constexpr const char* kTexts[] = {"No check ", "Checksum ", "Checksum2", "Crc16    ", "Crc32    ",
                                           "CrcKermit"};
  return check < 6 ? kTexts[check] : "";
}

std::string ParityText(uint8_t parity) {
  static constexpr const char* kTexts[] = {"None", "Odd", "Even", "Mark", "Space"};
  return parity < 5 ? kTexts[parity] : "";
}

void Labels(ScreenModel& screen, uint8_t direction) {
  const std::string_view moved = direction == 0 ? "sent:" : "received:";
  static constexpr std::pair<int, const char*> kLeftLabels[] = {
      {4, "Protocol:"},   {5, "Block check:"},  {6, "File name:"},       {7, "File size:"}, {8, "Block size:"},
      {9, "Total blocks:"}, {11, "Est. time:"}, {12, "Elapsed time:"},   {13, "Remaining time:"},
      {15, "Progress:"},  {16, "Status:"},      {18, "Baud:"},           {19, "DataBits:"}, {20, "Sfw Flow:"}};
  for (const auto& [row, text] : kLeftLabels) screen.WriteAt(row, kLabelLeft, kLabelAttr, text);
  screen.WriteAt(4, kLabelRight, kLabelAttr, std::string("Bytes ") + std::string(moved));
  screen.WriteAt(5, kLabelRight, kLabelAttr, "Bytes remaining:");
  screen.WriteAt(6, kLabelRight, kLabelAttr, std::string("Blocks ") + std::string(moved));
  static constexpr std::pair<int, const char*> kRightLabels[] = {
      {7, "Blocks remaining:"}, {8, "Block errors:"}, {9, "Total errors:"}, {11, "Throughput:"},
      {12, "Efficiency:"},      {18, "StopBits:"},    {19, "Parity:"},      {20, "Hdw Flow:"}};
  for (const auto& [row, text] : kRightLabels) screen.WriteAt(row, kLabelRight, kLabelAttr, text);
}

void Frame(ScreenModel& screen, uint8_t direction) {
  const std::string line(kRight - kLeft - 1, '\xCD');
  screen.WriteAt(kTop, kLeft, kFrameAttr, "\xD5" + line + "\xB8");
  screen.WriteAt(kBottom, kLeft, kFrameAttr, "\xD4" + line + "\xBE");
  const std::string inside(kRight - kLeft - 1, ' ');
  for (int row = kTop + 1; row < kBottom; ++row) {
    screen.WriteAt(row, kLeft, kFrameAttr, "\xB3" + inside + "\xB3");
  }
  std::string title = direction == 0 ? " User Download   " : " User Upload       ";
  title.resize(std::min<size_t>(title.size(), 58));
  screen.WriteAt(kTop, kLeft + (60 - static_cast<int>(title.size())) / 2, kFrameAttr, title);
  screen.WriteAt(17, kLeft, kFrameAttr, "\xC3" + std::string(kRight - kLeft - 1, '\xC4') + "\xB4");
}

}  // namespace

uint32_t EstimateSeconds(uint32_t bytes, uint32_t speed) {
  if (bytes == 0) return 0;
  const uint32_t line_rate = speed / 10;
  const uint32_t turnaround = 0;
  const uint32_t rate =
      line_rate * ((kEstimateBlock * 100) / (kEstimateBlock + kEstimateOverhead + (turnaround * line_rate) / 1000)) /
      100;
  return rate == 0 ? 0 : bytes / rate;
}

uint32_t TicksToSeconds(uint32_t ticks) { return static_cast<uint32_t>((uint64_t{ticks} + 9) * 92 / 1675); }

std::string MinutesSeconds(uint32_t seconds) {
  const uint32_t s = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void TransferWindow::Show(ScreenModel& screen, const zmodem::Progress& progress, const TransferView& view,
                          bool starting, bool ending) {
  if (starting) {
    saved_ = screen.SaveRect({kLeft, kTop, kRight, kBottom});
    Frame(screen, view.direction);
    Labels(screen, view.direction);
    screen.WriteAt(18, kValueLeft, kValueAttr, RightAligned(std::to_string(view.line.speed), 8));
    screen.WriteAt(19, kValueLeft, kValueAttr, RightAligned(std::to_string(view.line.data_bits), 8));
    screen.WriteAt(20, 33, kValueAttr, view.software_flow ? "On " : "Off");
    screen.WriteAt(18, kValueRight, kValueAttr, RightAligned(std::to_string(view.line.stop_bits), 8));
    screen.WriteAt(19, kValueRight, kValueAttr, RightAligned(ParityText(view.line.parity), 8));
    screen.WriteAt(20, 66, kValueAttr, view.hardware_flow ? "On " : "Off");
  }
  const uint32_t size = progress.file_size;
  const uint32_t moved = progress.bytes_transferred;
  const uint32_t remaining = size > moved ? size - moved : 0;
  const uint32_t block = std::max<uint32_t>(progress.block_size, 1);
  std::string name = view.file_name;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  if (name.size() < 12) name.append(12 - name.size(), ' ');

  screen.WriteAt(4, kValueLeft, kValueAttr, "Zmodem");
  screen.WriteAt(5, kValueLeft, kValueAttr, BlockCheckText(progress.block_check));
  screen.WriteAt(6, kValueLeft, kValueAttr, name);
  screen.WriteAt(7, kValueLeft, kValueAttr, RightAligned(BlankWhenZero(size), 8));
  screen.WriteAt(8, kValueLeft, kValueAttr, RightAligned(std::to_string(progress.block_size), 8));
  const uint32_t total_blocks = size == 0 ? 0 : static_cast<uint16_t>(size / block + 1);
  screen.WriteAt(9, kValueLeft, kValueAttr, RightAligned(BlankWhenZero(total_blocks), 8));
  screen.WriteAt(11, kValueLeft, kValueAttr, MinutesSeconds(EstimateSeconds(size, view.line.speed)));
  screen.WriteAt(12, kValueLeft, kValueAttr, MinutesSeconds(TicksToSeconds(view.elapsed_ticks)));
  screen.WriteAt(13, kValueLeft, kValueAttr, MinutesSeconds(EstimateSeconds(remaining, view.line.speed)));

  screen.WriteAt(4, kValueRight, kValueAttr, RightAligned(std::to_string(moved), 8));
  screen.WriteAt(5, kValueRight, kValueAttr, RightAligned(BlankWhenZero(remaining), 8));
  screen.WriteAt(6, kValueRight, kValueAttr, RightAligned(std::to_string(moved / block), 8));
  const uint32_t blocks_left = static_cast<uint16_t>((uint64_t{remaining} + block - 1) / block);
  screen.WriteAt(7, kValueRight, kValueAttr, RightAligned(BlankWhenZero(blocks_left), 8));
  screen.WriteAt(8, kValueRight, kValueAttr, RightAligned(std::to_string(progress.block_errors), 8));
  screen.WriteAt(9, kValueRight, kValueAttr, RightAligned(std::to_string(progress.total_errors), 8));

  if (moved == 0 || moved < last_bytes_) {
    screen.WriteAt(15, kValueLeft, kValueAttr, std::string(kBarCells, '\xB0'));
  }
  last_bytes_ = moved;
  const double fraction = 1.0 - (size == 0 ? 1.0 : static_cast<double>(remaining) / size);
  const int filled = std::min(kBarCells, static_cast<int>(fraction * 100 / (100.0 / kBarCells)));
  if (filled > 0) screen.WriteAt(15, kValueLeft, kValueAttr, std::string(filled, '\xB2'));

  screen.WriteAt(16, kValueLeft, kValueAttr, std::string(kBarCells, ' '));
  screen.WriteAt(16, kValueLeft, kValueAttr, zmodem::StatusText(view.status % 10000));

  double cps = 0;
  if (view.elapsed_ticks > 0) {
    cps = (static_cast<double>(moved) - progress.initial_position) / (view.elapsed_ticks / 18.2);
  }
  screen.WriteAt(11, 59, kValueAttr, RightAligned(std::to_string(static_cast<long>(cps)) + " CPS", 9));
  const double line_rate = view.line.speed / 10;
  const double efficiency = line_rate > 0 ? cps / line_rate * 100 : 0;
  screen.WriteAt(12, kValueRight, kValueAttr,
                 RightAligned(std::to_string(std::lround(efficiency)), 7) + "%");

  if (ending && saved_) {
    screen.RestoreRect(*saved_);
    saved_.reset();
  }
}

}  // namespace ky
