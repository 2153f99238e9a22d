#pragma once
// ncurses keys to the PC key model, as pure functions: function, cursor and
// editing keys, with Shift, Ctrl or Alt, become 0 followed by their PC scan
// code, typed characters their CP437 byte. ncurses has already turned the
// terminal's byte sequences into keys from terminfo; the keys it knows only
// by their terminfo name (Ctrl-Left is "kLFT5" on xterm-like terminals) are
// told apart by that name. Function keys past F12 follow the xterm
// convention: F13-F24 are Shift-F1..F12, F25-F36 Ctrl-, F37-F48
// Ctrl-Shift-, F49-F60 Alt-, F61-F63 Alt-Shift-F1..F3; with several
// modifiers the PC keyboard gives Alt's code before Ctrl's before Shift's.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// `value` as wget_wch gave it; `is_key_code` when it answered KEY_CODE_YES,
// and then `key_name` is what keyname() gives for it. Empty for keys the PC
// keyboard model has no place for.
std::string PcKeyBytes(bool is_key_code, uint32_t value, std::string_view key_name = {});

// Alt with a letter, a digit, "-" or "=", which terminals send as ESC then
// the character: 0 and the scan code of that key. Empty for other characters.
std::string AltKeyBytes(uint32_t character);

}  // namespace ky
