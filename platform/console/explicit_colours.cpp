#include "platform/console/explicit_colours.h"

#include <charconv>
#include <vector>

namespace ky {
namespace {

constexpr uint8_t kEsc = 0x1B;
// No SGR the door sends comes near this; a longer one is passed unread.
constexpr size_t kLongestParams = 64;

bool IsParameterByte(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediateByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The codes of an SGR's parameters, an empty one as 0; a group with
// sub-parameters ("38:5:208") gives its first number, and -1 after it
// stands for the colour it carries.
std::vector<int> Codes(std::string_view params) {
  std::vector<int> codes;
  size_t at = 0;
  while (true) {
    const size_t end = std::min(params.find(';', at), params.size());
    const std::string_view group = params.substr(at, end - at);
    int code = 0;
    std::from_chars(group.data(), group.data() + group.size(), code);
    codes.push_back(code);
    if (group.find(':') != std::string_view::npos) codes.push_back(-1);
    if (end == params.size()) return codes;
    at = end + 1;
  }
}

}  // namespace

void ExplicitColours::Pass(std::string_view bytes, std::string& out) {
  if (!started_ && !bytes.empty()) {
    started_ = true;
    out += kPcColours;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kGround:
        Ground(byte, out);
        break;
      case State::kEscape:
        out += c;
        state_ = byte == '[' ? State::kCsi : byte == kEsc ? State::kEscape : State::kGround;
        params_.clear();
        ignored_ = false;
        if (byte == 'c') out += kPcColours;  // a full reset: the terminal's own colours again
        break;
      case State::kCsi:
        ControlSequence(byte, out);
        break;
    }
  }
}

void ExplicitColours::Ground(uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  if (byte == kEsc) state_ = State::kEscape;
}

void ExplicitColours::ControlSequence(uint8_t byte, std::string& out) {
  if (IsParameterByte(byte) || IsIntermediateByte(byte)) {
    out += static_cast<char>(byte);
    const bool plain = (byte >= '0' && byte <= '9') || byte == ';' || byte == ':';
    if (!plain || params_.size() >= kLongestParams) ignored_ = true;
    if (!ignored_) params_ += static_cast<char>(byte);
    return;
  }
  state_ = State::kGround;
  if (!IsFinalByte(byte)) return Ground(byte, out);  // not a sequence after all
  out += static_cast<char>(byte);
  if (byte != 'm' || ignored_) return;
  Rendition();
  Restore(out);
}

void ExplicitColours::Rendition() {
  const std::vector<int> codes = Codes(params_);
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0 || code == 39) default_foreground_ = true;
    if (code == 0 || code == 49) default_background_ = true;
    if ((code >= 30 && code <= 38) || (code >= 90 && code <= 97)) default_foreground_ = false;
    if ((code >= 40 && code <= 48) || (code >= 100 && code <= 107)) default_background_ = false;
    if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      // The colour's own numbers are no codes: 5 and an index, or 2 and red, green, blue.
      const int form = codes[i + 1];
      i += form == 5 ? 2 : form == 2 ? 4 : 0;
    }
  }
}

void ExplicitColours::Restore(std::string& out) {
  if (!default_foreground_ && !default_background_) return;
  out += "\x1b[";
  if (default_foreground_) out += "37";
  if (default_foreground_ && default_background_) out += ';';
  if (default_background_) out += "40";
  out += 'm';
  default_foreground_ = default_background_ = false;
}

}  // namespace ky
