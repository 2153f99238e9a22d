#include "platform/console/terminal_renderer.h"

#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/console/cp437.h"
#include "platform/console/utf8.h"
#include "platform/files/descriptor.h"

namespace ky {
namespace {

// What a fatal signal's handler needs to give the terminal back, prepared at
// open, because nothing of curses may run inside a handler.
struct EmergencyRestore {
  std::atomic<bool> armed{false};
  int output_fd = -1;
  int input_fd = -1;
  bool have_modes = false;
  termios modes{};
  char sequence[512] = {};
  size_t length = 0;
};
EmergencyRestore g_restore;

TerminalRenderer* g_open_renderer = nullptr;  // the one renderer that holds the terminal

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// Ending signals that others may claim (the line layer takes SIGHUP and SIGTERM as carrier loss).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};

void RestoreOnSignal(int signal_number) {
  if (g_restore.armed.exchange(false)) {
    [[maybe_unused]] ssize_t written = write(g_restore.output_fd, g_restore.sequence, g_restore.length);
    if (g_restore.have_modes) tcsetattr(g_restore.input_fd, TCSANOW, &g_restore.modes);
  }
  // The action that was there before (usually the default) takes the
  // signal again once this handler returns.
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  raise(signal_number);
}

void Install(int signal_number) {
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  g_installed[signal_number] = sigaction(signal_number, &action, &g_previous[signal_number]) == 0;
}

void InstallSignalHandlers() {
  for (int s : kFatalSignals) Install(s);
  for (int s : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Install(s);
  }
}

// Puts back what was there before, unless someone has claimed the signal since.
void RemoveSignalHandlers() {
  for (int s = 0; s < NSIG; ++s) {
    struct sigaction current {};
    if (g_installed[s] && sigaction(s, nullptr, &current) == 0 && current.sa_handler == RestoreOnSignal) {
      sigaction(s, &g_previous[s], nullptr);
    }
    g_installed[s] = false;
  }
}

// Where tputs puts the bytes of a capability (its callback takes no context).
std::string* g_capability_out = nullptr;

int AppendCapabilityByte(int byte) {
  g_capability_out->push_back(static_cast<char>(byte));
  return byte;
}

// A terminfo string as the terminal must receive it: parameters already
// applied, padding ("$<5>") turned into what the line speed needs.
void AppendCapability(std::string& out, const char* capability) {
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return;
  g_capability_out = &out;
  tputs(capability, 1, AppendCapabilityByte);
  g_capability_out = nullptr;
}

// Prepares what RestoreOnSignal writes and sets (`modes` null: the terminal
// modes could not be read, so none are put back).
void ArmEmergencyRestore(int output_fd, int input_fd, const termios* modes) {
  g_restore.output_fd = output_fd;
  g_restore.input_fd = input_fd;
  g_restore.have_modes = modes != nullptr;
  if (modes != nullptr) g_restore.modes = *modes;
  std::string restore;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(restore, tigetstr(name));
  g_restore.length = std::min(restore.size(), sizeof g_restore.sequence);
  std::memcpy(g_restore.sequence, restore.data(), g_restore.length);
  g_restore.armed = true;
}

void CloseAtExit() {
  if (g_open_renderer != nullptr) g_open_renderer->Close();
}

// A stream of its own on a duplicate of `fd`; null when there is none.
TerminalRenderer::Stream StreamOnCopy(int fd, const char* mode) {
  Descriptor copy(dup(fd));
  if (!copy.Valid()) return nullptr;
  TerminalRenderer::Stream stream(fdopen(copy.Get(), mode));
  if (stream != nullptr) copy.Release();  // the stream closes it now
  return stream;
}

}  // namespace

std::optional<TerminalDevice> LocalTerminal(bool standard_streams_are_the_line) {
  if (standard_streams_are_the_line || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return std::nullopt;
  return TerminalDevice{STDIN_FILENO, STDOUT_FILENO, nullptr};
}

TerminalRenderer::TerminalRenderer(const ScreenModel& model, std::optional<TerminalDevice> device) : model_(model) {
  if (device && g_open_renderer == nullptr) Open(*device);
}

TerminalRenderer::~TerminalRenderer() { Close(); }

void TerminalRenderer::Open(const TerminalDevice& device) {
  std::setlocale(LC_CTYPE, "");  // ncursesw reads typed characters in the locale's encoding
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // curses gets streams of its own, which it closes with its screen.
  out_ = StreamOnCopy(device.output_fd, "w");
  in_ = StreamOnCopy(device.input_fd, "r");
  termios modes{};
  const bool have_modes = tcgetattr(device.input_fd, &modes) == 0;
  // Before newterm, which would otherwise claim the ending signals itself.
  InstallSignalHandlers();
  if (out_ != nullptr && in_ != nullptr) screen_ = newterm(device.term, out_.get(), in_.get());
  if (screen_ == nullptr) {
    RemoveSignalHandlers();
    out_.reset();
    in_.reset();
    return;  // an unknown terminal type: headless
  }
  input_fd_ = fileno(in_.get());
  output_fd_ = fileno(out_.get());
  SetUpCurses();
  caps_ = ReadCapabilities();
  depth_ = DepthFor(caps_);
  ArmEmergencyRestore(output_fd_, input_fd_, have_modes ? &modes : nullptr);
  g_open_renderer = this;
  static const bool registered = std::atexit(CloseAtExit) == 0;
  (void)registered;
  shown_valid_ = false;
}

void TerminalRenderer::SetUpCurses() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  // curses clears the screen once now, so that reading keys (which
  // refreshes a touched window) never paints over the frames drawn here.
  wnoutrefresh(stdscr);
  doupdate();
}

TerminalRenderer::Capabilities TerminalRenderer::ReadCapabilities() {
  const auto string_capability = [](const char* name) -> const char* {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
  };
  Capabilities caps;
  caps.cup = string_capability("cup");
  caps.sgr0 = string_capability("sgr0");
  caps.bold = string_capability("bold");
  caps.blink = string_capability("blink");
  caps.rev = string_capability("rev");
  caps.setaf = string_capability("setaf");
  caps.setab = string_capability("setab");
  caps.civis = string_capability("civis");
  caps.cnorm = string_capability("cnorm");
  caps.last_cell_scrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  return caps;
}

ColourDepth TerminalRenderer::DepthFor(const Capabilities& caps) {
  if (caps.setaf == nullptr || caps.setab == nullptr) return ColourDepth::kNone;
  const int colours = tigetnum("colors");
  return colours >= 16 ? ColourDepth::kSixteen : colours >= 8 ? ColourDepth::kEight : ColourDepth::kNone;
}

void TerminalRenderer::Emit(const char* capability) { AppendCapability(frame_, capability); }

void TerminalRenderer::MoveTo(int row, int col) {
  if (row == terminal_row_ && col == terminal_col_) return;
  if (caps_.cup != nullptr) Emit(tiparm(caps_.cup, row - 1, col - 1));
  terminal_row_ = row;
  terminal_col_ = col;
}

void TerminalRenderer::SetAttribute(uint8_t attr) {
  if (attr == terminal_attr_) return;
  const CellStyle style = StyleForAttribute(attr, depth_);
  const CellStyle was = terminal_attr_ < 0 ? CellStyle{} : StyleForAttribute(static_cast<uint8_t>(terminal_attr_), depth_);
  // Only sgr0 turns bold, blink or reverse off, and it resets the colours too.
  const bool reset = terminal_attr_ < 0 || (was.bold && !style.bold) || (was.blink && !style.blink) ||
                     (was.reverse && !style.reverse);
  if (reset) Emit(caps_.sgr0);
  if (style.bold && (reset || !was.bold)) Emit(caps_.bold);
  if (style.blink && (reset || !was.blink)) Emit(caps_.blink);
  if (style.reverse && (reset || !was.reverse)) Emit(caps_.rev);
  if (depth_ != ColourDepth::kNone) {
    if (reset || style.foreground != was.foreground) Emit(tiparm(caps_.setaf, style.foreground));
    if (reset || style.background != was.background) Emit(tiparm(caps_.setab, style.background));
  }
  terminal_attr_ = attr;
}

void TerminalRenderer::AppendGlyph(uint8_t ch) {
  if (!utf8_) {
    frame_ += Cp437ToAscii(ch);
    return;
  }
  AppendUtf8(frame_, Cp437ToUnicode(ch));  // all of them below 0x10000
}

void TerminalRenderer::Send() {
  // A terminal that takes nothing is gone; the door goes on headless in effect.
  static_cast<void>(WriteAll(output_fd_, frame_));
  frame_.clear();
}

void TerminalRenderer::Refresh() {
  if (!Active() || (shown_valid_ && model_.Generation() == shown_generation_)) return;
  set_term(screen_);
  if (!shown_valid_) terminal_attr_ = terminal_row_ = terminal_col_ = terminal_cursor_visible_ = -1;
  // A terminal smaller than the PC screen shows its top left part.
  const int rows = std::min(ScreenModel::kRows, LINES);
  const int cols = std::min(ScreenModel::kColumns, COLS);
  const int top = centred_ ? (LINES - rows) / 2 : 0;
  const int left = centred_ ? (COLS - cols) / 2 : 0;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      const ScreenCell& cell = model_.At(row, col);
      ScreenCell& shown = shown_[(row - 1) * ScreenModel::kColumns + (col - 1)];
      if (shown_valid_ && shown == cell) continue;
      shown = cell;
      if (top + row == LINES && left + col == COLS && caps_.last_cell_scrolls) continue;
      MoveTo(top + row, left + col);
      SetAttribute(cell.attr);
      AppendGlyph(cell.ch);
      // After the last column the terminal's cursor is best not guessed at.
      terminal_col_ = left + col < COLS ? left + col + 1 : -1;
    }
  }
  const int visible = model_.CursorVisible() ? 1 : 0;
  if (visible != terminal_cursor_visible_) {
    Emit(visible ? caps_.cnorm : caps_.civis);
    terminal_cursor_visible_ = visible;
  }
  MoveTo(top + std::min(model_.CursorRow(), rows), left + std::min(model_.CursorColumn(), cols));
  Send();
  shown_valid_ = true;
  shown_generation_ = model_.Generation();
}

void TerminalRenderer::Redraw() {
  if (!Active()) return;
  set_term(screen_);
  // curses repaints its own (blank) idea of the screen now rather than at
  // the next key read, then the next Refresh draws every cell again.
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid_ = false;
}

void TerminalRenderer::SetCentred(bool centred) {
  if (centred == centred_) return;
  centred_ = centred;
  Redraw();
}

void TerminalRenderer::Bell() {
  if (!Active()) return;
  set_term(screen_);
  beep();
}

int TerminalRenderer::ReadInput(wint_t& value) {
  if (!Active()) return ERR;
  set_term(screen_);
  return wget_wch(stdscr, &value);
}

const char* TerminalRenderer::KeyName(wint_t key_code) {
  if (!Active()) return nullptr;
  set_term(screen_);
  return keyname(static_cast<int>(key_code));
}

void TerminalRenderer::Close() {
  if (!Active()) return;
  g_restore.armed = false;
  RemoveSignalHandlers();
  // curses does not know the colours and cursor the frames left behind.
  set_term(screen_);
  Emit(caps_.sgr0);
  Emit(caps_.cnorm);
  Send();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  out_.reset();
  in_.reset();
  input_fd_ = output_fd_ = -1;
  g_open_renderer = nullptr;
}

}  // namespace ky
