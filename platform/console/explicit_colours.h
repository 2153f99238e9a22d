#pragma once
// The PC's default colours (light grey on black) made explicit in a stream
// of screen bytes, for a terminal whose own default colours may be anything:
// dark text on white on many of today's terminals. A PC resets to light grey
// on black; such a terminal resets to its own colours, so every attribute
// reset (SGR 0, an empty SGR, 39, 49) is followed by the PC's colours said
// outright, and the stream starts with them, so that every clear and erase
// and every glyph happens on a black background. Bytes pass as they come,
// nothing held back: the fix-up follows the sequence that needs it, and a
// sequence may be cut anywhere between two calls. All the bytes added are
// ASCII, so the result may go through Cp437ToUtf8 afterwards.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

class ExplicitColours {
 public:
  // What the stream starts with, and what follows a full reset of the terminal (ESC c).
  static constexpr std::string_view kPcColours = "\x1b[0;37;40m";

  // Appends `bytes` to `out` with the PC's colours added where a reset left
  // the terminal's own.
  void Pass(std::string_view bytes, std::string& out);

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi };
  void Ground(uint8_t byte, std::string& out);
  void ControlSequence(uint8_t byte, std::string& out);
  // The colours a finished SGR leaves at the terminal's own defaults.
  void Rendition();
  void Restore(std::string& out);

  bool started_ = false;
  State state_ = State::kGround;
  // The SGR being read: its parameter bytes; `ignored_` once it is no SGR
  // this needs to read (a private marker, an intermediate, too long).
  std::string params_;
  bool ignored_ = false;
  bool default_foreground_ = false;
  bool default_background_ = false;
};

}  // namespace ky
