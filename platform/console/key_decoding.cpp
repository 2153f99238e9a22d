#include "platform/console/key_decoding.h"

#include <curses.h>

#include "platform/console/cp437.h"

namespace ky {
namespace {

struct ScanCode {
  int curses_key;
  uint8_t scan;
};

constexpr ScanCode kScanCodes[] = {
    {KEY_F(1), 59},  {KEY_F(2), 60},  {KEY_F(3), 61},  {KEY_F(4), 62},   {KEY_F(5), 63},
    {KEY_F(6), 64},  {KEY_F(7), 65},  {KEY_F(8), 66},  {KEY_F(9), 67},   {KEY_F(10), 68},
    {KEY_UP, 72},    {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_HOME, 71},
    {KEY_END, 79},   {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},     {KEY_DC, 83},
    // The keypad's own codes, which some terminals send in application mode.
    {KEY_A1, 71},    {KEY_A3, 73},    {KEY_C1, 79},    {KEY_C3, 81},
};

}  // namespace

std::string PcKeyBytes(bool is_key_code, uint32_t value) {
  if (is_key_code) {
    if (value == KEY_BACKSPACE) return "\x08";
    if (value == KEY_ENTER) return "\r";
    for (const ScanCode& key : kScanCodes) {
      if (static_cast<uint32_t>(key.curses_key) == value) return std::string{'\0', static_cast<char>(key.scan)};
    }
    return {};
  }
  const std::optional<uint8_t> byte = UnicodeToCp437(value);
  return byte ? std::string(1, static_cast<char>(*byte)) : std::string{};
}

}  // namespace ky
