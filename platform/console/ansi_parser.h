#pragma once
// Turns bytes into ECMA-48 events and nothing else: runs of printable
// bytes (each run of a write one event, so a sink copies text rather than
// bytes), control characters, escape sequences and control sequences (CSI) with
// their parameters. It keeps its state between calls, so a sequence split
// over two writes arrives as one event. Bytes 128 to 255 are CP437 glyphs
// (there are no 8-bit controls on the PC). Control strings (OSC, DCS, SOS,
// PM, APC) are read to their end (BEL or ST) and dropped, but no further
// than kMaxControlString bytes, as terminal emulators cap them: a stray
// ESC ] in a log cannot swallow the rest of it. CAN and SUB inside a
// sequence abandon it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ky {

struct AnsiEvent {
  enum class Kind : uint8_t { kPrint, kControl, kEscape, kCsi };
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;
  static constexpr int kDefault = -1;  // a parameter left empty

  Kind kind = Kind::kPrint;
  std::string_view text;       // kPrint: the printed bytes, valid during OnEvent only
  uint8_t byte = 0;            // the control, or the final byte of a sequence
  uint8_t private_marker = 0;  // CSI: '<', '=', '>' or '?' before the parameters, else 0
  uint8_t intermediate = 0;    // the last intermediate byte (0x20-0x2F), else 0
  uint8_t param_count = 0;     // CSI: parameters given, at most kMaxParams
  std::array<int, kMaxParams> params{};

  // Parameter i, or `fallback` when it is missing or empty.
  int Param(int i, int fallback) const {
    return i < param_count && params[i] != kDefault ? params[i] : fallback;
  }
};

class AnsiSink {
 public:
  virtual ~AnsiSink() = default;
  virtual void OnEvent(const AnsiEvent& event) = 0;
};

class AnsiParser {
 public:
  // Bytes of a control string dropped before the bytes after it count as
  // output again.
  static constexpr size_t kMaxControlString = 256;

  void Feed(std::string_view bytes, AnsiSink& sink);

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kString,
    kStringEscape,
  };
  // Each handler takes one byte in its state and says whether it used it;
  // a byte it does not use is read again in the state it left for.
  size_t Ground(std::string_view bytes, size_t at, AnsiSink& sink);
  bool Step(uint8_t byte, AnsiSink& sink);
  bool InAnySequence(uint8_t byte, AnsiSink& sink);
  bool Escape(uint8_t byte, AnsiSink& sink);
  bool ControlSequence(uint8_t byte, AnsiSink& sink);
  bool CsiIgnore(uint8_t byte);
  bool String(uint8_t byte);
  bool StringEscape(uint8_t byte);
  void StartSequence(State state);
  void EmitControl(uint8_t byte, AnsiSink& sink);
  void Emit(AnsiEvent::Kind kind, uint8_t byte, AnsiSink& sink);
  void CsiParamByte(uint8_t byte);

  State state_ = State::kGround;
  AnsiEvent pending_;
  bool param_started_ = false;
  size_t string_length_ = 0;
};

}  // namespace ky
