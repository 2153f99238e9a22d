#include "platform/text/text_helpers.h"

namespace ky {

void TrimRight(std::string& text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
}

std::string TrimmedRight(std::string_view text) {
  std::string out(text);
  TrimRight(out);
  return out;
}

std::string TwoDigits(int16_t number) {
  std::string text = std::to_string(number);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

int32_t DigitsValue(std::string_view text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

int16_t DigitsToInt(std::string_view text) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(DigitsValue(text)) & 0xFFFF));
}

}  // namespace ky
