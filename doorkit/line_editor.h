#pragma once
// The editing rules of line input, apart from any I/O: each key gives the
// steps to send (to the caller and the local screen alike) and changes the
// line being edited. Escape, Tab, Backspace and Delete edit every line the
// same way; what other keys do is the line's key filter, and whether Enter
// finishes the line is its accept rule.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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
  // caller's cursor stands in column 80 or beyond.
  bool echo = false;
  std::string text;  // the character echoed, or the bytes to send as they are
};

// What a key other than Enter and the editing keys does.
enum class KeyUse : uint8_t {
  kAdd,     // added to the line (or the line-full signal)
  kIgnore,  // nothing at all
  kReject,  // the reject signal, the line unchanged
};

struct LineRules {
  std::function<KeyUse(uint8_t key)> filter;
  // Whether Enter finishes the line as it stands; otherwise Enter does nothing.
  std::function<bool(std::string_view line)> accept;
};

// The rules of a text line: keys 32 to 254 are added, line feed and 255
// ignored, other control keys rejected; Enter always finishes.
LineRules TextLineRules();

class LineEditor {
 public:
  // `max_length` characters at most; the line starts empty.
  explicit LineEditor(size_t max_length, LineRules rules = TextLineRules())
      : max_length_(max_length), rules_(std::move(rules)) {}

  // Acts on one key; Enter is never echoed. Keys after the line is done do nothing.
  std::vector<EditStep> Press(uint8_t key);

  bool Done() const { return done_; }
  const std::string& Line() const { return line_; }

 private:
  void Add(char c, std::vector<EditStep>& steps);
  void DropLast(std::vector<EditStep>& steps);

  size_t max_length_;
  LineRules rules_;
  std::string line_;
  bool done_ = false;
};

}  // namespace ky
