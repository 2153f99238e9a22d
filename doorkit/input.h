#pragma once
// Keys and edited lines from the caller or the sysop, whichever types
// first; a key typed locally counts exactly like one from the caller.
#include <cstddef>
#include <cstdint>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/line_editor.h"

namespace ky {

// One key, with the watch on the caller (caller_watch.h) while waiting. A
// local key has priority and goes through SysopKey while SysopKeys is on;
// with it off an extended key comes as 0, then its scan code at the next
// call. The status line is refreshed before the key is returned.
uint8_t WaitKey(Kit& kit);

// Feeds `editor` keys from WaitKey until it is done or the carrier is gone,
// sending its steps on both sides. An echo that would start in column 80 or
// beyond of the caller's screen (caller_column.h) gets a line end first.
void EditLine(Kit& kit, LineEditor& editor);

// Empties `line` and reads an edited line of at most `max_length`
// characters into it, echoed on both sides (line_editor.h), until Enter;
// Enter is neither echoed nor followed by a line end. A lost carrier ends the
// door (EndDoor).
void InputLine(Kit& kit, std::string& line, size_t max_length);

}  // namespace ky
