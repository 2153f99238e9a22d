#include "platform/console/ansi_parser.h"

#include <algorithm>

namespace ky {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kDel = 0x7F;

bool IsControl(uint8_t b) { return b < 0x20; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsCsiParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }

}  // namespace

void AnsiParser::Feed(std::string_view bytes, AnsiSink& sink) {
  for (unsigned char byte : bytes) Step(byte, sink);
}

void AnsiParser::StartSequence(State state) {
  pending_ = AnsiEvent{};
  param_started_ = false;
  state_ = state;
}

void AnsiParser::Emit(AnsiEvent::Kind kind, uint8_t byte, AnsiSink& sink) {
  pending_.kind = kind;
  pending_.byte = byte;
  if (kind == AnsiEvent::Kind::kCsi && param_started_ && pending_.param_count < AnsiEvent::kMaxParams) {
    ++pending_.param_count;  // the parameter in progress when the final byte came
  }
  state_ = State::kGround;
  sink.OnEvent(pending_);
}

void AnsiParser::CsiParamByte(uint8_t byte) {
  AnsiEvent& e = pending_;
  if (byte >= '0' && byte <= '9') {
    if (e.param_count >= AnsiEvent::kMaxParams) return;
    int& value = e.params[e.param_count];
    if (!param_started_ || value == AnsiEvent::kDefault) value = 0;
    value = std::min(value * 10 + (byte - '0'), AnsiEvent::kMaxParamValue);
    param_started_ = true;
  } else if (byte == ';') {
    if (e.param_count >= AnsiEvent::kMaxParams) return;
    if (!param_started_) e.params[e.param_count] = AnsiEvent::kDefault;
    ++e.param_count;
    // The next parameter exists from here on, empty until a digit comes.
    param_started_ = e.param_count < AnsiEvent::kMaxParams;
    if (param_started_) e.params[e.param_count] = AnsiEvent::kDefault;
  } else if (byte == ':') {
    state_ = State::kCsiIgnore;  // sub-parameters are not used by anything here
  } else if (e.param_count == 0 && !param_started_ && e.private_marker == 0) {
    e.private_marker = byte;  // '<', '=', '>' or '?' opening the parameters
  } else {
    state_ = State::kCsiIgnore;  // a marker in the middle: malformed
  }
}

void AnsiParser::Step(uint8_t byte, AnsiSink& sink) {
  using Kind = AnsiEvent::Kind;
  // Bytes that act the same in every sequence state.
  if (state_ != State::kGround && state_ != State::kString && state_ != State::kStringEscape) {
    if (byte == kEsc) return StartSequence(State::kEscape);
    if (byte == kCan || byte == kSub) {
      state_ = State::kGround;
      return;
    }
    if (IsControl(byte)) {
      AnsiEvent control;
      control.kind = Kind::kControl;
      control.byte = byte;
      return sink.OnEvent(control);  // executed in the middle of a sequence, which goes on
    }
    if (byte == kDel || byte >= 0x80) return;  // ignored inside sequences
  }

  switch (state_) {
    case State::kGround: {
      if (byte == kEsc) return StartSequence(State::kEscape);
      AnsiEvent event;
      event.kind = IsControl(byte) ? Kind::kControl : Kind::kPrint;
      event.byte = byte;
      return sink.OnEvent(event);
    }
    case State::kEscape:
      if (byte == '[') return StartSequence(State::kCsiParam);
      if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::kString;
        string_length_ = 0;
        return;
      }
      [[fallthrough]];
    case State::kEscapeIntermediate:
      if (IsIntermediate(byte)) {
        pending_.intermediate = byte;
        state_ = State::kEscapeIntermediate;
        return;
      }
      return Emit(Kind::kEscape, byte, sink);  // 0x30-0x7E
    case State::kCsiParam:
      if (IsCsiParam(byte)) return CsiParamByte(byte);
      [[fallthrough]];
    case State::kCsiIntermediate:
      if (IsIntermediate(byte)) {
        pending_.intermediate = byte;
        state_ = State::kCsiIntermediate;
        return;
      }
      if (IsFinal(byte)) return Emit(Kind::kCsi, byte, sink);
      state_ = State::kCsiIgnore;  // a parameter byte after an intermediate
      return;
    case State::kCsiIgnore:
      if (IsFinal(byte)) state_ = State::kGround;
      return;
    case State::kString:
      if (byte == kBel || byte == kCan || byte == kSub) {
        state_ = State::kGround;
      } else if (byte == kEsc) {
        state_ = State::kStringEscape;
      } else if (string_length_ == kMaxControlString) {
        state_ = State::kGround;
        return Step(byte, sink);  // the string is cut off: this byte is output
      } else {
        ++string_length_;
      }
      return;
    case State::kStringEscape:
      // ESC \ is the string terminator; any other byte after ESC starts a new sequence.
      if (byte == '\\') {
        state_ = State::kGround;
        return;
      }
      StartSequence(State::kEscape);
      return Step(byte, sink);
  }
}

}  // namespace ky
