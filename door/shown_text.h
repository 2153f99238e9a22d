#pragma once
// Names from outside the door (the drop file's caller name, registry
// entries and aliases that any tool may have written) are shown on the
// caller's terminal and the sysop's screen; a control byte in them could
// move the cursor, clear a screen or start an escape sequence on either.
#include <string>
#include <string_view>

namespace ky {

// The text with every control byte (0 to 31 and 127) shown as "?"; code
// page 437 characters from 128 up are kept.
std::string ShownText(std::string_view text);

}  // namespace ky
