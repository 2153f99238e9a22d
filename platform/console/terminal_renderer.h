#pragma once
// Mirrors a ScreenModel onto the sysop's real terminal through ncursesw:
// CP437 glyphs as Unicode (ASCII stand-ins when the locale is not UTF-8),
// PC attributes as the terminal's colours, and only the cells that changed
// since the last Refresh. While it is open the terminal is in raw mode; it
// is given back (modes, colours, cursor, screen) at Close, at the program's
// exit and on a fatal signal. Without a terminal it is headless: Refresh
// and Bell do nothing and there are no keys.
#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console/screen_model.h"
#include "platform/console/terminal_colours.h"

namespace ky {

struct TerminalDevice {
  int input_fd = 0;
  int output_fd = 1;
  const char* term = nullptr;  // the terminal type, or nullptr for $TERM
};

// The standard streams when both are a terminal and do not carry the
// caller's line; otherwise none (the local keyboard is never the caller's line).
std::optional<TerminalDevice> LocalTerminal(bool standard_streams_are_the_line);

class TerminalRenderer {
 public:
  // How long a lone ESC waits for the rest of a key sequence.
  static constexpr int kEscapeDelayMs = 100;

  TerminalRenderer(const ScreenModel& model, std::optional<TerminalDevice> device);
  ~TerminalRenderer();
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  bool Active() const { return screen_ != nullptr; }
  ColourDepth Depth() const { return depth_; }

  // Brings the terminal up to the model, writing only what changed.
  void Refresh();
  // Makes the next Refresh repaint everything (after a resize, say).
  void Redraw();
  void Bell();
  // Gives the terminal back; idempotent, also run at exit.
  void Close();

  // One key from the terminal without waiting, as wget_wch answers (ERR
  // when none): the input side for TerminalKeyboard.
  int ReadInput(wint_t& value);
  int InputDescriptor() const { return Active() ? input_fd_ : -1; }

 private:
  void Open(const TerminalDevice& device);
  void SetUpColours();
  short PairFor(const CellStyle& style) const;
  void DrawCell(int row, int col, const ScreenCell& cell);

  const ScreenModel& model_;
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int input_fd_ = -1;
  bool utf8_ = false;
  ColourDepth depth_ = ColourDepth::kNone;
  bool pair_zero_is_grey_ = false;  // too few pairs to leave pair 0 unused
  std::array<ScreenCell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool shown_valid_ = false;
  uint64_t shown_generation_ = 0;
};

}  // namespace ky
