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
    {KEY_F(11), 133}, {KEY_F(12), 134},
    {KEY_UP, 72},    {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_HOME, 71},
    {KEY_END, 79},   {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},     {KEY_DC, 83},
    // The keypad's own codes, which some terminals send in application mode.
    {KEY_A1, 71},    {KEY_A3, 73},    {KEY_C1, 79},    {KEY_C3, 81},
    // Shift with a cursor or editing key: the PC gives the key's own code.
    {KEY_SR, 72},    {KEY_SF, 80},    {KEY_SLEFT, 75}, {KEY_SRIGHT, 77}, {KEY_SHOME, 71},
    {KEY_SEND, 79},  {KEY_SPREVIOUS, 73}, {KEY_SNEXT, 81}, {KEY_SIC, 82}, {KEY_SDC, 83},
    {KEY_BTAB, 15},  // Shift-Tab
};

// Function keys by their PC modifier: codes of F1-F10, then of F11 and F12.
struct FunctionRow {
  uint8_t f1;
  uint8_t f11;
};
constexpr FunctionRow kPlainF = {59, 133};
constexpr FunctionRow kShiftF = {84, 135};
constexpr FunctionRow kCtrlF = {94, 137};
constexpr FunctionRow kAltF = {104, 139};

// The xterm numbering of function keys with modifiers, twelve to a row, up
// to F63 (Alt-Shift-F3).
constexpr FunctionRow kXtermFunctionRows[] = {kPlainF, kShiftF, kCtrlF, kCtrlF, kAltF, kAltF};
constexpr int kLastFunctionKey = 63;

int FunctionKeyScan(uint32_t value) {
  const int number = static_cast<int>(value) - KEY_F(1);  // 0 for F1
  if (number < 0 || number >= kLastFunctionKey) return 0;
  const FunctionRow& row = kXtermFunctionRows[number / 12];
  const int key = number % 12;
  return key < 10 ? row.f1 + key : row.f11 + key - 10;
}

// Cursor and editing keys with modifiers that ncurses knows only by their
// terminfo names: the key's part of the name, then its codes alone (Shift
// adds nothing on the PC), with Alt and with Ctrl.
struct NamedKey {
  std::string_view name;
  uint8_t plain;
  uint8_t alt;
  uint8_t ctrl;
};
constexpr NamedKey kNamedKeys[] = {
    {"kUP", 72, 152, 141},  {"kDN", 80, 160, 145},  {"kLFT", 75, 155, 115}, {"kRIT", 77, 157, 116},
    {"kHOM", 71, 151, 119}, {"kEND", 79, 159, 117}, {"kPRV", 73, 153, 132}, {"kNXT", 81, 161, 118},
    {"kIC", 82, 162, 146},  {"kDC", 83, 163, 147},
};

int NamedKeyScan(std::string_view key_name) {
  for (const NamedKey& key : kNamedKeys) {
    if (key_name == key.name) return key.plain;  // xterm's Shift-Up and Shift-Down
    // "kLFT5": the name, then xterm's modifier digit: 2 Shift, 3 Alt,
    // 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt.
    if (key_name.size() != key.name.size() + 1 || !key_name.starts_with(key.name)) continue;
    switch (key_name.back()) {
      case '2':
        return key.plain;
      case '3':
      case '4':
      case '7':
        return key.alt;
      case '5':
      case '6':
        return key.ctrl;
    }
  }
  return 0;
}

std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

std::string PcKeyBytes(bool is_key_code, uint32_t value, std::string_view key_name) {
  if (is_key_code) {
    if (value == KEY_BACKSPACE) return "\x08";
    if (value == KEY_ENTER) return "\r";
    for (const ScanCode& key : kScanCodes) {
      if (static_cast<uint32_t>(key.curses_key) == value) return Extended(key.scan);
    }
    if (const int scan = FunctionKeyScan(value)) return Extended(scan);
    if (const int scan = NamedKeyScan(key_name)) return Extended(scan);
    return {};
  }
  const std::optional<uint8_t> byte = UnicodeToCp437(value);
  return byte ? std::string(1, static_cast<char>(*byte)) : std::string{};
}

std::string AltKeyBytes(uint32_t character) {
  // Scan codes of the letter keys, row by row of the PC keyboard.
  constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t kRowStarts[] = {16, 30, 44};
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  for (int row = 0; character >= 'a' && character <= 'z' && row < 3; ++row) {
    const size_t at = kLetterRows[row].find(static_cast<char>(character));
    if (at != std::string_view::npos) return Extended(kRowStarts[row] + static_cast<int>(at));
  }
  // Alt-1 to Alt-9 are 120 to 128, then Alt-0, Alt-- and Alt-= follow.
  if (character >= '1' && character <= '9') return Extended(120 + static_cast<int>(character - '1'));
  if (character == '0') return Extended(129);
  if (character == '-') return Extended(130);
  if (character == '=') return Extended(131);
  return {};
}

}  // namespace ky
