#include "doorkit/line_editor.h"

namespace ky {

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kIgnored = 255;
constexpr size_t kTabWidth = 4;

KeyUse TextKeyUse(uint8_t key) {
  if (key == kLineFeed || key == kIgnored) return KeyUse::kIgnore;
  return key >= 32 ? KeyUse::kAdd : KeyUse::kReject;
}

}  // namespace

LineRules TextLineRules() {
  return {TextKeyUse, [](std::string_view) { return true; }};
}

std::vector<EditStep> LineEditor::Press(uint8_t key) {
  std::vector<EditStep> steps;
  if (done_) return steps;
  switch (key) {
    case kEnter:
      done_ = rules_.accept(line_);
      break;
    case kEscape:
      while (!line_.empty()) DropLast(steps);
      break;
    case kTab:
      // At least one blank is tried, so a full line gives its signal once.
      do {
        Add(' ', steps);
      } while (line_.size() < max_length_ && line_.size() % kTabWidth != 0);
      break;
    case kBackspace:
    case kDelete:
      if (!line_.empty()) DropLast(steps);
      break;
    default:
      switch (rules_.filter(key)) {
        case KeyUse::kAdd:
          Add(static_cast<char>(key), steps);
          break;
        case KeyUse::kReject:
          steps.push_back({false, std::string(kRejectSignal)});
          break;
        case KeyUse::kIgnore:
          break;
      }
  }
  return steps;
}

void LineEditor::Add(char c, std::vector<EditStep>& steps) {
  if (line_.size() >= max_length_) {
    steps.push_back({false, std::string(kLineFullSignal)});
    return;
  }
  line_.push_back(c);
  steps.push_back({true, std::string(1, c)});
}

void LineEditor::DropLast(std::vector<EditStep>& steps) {
  line_.pop_back();
  steps.push_back({false, std::string(kEraseSignal)});
}

}  // namespace ky
