#include "doorkit/transfer_figures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/clock/clock.h"

namespace ky {

std::string RightAligned(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string BlankWhenZero(uint32_t count) { return count == 0 ? std::string() : std::to_string(count); }

std::string MinutesSeconds(uint32_t seconds) {
  const uint32_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

uint32_t TicksToSeconds(uint32_t ticks) { return static_cast<uint32_t>((uint64_t{ticks} + 9) * 92 / 1675); }

uint32_t EstimateSeconds(uint32_t bytes, uint32_t speed) {
  if (bytes == 0) return 0;
  const uint64_t line_rate = speed / 10;
  const uint64_t per_block =
      kEstimateBlockLength + kEstimateOverhead + (uint64_t{kEstimateTurnaroundMs} * line_rate) / 1000;
  const uint64_t rate = line_rate * ((uint64_t{kEstimateBlockLength} * 100) / per_block) / 100;
  return rate == 0 ? 0 : static_cast<uint32_t>(bytes / rate);
}

uint32_t BytesRemaining(uint32_t file_size, uint32_t transferred) {
  return transferred >= file_size ? 0 : file_size - transferred;
}

uint16_t TotalBlocks(uint32_t file_size, uint16_t block_size) {
  if (file_size == 0 || block_size == 0) return 0;
  return static_cast<uint16_t>(file_size / block_size + 1);
}

uint16_t BlocksRemaining(uint32_t remaining, uint16_t block_size) {
  if (block_size == 0) return 0;
  return static_cast<uint16_t>((uint64_t{remaining} + block_size - 1) / block_size);
}

uint32_t BlockNumber(uint32_t transferred, uint16_t block_size) {
  return block_size == 0 ? 0 : transferred / block_size;
}

int ProgressFilled(uint32_t file_size, uint32_t remaining) {
  // An unknown size counts as nothing done.
  const double quotient = file_size == 0 ? 1.0 : static_cast<double>(remaining) / file_size;
  const double fraction = 1.0 - quotient;
  const double cells = std::trunc(fraction * 100.0 / (100.0 / kProgressCells));
  if (cells <= 0) return 0;
  return cells >= kProgressCells ? kProgressCells : static_cast<int>(cells);
}

double CharactersPerSecond(uint32_t transferred, uint32_t initial_position, uint32_t elapsed_ticks) {
  if (elapsed_ticks == 0) return 0.0;
  const double moved = static_cast<double>(transferred) - static_cast<double>(initial_position);
  return moved / (elapsed_ticks / kTicksPerSecond);
}

std::string ThroughputText(double characters_per_second) {
  const auto whole = static_cast<int64_t>(std::trunc(characters_per_second));
  return RightAligned(std::to_string(whole) + " CPS", 9);
}

std::string EfficiencyText(double characters_per_second, uint32_t speed) {
  const double line_rate = speed / 10;
  const double efficiency = line_rate > 0 ? characters_per_second / line_rate * 100.0 : 0.0;
  return RightAligned(std::to_string(std::llround(efficiency)), 7) + "%";
}

uint32_t WindowSpeed(uint32_t line_speed, bool line_has_speed, double characters_per_second) {
  if (line_has_speed) return line_speed;
  return characters_per_second > 0 ? static_cast<uint32_t>(std::min(characters_per_second * 10, 4e9)) : 0;
}

std::string EfficiencyField(double characters_per_second, uint32_t line_speed, bool line_has_speed) {
  return line_has_speed ? EfficiencyText(characters_per_second, line_speed) : std::string(8, ' ');
}

std::string_view BlockCheckName(uint8_t block_check) {
  static constexpr std::array<std::string_view, 6> kNames = {"No check ", "Checksum ", "Checksum2",
                                                             "Crc16    ", "Crc32    ", "CrcKermit"};
  return block_check < kNames.size() ? kNames[block_check] : std::string_view();
}

std::string_view ParityName(uint8_t parity) {
  static constexpr std::array<std::string_view, 5> kNames = {"None", "Odd", "Even", "Mark", "Space"};
  return parity < kNames.size() ? kNames[parity] : std::string_view();
}

std::string_view FlowText(bool enabled) { return enabled ? "On " : "Off"; }

std::string WindowFileName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name.size() < 12) name.append(12 - name.size(), ' ');
  return name;
}

}  // namespace ky
