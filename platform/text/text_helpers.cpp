#include "platform/text/text_helpers.h"

#include <algorithm>

namespace ky {

void TrimRight(std::string& text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
}

std::string TrimmedRight(std::string_view text) {
  std::string out(text);
  TrimRight(out);
  return out;
}

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

std::string WrappedAtBlanks(std::string_view text, size_t width) {
  const size_t first = text.find_first_not_of(' ');
  const std::string_view indent = text.substr(0, first == std::string_view::npos ? text.size() : first);
  std::string wrapped;
  std::string line(text);
  while (line.size() > width) {
    size_t cut = line.rfind(' ', width);
    if (cut == std::string::npos || cut < indent.size()) cut = line.find(' ', std::max(width, indent.size()));
    if (cut == std::string::npos) break;
    const size_t next = line.find_first_not_of(' ', cut);
    if (next == std::string::npos) break;
    wrapped += TrimmedRight(std::string_view(line).substr(0, cut)) + "\r\n";
    line = std::string(indent) + line.substr(next);
  }
  return wrapped + line;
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

std::optional<bool> OnOffSetting(const char* value) {
  const std::string_view text = value != nullptr ? value : "";
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

}  // namespace ky
