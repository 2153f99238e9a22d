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
  size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == State::kGround) {
      at = Ground(bytes, at, sink);
    } else if (Step(static_cast<uint8_t>(bytes[at]), sink)) {
      ++at;
    }
  }
}

// The printable bytes up to the next control leave as one run, then that
// control is acted on.
size_t AnsiParser::Ground(std::string_view bytes, size_t at, AnsiSink& sink) {
  size_t end = at;
  while (end < bytes.size() && !IsControl(static_cast<uint8_t>(bytes[end]))) ++end;
  if (end > at) {
    AnsiEvent run;
    run.kind = AnsiEvent::Kind::kPrint;
    run.text = bytes.substr(at, end - at);
    sink.OnEvent(run);
  }
  if (end == bytes.size()) return end;
  const auto byte = static_cast<uint8_t>(bytes[end]);
  if (byte == kEsc) {
    StartSequence(State::kEscape);
  } else {
    EmitControl(byte, sink);
  }
  return end + 1;
}

// A plain dispatch on the state: one handler each, after the bytes that act
// alike in every escape and control sequence state.
bool AnsiParser::Step(uint8_t byte, AnsiSink& sink) {
  switch (state_) {
    case State::kGround:
      return true;  // never reached: Feed reads the ground state in runs
    case State::kEscape:
    case State::kEscapeIntermediate:
      return InAnySequence(byte, sink) || Escape(byte, sink);
    case State::kCsiParam:
    case State::kCsiIntermediate:
      return InAnySequence(byte, sink) || ControlSequence(byte, sink);
    case State::kCsiIgnore:
      return InAnySequence(byte, sink) || CsiIgnore(byte);
    case State::kString:
      return String(byte);
    case State::kStringEscape:
      return StringEscape(byte);
  }
  return true;
}

bool AnsiParser::InAnySequence(uint8_t byte, AnsiSink& sink) {
  if (byte == kEsc) {
    StartSequence(State::kEscape);
    return true;
  }
  if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
    return true;
  }
  if (IsControl(byte)) {
    EmitControl(byte, sink);  // executed in the middle of a sequence, which goes on
    return true;
  }
  return byte == kDel || byte >= 0x80;  // ignored inside sequences
}

bool AnsiParser::Escape(uint8_t byte, AnsiSink& sink) {
  if (state_ == State::kEscape && byte == '[') {
    StartSequence(State::kCsiParam);
  } else if (state_ == State::kEscape && (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')) {
    state_ = State::kString;
    string_length_ = 0;
  } else if (IsIntermediate(byte)) {
    pending_.intermediate = byte;
    state_ = State::kEscapeIntermediate;
  } else {
    Emit(AnsiEvent::Kind::kEscape, byte, sink);  // 0x30-0x7E
  }
  return true;
}

bool AnsiParser::ControlSequence(uint8_t byte, AnsiSink& sink) {
  if (state_ == State::kCsiParam && IsCsiParam(byte)) {
    CsiParamByte(byte);
  } else if (IsIntermediate(byte)) {
    pending_.intermediate = byte;
    state_ = State::kCsiIntermediate;
  } else if (IsFinal(byte)) {
    Emit(AnsiEvent::Kind::kCsi, byte, sink);
  } else {
    state_ = State::kCsiIgnore;  // a parameter byte after an intermediate
  }
  return true;
}

bool AnsiParser::CsiIgnore(uint8_t byte) {
  if (IsFinal(byte)) state_ = State::kGround;
  return true;
}

bool AnsiParser::String(uint8_t byte) {
  if (byte == kBel || byte == kCan || byte == kSub) {
    state_ = State::kGround;
  } else if (byte == kEsc) {
    state_ = State::kStringEscape;
  } else if (string_length_ == kMaxControlString) {
    state_ = State::kGround;
    return false;  // the string is cut off: this byte is output
  } else {
    ++string_length_;
  }
  return true;
}

bool AnsiParser::StringEscape(uint8_t byte) {
  // ESC \ is the string terminator; any other byte after ESC starts a new sequence.
  if (byte == '\\') {
    state_ = State::kGround;
    return true;
  }
  StartSequence(State::kEscape);
  return false;
}

void AnsiParser::StartSequence(State state) {
  pending_ = AnsiEvent{};
  param_started_ = false;
  state_ = state;
}

void AnsiParser::EmitControl(uint8_t byte, AnsiSink& sink) {
  AnsiEvent control;
  control.kind = AnsiEvent::Kind::kControl;
  control.byte = byte;
  sink.OnEvent(control);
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

}  // namespace ky
