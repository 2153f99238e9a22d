#pragma once
// The editing rules of line input, apart from any I/O: each key gives the
// steps to send (to the caller and the local screen alike) and changes the
// line being edited.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

// Backspace, blank, backspace: erases the last character on both screens.
inline constexpr std::string_view kEraseSignal = "\b \b";
// Three cancels, three backspaces, three blanks, three backspaces.
inline constexpr std::string_view kRejectSignal = "\x18\x18\x18\b\b\b   \b\b\b";
// Bell, cancel, backspace, blank, backspace.
inline constexpr std::string_view kLineFullSignal = "\a\x18\b \b";

struct EditStep {
  // Echo of one character added to the line: sent after a line end when the
  // local cursor stands in column 80 or beyond.
  bool echo = false;
  std::string text;  // the character echoed, or the bytes to send as they are
};

class LineEditor {
 public:
  // `max_length` characters at most; the line starts empty.
  explicit LineEditor(size_t max_length) : max_length_(max_length) {}

  // Acts on one key; Enter (13) finishes the line and is not echoed.
  std::vector<EditStep> Press(uint8_t key);

  bool Done() const { return done_; }
  const std::string& Line() const { return line_; }

 private:
  void Add(char c, std::vector<EditStep>& steps);
  void DropLast(std::vector<EditStep>& steps);

  size_t max_length_;
  std::string line_;
  bool done_ = false;
};

}  // namespace ky
