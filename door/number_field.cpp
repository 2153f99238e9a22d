#include "door/number_field.h"

#include "doorkit/text_helpers.h"

namespace ky {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
constexpr size_t kTabWidth = 4;

}  // namespace

int16_t NumberField::Value() const { return DigitsToInt(text_); }

void NumberField::Add(char c, std::vector<EditStep>& steps) {
  if (text_.size() >= max_length_) {
    steps.push_back({false, std::string(kLineFullSignal)});
    return;
  }
  text_.push_back(c);
  steps.push_back({true, std::string(1, c)});
}

void NumberField::DropLast(std::vector<EditStep>& steps) {
  if (text_.empty()) return;
  text_.pop_back();
  steps.push_back({false, std::string(kEraseSignal)});
}

std::vector<EditStep> NumberField::Press(uint8_t key) {
  std::vector<EditStep> steps;
  // A digit beyond the largest value is ignored before anything else.
  if (DigitsToInt(std::string(1, static_cast<char>(key))) > max_value_) return steps;
  switch (key) {
    case kTab:
      // At least one blank is always tried, so a full field rings.
      do {
        Add(' ', steps);
      } while (text_.size() < max_length_ && text_.size() % kTabWidth != 0);
      break;
    case kBackspace:
    case kDelete:
      DropLast(steps);
      break;
    case kEscape:
      while (!text_.empty()) DropLast(steps);
      break;
    case kEnter:
      if (Value() >= 1 && Value() <= max_value_) done_ = true;
      break;
    default:
      if (key >= '1' && key <= '9') Add(static_cast<char>(key), steps);
      break;
  }
  return steps;
}

}  // namespace ky
