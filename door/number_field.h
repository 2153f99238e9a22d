#pragma once
// The game-number prompt's key rules, apart from any I/O: each key gives
// the steps to send (to the caller and the local screen alike) and changes
// the digits typed so far. Only digits from 1 to the largest value are
// taken ("0" never is), and Enter only finishes on a number from 1 to the
// largest value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/line_editor.h"

namespace ky {

class NumberField {
 public:
  NumberField(int16_t max_value, size_t max_length) : max_value_(max_value), max_length_(max_length) {}

  // Acts on one key; an EditStep with `echo` set is a character added.
  std::vector<EditStep> Press(uint8_t key);

  bool Done() const { return done_; }
  const std::string& Text() const { return text_; }
  // DigitsToInt of the text.
  int16_t Value() const;

 private:
  void Add(char c, std::vector<EditStep>& steps);
  void DropLast(std::vector<EditStep>& steps);

  int16_t max_value_;
  size_t max_length_;
  std::string text_;
  bool done_ = false;
};

}  // namespace ky
