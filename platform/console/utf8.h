#pragma once
// Code page 437 text carried as UTF-8, through the one table of cp437.h:
// the door's output to a caller whose terminal speaks UTF-8, what that caller
// types, and the door's own lines in a log.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// True for the controls a terminal acts on rather than shows (NUL, BEL, BS,
// HT, LF, FF, CR, ESC); every other byte is a glyph of the PC.
bool IsActingControl(uint8_t byte);

void AppendUtf8(std::string& out, char32_t code);

// Each glyph as its UTF-8 character; acting controls as they are, so that
// control sequences (all of them ASCII) pass untouched. Keeps no state: a
// text may be cut anywhere.
std::string Cp437ToUtf8(std::string_view text);

// Typed UTF-8 to code page 437 keys, state kept across calls: a character
// arrives as one key once its last byte is in, as its byte where code page
// 437 has one, else "?". A broken sequence (a lead byte without its
// continuation, continuation bytes without a lead, an overlong form, a
// surrogate, a lead byte UTF-8 never uses) gives one "?".
class Utf8KeyDecoder {
 public:
  // Appends the keys `byte` completes to `keys`.
  void Feed(uint8_t byte, std::string& keys);

 private:
  int needed_ = 0;          // continuation bytes still to come
  char32_t code_ = 0;       // the character so far
  char32_t least_ = 0;      // the smallest code its length may carry
  bool swallowing_ = false; // inside a broken sequence already reported
};

}  // namespace ky
