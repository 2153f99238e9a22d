#include "doorkit/transfer_window.h"

#include <utility>

#include "doorkit/transfer_figures.h"
#include "platform/console/box_characters.h"

namespace ky {
namespace {

constexpr int kLeftLabel = 12;
constexpr int kRightLabel = 43;
constexpr int kLeftValue = 28;
constexpr int kRightValue = 60;
constexpr int kDividerRow = 17;
constexpr int kProgressRow = 15;
constexpr int kStatusRow = 16;
// An m:ss value is followed by blanks up to this width, so a shorter time
// never leaves a digit of the longer one behind.
constexpr size_t kTimeFieldWidth = 8;

constexpr int kInnerWidth = kTransferBox.right - kTransferBox.left - 1;  // 58

std::string Edge(char left, char fill, char right) {
  return left + std::string(kInnerWidth, fill) + right;
}

// Blanks added up to `width`; a longer text stays whole.
std::string FilledToWidth(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Number(uint32_t value) { return std::to_string(value); }

// Cuts the text where it would pass `last_column`.
StatusWrite Within(StatusWrite write, int last_column) {
  const int room = last_column - write.column + 1;
  if (room < 0) write.text.clear();
  else if (write.text.size() > static_cast<size_t>(room)) write.text.resize(static_cast<size_t>(room));
  return write;
}

}  // namespace

std::string_view TransferTitle(uint8_t direction) {
  return direction == kDoorReceives ? " User Upload       " : " User Download   ";
}

std::vector<StatusWrite> TransferBoxLayout(uint8_t direction) {
  const uint8_t frame = kWindowFrameAttr;
  const uint8_t label = kWindowLabelAttr;
  std::vector<StatusWrite> writes;
  const int top = kTransferBox.top;
  const int left = kTransferBox.left;
  const int bottom = kTransferBox.bottom;
  writes.push_back({top, left, frame, Edge(box::kDoubleTopLeft, box::kDoubleHorizontal, box::kDoubleTopRight)});
  writes.push_back(
      {bottom, left, frame, Edge(box::kDoubleBottomLeft, box::kDoubleHorizontal, box::kDoubleBottomRight)});
  for (int row = top + 1; row < bottom; ++row) {
    writes.push_back({row, left, frame, Edge(box::kVertical, ' ', box::kVertical)});
  }
  std::string title(TransferTitle(direction).substr(0, kInnerWidth));
  const int title_column = left + (kInnerWidth + 2 - static_cast<int>(title.size())) / 2;
  writes.push_back({top, title_column, frame, std::move(title)});

  const bool sends = direction != kDoorReceives;
  const std::string done = sends ? "sent:" : "received:";
  const std::pair<int, const char*> left_labels[] = {
      {4, "Protocol:"},    {5, "Block check:"},  {6, "File name:"},       {7, "File size:"},
      {8, "Block size:"},  {9, "Total blocks:"}, {11, "Est. time:"},      {12, "Elapsed time:"},
      {13, "Remaining time:"}, {15, "Progress:"}, {16, "Status:"},         {18, "Baud:"},
      {19, "DataBits:"},   {20, "Sfw Flow:"}};
  for (const auto& [row, text] : left_labels) writes.push_back({row, kLeftLabel, label, text});
  const std::pair<int, std::string> right_labels[] = {
      {4, "Bytes " + done}, {5, "Bytes remaining:"}, {6, "Blocks " + done}, {7, "Blocks remaining:"},
      {8, "Block errors:"}, {9, "Total errors:"},    {11, "Throughput:"},   {12, "Efficiency:"},
      {18, "StopBits:"},    {19, "Parity:"},         {20, "Hdw Flow:"}};
  for (const auto& [row, text] : right_labels) writes.push_back({row, kRightLabel, label, text});
  writes.push_back({kDividerRow, left, frame, Edge(box::kRightTee, box::kHorizontal, box::kLeftTee)});
  return writes;
}

std::vector<StatusWrite> LineSettingsLayout(const TransferFigures& figures) {
  const uint8_t value = kWindowValueAttr;
  const LineSettings& line = figures.line;
  std::vector<StatusWrite> writes = {
      {19, kLeftValue, value, RightAligned(Number(line.data_bits), 8)},
      {20, 33, value, std::string(FlowText(figures.software_flow))},
      {18, kRightValue, value, RightAligned(Number(line.stop_bits), 8)},
      {19, kRightValue, value, RightAligned(ParityName(line.parity), 8)},
      {20, 66, value, std::string(FlowText(figures.hardware_flow))},
  };
  // Without a line speed the field shows the measured rate, brought up to date at every call.
  if (figures.line_has_speed) writes.push_back({18, kLeftValue, value, RightAligned(Number(line.speed), 8)});
  for (StatusWrite& write : writes) write = Within(std::move(write), kTransferInteriorRight);
  return writes;
}

std::vector<StatusWrite> TransferValuesLayout(const TransferFigures& f, bool empty_bar) {
  const uint8_t value = kWindowValueAttr;
  const uint32_t remaining = BytesRemaining(f.file_size, f.bytes_transferred);
  const double cps = CharactersPerSecond(f.bytes_transferred, f.initial_position, f.elapsed_ticks);
  const uint32_t speed = WindowSpeed(f.line.speed, f.line_has_speed, cps);
  const auto time_field = [](uint32_t seconds) { return FilledToWidth(MinutesSeconds(seconds), kTimeFieldWidth); };

  std::vector<StatusWrite> writes = {
      {4, kLeftValue, value, f.protocol_name.substr(0, 10)},
      {5, kLeftValue, value, std::string(BlockCheckName(f.block_check))},
      {6, kLeftValue, value, WindowFileName(f.file_name)},
      {7, kLeftValue, value, RightAligned(BlankWhenZero(f.file_size), 8)},
      {8, kLeftValue, value, RightAligned(Number(f.block_size), 8)},
      {9, kLeftValue, value, RightAligned(BlankWhenZero(TotalBlocks(f.file_size, f.block_size)), 8)},
      {11, kLeftValue, value, time_field(EstimateSeconds(f.file_size, speed))},
      {12, kLeftValue, value, time_field(TicksToSeconds(f.elapsed_ticks))},
      {13, kLeftValue, value, time_field(EstimateSeconds(remaining, speed))},
      {4, kRightValue, value, RightAligned(Number(f.bytes_transferred), 8)},
      {5, kRightValue, value, RightAligned(BlankWhenZero(remaining), 8)},
      {6, kRightValue, value, RightAligned(Number(BlockNumber(f.bytes_transferred, f.block_size)), 8)},
      {7, kRightValue, value, RightAligned(BlankWhenZero(BlocksRemaining(remaining, f.block_size)), 8)},
      {8, kRightValue, value, RightAligned(Number(f.block_errors), 8)},
      {9, kRightValue, value, RightAligned(Number(f.total_errors), 8)},
  };
  if (empty_bar) writes.push_back({kProgressRow, kLeftValue, value, std::string(kProgressCells, box::kLightShade)});
  const int filled = ProgressFilled(f.file_size, remaining);
  if (filled > 0) {
    writes.push_back({kProgressRow, kLeftValue, value, std::string(static_cast<size_t>(filled), box::kDarkShade)});
  }
  writes.push_back({kStatusRow, kLeftValue, value, std::string(kProgressCells, ' ')});
  writes.push_back({kStatusRow, kLeftValue, value, f.status_text});
  writes.push_back({11, 59, value, ThroughputText(cps)});
  writes.push_back({12, kRightValue, value, EfficiencyField(cps, f.line.speed, f.line_has_speed)});
  if (!f.line_has_speed) writes.push_back({18, kLeftValue, value, RightAligned(BlankWhenZero(speed), 8)});
  for (StatusWrite& write : writes) write = Within(std::move(write), kTransferInteriorRight);
  return writes;
}

TransferWindow::TransferWindow(ScreenModel& screen) : screen_(screen) {}

void TransferWindow::Draw(const std::vector<StatusWrite>& writes) {
  for (const StatusWrite& write : writes) screen_.WriteAt(write.row, write.column, write.attribute, write.text);
}

void TransferWindow::ShowTransferStatus(const TransferFigures& figures, bool starting, bool ending) {
  if (starting) {
    if (saved_) screen_.RestoreRect(*saved_);
    saved_ = screen_.SaveRect(kTransferBox);
    Draw(TransferBoxLayout(transfer_direction));
    Draw(LineSettingsLayout(figures));
  }
  const bool empty_bar = figures.bytes_transferred == 0 || figures.bytes_transferred < last_transferred_;
  last_transferred_ = figures.bytes_transferred;
  Draw(TransferValuesLayout(figures, empty_bar));
  if (ending && saved_) {
    screen_.RestoreRect(*saved_);
    saved_.reset();
  }
}

}  // namespace ky
