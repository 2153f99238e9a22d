#pragma once
// Mirrors a ScreenModel onto the sysop's real terminal: CP437 glyphs as
// Unicode (ASCII stand-ins when the locale is not UTF-8), PC attributes as
// the terminal's colours, and only the cells that changed since the last
// Refresh; when rows moved up (the door's window scrolled) the terminal
// scrolls them itself, inside a scrolling region (csr) or by deleting and
// inserting lines (dl, il), so that rows outside the block, the status line
// below the window, stay as they are; a terminal with neither gets the rows
// again. ncursesw sets the terminal up (raw mode, keypad, alternate
// screen), decodes its keys and gives it back; the frames themselves are
// composed here from the terminal's terminfo strings and leave in one
// write, where curses would flush about every line. The terminal is given
// back (modes, colours, cursor, screen) at Close, at the program's exit and
// on a fatal signal. A terminal that nobody reads never holds the program
// up: frames wait until it takes them. Without a terminal it is headless: Refresh and Bell do
// nothing and there are no keys.
#include <curses.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/console/screen_model.h"
#include "platform/console/terminal_colours.h"
#include "platform/files/descriptor.h"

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
  struct StreamCloser {
    // A stream of the terminal is only read or only holds written frames
    // already sent on a descriptor of their own; its close says nothing of use.
    void operator()(FILE* stream) const { static_cast<void>(fclose(stream)); }
  };
  using Stream = std::unique_ptr<FILE, StreamCloser>;

  // How long a lone ESC waits for the rest of a key sequence.
  static constexpr int kEscapeDelayMs = 100;
  // Unchanged cells written again rather than jumped over with a cursor address.
  static constexpr int kRewriteGap = 4;

  // Only one renderer holds the terminal at a time; a second one is headless.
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
  // Shows the screen in the middle of a larger terminal rather than at its
  // top left (a smaller one always shows the top left part).
  void SetCentred(bool centred);
  void Bell();
  // Gives the terminal back; idempotent, also run at exit.
  void Close();

  // One key from the terminal without waiting, as wget_wch answers (ERR
  // when none): the input side for TerminalKeyboard.
  int ReadInput(wint_t& value);
  // keyname() of a key code ReadInput gave, for this terminal: the terminfo
  // name of a key ncurses has no constant for.
  const char* KeyName(wint_t key_code);
  int InputDescriptor() const { return Active() ? input_fd_ : -1; }
  // Ready from a change of the window's size (also one while the terminal
  // was being opened) until the next ReadInput, which reports it
  // (KEY_RESIZE): a wait on the terminal waits on it too, so a change that
  // came just before the wait began still ends it. -1 when headless.
  int ResizeDescriptor() const;

 private:
  // The terminfo strings a frame is made of, by their terminfo names; null
  // when the terminal lacks one.
  struct Capabilities {
    const char* cup = nullptr;
    const char* sgr0 = nullptr;
    const char* bold = nullptr;
    const char* blink = nullptr;
    const char* rev = nullptr;
    const char* setaf = nullptr;
    const char* setab = nullptr;
    const char* civis = nullptr;
    const char* cnorm = nullptr;
    const char* csr = nullptr;
    const char* ind = nullptr;
    const char* indn = nullptr;
    const char* il = nullptr;
    const char* il1 = nullptr;
    const char* dl = nullptr;
    const char* dl1 = nullptr;
    bool last_cell_scrolls = false;    // auto margins without the newline glitch
    bool erases_in_colour = false;     // bce: new lines take the background set
  };

  void Open(const TerminalDevice& device);
  static void SetUpCurses();
  static Capabilities ReadCapabilities();
  static ColourDepth DepthFor(const Capabilities& caps);
  void Emit(const char* capability);
  void MoveTo(int row, int col);
  void SetAttribute(uint8_t attr);
  void AppendGlyph(uint8_t ch);
  // Draws the cells of a model row that differ from what the terminal
  // shows (all of them when it is not known what it shows).
  void DrawChangedCells(int row, int top, int left, int cols, bool row_known);
  // Whether a cell the terminal shows looks like the model's.
  bool LooksTheSame(const ScreenCell& shown, const ScreenCell& cell) const;
  // A short run of unchanged cells before `col`, in the colours the terminal
  // is in, is written again: fewer bytes than a cursor address.
  void RewriteGapBefore(int row, int top, int left, int col);
  // Whether model row `model_row` has more cells in common with shown row
  // `shown_row` than with a blank row (1-based).
  bool BetterStartThanBlank(int model_row, int shown_row, int cols) const;
  // Scrolls what the terminal shows as the model's rows moved, when that
  // spares sending them again.
  void ScrollMovedRows(int top, int rows, int cols);
  // Scrolls terminal rows first..last up by `shift`; false when the
  // terminal cannot.
  bool EmitScroll(int first, int last, int shift);
  void EmitRepeated(const char* with_count, const char* single, int count);
  // Sends the frame composed, or as much of it as the terminal takes now.
  void Send();
  void SendUnsent();
  void SilenceCurses();

  const ScreenModel& model_;
  SCREEN* screen_ = nullptr;
  Stream out_;
  Stream in_;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool utf8_ = false;
  ColourDepth depth_ = ColourDepth::kNone;
  Capabilities caps_;
  std::string frame_;   // the bytes of the frame being composed
  Descriptor frame_fd_;  // the terminal, written without waiting
  std::string unsent_;   // what the terminal has not taken yet of the last frame
  std::array<ScreenCell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool shown_valid_ = false;
  // Rows of shown_ whose cells the terminal may not show as recorded (a
  // scroll brought them in blank in its own colours): drawn again.
  std::array<bool, ScreenModel::kRows> shown_row_unknown_{};
  bool centred_ = false;
  uint64_t shown_generation_ = 0;
  int terminal_attr_ = -1;  // the attribute the terminal is in, -1 unknown
  int terminal_row_ = -1;   // where the terminal's cursor is, -1 unknown
  int terminal_col_ = -1;
  int terminal_cursor_visible_ = -1;
};

}  // namespace ky
