#pragma once
// ncurses keys to the PC key model, as a pure function: function and cursor
// keys become 0 followed by their PC scan code, typed characters their
// CP437 byte. ncurses has already turned the terminal's byte sequences into
// keys from terminfo.
#include <cstdint>
#include <string>

namespace ky {

// `value` as wget_wch gave it; `is_key_code` when it answered KEY_CODE_YES.
// Empty for keys the PC keyboard model has no place for.
std::string PcKeyBytes(bool is_key_code, uint32_t value);

}  // namespace ky
