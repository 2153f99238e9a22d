#pragma once
// Asking the caller's terminal whether it speaks UTF-8, as data: the bytes
// to send, the answers picked out of what comes back, the verdict. The door
// sends Request(): at the start of the line a cursor-position request, one
// character that takes two bytes in UTF-8 and one cell on screen, a second
// request. A terminal that moved one column is a UTF-8 terminal; one that
// moved two (or answers nothing) shows bytes as they are, and is taken for
// code page 437. Erase() wipes the marks either way. Bytes that are not
// answers are what the caller typed meanwhile, kept in order. Answers that
// come after the wait are still picked out (CallerText goes on feeding the
// probe until both are in), so that they never reach the door as keys, even
// when the line hands over an answer's ESC before the rest of it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_charset.h"

namespace ky {

class CharsetProbe {
 public:
  static constexpr std::string_view kRequest = "\r\x1b[6n\xC3\xA7\x1b[6n";
  static constexpr std::string_view kErase = "\r\x1b[K";

  void Feed(uint8_t byte);
  // Both answers are in.
  bool Done() const { return answers_ == 2; }
  // UTF-8 when both answers came and the character moved the cursor one column.
  CallerCharset Verdict() const;
  // A terminal sends an answer's bytes together, so an ESC that stays alone
  // this long (clock ticks, about half a second) is the caller's Esc key.
  static constexpr uint32_t kLoneEscapeTicks = 9;

  // What the caller typed (code page 437 or UTF-8 bytes, as the terminal
  // sent them) since the last call, at `now` (clock ticks). An ESC held back
  // as the possible start of an answer comes too once nothing has followed
  // it for kLoneEscapeTicks since a call first found it alone; a longer
  // start of an answer waits for its end.
  std::string TakeTyped(uint32_t now, bool nothing_follows);
  // Ticks from `now` until TakeTyped lets an ESC held back alone go as the
  // Esc key; nothing when no ESC waits alone.
  std::optional<uint32_t> TicksUntilLoneEscape(uint32_t now) const;

 private:
  struct Position {
    int row = 0;
    int column = 0;
  };
  // A possible answer "ESC [ row ; column R" in progress: its bytes so far.
  std::string pending_;
  int numbers_[2] = {0, 0};
  int number_index_ = 0;
  Position positions_[2];
  int answers_ = 0;
  std::string typed_;
  // When a call first found the ESC held back with nothing after it.
  std::optional<uint32_t> lone_escape_since_;
};

// How long the door waits for the answers: about a second, and on a slow
// line the time the request and its answers take on it besides.
uint32_t ProbeWaitTicks(uint32_t bits_per_second);

}  // namespace ky
